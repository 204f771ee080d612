// Puts the workflow parts into the places the rest of the page leaves for them.

import { accountStore } from '../account/accountStore';
import { startupHooks } from '../startup/mainStartup';
import { startInboxPolling } from './inbox';

export function installWorkflowParts(): void {
  startupHooks.inbox = () => {
    startInboxPolling(accountStore);
  };
}
