// The settings screen ("Ayarlar"): four tabs, opened on the tab chosen beforehand (taken once), else "Hesap".

import { useEffect, useState } from 'react';
import { useStore } from '../core/store';
import { navigationStore, takeSettingsTab, type SettingsTab } from '../frame/navigation';
import { AboutTab } from './AboutTab';
import { AccountTab } from './AccountTab';
import { ThemeTab } from './ThemeTab';
import { UpdateTab } from './UpdateTab';
import { updaterStore } from './updater';

export const SETTINGS_TABS: { id: SettingsTab; label: string }[] = [
  { id: 'cloud', label: 'Hesap' },
  { id: 'theme', label: 'Tema' },
  { id: 'update', label: 'Güncelleme' },
  { id: 'about', label: 'Hakkında' },
];

const PANELS: Record<SettingsTab, () => React.JSX.Element> = {
  cloud: AccountTab,
  theme: ThemeTab,
  update: UpdateTab,
  about: AboutTab,
};

export function SettingsScreen() {
  const [tab, setTab] = useState<SettingsTab>(() => {
    const chosen = takeSettingsTab();
    return chosen && SETTINGS_TABS.some((t) => t.id === chosen) ? chosen : 'cloud';
  });
  // A tab chosen while the screen is already shown (the banner's "Detay") switches to it.
  useEffect(
    () =>
      navigationStore.subscribe((s) => {
        if (!s.settingsTab) return;
        const chosen = takeSettingsTab();
        if (chosen) setTab(chosen);
      }),
    [],
  );
  const offer = useStore(updaterStore, (s) => s.available !== null);
  const Panel = PANELS[tab];
  return (
    <div className="settings">
      <div className="settings-tabs" role="tablist" aria-label="Ayarlar">
        {SETTINGS_TABS.map((t) => (
          <button
            type="button"
            role="tab"
            key={t.id}
            id={`settings-tab-${t.id}`}
            aria-selected={tab === t.id}
            aria-controls="settings-panel"
            className={`settings-tab${tab === t.id ? ' current' : ''}`}
            onClick={() => setTab(t.id)}
          >
            {t.label}
            {t.id === 'update' && offer && (
              <span className="new-dot" title="Yeni sürüm var" aria-label="Yeni sürüm var" />
            )}
          </button>
        ))}
      </div>
      <div id="settings-panel" role="tabpanel" aria-labelledby={`settings-tab-${tab}`}>
        <Panel />
      </div>
    </div>
  );
}
