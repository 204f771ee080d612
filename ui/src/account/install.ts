// Plugs the account's later parts into the page: the user data that follows the signed-in user and the key set-up
// at start-up, the key backup after a sign-in or a password change, the key dialogs and the data-protection notice.

import { frameSlots } from '../frame/slots';
import { startupNotices } from '../frame/startupNotices';
import { startupHooks } from '../startup/mainStartup';
import { accountHooks, accountStore } from './accountStore';
import { KeyDialogs } from './KeyDialogs';
import { keyReady, refreshKeyBackupIfStale, startKeySetup, uploadKeyBackup } from './keySetup';
import { KvkkStartupOverlay, kvkkStartupNotice } from './kvkkStartupNotice';
import { serveBeforeSignIn, settleProgramUser, startUserScope } from './userScope';

let installed = false;

export function installAccountParts(): void {
  if (installed) return;
  installed = true;
  startupHooks.keySetup = () => {
    startUserScope();
    startKeySetup();
  };
  accountHooks.serveUser = settleProgramUser;
  accountHooks.serveBeforeSignIn = serveBeforeSignIn;
  accountHooks.refreshKeyBackup = (password, passwordChangedAt) => {
    const userId = accountStore.getState().user?.id;
    if (userId) void refreshKeyBackupIfStale(userId, password, passwordChangedAt);
  };
  accountHooks.uploadKeyBackup = (password) => {
    const userId = accountStore.getState().user?.id;
    if (!userId) return;
    void keyReady(userId).then((ready) => (ready ? uploadKeyBackup(userId, password) : undefined));
  };
  frameSlots.overlays.push(KeyDialogs, KvkkStartupOverlay);
  startupNotices.push(kvkkStartupNotice);
}
