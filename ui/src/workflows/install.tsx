// Puts the workflow parts into the places the rest of the page leaves for them.

import { accountStore } from '../account/accountStore';
import { paramScreens, screenRegistry } from '../frame/screens';
import { frameSlots } from '../frame/slots';
import { startupHooks } from '../startup/mainStartup';
import { startInboxPolling } from './inbox';
import { workflowSlots, WorkflowsScreen } from './Inbox';
import { openRequestForm, RequestFormOverlay } from './RequestFormDialog';
import { LibraryPage, SECTION_IDS, SectionPage } from './ToolPages';
import { ToolDetail } from './ToolDetail';

export function installWorkflowParts(): void {
  // The workflows tool's own page: its inbox above the installed workflows list.
  screenRegistry.marketplace = WorkflowsScreen;
  workflowSlots.openRequestForm = openRequestForm;
  screenRegistry.library = LibraryPage;
  paramScreens.item = ({ param }) => <ToolDetail id={param} />;
  for (const id of SECTION_IDS) screenRegistry[id] = () => <SectionPage id={id} />;
  frameSlots.overlays.push(() => <RequestFormOverlay />);
  startupHooks.inbox = () => {
    startInboxPolling(accountStore);
  };
}
