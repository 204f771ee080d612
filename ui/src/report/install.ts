// Puts the report parts into the places the rest of the page leaves for them.

import { automationListSlots } from '../automations/AutomationList';
import { ReportsSection } from './runs/ReportsSection';

export function installReportParts(): void {
  automationListSlots.reports = ReportsSection;
}
