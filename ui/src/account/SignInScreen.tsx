// The screens before the application: sign-in with the known addresses, and its two side screens.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import { invokeCommand } from '../core/invokeCommand';
import { useStore } from '../core/store';
import { Logo } from '../frame/Logo';
import { accountStore, clearError, login } from './accountStore';

type Side = 'signin' | 'register' | 'reset';

export function AccountScreens() {
  const [side, setSide] = useState<Side>('signin');
  return (
    <main className="account-page">
      <div className="account-card">
        {side === 'signin' && <SignIn onSide={setSide} />}
        {side === 'reset' && <PasswordReset onBack={() => setSide('signin')} />}
        {side === 'register' && <RegisterSlot onBack={() => setSide('signin')} />}
      </div>
    </main>
  );
}

function SignIn({ onSide }: { onSide: (s: Side) => void }) {
  const error = useStore(accountStore, (s) => s.error);
  const pending = useStore(accountStore, (s) => s.isPending);
  const [known, setKnown] = useState<string[]>([]);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [remember, setRemember] = useState(true);
  const emailRef = useRef<HTMLInputElement>(null);
  const passwordRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let live = true;
    invokeCommand<string[]>('cloud_get_known_emails')
      .then((list) => {
        if (!live) return;
        const emails = Array.isArray(list) ? list.filter((e) => typeof e === 'string' && e) : [];
        setKnown(emails);
        if (emails.length === 0) emailRef.current?.focus();
      })
      .catch(() => live && emailRef.current?.focus());
    return () => {
      live = false;
    };
  }, []);

  const choose = (address: string) => {
    setEmail(address);
    clearError();
    passwordRef.current?.focus();
  };

  const forget = (address: string) => {
    setKnown((list) => list.filter((e) => e !== address));
    void invokeCommand('cloud_remove_known_email', { email: address }).catch(() => undefined);
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (pending || !email || !password) return;
    const ok = await login({ email: email.trim(), password }, remember);
    if (!ok) setPassword('');
  };

  return (
    <>
      <header className="account-head">
        <Logo size={44} />
        <div>
          <h1>Helvo</h1>
          <p className="muted">Hekim için yerel masaüstü uygulaması</p>
        </div>
      </header>

      {known.length > 0 && (
        <section className="known-accounts" aria-labelledby="known-title">
          <h2 id="known-title">Son giriş yapan hesaplar</h2>
          <ul>
            {known.map((address) => (
              <li key={address} className={address === email ? 'chosen' : undefined}>
                <button type="button" className="known-pick" onClick={() => choose(address)}>
                  <span className="avatar" aria-hidden="true">
                    {address.charAt(0).toLocaleUpperCase('tr')}
                  </span>
                  <span className="known-address">{address}</span>
                </button>
                <button
                  type="button"
                  className="known-remove"
                  title="Bu hesabı listeden kaldır"
                  aria-label={`Bu hesabı listeden kaldır: ${address}`}
                  onClick={() => forget(address)}
                >
                  ×
                </button>
              </li>
            ))}
          </ul>
          <p className="hint">Hesabı seç ve parolanı gir, ya da yeni hesap kullan.</p>
        </section>
      )}

      <form className="account-form" onSubmit={submit} noValidate>
        <label className="field">
          <span>Email adresiniz</span>
          <input
            ref={emailRef}
            type="email"
            autoComplete="username"
            value={email}
            onChange={(e) => {
              setEmail(e.target.value);
              if (error) clearError();
            }}
          />
        </label>
        <label className="field">
          <span>Parolanız</span>
          <input
            ref={passwordRef}
            type="password"
            autoComplete="current-password"
            value={password}
            onChange={(e) => {
              setPassword(e.target.value);
              if (error) clearError();
            }}
          />
        </label>
        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
        <label className="switch">
          <input type="checkbox" role="switch" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
          <span className="switch-track" aria-hidden="true" />
          <span className="switch-text">
            <span>Beni hatırla</span>
            <span className="hint">{remember ? 'Bu cihazda otomatik giriş' : 'Yalnızca bu oturum için'}</span>
          </span>
        </label>
        <button type="submit" className="btn btn-primary btn-block" disabled={pending || !email || !password}>
          {pending ? 'Giriş yapılıyor...' : 'Giriş Yap'}
        </button>
      </form>
      <nav className="account-links">
        <button type="button" className="link" onClick={() => onSide('register')}>
          Hesap oluştur
        </button>
        <button type="button" className="link" onClick={() => onSide('reset')}>
          Parolamı unuttum
        </button>
      </nav>
    </>
  );
}

function PasswordReset({ onBack }: { onBack: () => void }) {
  return (
    <>
      <header className="account-head">
        <Logo size={44} />
        <h1>Parola sıfırlama</h1>
      </header>
      <div className="notice">
        <h2>Beta dönemindeyiz</h2>
        <p>
          Otomatik mail gönderimi şu an kapalı. Parola sıfırlamak için Helvo beta sahibine ulaşın (WhatsApp veya
          tanıdığınız iletişim kanalı). Sizinle iletişime geçilecek ve yeni geçici parola gönderilecek.
        </p>
        <p>Yeni parolayla giriş yaptığınızda Helvo sizden parolayı değiştirmenizi isteyecek.</p>
      </div>
      <div className="account-actions">
        <button type="button" className="btn btn-primary" onClick={onBack}>
          Giriş sayfasına dön
        </button>
        <button type="button" className="btn btn-quiet" onClick={onBack}>
          Vazgeç
        </button>
      </div>
    </>
  );
}

// Registration arrives with its own screen; until then the link explains where to turn.
function RegisterSlot({ onBack }: { onBack: () => void }) {
  return (
    <>
      <header className="account-head">
        <Logo size={44} />
        <h1>Yeni hesap oluşturun</h1>
      </header>
      <div className="notice">
        <p>Bu sürümde hesaplar Helvo ekibi tarafından açılıyor. Hesap açtırmak için Helvo beta sahibine ulaşın.</p>
      </div>
      <div className="account-actions">
        <button type="button" className="btn btn-primary" onClick={onBack}>
          Hesabınız var mı? Giriş yapın
        </button>
      </div>
    </>
  );
}
