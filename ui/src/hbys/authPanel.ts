// The interactive login: the engine opens its browser on the address and waits; a small companion window of
// ours tells the user what to do and carries their "Yetkilendir" or "İptal" to the engine.

import { errorText, invokeCommand } from '../core/invokeCommand';
import { closeWindow } from '../host';
import { authPanelWindow, reopenWindow } from '../host/windows';
import type { AttachResult } from './sessionStore';

export const PANEL_OPEN_FAILED = 'Yoldaş-panel açılamadı:';

// Opens the companion window, asks the engine to attach, and closes the window when the engine answers, whatever
// the answer. A companion that cannot open is only written to the console: the browser login still works.
export async function openAuthPanel(
  accountId: string,
  url: string,
  successSelector: string | null = null,
): Promise<AttachResult> {
  const panel = authPanelWindow(accountId, url);
  await reopenWindow(panel, PANEL_OPEN_FAILED).catch(() => undefined);
  try {
    const answer = await invokeCommand<AttachResult | null>('auth_attach_target', { accountId, url, successSelector });
    return answer ?? { success: false, error: null, code: null };
  } catch (err) {
    return { success: false, error: errorText(err), code: null };
  } finally {
    await closeWindow(panel.label).catch(() => undefined);
  }
}
