// The "Tema" tab: one card per theme with a small preview drawn in that theme's own colours.

import { useState } from 'react';
import { setTheme, storedTheme, themes, type ThemeId } from '../frame/theme';

export function ThemeTab() {
  const [active, setActive] = useState<ThemeId>(() => {
    const shown = document.documentElement.getAttribute('data-theme');
    return (themes.find((t) => t.id === shown)?.id ?? storedTheme()) as ThemeId;
  });
  return (
    <div className="settings-sections">
      <section className="settings-card" aria-labelledby="sec-theme">
        <h3 id="sec-theme">Tema</h3>
        <div className="theme-cards" role="radiogroup" aria-label="Tema">
          {themes.map((t) => (
            <button
              type="button"
              key={t.id}
              role="radio"
              aria-checked={active === t.id}
              className={`theme-card${active === t.id ? ' active' : ''}`}
              onClick={() => {
                setTheme(t.id);
                setActive(t.id);
              }}
            >
              <span className="theme-preview" data-theme={t.id} aria-hidden="true">
                <span className="tp-side" />
                <span className="tp-main">
                  <span className="tp-line" />
                  <span className="tp-line short" />
                  <span className="tp-accent" />
                </span>
              </span>
              <span className="theme-name">
                {t.name}
                {active === t.id && <span className="theme-active"> ✓ Etkin</span>}
              </span>
              <span className="hint">{t.hint}</span>
            </button>
          ))}
        </div>
      </section>
    </div>
  );
}
