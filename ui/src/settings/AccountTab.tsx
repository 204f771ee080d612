// The "Hesap" tab: profile and sign-out, workplace, and security (password, e-mail verification, key backup).
// Every section keeps its own failure; nothing is retried by itself.

import { useEffect, useRef, useState } from 'react';
import {
  accountStore,
  changePassword,
  logout,
  refreshBuiltins,
  replaceUser,
  type CloudUser,
  type Workplace,
} from '../account/accountStore';
import { WorkplacePicker, type WorkplaceList } from '../account/WorkplacePicker';
import { cloudErrorText, cloudRequest } from '../cloud/client';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { useStore } from '../core/store';
import { Icon } from '../frame/icons';
import { ConfirmDialog } from '../frame/ModalDialog';
import { settingsPasswordProblem, shortDate, shortDateTime, workplaceLine } from './texts';

export const PASSWORD_FORM_CLOSE_MS = 1500;
export const RESEND_WAIT_S = 30;

export function AccountTab() {
  const user = useStore(accountStore, (s) => s.user);
  if (!user) return <p className="muted">Helvo hesabı yüklenmedi.</p>;
  return (
    <div className="settings-sections">
      <ProfileSection user={user} />
      <WorkplaceSection user={user} />
      <section className="settings-card" aria-labelledby="sec-security">
        <h3 id="sec-security">Güvenlik</h3>
        <PasswordBlock />
        <VerifyBlock user={user} />
        <KeyBackupBlock user={user} />
      </section>
    </div>
  );
}

function ProfileSection({ user }: { user: CloudUser }) {
  const [asking, setAsking] = useState(false);
  const initial = (user.firstName || user.email).charAt(0).toLocaleUpperCase('tr');
  return (
    <section className="settings-card" aria-labelledby="sec-profile">
      <h3 id="sec-profile">Profil</h3>
      <div className="profile-row">
        <span className="avatar avatar-lg" aria-hidden="true">
          {initial}
        </span>
        <div className="profile-who">
          <strong>{`${user.firstName} ${user.lastName}`.trim()}</strong>
          <span className="muted">{user.email}</span>
        </div>
        <div className="profile-actions">
          <button type="button" className="btn btn-quiet" onClick={() => void logout()}>
            ⇄ Hesap Değiştir
          </button>
          <button type="button" className="btn btn-danger" onClick={() => setAsking(true)}>
            <Icon name="power" size={16} />
            Çıkış Yap
          </button>
        </div>
      </div>
      <ConfirmDialog
        open={asking}
        message="Helvo hesabınızdan çıkış yapmak istediğinize emin misiniz?"
        confirmLabel="Çıkış Yap"
        onCancel={() => setAsking(false)}
        onConfirm={() => {
          setAsking(false);
          void logout();
        }}
      />
    </section>
  );
}

function WorkplaceSection({ user }: { user: CloudUser }) {
  const [list, setList] = useState<WorkplaceList | null>(null);
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState<Workplace | null>(null);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    cloudRequest<Partial<WorkplaceList>>('catalog.workplaces')
      .then((a) => live && setList({ orgs: a?.orgs ?? [], units: a?.units ?? [] }))
      .catch(() => undefined); // the ids stand in for the names
    return () => {
      live = false;
    };
  }, []);

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      const answer = await cloudRequest<{ user: CloudUser }>('me.patch', { workplace: draft });
      replaceUser(answer.user);
      await refreshBuiltins();
      setEditing(false);
      setSaved(true);
    } catch (err) {
      setError(cloudErrorText(err));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="settings-card" aria-labelledby="sec-workplace">
      <h3 id="sec-workplace">Kurum ve Birim</h3>
      <div className="settings-row">
        <div>
          <p className="workplace-line">{workplaceLine(user.workplace, list)}</p>
          <p className="hint">Rotasyonla değişirse buradan güncelleyebilirsiniz.</p>
        </div>
        {!editing && (
          <button
            type="button"
            className="btn btn-quiet"
            onClick={() => {
              setDraft(user.workplace ?? null);
              setSaved(false);
              setError(null);
              setEditing(true);
            }}
          >
            Düzenle
          </button>
        )}
      </div>
      {editing && (
        <div className="settings-form">
          <WorkplacePicker compact value={draft} onChange={setDraft} />
          <div className="form-buttons">
            <button type="button" className="btn btn-quiet" disabled={saving} onClick={() => setEditing(false)}>
              Vazgeç
            </button>
            <button type="button" className="btn btn-primary" disabled={saving} onClick={() => void save()}>
              {saving ? 'Kaydediliyor…' : 'Kaydet'}
            </button>
          </div>
        </div>
      )}
      {saved && <p className="form-ok">Kaydedildi ✓</p>}
      {error && <p className="form-error">{error}</p>}
    </section>
  );
}

function PasswordBlock() {
  const [open, setOpen] = useState(false);
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [again, setAgain] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (closeTimer.current) clearTimeout(closeTimer.current);
    },
    [],
  );

  const clear = () => {
    setCurrent('');
    setNext('');
    setAgain('');
  };

  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    setDone(false);
    const problem = settingsPasswordProblem(current, next, again);
    if (problem) {
      setError(problem);
      return;
    }
    setError(null);
    setBusy(true);
    try {
      await changePassword(current, next);
      clear();
      setDone(true);
      closeTimer.current = setTimeout(() => {
        setOpen(false);
        setDone(false);
      }, PASSWORD_FORM_CLOSE_MS);
    } catch (err) {
      setError(cloudErrorText(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="security-block">
      <div className="settings-row">
        <div>
          <h4>Parola</h4>
          <p className="hint">Mevcut parolanızı bilerek yeni parola belirleyin.</p>
        </div>
        <button
          type="button"
          className="btn btn-quiet"
          onClick={() => {
            setOpen(!open);
            setError(null);
            setDone(false);
            clear();
          }}
        >
          {open ? 'Kapat' : 'Değiştir'}
        </button>
      </div>
      {open && (
        <form className="settings-form" onSubmit={submit} noValidate>
          <label className="field">
            Mevcut parola
            <input
              type="password"
              autoComplete="current-password"
              value={current}
              onChange={(e) => setCurrent(e.target.value)}
            />
          </label>
          <label className="field">
            Yeni parola (en az 8 karakter)
            <input type="password" autoComplete="new-password" value={next} onChange={(e) => setNext(e.target.value)} />
          </label>
          <label className="field">
            Yeni parola (tekrar)
            <input
              type="password"
              autoComplete="new-password"
              value={again}
              onChange={(e) => setAgain(e.target.value)}
            />
          </label>
          {error && <p className="form-error">{error}</p>}
          {done && (
            <p className="form-ok">
              ✓ Parolanız güncellendi. Diğer cihazlardaki oturumlarınız sonlandırıldı, bu cihazda açık kalır.
            </p>
          )}
          <div className="form-buttons">
            <button type="submit" className="btn btn-primary" disabled={busy}>
              {busy ? 'Güncelleniyor...' : 'Parolayı Değiştir'}
            </button>
          </div>
        </form>
      )}
    </div>
  );
}

function VerifyBlock({ user }: { user: CloudUser }) {
  const [sending, setSending] = useState(false);
  const [wait, setWait] = useState(0);
  const [result, setResult] = useState<'sent' | 'failed' | null>(null);

  useEffect(() => {
    if (wait <= 0) return;
    const t = setTimeout(() => setWait(wait - 1), 1000);
    return () => clearTimeout(t);
  }, [wait]);

  if (user.emailVerifiedAt) {
    return (
      <div className="security-block">
        <div className="settings-row">
          <div>
            <h4>E-posta doğrulama</h4>
            <p className="hint">E-posta adresiniz doğrulandı.</p>
          </div>
          <span className="verified-mark">✓ Doğrulandı</span>
        </div>
      </div>
    );
  }

  const resend = async () => {
    setSending(true);
    setResult(null);
    try {
      await cloudRequest('auth.resendVerifyEmail', { email: user.email });
      setResult('sent');
      setWait(RESEND_WAIT_S);
    } catch {
      setResult('failed');
    } finally {
      setSending(false);
    }
  };

  return (
    <div className="security-block">
      <div className="settings-row">
        <div>
          <h4>E-posta doğrulama</h4>
          <p className="hint">E-posta adresinizi henüz doğrulamadınız.</p>
        </div>
        <button type="button" className="btn btn-quiet" disabled={sending || wait > 0} onClick={() => void resend()}>
          {sending ? 'Gönderiliyor...' : wait > 0 ? `Tekrar (${wait})` : 'Yeniden gönder'}
        </button>
      </div>
      {result === 'sent' && <p className="form-ok">Doğrulama maili gönderildi. Kutunu kontrol et.</p>}
      {result === 'failed' && <p className="form-error">Gönderilemedi — internet veya backend hatası.</p>}
    </div>
  );
}

interface BackupStatus {
  exists?: boolean;
  updatedAt?: string | null;
  lastReadAt?: string | null;
}

// The status texts of the key backup; a status that could not be read counts as no backup.
export function backupStatusLines(status: BackupStatus | null): string[] {
  if (!status?.exists) return ['Yedek yok — cihaz değişiminde verinizi kaybetme riski.'];
  const updated = shortDate(status.updatedAt);
  const lines = [`Anahtarınız buluta yedeklendi${updated ? ` (son: ${updated})` : ''}.`];
  const read = shortDateTime(status.lastReadAt);
  if (read) {
    lines.push(`Yedeğiniz en son ${read} tarihinde okundu (geri yükleme). Bu siz değilseniz parolanızı değiştirin.`);
  }
  return lines;
}

function KeyBackupBlock({ user }: { user: CloudUser }) {
  const [status, setStatus] = useState<BackupStatus | null>(null);
  const [open, setOpen] = useState(false);
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const load = () =>
    cloudRequest<BackupStatus>('me.keyBackup.status').then(
      (s) => setStatus(s ?? null),
      () => setStatus(null),
    );

  useEffect(() => {
    void load();
  }, [user.id]);

  const backUp = async (e: React.FormEvent) => {
    e.preventDefault();
    if (!password) return;
    setBusy(true);
    setError(null);
    setDone(false);
    try {
      const backup = await invokeCommand<{ blob: string; kdfParams: unknown }>('crypto_build_key_backup', {
        userId: user.id,
        password,
      });
      await cloudRequest('me.keyBackup.put', { blob: backup.blob, kdfParams: backup.kdfParams, keyVersion: 1 });
      setPassword('');
      setOpen(false);
      setDone(true);
      void load();
    } catch (err) {
      setError(`Yedek alınamadı: ${cloudOrCommandText(err)}`);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="security-block">
      <div className="settings-row">
        <div>
          <h4>Yedek anahtar</h4>
          {backupStatusLines(status).map((l) => (
            <p className="hint" key={l}>
              {l}
            </p>
          ))}
        </div>
        <button
          type="button"
          className="btn btn-quiet"
          onClick={() => {
            setOpen(!open);
            setPassword('');
            setError(null);
            setDone(false);
          }}
        >
          {open ? 'Kapat' : 'Yedeği yenile'}
        </button>
      </div>
      {open && (
        <form className="settings-form" onSubmit={backUp}>
          <p className="hint">
            Yedeğiniz cloud parolanızla şifrelenir. Helvo ve sunucu parolanızı bilmez — parolanızı unutursanız bu yedek{' '}
            <strong>açılamaz</strong>.
          </p>
          <label className="field">
            Cloud parolanız
            <input
              type="password"
              autoComplete="current-password"
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
          </label>
          {error && <p className="form-error">{error}</p>}
          <div className="form-buttons">
            <button type="submit" className="btn btn-primary" disabled={busy || password === ''}>
              {busy ? 'Yedekleniyor…' : 'Yedekle'}
            </button>
          </div>
        </form>
      )}
      {done && <p className="form-ok">Yedek güncellendi ✓</p>}
      {error && !open && <p className="form-error">{error}</p>}
    </div>
  );
}

// A service or network error reads as its Turkish text; a command's error as its own text.
function cloudOrCommandText(err: unknown): string {
  return err instanceof Error ? cloudErrorText(err) : errorText(err);
}
