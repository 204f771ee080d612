// The main window's gate: which top-level screen shows for the account's state.

import { accountStore } from '../account/accountStore';
import { EmailVerification, ForcedPasswordChange, UserDataRefused } from '../account/ForcedScreens';
import { userScopeRefusal, userScopeStore } from '../account/userScope';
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

  // The frame's screens read and write the user's data: they are built once the program serves this user (and the
  // previous user's work on the device is finished), never on the previous user's folder.
  const servesUser = useStore(userScopeStore, (s) => user !== null && s.readyFor === user.id);
  // The program refused this user: why, and a way on, instead of waiting for ever.
  const refused = useStore(userScopeRefusal, (s) => (user !== null && s.userId === user.id ? s.error : null));

  if (initializing) return <Loading />;
  if (!user) return <AccountScreens />;
  if (user.mustChangePassword) return <ForcedPasswordChange />;
  if (user.emailVerifyRequired && !user.emailVerifiedAt) return <EmailVerification />;
  if (servesUser) return <Frame />;
  return refused !== null ? <UserDataRefused error={refused} /> : <Loading />;
}

function Loading() {
  return (
    <div className="loading" role="status">
      Yükleniyor...
    </div>
  );
}
