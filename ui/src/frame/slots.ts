// Where later parts of the page plug into the frame: the HBYS dialog, and dialogs drawn above everything (problem
// report, automation prompts, key dialogs). Until a part registers, its entry does nothing.

import type { ComponentType } from 'react';

export const frameSlots: {
  openHbysDialog: () => void;
  overlays: ComponentType[];
  // True while a key dialog is open: start-up notices wait for it.
  keyDialogOpen: () => boolean;
} = {
  openHbysDialog: () => undefined,
  overlays: [],
  keyDialogOpen: () => false,
};
