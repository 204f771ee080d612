// Puts the report parts into the places the rest of the page leaves for them: the reports below the automation
// lists, and the viewer their dialog shows. Each part's code loads when it is first drawn.

import { automationListSlots } from '../automations/slots';
import { lazyPart } from '../core/lazyPart';
import type { ReportViewerProps } from './runs/ReportsSection';

const Viewer = lazyPart<ReportViewerProps>(() => import('./tools/ToolViewer').then((m) => m.ToolViewer));

export function installReportParts(): void {
  automationListSlots.reports = lazyPart(() =>
    import('./runs/ReportsSection').then((m) => {
      m.reportViewerSlot.Viewer = Viewer;
      return m.ReportsSection;
    }),
  );
}
