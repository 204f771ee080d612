// The report window's view: the viewer with its tools in window mode for the run the address names.

import { createElement } from 'react';
import type { View } from '../views/chooseView';
import { viewRegistry } from '../views/ExtraViews';
import { takeReadRun, takeRun } from './load';
import { ToolViewer } from './tools/ToolViewer';

// (the entry started reading the run already: the viewer takes that reading over)
function ReportWindowView({ view }: { view: Extract<View, { kind: 'report' }> }) {
  return createElement(ToolViewer, { runId: view.runId, mode: 'window', load: takeRun, ready: takeReadRun });
}

export function installReportViews(): void {
  viewRegistry.report = ReportWindowView;
}
