// Which screen the main window shows, and the settings tab it opens with next.

import { createStore } from '../core/store';
import { toolRegistry, sectionById } from './tools';
import { updaterStatus } from './statusSources';

export type SettingsTab = 'cloud' | 'theme' | 'update' | 'about';

export interface NavigationState {
  screen: string;
  settingsTab: SettingsTab | null;
}

export const navigationStore = createStore<NavigationState>({ screen: 'home', settingsTab: null });

// Remembers the tab the settings screen opens with the next time it is shown (once).
export function selectSettingsTab(tab: SettingsTab): void {
  navigationStore.setState({ settingsTab: tab });
}

// The settings screen takes the remembered tab when it opens.
export function takeSettingsTab(): SettingsTab | null {
  const tab = navigationStore.getState().settingsTab;
  if (tab) navigationStore.setState({ settingsTab: null });
  return tab;
}

// Choosing the settings while an update is available opens its update tab, unless a tab was chosen for this very
// visit (help's "Hakkında" link).
export function navigate(screen: string): void {
  if (screen === 'settings' && updaterStatus.getState().available && !navigationStore.getState().settingsTab) {
    selectSettingsTab('update');
  }
  navigationStore.setState({ screen });
}

// A signed-out window starts over: the next user lands on home, not on the screen the previous one left open.
export function resetNavigation(): void {
  navigationStore.setState({ screen: 'home', settingsTab: null });
}

const FIXED_TITLES: Record<string, string> = {
  home: 'Anasayfa',
  library: 'Kütüphane',
  settings: 'Ayarlar',
  help: 'Yardım',
};

export function screenTitle(screen: string): string {
  if (Object.hasOwn(FIXED_TITLES, screen)) return FIXED_TITLES[screen];
  if (screen.startsWith('section:')) return sectionById(screen)?.title ?? 'Helvo';
  if (screen.startsWith('item:')) return 'Araç detayı';
  return toolRegistry.find((t) => t.id === screen)?.name ?? 'Helvo';
}
