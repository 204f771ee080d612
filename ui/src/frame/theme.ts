// The four themes. The stored theme is set on the document's root element before the first screen is drawn; the
// style sheets key every colour on that attribute.

import { readSetting, writeSetting } from '../core/store';
import { storageKeys } from '../core/storageKeys';

export const themes = [
  { id: 'light', name: 'Açık', hint: 'Gündüz kullanım, yumuşak gri zemin' },
  { id: 'dark', name: 'Koyu', hint: 'Gece vizit, düşük ışıklı oda' },
  { id: 'high-contrast', name: 'Yüksek kontrast', hint: 'Projeksiyon, dış mekan' },
  { id: 'reading', name: 'Okuma', hint: 'Uzun rapor, sıcak ton (Solarized)' },
] as const;

export type ThemeId = (typeof themes)[number]['id'];

export function isThemeId(id: unknown): id is ThemeId {
  return themes.some((t) => t.id === id);
}

export function storedTheme(): ThemeId {
  const id = readSetting(storageKeys.theme);
  return isThemeId(id) ? id : 'light';
}

export function applyStoredTheme(doc: Document = document): ThemeId {
  const id = storedTheme();
  doc.documentElement.setAttribute('data-theme', id);
  return id;
}

export function setTheme(id: ThemeId, doc: Document = document): void {
  const chosen = isThemeId(id) ? id : 'light';
  doc.documentElement.setAttribute('data-theme', chosen);
  writeSetting(storageKeys.theme, chosen);
}
