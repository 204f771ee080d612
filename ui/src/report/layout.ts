// The report layout choice, shared by every viewer through local storage ("classic" when missing or unknown).

import { storageKeys } from '../core/storageKeys';
import { createStore, readSetting, writeSetting } from '../core/store';
import type { LayoutId } from './types';

export const LAYOUTS: { id: LayoutId; name: string; description: string }[] = [
  { id: 'classic', name: 'Klasik', description: "Tek kolon, section'lar alt alta" },
  { id: 'two-col', name: 'Çift sütun', description: '2 kolon, satır-bazlı çiftler (hizalı)' },
];

export function readLayout(stored: string | null): LayoutId {
  return LAYOUTS.some((l) => l.id === stored) ? (stored as LayoutId) : 'classic';
}

export const reportLayoutStore = createStore<{ layout: LayoutId }>({
  layout: readLayout(readSetting(storageKeys.reportLayout)),
});

export function setReportLayout(layout: LayoutId): void {
  writeSetting(storageKeys.reportLayout, layout);
  reportLayoutStore.setState({ layout });
}
