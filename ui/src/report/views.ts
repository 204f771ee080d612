// The report window's view: the viewer with its tools in window mode for the run the address names. Its notes are
// read and written as the user the program serves when the window opens. When the signed-in user is about to
// change, the window saves its notes and says what it could not save (the main window asks the user, once, whether
// that may go); once the change goes ahead it closes without asking: its report is the previous user's. So does a
// window whose note the program refused because it serves another user by now.

import { createElement } from 'react';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { emit, listen } from '../host';
import { closeWithoutAsking, saveKept } from '../host/closing';
import { USER_LEAVING, USER_LEAVING_SAVED, type UserLeaving, type UserLeavingSaved } from '../host/windows';
import type { View } from '../views/chooseView';
import { viewRegistry } from '../views/ExtraViews';
import { takeReadRun, takeRun } from './load';
import { flushOpenNotes, onNoteUserGone, setNoteOwner } from './notes/openNotes';
import { ToolViewer } from './tools/ToolViewer';

// (the entry started reading the run already: the viewer takes that reading over)
function ReportWindowView({ view }: { view: Extract<View, { kind: 'report' }> }) {
  return createElement(ToolViewer, { runId: view.runId, mode: 'window', load: takeRun, ready: takeReadRun });
}

const PAGE_ID = Math.random().toString(36).slice(2);

function close(): void {
  void flushOpenNotes()
    .catch(() => undefined)
    .then(() => closeWithoutAsking())
    .catch(() => undefined);
}

async function answerSaved(round: string): Promise<void> {
  const lines = await saveKept();
  const saved: UserLeavingSaved = { round, page: PAGE_ID, lines };
  await emit(USER_LEAVING_SAVED, saved);
}

export async function installReportViews(): Promise<void> {
  viewRegistry.report = ReportWindowView;
  try {
    const user = await invokeCommand<string | null>('get_current_user');
    setNoteOwner(typeof user === 'string' ? user : null);
  } catch (err) {
    // (its notes are then neither read nor written)
    console.error('[rapor] pencerenin kullanıcısı okunamadı:', errorText(err));
  }
  onNoteUserGone(close);
  void listen<UserLeaving | null>(USER_LEAVING, (e) => {
    const request = e.payload;
    if (request?.phase === 'save') {
      void answerSaved(request.round).catch((err: unknown) => console.error('[rapor] notlar kaydedilemedi:', err));
      return;
    }
    close();
  });
}
