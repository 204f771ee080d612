// Plugs the HBYS session into the main window: the store's start-up, night duty, the session's end when its
// clinician signs out, the frame's HBYS button and status entry, and the two dialogs.

import { createElement } from 'react';
import { userScoped, type UserScopedPart } from '../account/userScope';
import { lazyPart } from '../core/lazyPart';
import { useStore } from '../core/store';
import { closeWindowsOf } from '../host/windows';
import { frameSlots } from '../frame/slots';
import { hbysStatus, type HbysConnection } from '../frame/statusSources';
import { startupHooks } from '../startup/mainStartup';
import { engineStore } from '../startup/engine';
import { hbysDialogs, openHbysAuthDialog } from './dialogs';
import { startNightDuty } from './nightDuty';
import { hbysSessionStore, hbysStatusSummary, type HbysSessionState } from './sessionStore';
import '../styles/hbys.css';

// What the frame's header button and status entry show for the session.
export function frameStatus(state: HbysSessionState) {
  const summary = hbysStatusSummary(state);
  const connection: HbysConnection = summary.connected
    ? 'connected'
    : summary.connecting
      ? 'connecting'
      : summary.error
        ? 'failed'
        : 'needsAuth';
  return {
    state: connection,
    label: summary.label,
    error: summary.error,
    currentAccount: state.currentAccount?.id ?? null,
  };
}

// The dialogs' code loads when one is first opened.
const HbysAuthDialog = lazyPart(() => import('./HbysAuthDialog').then((m) => m.HbysAuthDialog));
const NightDutyDialog = lazyPart(() => import('./NightDutyDialog').then((m) => m.NightDutyDialog));

function HbysDialogs() {
  const open = useStore(hbysDialogs, (s) => s);
  const sidecarReady = useStore(engineStore, (s) => s.sidecarReady);
  return createElement(
    'div',
    { className: 'hbys-dialogs' },
    open.auth && createElement(HbysAuthDialog, { sidecarReady, onClose: () => hbysDialogs.setState({ auth: false }) }),
    open.nightDuty &&
      createElement(NightDutyDialog, { sidecarReady, onClose: () => hbysDialogs.setState({ nightDuty: false }) }),
  );
}

// The hospital session is the signed-in clinician's: signing out ends it, and the next one starts without it. A
// session the engine reported while nobody was signed in (at start-up) is kept for the one who signs in.
export const hbysUserPart: UserScopedPart = {
  name: 'hbys',
  reset: (previous) => {
    if (previous !== null) hbysSessionStore.forgetSession();
    hbysDialogs.setState({ auth: false, nightDuty: false });
  },
  leave: async () => {
    await hbysSessionStore.endSessionOfUser();
    await closeWindowsOf(['auth-panel-', 'capture-preview-']);
  },
};

let installed = false;

export function installHbysParts(): void {
  if (installed) return;
  installed = true;
  startupHooks.nightDuty = startNightDuty;
  startupHooks.hbysSession = () => hbysSessionStore.init();
  userScoped(hbysUserPart);
  hbysStatus.setState(frameStatus(hbysSessionStore.getState()));
  hbysSessionStore.subscribe((s) => hbysStatus.setState(frameStatus(s)));
  frameSlots.openHbysDialog = openHbysAuthDialog;
  frameSlots.overlays.push(HbysDialogs);
}
