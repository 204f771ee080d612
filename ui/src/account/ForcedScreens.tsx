// The two steps a signed-in user must take before the application opens: setting a permanent password after a
// reset, and verifying the e-mail address.

import { useEffect, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { CloudHttpError, cloudErrorText, cloudRequest } from '../cloud/client';
import { useStore } from '../core/store';
import { Logo } from '../frame/Logo';
import { passwordChangeProblem } from './accountChecks';
import { accountStore, changePassword, logout, passwordChanged, replaceUser, type CloudUser } from './accountStore';
import { PasswordMeter } from './PasswordMeter';
import { TextField } from './SignInScreen';
import { settleProgramUser } from './userScope';

export const RESEND_BLOCK_SECONDS = 30;
const REDIRECT_PAUSE_MS = 1200;

function Card({ title, children }: { title: string; children: ReactNode }) {
  return (
    <main className="account-page">
      <div className="account-card">
        <header className="account-head">
          <Logo size={44} />
          <h1>{title}</h1>
        </header>
        {children}
      </div>
    </main>
  );
}

export function ForcedPasswordChange() {
  const email = useStore(accountStore, (s) => s.user?.email ?? '');
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [again, setAgain] = useState('');
  const [pending, setPending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (pending || done) return;
    const problem = passwordChangeProblem(email, current, next, again);
    setError(problem);
    if (problem) return;
    setPending(true);
    try {
      await changePassword(current, next);
      setDone(true);
      setTimeout(passwordChanged, REDIRECT_PAUSE_MS);
    } catch (err) {
      setError(cloudErrorText(err));
    } finally {
      setPending(false);
    }
  };

  return (
    <Card title="Yeni parola belirleyin">
      <div className="notice">
        <h2>Parolanız sıfırlanmış</h2>
        <p>
          Helvo yöneticisi hesabınız için yeni geçici bir parola atadı. Devam etmek için kalıcı bir parola belirlemeniz
          gerekiyor. Bu işlem yapılmadan diğer ekranlara geçemezsiniz.
        </p>
        <p className="muted">Hesap: {email}</p>
      </div>
      <form className="account-form" onSubmit={submit} noValidate>
        <TextField
          label="Geçici parola (size iletilen)"
          type="password"
          value={current}
          onChange={setCurrent}
          autoComplete="current-password"
        />
        <div className="field">
          <TextField
            label="Yeni parola (en az 10 karakter)"
            type="password"
            value={next}
            onChange={setNext}
            autoComplete="new-password"
          />
          <PasswordMeter password={next} email={email} />
        </div>
        <TextField
          label="Yeni parola (tekrar)"
          type="password"
          value={again}
          onChange={setAgain}
          autoComplete="new-password"
        />
        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
        {done && (
          <p className="form-ok" role="status">
            Parolanız başarıyla güncellendi. Hesabınıza yönlendiriliyorsunuz...
          </p>
        )}
        <div className="account-actions">
          <button type="submit" className="btn btn-primary" disabled={pending || done}>
            {pending ? 'Güncelleniyor...' : 'Parolayı Belirle'}
          </button>
          <button type="button" className="btn btn-quiet" onClick={() => void logout()}>
            Çıkış yap
          </button>
        </div>
      </form>
    </Card>
  );
}

// The program refused to serve the signed-in user's data (the account's id cannot be one of its folders): why, and a
// way on instead of a page that waits for ever.
export function UserDataRefused({ error }: { error: string }) {
  const [pending, setPending] = useState(false);
  const retry = async () => {
    setPending(true);
    try {
      await settleProgramUser();
    } finally {
      setPending(false);
    }
  };
  return (
    <Card title="Hesabınızın verileri açılamadı">
      <div className="notice">
        <h2>Helvo bu hesaba geçemedi</h2>
        <p>Yeniden deneyebilir ya da çıkış yapıp başka bir hesapla giriş yapabilirsiniz.</p>
      </div>
      <p className="form-error" role="alert">
        {error}
      </p>
      <div className="account-actions">
        <button type="button" className="btn btn-primary" disabled={pending} onClick={() => void retry()}>
          {pending ? 'Deneniyor...' : 'Tekrar dene'}
        </button>
        <button type="button" className="btn btn-quiet" onClick={() => void logout()}>
          Çıkış yap
        </button>
      </div>
    </Card>
  );
}

function tokenFromAddress(): string {
  try {
    return new URLSearchParams(window.location.search).get('token') ?? '';
  } catch {
    return '';
  }
}

export function EmailVerification() {
  const email = useStore(accountStore, (s) => s.user?.email ?? '');
  const [token, setToken] = useState(tokenFromAddress);
  const [pending, setPending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [blockedFor, setBlockedFor] = useState(0);
  const [confirmOut, setConfirmOut] = useState(false);
  const started = useRef(false);

  const verify = async (value: string) => {
    const t = value.trim();
    setInfo(null);
    if (!t) {
      setError("Token boş — mail'inizdeki bağlantıyı tıklayın veya token'ı yapıştırın.");
      return;
    }
    setError(null);
    setPending(true);
    try {
      const answer = await cloudRequest<{ user: CloudUser }>('auth.verifyEmail', { token: t });
      setInfo('E-posta adresiniz doğrulandı. Yönlendiriliyorsunuz...');
      setTimeout(() => replaceUser(answer.user), REDIRECT_PAUSE_MS);
    } catch (err) {
      setError(
        err instanceof CloudHttpError && err.payload.code === 'TOKEN_EXPIRED'
          ? 'Bağlantı süresi doldu. Aşağıdan yeniden gönderim talep edin.'
          : cloudErrorText(err),
      );
    } finally {
      setPending(false);
    }
  };

  // A token in the page's address (the mail's link) is verified at once.
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    if (token) void verify(token);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the address's token is verified once
  }, []);

  useEffect(() => {
    if (blockedFor <= 0) return;
    const t = setTimeout(() => setBlockedFor((n) => n - 1), 1000);
    return () => clearTimeout(t);
  }, [blockedFor]);

  const resend = async () => {
    if (blockedFor > 0) return;
    setError(null);
    try {
      await cloudRequest('auth.resendVerifyEmail', { email });
      setInfo(`Doğrulama maili ${email} adresine yeniden gönderildi.`);
      setBlockedFor(RESEND_BLOCK_SECONDS);
    } catch (err) {
      setError(cloudErrorText(err));
    }
  };

  return (
    <Card title="E-postanızı doğrulayın">
      <div className="notice">
        <p>Hesabınızı kullanmaya devam edebilmek için mail adresinizi doğrulamanız gerekiyor.</p>
        <p>
          <strong>{email}</strong>
        </p>
        <p className="muted">
          Bu adrese gönderilen maildeki bağlantıya tıklayın ya da maildeki token'ı aşağıya yapıştırın.
        </p>
      </div>
      <form
        className="account-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (!pending) void verify(token);
        }}
        noValidate
      >
        <TextField label="Doğrulama token'ı (manuel)" value={token} onChange={setToken} placeholder="verify_…" />
        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
        {info && (
          <p className="form-ok" role="status">
            {info}
          </p>
        )}
        <button type="submit" className="btn btn-primary btn-block" disabled={pending}>
          {pending ? 'Doğrulanıyor...' : 'Doğrula'}
        </button>
      </form>
      <div className="account-actions">
        <button type="button" className="btn btn-quiet" disabled={blockedFor > 0} onClick={() => void resend()}>
          {blockedFor > 0 ? `Yeniden gönder (${blockedFor} sn)` : 'Doğrulama mailini yeniden gönder'}
        </button>
        {confirmOut ? (
          <span className="confirm-inline" role="group" aria-label="Çıkış onayı">
            <span>Çıkış yapmak istediğinize emin misiniz?</span>
            <button type="button" className="btn btn-primary" onClick={() => void logout()}>
              Evet
            </button>
            <button type="button" className="btn btn-quiet" onClick={() => setConfirmOut(false)}>
              Vazgeç
            </button>
          </span>
        ) : (
          <button type="button" className="btn btn-quiet" onClick={() => setConfirmOut(true)}>
            Çıkış yap
          </button>
        )}
      </div>
    </Card>
  );
}
