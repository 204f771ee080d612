// The stored choice of drugs on the trend chart's timeline (shared by every report).

import { storageKeys } from '../core/storageKeys';
import { createPersistedStore } from '../core/store';
import { type DrugChoice, toggleDrug } from './chart';

export const ganttDrugChoice = createPersistedStore<DrugChoice>(storageKeys.ganttIlac, 1, { hidden: [], shown: [] });

export function toggleGanttDrug(key: string, antibiotic: boolean): void {
  ganttDrugChoice.setState((s) => toggleDrug(s, key, antibiotic));
}
