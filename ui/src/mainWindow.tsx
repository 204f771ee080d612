// The main window: every part of the application plugs itself into the frame, then the gate shows and the
// start-up runs.

import { createRoot } from 'react-dom/client';
import { installAccountParts } from './account/install';
import { installAutomationParts } from './automations/install';
import { installConsultationParts } from './consultation/install';
import { installHbysParts } from './hbys/install';
import { installSettingsParts } from './settings/install';
import { installReportParts } from './report/install';
import { installWorkflowParts } from './workflows/install';
import { App } from './frame/App';
import { runMainStartup } from './startup/mainStartup';

export function showMainWindow(): void {
  installAccountParts();
  installAutomationParts();
  installHbysParts();
  installSettingsParts();
  installConsultationParts();
  installReportParts();
  installWorkflowParts();
  createRoot(document.getElementById('root')!).render(<App />);
  void runMainStartup();
}
