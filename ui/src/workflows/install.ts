// Puts the workflow parts into the places the rest of the page leaves for them.

import { accountStore } from '../account/accountStore';
import { screenRegistry } from '../frame/screens';
import { startupHooks } from '../startup/mainStartup';
import { startInboxPolling } from './inbox';
import { WorkflowsScreen } from './Inbox';

export function installWorkflowParts(): void {
  // The workflows tool's own page: its inbox above the installed workflows list.
  screenRegistry.marketplace = WorkflowsScreen;
  startupHooks.inbox = () => {
    startInboxPolling(accountStore);
  };
}
