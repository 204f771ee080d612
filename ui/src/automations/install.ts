// Plugs the automations into the frame: the "Vizitler" screen, the installed workflows on the workflows tool's
// screen (unless that tool brings a screen of its own, which then shows the list itself), and the run prompt
// dialog above every page, whose questions are heard from the start-up on. A clinician's runs are theirs: they
// stop as the clinician leaves, before the HBYS session they work in is closed. The lists' code loads when a list
// is first drawn.

import { userScoped } from '../account/userScope';
import { lazyPart } from '../core/lazyPart';
import { frameSlots } from '../frame/slots';
import { screenRegistry } from '../frame/screens';
import { sessionEndWaits } from '../hbys/sessionStore';
import { startupHooks } from '../startup/mainStartup';
import { PromptDialog } from './PromptDialog';
import { startPrompts } from './prompts';
import { automationsUserPart, stopUserRuns } from './userRuns';
import './automations.css';

let installed = false;

export function installAutomationParts(): void {
  if (installed) return;
  installed = true;
  screenRegistry.automations = lazyPart(() => import('./AutomationList').then((m) => m.VizitlerScreen));
  if (!Object.hasOwn(screenRegistry, 'marketplace')) {
    screenRegistry.marketplace = lazyPart(() => import('./AutomationList').then((m) => m.InstalledWorkflowsList));
  }
  frameSlots.overlays.push(PromptDialog);
  startupHooks.runPrompts = startPrompts;
  userScoped(automationsUserPart);
  sessionEndWaits.push(stopUserRuns);
}
