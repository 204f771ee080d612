// The page's entry: the theme goes on before anything is drawn, then the view this window's address asks for. Each
// view's code is loaded on its own, so that a report window runs the report viewer and not the whole application;
// the host, the stores and the style sheet are shared.

import { createRoot } from 'react-dom/client';
import { ready } from './host';
import { applyStoredTheme } from './frame/theme';
import { chooseView } from './views/chooseView';
import { ExtraView } from './views/ExtraViews';
// One style sheet for every window (the build keeps it whole), its parts in the order that settles rules of equal
// weight between them: the screens' own sheets first, then the shared tokens, themes and base styles.
import './automations/automations.css';
import './consultation/consultation.css';
import './styles/hbys.css';
import './report/export/export.css';
import './report/report.css';
import './report/notes/notes.css';
import './report/tools/tools.css';
import './settings/settings.css';
import './report/runs/runs.css';
import './workflows/workflows.css';
import './styles/tokens.css';
import './styles/themes.css';
import './styles/app.css';

applyStoredTheme();
const view = chooseView(window.location.search);
const root = createRoot(document.getElementById('root')!);
if (view.kind === 'main') {
  void import('./mainWindow').then(({ showMainWindow }) => showMainWindow(root));
} else {
  const parts =
    view.kind === 'report'
      ? import('./report/views').then(({ installReportViews }) => installReportViews())
      : import('./hbys/views').then(({ installHbysViews }) => installHbysViews());
  void parts.then(() => {
    root.render(<ExtraView view={view} />);
    // Extra windows subscribe in their own views; nothing they wait for is held back.
    void ready().catch(() => undefined);
  });
}
