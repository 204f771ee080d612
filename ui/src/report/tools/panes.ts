// Pane sizes of the viewer, kept in local storage and shared by every viewer.

import { storageKeys } from '../../core/storageKeys';
import { readSetting, writeSetting } from '../../core/store';

export const LIST_WIDTH = { min: 140, max: 500, default: 180, storedMax: 240 } as const;
export const DRAWER_WIDTH = { min: 220, max: 600, default: 340 } as const;

function removeSetting(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // storage unavailable: nothing to remove
  }
}

function storedNumber(key: string): number | null {
  const raw = readSetting(key);
  if (raw === null || raw.trim() === '') return null;
  const n = Number(raw);
  return Number.isFinite(n) ? n : null;
}

export const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, Math.round(value)));

// The list width at load: a stored width outside 140..240 px (wider lists squeeze the report on the next start) is
// removed and the default used; a drag may still set up to 500 px for the rest of the session.
export function initialListWidth(): number {
  const n = storedNumber(storageKeys.sidebarWidth);
  if (n !== null && n >= LIST_WIDTH.min && n <= LIST_WIDTH.storedMax) return n;
  if (readSetting(storageKeys.sidebarWidth) !== null) removeSetting(storageKeys.sidebarWidth);
  return LIST_WIDTH.default;
}

export function storeListWidth(width: number): number {
  const w = clamp(width, LIST_WIDTH.min, LIST_WIDTH.max);
  writeSetting(storageKeys.sidebarWidth, String(w));
  return w;
}

export function initialDrawerWidth(): number {
  const n = storedNumber(storageKeys.notesDrawerWidth);
  return n !== null && n >= DRAWER_WIDTH.min && n <= DRAWER_WIDTH.max ? n : DRAWER_WIDTH.default;
}

export function storeDrawerWidth(width: number): number {
  const w = clamp(width, DRAWER_WIDTH.min, DRAWER_WIDTH.max);
  writeSetting(storageKeys.notesDrawerWidth, String(w));
  return w;
}

// The drawer is open only when "0" is stored.
export const drawerCollapsedAtStart = () => readSetting(storageKeys.notesDrawerCollapsed) !== '0';
export const storeDrawerCollapsed = (collapsed: boolean) =>
  writeSetting(storageKeys.notesDrawerCollapsed, collapsed ? '1' : '0');
