// Where later parts of the page plug into the frame: the HBYS dialog, the "Bize yazın" message form, dialogs drawn
// above everything (problem report, automation prompts, key dialogs), and whether a key dialog is open (start-up
// notices wait for it). Until a part registers, its entry does nothing.

import type { ComponentType } from 'react';
import { createStore } from '../core/store';

export const frameSlots: {
  openHbysDialog: () => void;
  openFeedback: () => void;
  overlays: ComponentType[];
} = {
  openHbysDialog: () => undefined,
  openFeedback: () => undefined,
  overlays: [],
};

export const keyDialogState = createStore<{ open: boolean }>({ open: false });
