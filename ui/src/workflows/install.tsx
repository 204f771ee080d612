// Puts the workflow parts into the places the rest of the page leaves for them. The screens' code loads when a
// screen is first drawn.

import { accountStore } from '../account/accountStore';
import { lazyPart } from '../core/lazyPart';
import { paramScreens, screenRegistry } from '../frame/screens';
import { frameSlots } from '../frame/slots';
import { startupHooks } from '../startup/mainStartup';
import { startInboxPolling } from './inbox';
import { openRequestForm, RequestFormOverlay } from './RequestFormDialog';
import { SECTION_IDS } from './sections';
import { workflowSlots } from './slots';

const toolPages = () => import('./ToolPages');
const SectionPage = lazyPart(() => toolPages().then((m) => m.SectionPage));
const ToolDetail = lazyPart(() => import('./ToolDetail').then((m) => m.ToolDetail));

export function installWorkflowParts(): void {
  // The workflows tool's own page: its inbox above the installed workflows list.
  screenRegistry.marketplace = lazyPart(() => import('./Inbox').then((m) => m.WorkflowsScreen));
  workflowSlots.openRequestForm = openRequestForm;
  screenRegistry.library = lazyPart(() => toolPages().then((m) => m.LibraryPage));
  paramScreens.item = ({ param }) => <ToolDetail id={param} />;
  for (const id of SECTION_IDS) screenRegistry[id] = () => <SectionPage id={id} />;
  frameSlots.overlays.push(() => <RequestFormOverlay />);
  startupHooks.inbox = () => {
    startInboxPolling(accountStore);
  };
}
