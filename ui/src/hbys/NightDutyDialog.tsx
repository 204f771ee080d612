// "Nöbet & Otomatik Giriş": the night-duty switch, the saved HBYS accounts (their passwords stay in the system's
// key store) and the silent login with one of them.

import { useEffect, useId, useState, type FormEvent } from 'react';
import { accountStore } from '../account/accountStore';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { useStore } from '../core/store';
import { messageDialog } from '../host';
import { CalmWarning } from '../frame/CalmWarning';
import { ModalDialog } from '../frame/ModalDialog';
import { DialogHead, SessionActive } from './HbysAuthDialog';
import {
  addCandidate,
  candidateSummary,
  connectDisabled,
  connectLabel,
  keepAwakeStore,
  keepAwakeWarning,
  moveCandidate,
  nightDutyStore,
  setNightDuty,
} from './nightDuty';
import { hbysSessionStore, MANUAL_SESSION, readCredentials } from './sessionStore';

export interface HbysAccount {
  username: string;
  birimAdi: string;
  candidateDoctors: string[];
  organizasyonId: number;
  ownerUserId?: string;
  hasSavedPassword?: boolean;
}

interface AccountForm {
  username: string;
  password: string;
  birimAdi: string;
  candidateDoctors: string[];
  doctorInput: string;
  organizasyonId: number;
}

const EMPTY_FORM: AccountForm = {
  username: '',
  password: '',
  birimAdi: '',
  candidateDoctors: [],
  doctorInput: '',
  organizasyonId: 2,
};

export const TEXT_SELECT_FIRST = 'Önce bir hesap seçin veya yeni hesap ekleyip kaydedin.';
export const TEXT_PASSWORD_NEEDED =
  "Otomatik giriş için şifre gerekli. Formdan girin ve 'Hesabı Kaydet' diyerek keychain'e yazın.";
export const TEXT_USERNAME_NEEDED = 'Kullanıcı adı gerekli';

function readAccounts(value: unknown): HbysAccount[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((a) => a && typeof a === 'object' && typeof a.username === 'string')
    .map((a) => ({
      username: a.username,
      birimAdi: typeof a.birimAdi === 'string' ? a.birimAdi : '',
      candidateDoctors: Array.isArray(a.candidateDoctors)
        ? a.candidateDoctors.filter((d: unknown) => typeof d === 'string')
        : [],
      organizasyonId: typeof a.organizasyonId === 'number' ? a.organizasyonId : 2,
      ownerUserId: typeof a.ownerUserId === 'string' ? a.ownerUserId : undefined,
      hasSavedPassword: a.hasSavedPassword === true,
    }));
}

function KeyIcon() {
  return (
    <svg
      width="15"
      height="15"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      <circle cx="8" cy="15" r="4" />
      <path d="M11 12l9-9M17 6l3 3M15 8l2 2" />
    </svg>
  );
}

export function NightDutyDialog({ sidecarReady, onClose }: { sidecarReady: boolean; onClose: () => void }) {
  const enabled = useStore(nightDutyStore, (s) => s.enabled);
  const keepAwake = useStore(keepAwakeStore, (s) => s);
  const sleepWarning = keepAwakeWarning(enabled, keepAwake);
  const manualState = useStore(hbysSessionStore, (s) => s.sessionStates[MANUAL_SESSION]?.state ?? null);
  const connecting = useStore(hbysSessionStore, (s) => s.hbysConnecting);
  const sessionError = useStore(hbysSessionStore, (s) => s.hbysError);
  const [accounts, setAccounts] = useState<HbysAccount[]>([]);
  const [selected, setSelected] = useState<string | null>(null);
  const [form, setForm] = useState<AccountForm>(EMPTY_FORM);
  const [saving, setSaving] = useState(false);
  const formId = useId();
  const [error, setError] = useState<string | null>(null);

  const load = async (): Promise<HbysAccount[] | null> => {
    try {
      const list = readAccounts(await invokeCommand('hbys_accounts_list'));
      setAccounts(list);
      return list;
    } catch (err) {
      console.error('[nobet] accounts list failed:', err);
      return null;
    }
  };

  useEffect(() => {
    void load();
  }, []);

  const close = () => {
    hbysSessionStore.clearHbysError();
    setError(null);
    onClose();
  };

  const account = accounts.find((a) => a.username === selected) ?? null;
  const connected = manualState === 'connected';

  const select = (a: HbysAccount) => {
    setSelected(a.username);
    setForm({
      username: a.username,
      password: '',
      birimAdi: a.birimAdi,
      candidateDoctors: [...a.candidateDoctors],
      doctorInput: '',
      organizasyonId: a.organizasyonId || 2,
    });
    setError(null);
  };

  const newAccount = () => {
    setSelected(null);
    setForm(EMPTY_FORM);
  };

  const remove = async (a: HbysAccount) => {
    const yes = await messageDialog({
      title: 'Hesabı sil',
      message: `"${a.username}" hesabı silinsin mi? Kayıtlı şifre de silinir.`,
      kind: 'warning',
      okLabel: 'Sil',
      cancelLabel: 'Vazgeç',
    }).catch(() => false);
    if (!yes) return;
    try {
      await invokeCommand('hbys_accounts_remove', { username: a.username });
      await load();
      if (selected === a.username) newAccount();
    } catch (err) {
      setError(errorText(err));
    }
  };

  const addDoctor = () => {
    if (!form.doctorInput.trim()) return;
    setForm({ ...form, candidateDoctors: addCandidate(form.candidateDoctors, form.doctorInput), doctorInput: '' });
  };

  const save = async (e?: FormEvent) => {
    e?.preventDefault();
    const username = form.username.trim();
    if (!username) {
      setError(TEXT_USERNAME_NEEDED);
      return;
    }
    setSaving(true);
    setError(null);
    try {
      await invokeCommand('hbys_accounts_save', {
        account: {
          username,
          birimAdi: form.birimAdi.trim(),
          candidateDoctors: form.candidateDoctors.map((d) => d.trim()).filter((d) => d !== ''),
          organizasyonId: form.organizasyonId || 2,
          ownerUserId: accountStore.getState().user?.id ?? null,
        },
        password: form.password === '' ? null : form.password,
      });
      await load();
      setSelected(username);
      setForm((f) => ({ ...f, username, password: '' }));
    } catch (err) {
      setError(errorText(err));
    } finally {
      setSaving(false);
    }
  };

  const connectInput = {
    connected,
    awaitingUser: manualState === 'awaiting_user_login',
    connecting,
    sidecarReady,
    selected: account !== null,
    passwordTyped: form.password.trim() !== '',
    savedPassword: account?.hasSavedPassword === true,
  };
  const canConnect = !connectDisabled(connectInput);

  const connect = async () => {
    if (!account) {
      setError(TEXT_SELECT_FIRST);
      return;
    }
    let password: string | null = form.password.trim();
    if (!password && account.hasSavedPassword) {
      try {
        const saved = readCredentials(await invokeCommand('hbys_credentials_for_engine'));
        password = saved && saved.username === account.username ? saved.password : '';
      } catch (err) {
        console.error('[nobet] keychain read failed:', errorText(err));
      }
    }
    if (!password) {
      setError(TEXT_PASSWORD_NEEDED);
      return;
    }
    setError(null);
    const login = {
      username: account.username,
      password,
      ...(account.candidateDoctors.length > 0 ? { candidateDoctors: account.candidateDoctors } : {}),
      organizasyonId: account.organizasyonId || 2,
    };
    await hbysSessionStore.attachHbys(login);
  };

  const shownError = sessionError ?? error;

  return (
    <ModalDialog
      open
      onClose={close}
      ariaLabel="Nöbet & Otomatik Giriş"
      size="lg"
      head={<DialogHead title="Nöbet & Otomatik Giriş" id="night-duty-title" onClose={close} />}
      footer={
        <>
          <button type="submit" form={formId} className="btn" disabled={saving || form.username === ''}>
            {saving ? 'Kaydediliyor...' : selected !== null ? 'Güncelle' : 'Hesabı Kaydet'}
          </button>
          <button
            type="button"
            className="btn btn-primary"
            disabled={!canConnect}
            title={
              canConnect
                ? 'Önce silent giriş denenir; başarısızsa elden devam edebilirsiniz'
                : 'Bir hesap seçin ve şifre kaydedin'
            }
            onClick={() => void connect()}
          >
            {connectLabel(connectInput)}
          </button>
        </>
      }
    >
      {connected && <SessionActive />}
      {shownError && (
        <p className="form-error" role="alert">
          {shownError}
        </p>
      )}

      <section className="dialog-section">
        <h3>Nöbet Modu</h3>
        <div className="duty-row">
          <p className="muted">
            7/24 kesintisiz çalışma için tek anahtar. Açıkken: uygulama açılışında kayıtlı hesapla otomatik giriş
            denenir, polling sürerken bilgisayar sistem uykusuna geçmez ve HBYS oturumu düşerse arka planda sessizce
            yeniden bağlanılır.
          </p>
          <label className="switch">
            <input
              type="checkbox"
              role="switch"
              aria-label="Nöbet modu"
              checked={enabled}
              onChange={() => setNightDuty(!enabled)}
            />
            <span className="switch-track" aria-hidden="true" />
          </label>
        </div>
        {sleepWarning && <CalmWarning title={keepAwake.error ?? undefined}>{sleepWarning}</CalmWarning>}
        <p className="hint kvkk-note">
          <strong>KVKK uyarısı.</strong> Şifreniz yalnız bu bilgisayarın OS keychain'inde saklanır,{' '}
          <strong>Helvo sunucusuna gönderilmez</strong>. Hesabı silince keychain kaydı da silinir.
        </p>
      </section>

      <section className="dialog-section">
        <div className="section-head">
          <h3>Kayıtlı Hesaplar</h3>
          {accounts.length > 0 && (
            <button type="button" className="btn btn-quiet" onClick={newAccount}>
              + Yeni hesap
            </button>
          )}
        </div>
        {accounts.length === 0 ? (
          <p className="muted">Henüz kayıtlı hesap yok. Aşağıdan ilkini ekleyin.</p>
        ) : (
          <ul className="account-rows">
            {accounts.map((a) => {
              const summary = candidateSummary(a.candidateDoctors);
              return (
                <li key={a.username} className={a.username === selected ? 'chosen' : undefined}>
                  <button
                    type="button"
                    className="account-row"
                    title={summary ? `Kullanıcı: ${a.username} · Aday: ${summary}` : `Kullanıcı: ${a.username}`}
                    aria-pressed={a.username === selected}
                    onClick={() => select(a)}
                  >
                    <span className="account-name">{a.username}</span>
                    {summary && <span className="muted">{summary}</span>}
                    {a.hasSavedPassword && (
                      <span className="key-mark" title="Şifre keychain'de" aria-label="Şifre keychain'de">
                        <KeyIcon />
                      </span>
                    )}
                  </button>
                  <button
                    type="button"
                    className="icon-button"
                    title="Hesabı sil"
                    aria-label={`Hesabı sil: ${a.username}`}
                    onClick={() => void remove(a)}
                  >
                    ✕
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </section>

      <form id={formId} className="dialog-section account-form" onSubmit={(e) => void save(e)}>
        <h3>{account ? 'Hesabı Düzenle' : 'Yeni Hesap'}</h3>
        <label className="field">
          <span className="field-label">Kullanıcı adı</span>
          <input
            value={form.username}
            placeholder="HBYS kullanıcı adı"
            readOnly={selected !== null}
            autoComplete="off"
            onChange={(e) => setForm({ ...form, username: e.target.value })}
          />
        </label>
        <label className="field">
          <span className="field-label">Şifre</span>
          <input
            type="password"
            value={form.password}
            placeholder={account?.hasSavedPassword ? 'Kayıtlı — değiştirmek için yazın' : '(otomatik girişte zorunlu)'}
            autoComplete="new-password"
            onChange={(e) => setForm({ ...form, password: e.target.value })}
          />
        </label>
        <div className="field">
          <span className="field-label">Aday Doktorlar (öncelik sırası)</span>
          <span className="hint">
            İlk uygun aday seçilir, izinli/yetkisiz olan atlanıp sıradakine geçilir. Asistan girişleri için, uzmanlarda
            gerekmez.
          </span>
          {form.candidateDoctors.length > 0 && (
            <ol className="candidate-list">
              {form.candidateDoctors.map((d, i) => (
                <li key={`${i}-${d}`}>
                  <span className="candidate-no">{i + 1}.</span>
                  <span className="candidate-name">{d}</span>
                  {i > 0 && (
                    <button
                      type="button"
                      className="icon-button"
                      aria-label={`Yukarı: ${d}`}
                      title="Yukarı"
                      onClick={() =>
                        setForm({ ...form, candidateDoctors: moveCandidate(form.candidateDoctors, i, -1) })
                      }
                    >
                      ▲
                    </button>
                  )}
                  {i < form.candidateDoctors.length - 1 && (
                    <button
                      type="button"
                      className="icon-button"
                      aria-label={`Aşağı: ${d}`}
                      title="Aşağı"
                      onClick={() => setForm({ ...form, candidateDoctors: moveCandidate(form.candidateDoctors, i, 1) })}
                    >
                      ▼
                    </button>
                  )}
                  <button
                    type="button"
                    className="icon-button"
                    aria-label={`Çıkar: ${d}`}
                    title="Çıkar"
                    onClick={() =>
                      setForm({ ...form, candidateDoctors: form.candidateDoctors.filter((_, j) => j !== i) })
                    }
                  >
                    ✕
                  </button>
                </li>
              ))}
            </ol>
          )}
          <div className="inline-add">
            <input
              aria-label="Aday doktor"
              value={form.doctorInput}
              placeholder="Ad Soyad — Ekle'ye basın"
              onChange={(e) => setForm({ ...form, doctorInput: e.target.value })}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  addDoctor();
                }
              }}
            />
            <button type="button" className="btn" onClick={addDoctor}>
              Ekle
            </button>
          </div>
        </div>
      </form>
    </ModalDialog>
  );
}
