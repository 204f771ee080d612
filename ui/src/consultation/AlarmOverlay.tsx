// The full-screen alarm warning (drawn over the whole document, outside the screen's slot, so it shows on every
// page) and the list of snoozed alarms beside the consultation list. While it shows, the overlay is the top-most
// layer of the page's dialogs: it holds the focus and the keyboard, and a dialog beneath it never reacts.

import { useMemo, useRef } from 'react';
import { createPortal } from 'react-dom';
import { useStore } from '../core/store';
import { CalmWarning } from '../frame/CalmWarning';
import { DIALOG_LEVEL, useDialogLayer } from '../frame/ModalDialog';
import { alarmSoundStore, alarmStore, minutesLeft, overlayAlarms, type ActiveAlarm } from './alarm';
import { screenAlarmActions as alarmActions } from './tracker';
import { ConsultationCard } from './ConsultationCard';
import { agedByWait, clockText, consultationStore, waitTone } from './model';
import { useNow } from './useNow';
import type { AlarmRule } from './rules';

const SNOOZE_CHOICES = [5, 10, 30];

// A button's command failure reaches the page log through invokeCommand and leaves the alarm shown.
const quietly = (p: Promise<unknown>) => void p.catch(() => undefined);

export function AlarmOverlay() {
  const state = useStore(alarmStore, (s) => s.state);
  const rules = useStore(alarmStore, (s) => s.rules);
  const shown = useMemo(() => overlayAlarms(state, rules), [state, rules]);
  if (shown.length === 0) return null;
  return <AlarmBox alarm={shown[0]} count={shown.length} rule={rules.find((r) => r.id === shown[0].ruleId)} />;
}

function AlarmBox({ alarm, count, rule }: { alarm: ActiveAlarm; count: number; rule: AlarmRule | undefined }) {
  const boxRef = useRef<HTMLDivElement>(null);
  // It closes only by its buttons: Escape is not a way out, and it no longer reaches a dialog beneath.
  useDialogLayer(boxRef, { level: DIALOG_LEVEL.alarm, closeOnEscape: false });
  const items = useStore(consultationStore, (s) => s.items);
  const soundFailed = useStore(alarmSoundStore, (s) => s.failed);
  // Waits as of now, not as of the last poll: a rule of "30 minutes" must not show 29.
  const now = useNow(15_000, true, items);
  // Ordered as the list orders them: longest waiting first.
  const matching = useMemo(() => {
    const ids = new Set(alarm.consultationIds);
    return agedByWait(
      items.filter((c) => ids.has(c.id)),
      now,
    );
  }, [alarm, items, now]);
  const oldest = matching.reduce((m, c) => Math.max(m, c.ageMinutes), 0);
  const red = matching.filter((c) => c.triage === 'Kırmızı').length;
  const n = count;

  return createPortal(
    <div className="alarm-backdrop">
      <div
        ref={boxRef}
        className="alarm-box"
        role="alertdialog"
        aria-modal="true"
        aria-label="Bildirim tetiklendi"
        tabIndex={-1}
      >
        <div className="alarm-head" style={rule?.color ? { borderTopColor: rule.color } : undefined}>
          <span className="alarm-title">Bildirim tetiklendi</span>
          {n > 1 && (
            <span className="alarm-counter" title={`Bu alarmla birlikte ${n - 1} alarm daha bekliyor`}>
              1 / {n}
            </span>
          )}
          <strong className="alarm-rule">{alarm.ruleName}</strong>
          <button type="button" className="btn btn-small" onClick={() => quietly(alarmActions.dismiss(alarm.ruleId))}>
            Kapat
          </button>
        </div>
        {soundFailed && (
          <div className="alarm-warning">
            <CalmWarning>
              Alarm sesi çalınamadı — bilgisayarın ses çıkışını denetleyin. Bu uyarı siz kapatana dek ekranda kalır.
            </CalmWarning>
          </div>
        )}
        <div className="alarm-figures">
          <div>
            <span className="figure-label">Eşleşen</span>
            <span className="figure-value">{matching.length}</span>
            <span className="figure-unit">konsültasyon</span>
          </div>
          <div>
            <span className="figure-label">En eski</span>
            <span className={`figure-value tone-${waitTone(oldest)}`}>{oldest}</span>
            <span className="figure-unit">dakika</span>
          </div>
          <div>
            <span className="figure-label">Tetiklendi</span>
            <span className="figure-value">{clockText(alarm.triggeredAt)}</span>
            <span className="figure-unit">{red} kırmızı triaj</span>
          </div>
        </div>
        <div className="alarm-cards">
          {matching.length === 0 ? (
            <p className="muted">Eşleşen konsültasyon yok.</p>
          ) : (
            matching.map((c) => <ConsultationCard key={c.id} item={c} />)
          )}
        </div>
        <div className="alarm-foot">
          <span className="snooze">
            Ertele:
            {SNOOZE_CHOICES.map((m) => (
              <button
                key={m}
                type="button"
                className="btn btn-small"
                onClick={() => quietly(alarmActions.snooze(alarm.ruleId, m))}
              >
                {m} dk
              </button>
            ))}
          </span>
          <span className="alarm-foot-spacer" />
          {n > 1 && (
            <button
              type="button"
              className="btn"
              title="Tüm bekleyen alarmları aynı anda kapat"
              onClick={() => quietly(alarmActions.dismissAll())}
            >
              Hepsini kapat
            </button>
          )}
          <button type="button" className="btn btn-primary" onClick={() => quietly(alarmActions.dismiss(alarm.ruleId))}>
            Anlaşıldı
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}

export function SnoozedList() {
  const snoozed = useStore(alarmStore, (s) => s.state.snoozed);
  const now = useNow(30_000, snoozed.length > 0, snoozed);
  if (snoozed.length === 0) return null;
  return (
    <section className="snoozed panel" aria-label="Ertelenen Bildirimler">
      <h3>
        Ertelenen Bildirimler <span className="muted">{snoozed.length}</span>
      </h3>
      <ul>
        {snoozed.map((s) => (
          <li key={s.ruleId}>
            <span className="snoozed-name">{s.ruleName}</span>
            <span className="muted">
              {clockText(s.snoozeUntil)}'a kadar · ~{minutesLeft(s.snoozeUntil, now)} dk
            </span>
            <button
              type="button"
              className="btn btn-small"
              title="Ertelemeyi iptal et — bir sonraki tetik anında yeniden çalar"
              onClick={() => quietly(alarmActions.cancelSnooze(s.ruleId))}
            >
              İptal
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
