// Plugs the consultation tracker into the frame: its screen for the "consultation-alarm" tool (kept mounted by the
// frame, so polling control and alarms run on every page; not created at all when the tool is hidden). Its code
// loads when the frame first draws it.

import { lazyPart } from '../core/lazyPart';
import { screenRegistry } from '../frame/screens';

let installed = false;

export function installConsultationParts(): void {
  if (installed) return;
  installed = true;
  screenRegistry['consultation-alarm'] = lazyPart(() =>
    import('./ConsultationScreen').then((m) => m.ConsultationScreen),
  );
}
