// Puts the report parts into the places the rest of the page leaves for them.

import { automationListSlots } from '../automations/AutomationList';
import { ReportsSection, reportViewerSlot } from './runs/ReportsSection';
import { ToolViewer } from './tools/ToolViewer';

export function installReportParts(): void {
  automationListSlots.reports = ReportsSection;
  reportViewerSlot.Viewer = ToolViewer;
}
