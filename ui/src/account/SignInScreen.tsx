// The screens before the application: sign-in with the known addresses, registration and the reset notice.

import { useEffect, useLayoutEffect, useRef, useState, type FocusEvent, type FormEvent } from 'react';
import { invokeCommand } from '../core/invokeCommand';
import { useStore } from '../core/store';
import { Logo } from '../frame/Logo';
import { accountStore, clearError, login, register, type Workplace } from './accountStore';
import { registrationProblem } from './accountChecks';
import { KvkkNoticeDialog } from './KvkkNotice';
import { PasswordMeter } from './PasswordMeter';
import { WorkplacePicker } from './WorkplacePicker';

type Side = 'signin' | 'register' | 'reset';

export function AccountScreens() {
  const [side, setSide] = useState<Side>('signin');
  return (
    <main className="account-page">
      <div className="account-card">
        {side === 'signin' && <SignIn onSide={setSide} />}
        {side === 'reset' && <PasswordReset onBack={() => setSide('signin')} />}
        {side === 'register' && <Registration onBack={() => setSide('signin')} />}
      </div>
    </main>
  );
}

// What has been typed into the sign-in form outlives the form: the account start-up runs again when the engine
// becomes ready, and the gate shows "Yükleniyor..." in the form's place meanwhile, which may fall while somebody is
// typing. The password is kept only until a sign-in is tried with it. The field being typed in is kept too, and gets
// the focus back when the form is drawn again, so the rest of a password never lands in the address field.
type Field = 'email' | 'password';
const draft = { email: '', password: '', remember: true, focused: null as Field | null };

export function resetSignInDraftForTests(): void {
  Object.assign(draft, { email: '', password: '', remember: true, focused: null });
}

// A field left for another place forgets the focus; a field taken away with the form (no longer in the page once the
// blur has passed) keeps it for the next form.
function leftField(field: Field) {
  return (e: FocusEvent<HTMLInputElement>) => {
    const input = e.currentTarget;
    setTimeout(() => {
      if (input.isConnected && draft.focused === field && document.activeElement !== input) draft.focused = null;
    }, 0);
  };
}

// Nothing else holds the focus: the page's own start, not somebody's typing.
function focusIsFree(): boolean {
  return document.activeElement === null || document.activeElement === document.body;
}

// A field of the form whose value is also written to the draft.
function useDraft<K extends keyof typeof draft>(key: K) {
  const [value, setValue] = useState(draft[key]);
  const set = (next: (typeof draft)[K]) => {
    draft[key] = next;
    setValue(next);
  };
  return [value, set] as const;
}

function SignIn({ onSide }: { onSide: (s: Side) => void }) {
  const error = useStore(accountStore, (s) => s.error);
  const pending = useStore(accountStore, (s) => s.isPending);
  const [known, setKnown] = useState<string[]>([]);
  const [email, setEmail] = useDraft('email');
  const [password, setPassword] = useDraft('password');
  const [remember, setRemember] = useDraft('remember');
  // Once somebody is signed in (a restore may finish while the form shows), no typed password is kept.
  useEffect(
    () => () => {
      if (accountStore.getState().user) Object.assign(draft, { password: '', focused: null });
    },
    [],
  );
  const emailRef = useRef<HTMLInputElement>(null);
  const passwordRef = useRef<HTMLInputElement>(null);

  useLayoutEffect(() => {
    if (draft.focused === 'email') emailRef.current?.focus();
    if (draft.focused === 'password') passwordRef.current?.focus();
  }, []);

  useEffect(() => {
    let live = true;
    invokeCommand<string[]>('cloud_get_known_emails')
      .then((list) => {
        if (!live) return;
        const emails = Array.isArray(list) ? list.filter((e) => typeof e === 'string' && e) : [];
        setKnown(emails);
        if (emails.length === 0 && focusIsFree()) emailRef.current?.focus();
      })
      .catch(() => live && focusIsFree() && emailRef.current?.focus());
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
    draft.password = '';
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
            onFocus={() => (draft.focused = 'email')}
            onBlur={leftField('email')}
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
            onFocus={() => (draft.focused = 'password')}
            onBlur={leftField('password')}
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

function Registration({ onBack }: { onBack: () => void }) {
  const error = useStore(accountStore, (s) => s.error);
  const pending = useStore(accountStore, (s) => s.isPending);
  const [firstName, setFirstName] = useState('');
  const [lastName, setLastName] = useState('');
  const [email, setEmail] = useState('');
  const [phone, setPhone] = useState('');
  const [workplace, setWorkplace] = useState<Workplace | null>(null);
  const [password, setPassword] = useState('');
  const [passwordAgain, setPasswordAgain] = useState('');
  const [invite, setInvite] = useState('');
  const [kvkk, setKvkk] = useState(false);
  const [remember, setRemember] = useState(true);
  const [noticeOpen, setNoticeOpen] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);

  useEffect(() => clearError, []);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (pending) return;
    const found = registrationProblem({ email, phoneNumber: phone, password, passwordAgain, kvkkAccepted: kvkk });
    setProblem(found);
    if (found) return;
    const code = invite.trim();
    await register(
      {
        firstName: firstName.trim(),
        lastName: lastName.trim(),
        email: email.trim(),
        phoneNumber: phone.trim(),
        password,
        kvkkAccepted: true,
        ...(code ? { inviteCode: code } : {}),
        ...(workplace ? { workplace } : {}),
      },
      remember,
    );
  };

  const shown = problem ?? error;
  return (
    <>
      <header className="account-head">
        <Logo size={44} />
        <h1>Yeni hesap oluşturun</h1>
      </header>
      <form className="account-form" onSubmit={submit} noValidate>
        <div className="field-row">
          <TextField label="Ad" value={firstName} onChange={setFirstName} autoComplete="given-name" />
          <TextField label="Soyad" value={lastName} onChange={setLastName} autoComplete="family-name" />
        </div>
        <TextField label="Email" type="email" value={email} onChange={setEmail} autoComplete="email" />
        <TextField
          label="Telefon (örn. 0555 123 45 67)"
          type="tel"
          value={phone}
          onChange={setPhone}
          autoComplete="tel"
        />
        <WorkplacePicker value={workplace} onChange={setWorkplace} />
        <div className="field">
          <TextField
            label="Parola (en az 10 karakter)"
            type="password"
            value={password}
            onChange={setPassword}
            autoComplete="new-password"
          />
          <PasswordMeter password={password} email={email} />
          <p className="hint">
            Verilerinizin bulut yedeği parolanızla şifrelenir; güçlü bir parola yedeğinizi de güçlü korur.
          </p>
        </div>
        <TextField
          label="Parola tekrar"
          type="password"
          value={passwordAgain}
          onChange={setPasswordAgain}
          autoComplete="new-password"
        />
        <div className="field">
          <TextField
            label="Davet kodu (varsa)"
            value={invite}
            onChange={(v) => setInvite(v.toLocaleUpperCase('tr'))}
            autoComplete="off"
          />
          <p className="hint">Helvo şu an kapalı beta — davet kodu olmadan kayıt olamayabilirsiniz.</p>
        </div>
        <label className="check">
          <input type="checkbox" checked={kvkk} onChange={(e) => setKvkk(e.target.checked)} />
          <span>
            <button type="button" className="link" onClick={() => setNoticeOpen(true)}>
              KVKK aydınlatma metnini
            </button>{' '}
            okudum ve hesabımın oluşturulması için kişisel verilerimin (ad, soyad, e-posta) işlendiği konusunda
            bilgilendirildim. Hasta verileri yalnızca cihazımda şifreli saklanır, sunucuya gönderilmez.
          </span>
        </label>
        <label className="switch">
          <input type="checkbox" role="switch" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
          <span className="switch-track" aria-hidden="true" />
          <span className="switch-text">
            <span>Beni hatırla</span>
            <span className="hint">{remember ? 'Bu cihazda otomatik giriş' : 'Yalnızca bu oturum için'}</span>
          </span>
        </label>
        {shown && (
          <p className="form-error" role="alert">
            {shown}
          </p>
        )}
        <button type="submit" className="btn btn-primary btn-block" disabled={pending}>
          {pending ? 'Oluşturuluyor...' : 'Hesap Oluştur'}
        </button>
      </form>
      <nav className="account-links">
        <button type="button" className="link" onClick={onBack}>
          Hesabınız var mı? Giriş yapın
        </button>
      </nav>
      <KvkkNoticeDialog open={noticeOpen} onClose={() => setNoticeOpen(false)} />
    </>
  );
}

export function TextField({
  label,
  value,
  onChange,
  type = 'text',
  autoComplete,
  placeholder,
}: {
  label: string;
  value: string;
  onChange: (v: string) => void;
  type?: string;
  autoComplete?: string;
  placeholder?: string;
}) {
  return (
    <label className="field">
      <span>{label}</span>
      <input
        type={type}
        value={value}
        autoComplete={autoComplete}
        placeholder={placeholder}
        onChange={(e) => onChange(e.target.value)}
      />
    </label>
  );
}
