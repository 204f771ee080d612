// Plugs the consultation tracker into the frame: its screen for the "consultation-alarm" tool (kept mounted by the
// frame, so polling control and alarms run on every page; not created at all when the tool is hidden).

import { screenRegistry } from '../frame/screens';
import { ConsultationScreen } from './ConsultationScreen';

let installed = false;

export function installConsultationParts(): void {
  if (installed) return;
  installed = true;
  screenRegistry['consultation-alarm'] = ConsultationScreen;
}
