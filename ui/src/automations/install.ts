// Plugs the automations into the frame: the "Vizitler" screen, the installed workflows on the workflows tool's
// screen (unless that tool brings a screen of its own, which then shows the list itself), and the run prompt
// dialog above every page. The lists' code loads when a list is first drawn.

import { lazyPart } from '../core/lazyPart';
import { frameSlots } from '../frame/slots';
import { screenRegistry } from '../frame/screens';
import { PromptDialog } from './PromptDialog';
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
}
