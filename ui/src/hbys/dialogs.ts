// Which of the session's dialogs is open in the main window; the frame's overlay draws them.

import { createStore } from '../core/store';

export const hbysDialogs = createStore<{ auth: boolean; nightDuty: boolean }>({ auth: false, nightDuty: false });

export function openHbysAuthDialog(): void {
  hbysDialogs.setState({ auth: true });
}

export function openNightDutyDialog(): void {
  hbysDialogs.setState({ nightDuty: true });
}
