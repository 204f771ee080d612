// The main window's gate: which top-level screen shows for the account's state.

import { accountStore } from '../account/accountStore';
import { EmailVerification, ForcedPasswordChange } from '../account/ForcedScreens';
import { AccountScreens } from '../account/SignInScreen';
import { useEffect } from 'react';
import { useStore } from '../core/store';
import { Frame } from './Frame';
import { resetNavigation } from './navigation';

export function App() {
  const initializing = useStore(accountStore, (s) => s.isInitializing);
  const user = useStore(accountStore, (s) => s.user);
  const signedOut = user === null;
  // The shown screen survives a rebuilt frame (an engine restart) but not a sign-out.
  useEffect(() => {
    if (signedOut) resetNavigation();
  }, [signedOut]);

  if (initializing) {
    return (
      <div className="loading" role="status">
        Yükleniyor...
      </div>
    );
  }
  if (!user) return <AccountScreens />;
  if (user.mustChangePassword) return <ForcedPasswordChange />;
  if (user.emailVerifyRequired && !user.emailVerifiedAt) return <EmailVerification />;
  return <Frame />;
}
