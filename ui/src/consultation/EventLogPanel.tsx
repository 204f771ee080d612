// The event log at the bottom of the consultation screen: collapsible, resizable by its top edge, developer lines
// on request, copy and clear. Height and the developer flag are stored at each change.

import { useEffect, useRef, useState, type PointerEvent } from 'react';
import { useStore } from '../core/store';
import {
  PANEL_COLLAPSED,
  clampPanelHeight,
  clearEventLog,
  consultationEventLog,
  copyText,
  readPanelSettings,
  visibleEntries,
  writePanelSettings,
  type Severity,
} from './model';

const marks: Record<Severity, string> = { alarm: '●', warning: '▲', success: '✓', info: '○' };

export function EventLogPanel() {
  const entries = useStore(consultationEventLog, (s) => s.entries);
  const [settings, setSettings] = useState(readPanelSettings);
  const [collapsed, setCollapsed] = useState(false);
  const [copied, setCopied] = useState(false);
  const drag = useRef<{ y: number; height: number } | null>(null);
  const { shown, hiddenDebug } = visibleEntries(entries, settings.showDebug);

  const update = (patch: Partial<typeof settings>) => {
    const next = { ...settings, ...patch };
    setSettings(next);
    writePanelSettings(next);
  };

  useEffect(() => {
    if (!copied) return;
    const t = setTimeout(() => setCopied(false), 1500);
    return () => clearTimeout(t);
  }, [copied]);

  const onDown = (e: PointerEvent<HTMLDivElement>) => {
    drag.current = { y: e.clientY, height: settings.height };
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const onMove = (e: PointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    const height = clampPanelHeight(drag.current.height + (drag.current.y - e.clientY));
    if (height !== settings.height) setSettings((s) => ({ ...s, height }));
  };
  const onUp = () => {
    if (!drag.current) return;
    drag.current = null;
    writePanelSettings(settings);
  };

  return (
    <section
      className={`event-log${collapsed ? ' is-collapsed' : ''}`}
      style={{ height: collapsed ? PANEL_COLLAPSED : settings.height }}
      aria-label="Olay Günlüğü"
    >
      {!collapsed && (
        <div
          className="event-log-resize"
          title="Sürükleyerek boyutlandır"
          onPointerDown={onDown}
          onPointerMove={onMove}
          onPointerUp={onUp}
          onPointerCancel={onUp}
        />
      )}
      <div className="event-log-head">
        <button
          type="button"
          className="event-log-title"
          aria-expanded={!collapsed}
          onClick={() => setCollapsed(!collapsed)}
        >
          <span aria-hidden="true">{collapsed ? '▸' : '▾'}</span> Olay Günlüğü{' '}
          <span className="muted">
            {shown.length}
            {!settings.showDebug && hiddenDebug > 0 ? ` (+${hiddenDebug} dev)` : ''}
          </span>
        </button>
        {!collapsed && (
          <span className="event-log-actions">
            <label
              className="dev-toggle"
              title={settings.showDebug ? 'Geliştirici loglarını gizle' : 'Geliştirici loglarını göster'}
            >
              <input
                type="checkbox"
                checked={settings.showDebug}
                onChange={() => update({ showDebug: !settings.showDebug })}
              />{' '}
              Geliştirici
            </label>
            {shown.length > 0 && (
              <>
                <button
                  type="button"
                  className="btn btn-small btn-quiet"
                  title="Tüm görünen olayları kopyala"
                  onClick={() => {
                    void navigator.clipboard
                      ?.writeText(copyText(shown))
                      .then(() => setCopied(true))
                      .catch(() => undefined);
                  }}
                >
                  {copied ? 'Kopyalandı ✓' : 'Kopyala'}
                </button>
                <button
                  type="button"
                  className="btn btn-small btn-quiet"
                  title="Olay günlüğünü temizle"
                  onClick={clearEventLog}
                >
                  Temizle
                </button>
              </>
            )}
          </span>
        )}
      </div>
      {!collapsed && (
        <ol className="event-log-lines">
          {shown.length === 0 ? (
            <li className="muted">
              {settings.showDebug ? 'Henüz olay yok.' : 'Henüz olay yok. Bir konsültasyon geldiğinde burada görünecek.'}
            </li>
          ) : (
            shown.map((e) => (
              <li
                key={e.id}
                className={`event-line sev-${e.severity}${e.channel === 'debug' ? ' is-debug' : ''}`}
                title={e.channel === 'debug' ? 'Geliştirici' : undefined}
              >
                <span className="event-time">{e.time}</span>
                <span className="event-mark" aria-hidden="true">
                  {marks[e.severity]}
                </span>
                <span className="event-message">{e.message}</span>
              </li>
            ))
          )}
        </ol>
      )}
    </section>
  );
}
