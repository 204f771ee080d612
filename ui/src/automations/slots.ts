// Where the reports-and-outputs part plugs into the automation lists, apart from the lists' own code (which the
// main window loads only when a list is first drawn).

import type { ComponentType } from 'react';
import type { ListReportsProps } from './AutomationList';

// The reports-and-outputs part fills this in; until then nothing is drawn below the cards.
export const automationListSlots: { reports: ComponentType<ListReportsProps> | null } = { reports: null };
