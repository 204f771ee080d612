// Puts the report parts into the places the rest of the page leaves for them: the reports below the automation
// lists, and the viewer their dialog shows. Each part's code loads when it is first drawn. A change of user saves
// the notes open in this window and has every report window save its notes and close.

import { userScoped } from '../account/userScope';
import { automationListSlots } from '../automations/slots';
import { lazyPart } from '../core/lazyPart';
import { closeWindow, emit, windowLabels } from '../host';
import { USER_LEAVING, windowsLeftAfter } from '../host/windows';
import { flushOpenNotes, setNoteOwner } from './notes/openNotes';
import type { ReportViewerProps } from './runs/ReportsSection';

const Viewer = lazyPart<ReportViewerProps>(() => import('./tools/ToolViewer').then((m) => m.ToolViewer));

// How long the report windows get to save their notes and close before they are closed.
export const REPORT_WINDOWS_CLOSE_MS = 3000;

// The previous user's reports leave the screen with them: their notes saved first, under their own folder.
export async function closeUserReports(): Promise<void> {
  await flushOpenNotes();
  const labels = (await windowLabels().catch(() => [] as string[])).filter((l) => l.startsWith('report-'));
  const left = await windowsLeftAfter(labels, () => emit(USER_LEAVING), REPORT_WINDOWS_CLOSE_MS);
  for (const label of left) await closeWindow(label).catch(() => undefined);
}

export function installReportParts(): void {
  automationListSlots.reports = lazyPart(() =>
    import('./runs/ReportsSection').then((m) => {
      m.reportViewerSlot.Viewer = Viewer;
      return m.ReportsSection;
    }),
  );
  // Notes are written only for the user the program serves: none while a change is under way.
  userScoped({
    name: 'raporlar',
    leave: async () => {
      await closeUserReports();
      setNoteOwner(null);
    },
    load: (userId) => setNoteOwner(userId),
  });
}
