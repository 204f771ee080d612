// Puts the report parts into the places the rest of the page leaves for them: the reports below the automation
// lists, and the viewer their dialog shows. Each part's code loads when it is first drawn. Before a sign-out the
// notes of this window and of every report window are saved, and what could not be saved is put to the user, who
// keeps working (the sign-out does not happen) or lets it go; a change of user then has every report window close.
// Closing the main window asks the same, once, before the program ends with every report window.

import { userScoped } from '../account/userScope';
import { automationListSlots } from '../automations/slots';
import { lazyPart } from '../core/lazyPart';
import { closeWindow, emit, listen, windowLabels } from '../host';
import { askToDropUnsaved, CLOSE_SAVE_MS, endWorkOnClose, saveKept } from '../host/closing';
import {
  USER_LEAVING,
  USER_LEAVING_SAVED,
  windowsLeftAfter,
  type UserLeaving,
  type UserLeavingSaved,
} from '../host/windows';
import { discardOpenNotes, flushOpenNotes, setNoteOwner } from './notes/openNotes';
import type { ReportViewerProps } from './runs/ReportsSection';

const Viewer = lazyPart<ReportViewerProps>(() => import('./tools/ToolViewer').then((m) => m.ToolViewer));

// How long the report windows get to save their notes and close before they are closed.
export const REPORT_WINDOWS_CLOSE_MS = 3000;
// How long they get to save their notes and say what is left (each saves for at most CLOSE_SAVE_MS).
export const REPORT_WINDOWS_SAVE_MS = CLOSE_SAVE_MS + 1000;

const reportLabels = async () =>
  (await windowLabels().catch(() => [] as string[])).filter((l) => l.startsWith('report-'));

// What the report windows open now could not save of their notes, once each has saved (or its time is up).
async function unsavedInReportWindows(): Promise<string[]> {
  const count = (await reportLabels()).length;
  if (count === 0) return [];
  const round = Math.random().toString(36).slice(2);
  const heard = new Map<string, string[]>();
  let done: () => void = () => undefined;
  const all = new Promise<void>((resolve) => (done = resolve));
  const stop = await listen<Partial<UserLeavingSaved> | null>(USER_LEAVING_SAVED, (e) => {
    const saved = e.payload;
    if (saved?.round !== round || typeof saved.page !== 'string' || !Array.isArray(saved.lines)) return;
    heard.set(
      saved.page,
      saved.lines.filter((l): l is string => typeof l === 'string'),
    );
    if (heard.size >= count) done();
  });
  const timer = setTimeout(done, REPORT_WINDOWS_SAVE_MS);
  try {
    const request: UserLeaving = { phase: 'save', round };
    await emit(USER_LEAVING, request).catch(() => undefined);
    await all;
  } finally {
    clearTimeout(timer);
    stop();
  }
  return [...heard.values()].flat();
}

// Before the account changes: the notes of this window and of the report windows are saved now; what could not be
// saved is put to the user once. True when the change may go on (nothing left, or the user let it go, when this
// window's unsaved notes go too).
export async function notesLetUserGo(): Promise<boolean> {
  const [own, others] = await Promise.all([saveKept(), unsavedInReportWindows()]);
  const lines = [...new Set([...own, ...others])];
  if (lines.length === 0) return true;
  if (!(await askToDropUnsaved(lines, 'account'))) return false;
  discardOpenNotes();
  return true;
}

// The previous user's reports leave the screen with them: their notes saved first, under their own folder.
export async function closeUserReports(): Promise<void> {
  await flushOpenNotes();
  const labels = await reportLabels();
  const request: UserLeaving = { phase: 'close' };
  const left = await windowsLeftAfter(labels, () => emit(USER_LEAVING, request), REPORT_WINDOWS_CLOSE_MS);
  for (const label of left) await closeWindow(label).catch(() => undefined);
}

export function installReportParts(): void {
  endWorkOnClose(unsavedInReportWindows);
  automationListSlots.reports = lazyPart(() =>
    import('./runs/ReportsSection').then((m) => {
      m.reportViewerSlot.Viewer = Viewer;
      return m.ReportsSection;
    }),
  );
  // Notes are written only for the user the program serves: none while a change is under way.
  userScoped({
    name: 'raporlar',
    mayLeave: notesLetUserGo,
    leave: async () => {
      await closeUserReports();
      setNoteOwner(null);
    },
    load: (userId) => setNoteOwner(userId),
  });
}
