// The page's entry: the theme goes on before anything is drawn, then the view this window's address asks for.

import { createRoot } from 'react-dom/client';
import { installAccountParts } from './account/install';
import { installAutomationParts } from './automations/install';
import { installConsultationParts } from './consultation/install';
import { installHbysParts } from './hbys/install';
import { installHbysViews } from './hbys/views';
import { installReportViews } from './report/views';
import { installSettingsParts } from './settings/install';
import { installReportParts } from './report/install';
import { installWorkflowParts } from './workflows/install';
import { App } from './frame/App';
import { ready } from './host';
import { applyStoredTheme } from './frame/theme';
import { runMainStartup } from './startup/mainStartup';
import { chooseView } from './views/chooseView';
import { ExtraView } from './views/ExtraViews';
import './styles/tokens.css';
import './styles/themes.css';
import './styles/app.css';

applyStoredTheme();
const view = chooseView(window.location.search);
const root = createRoot(document.getElementById('root')!);
if (view.kind === 'main') {
  installAccountParts();
  installAutomationParts();
  installHbysParts();
  installSettingsParts();
  installConsultationParts();
  installReportParts();
  installWorkflowParts();
  root.render(<App />);
  void runMainStartup();
} else {
  installHbysViews();
  installReportViews();
  root.render(<ExtraView view={view} />);
  // Extra windows subscribe in their own views; nothing they wait for is held back.
  void ready().catch(() => undefined);
}
