// The report window's view: the viewer in window mode for the run the address names.

import { createElement } from 'react';
import type { View } from '../views/chooseView';
import { viewRegistry } from '../views/ExtraViews';
import { ReportViewer } from './ReportViewer';

function ReportWindowView({ view }: { view: Extract<View, { kind: 'report' }> }) {
  return createElement(ReportViewer, { runId: view.runId, mode: 'window' });
}

export function installReportViews(): void {
  viewRegistry.report = ReportWindowView;
}
