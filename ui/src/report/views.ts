// The report window's view: the viewer with its tools in window mode for the run the address names. When the
// signed-in user changes, the window saves its notes and closes: its report is the previous user's.

import { createElement } from 'react';
import { listen } from '../host';
import { closeWithoutAsking } from '../host/closing';
import { USER_LEAVING } from '../host/windows';
import type { View } from '../views/chooseView';
import { viewRegistry } from '../views/ExtraViews';
import { takeReadRun, takeRun } from './load';
import { flushOpenNotes } from './notes/openNotes';
import { ToolViewer } from './tools/ToolViewer';

// (the entry started reading the run already: the viewer takes that reading over)
function ReportWindowView({ view }: { view: Extract<View, { kind: 'report' }> }) {
  return createElement(ToolViewer, { runId: view.runId, mode: 'window', load: takeRun, ready: takeReadRun });
}

export function installReportViews(): void {
  viewRegistry.report = ReportWindowView;
  // (its user leaves: it closes without asking, even with a note it could not save)
  void listen(USER_LEAVING, () => {
    void flushOpenNotes()
      .catch(() => undefined)
      .then(() => closeWithoutAsking())
      .catch(() => undefined);
  });
}
