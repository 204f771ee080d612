// The main window's gate: which top-level screen shows for the account's state.

import { accountStore, logout } from '../account/accountStore';
import { AccountScreens } from '../account/SignInScreen';
import { useStore } from '../core/store';
import { Frame } from './Frame';
import { Logo } from './Logo';

export function App() {
  const initializing = useStore(accountStore, (s) => s.isInitializing);
  const user = useStore(accountStore, (s) => s.user);

  if (initializing) {
    return (
      <div className="loading" role="status">
        Yükleniyor...
      </div>
    );
  }
  if (!user) return <AccountScreens />;
  if (user.mustChangePassword) return <ForcedStep title="Yeni parola belirleyin" />;
  if (user.emailVerifyRequired && !user.emailVerifiedAt) return <ForcedStep title="E-postanızı doğrulayın" />;
  return <Frame />;
}

// The forced steps get their own screens; until then the user is told and can sign out.
function ForcedStep({ title }: { title: string }) {
  return (
    <main className="account-page">
      <div className="account-card">
        <header className="account-head">
          <Logo size={44} />
          <h1>{title}</h1>
        </header>
        <div className="notice">
          <p>Hesabınız için bu adım bu sürümde henüz uygulamadan yapılamıyor. Helvo ekibine ulaşın.</p>
        </div>
        <div className="account-actions">
          <button type="button" className="btn btn-primary" onClick={() => void logout()}>
            Çıkış yap
          </button>
        </div>
      </div>
    </main>
  );
}
