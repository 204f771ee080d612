// Whether the automation engine is ready, as the main window knows it.

import { createStore } from '../core/store';

export const engineStore = createStore<{ sidecarReady: boolean }>({ sidecarReady: false });
