// The page's entry: the theme goes on before anything is drawn, then the view this window's address asks for. Each
// view's code is loaded on its own, so that a report window runs the report viewer and not the whole application;
// the host, the stores and the style sheet are shared. The entry itself holds no more than that choice and the
// reading of a report window's run, so that the run is asked for before any view's code loads and the view's code
// (React's renderer included) is asked for at once, all of it together.

import { applyStoredTheme } from './frame/theme';
import { prefetchRun } from './report/load';
import { chooseView } from './views/chooseView';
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

// How long a report window's view waits for its run once the view's code is there (a read takes some 10–20 ms
// more on a busy two-core machine).
const READ_WAIT_MS = 150;

applyStoredTheme();
const view = chooseView(window.location.search);
if (view.kind === 'main') {
  void import('./mainWindow').then(({ showMainWindow }) => showMainWindow());
} else {
  // A report window asks for its run at once, and reads it while the viewer's code loads. The view is drawn once
  // the run is read as well, or a moment after its code is there: a run read by then is drawn at once, without the
  // loading text standing for a frame before it; a longer read shows that text.
  const read = view.kind === 'report' ? prefetchRun(view.runId) : Promise.resolve();
  const parts =
    view.kind === 'report'
      ? import('./report/views').then(({ installReportViews }) => installReportViews())
      : import('./hbys/views').then(({ installHbysViews }) => installHbysViews());
  const frame = import('./views/ExtraViews');
  // A view that could not load leaves the window its "not available" page, which closes it.
  void parts
    .catch((err: unknown) => console.error('[view] pencere görünümü yüklenemedi:', err))
    .then(() => frame)
    .then(async ({ showExtraView }) => {
      await Promise.race([read, new Promise((moment) => setTimeout(moment, READ_WAIT_MS))]);
      showExtraView(view);
    });
}
