// "Konsültasyon Bildirimi": the tracked unit's pending consultations, the session and night-duty state, polling
// control, the rules, the snoozed alarms and the event log; the alarm overlay and its sound live here too, so the
// frame keeps this screen mounted (hidden) while another page shows. `tracker.ts` does the work; this only draws.

import { useCallback, useEffect, useMemo, useState } from 'react';
import { useStore } from '../core/store';
import { CalmWarning } from '../frame/CalmWarning';
import { ModalDialog } from '../frame/ModalDialog';
import { openProblemReport } from '../frame/statusSources';
import { openNightDutyDialog } from '../hbys/dialogs';
import { keepAwakeStore, keepAwakeWarning, nightDutyStore, setNightDuty } from '../hbys/nightDuty';
import { hbysSessionStore } from '../hbys/sessionStore';
import { engineStore } from '../startup/engine';
import { alarmActions, alarmPhase, alarmSoundStore, alarmStore } from './alarm';
import { AlarmOverlay, SnoozedList } from './AlarmOverlay';
import { ConsultationCard, ConsultationDetail } from './ConsultationCard';
import { EventLogPanel } from './EventLogPanel';
import {
  bannerLook,
  consultationStore,
  consultationTrackerSettings,
  intervalProblem,
  intervalText,
  listedConsultations,
  pendingCount,
  setTrackingEnabled,
  setTrackingInterval,
  trackedUnit,
  unitLabel,
  watchdogBanner,
  type Consultation,
} from './model';
import { useAlarmSound } from './player';
import { RulesList } from './RulesList';
import { fetchNow, hbysConnected, hbysConnecting, markRead, savedAccount, startTracker } from './tracker';
import { DEFAULT_SOUND } from './sounds';
import { useNow } from './useNow';
import './consultation.css';

export function ConsultationScreen() {
  useEffect(() => startTracker(), []);
  return (
    <div className="consult-screen">
      <StatusRow />
      <AdviceStrip />
      <SleepWarning />
      <div className="consult-body">
        <ConsultationList />
        <aside className="consult-aside">
          <RulesPanel />
          <SnoozedList />
        </aside>
      </div>
      <EventLogPanel />
      <AlarmOverlay />
      <AlarmSound />
    </div>
  );
}

// ---- status row

function statusLine(engineReady: boolean, connected: boolean, connecting: boolean, error: string | null) {
  if (!engineReady) return { text: 'Helvo motoru bekleniyor', tone: 'muted' };
  if (connected && error)
    return { text: 'HBYS bağlı — son sorgu hatalı, kayıtlar güncel olmayabilir', tone: 'warning' };
  if (connected) return { text: 'HBYS bağlantısı aktif', tone: 'success' };
  if (connecting) return { text: 'HBYS bağlantısı kuruluyor', tone: 'warning' };
  return { text: 'HBYS bağlı değil — başlıktan giriş yapın', tone: 'danger' };
}

function StatusRow() {
  const engineReady = useStore(engineStore, (s) => s.sidecarReady);
  const connected = useStore(hbysSessionStore, hbysConnected);
  const connecting = useStore(hbysSessionStore, hbysConnecting);
  const error = useStore(consultationStore, (s) => s.error);
  const phase = useStore(alarmStore, (s) => alarmPhase(s.state));
  const nightDuty = useStore(nightDutyStore, (s) => s.enabled);
  const hasSaved = useStore(savedAccount, (s) => s.hasSaved);
  const banner = useStore(watchdogBanner, (s) => s.status);
  const enabled = useStore(consultationTrackerSettings, (s) => s.enabled);
  const sleepWarning = keepAwakeWarning(
    nightDuty,
    useStore(keepAwakeStore, (s) => s),
  );
  const soundFailed = useStore(alarmSoundStore, (s) => s.failed);
  const line = statusLine(engineReady, connected, connecting, error);

  const duty = !nightDuty
    ? {
        text: 'Nöbet',
        title: 'Nöbet modu kapalı — açmak ve otomatik giriş hesabını yönetmek için tıklayın',
        tone: 'muted',
      }
    : sleepWarning
      ? { text: 'Nöbet modu · uyku engellenemedi', title: sleepWarning, tone: 'warning' }
      : hasSaved
        ? {
            text: 'Nöbet modu',
            title: 'Nöbet modu açık: uyku engellendi, oturum düşerse sessiz re-auth',
            tone: 'success',
          }
        : {
            text: 'Nöbet modu · hesap yok',
            title:
              'Nöbet modu açık ama otomatik giriş hesabı yok — oturum düşerse yeniden bağlanamaz. Tıklayıp hesap ekleyin.',
            tone: 'warning',
          };

  return (
    <div className="consult-status" role="status">
      <span className={`status-line tone-${line.tone}`}>
        <span className="dot" aria-hidden="true" />
        {line.text}
      </span>
      {phase === 'active' && <span className="alarm-chip is-active">ALARM AKTİF</span>}
      {phase === 'active' && soundFailed && (
        <span className="alarm-chip is-silent" title="Alarm sesi çalınamadı — bilgisayarın ses çıkışını denetleyin">
          Ses çalınamadı
        </span>
      )}
      {phase === 'snoozed' && <span className="alarm-chip is-snoozed">Ertelendi</span>}
      <button
        type="button"
        className={`btn btn-small duty-${duty.tone}`}
        title={duty.title}
        onClick={openNightDutyDialog}
      >
        {duty.text}
      </button>
      {banner && (
        <span className={`watchdog-banner tone-${bannerLook[banner].tone}`}>
          <span aria-hidden="true">{bannerLook[banner].symbol}</span> {bannerLook[banner].text}
        </span>
      )}
      {error && (
        <span className="error-chip">
          <span className="error-text" title={error}>
            {error}
          </span>
          <button
            type="button"
            className="btn btn-small"
            onClick={() => openProblemReport(`Konsültasyon sorgusu hata veriyor: ${error}`)}
          >
            Sorun bildir
          </button>
        </span>
      )}
      <span className="consult-status-spacer" />
      <button
        type="button"
        className="btn btn-small"
        title={enabled ? 'Konsültasyon takibini durdur' : 'Konsültasyon takibini başlat (nöbet modu otomatik açılır)'}
        onClick={() => {
          setTrackingEnabled(!enabled);
          if (!enabled) setNightDuty(true);
        }}
      >
        {enabled ? 'Takibi durdur' : 'Takibi başlat'}
      </button>
      <span className="consult-tool-label">Konsültasyon Bildirimi</span>
    </div>
  );
}

// ---- advice strip

function AdviceStrip() {
  const connected = useStore(hbysSessionStore, hbysConnected);
  const nightDuty = useStore(nightDutyStore, (s) => s.enabled);
  const hasSaved = useStore(savedAccount, (s) => s.hasSaved);
  if (!connected || (nightDuty && hasSaved)) return null;
  return (
    <div className="advice-strip" role="note">
      <span aria-hidden="true">⚠</span>
      {hasSaved ? (
        <>
          <span>
            <strong>Nöbet modu kapalı.</strong> Bilgisayar uykuya geçerse takip durabilir. Nöbet boyunca kesintisiz
            çalışması için nöbet modunu açın.
          </span>
          {!nightDuty && (
            <button type="button" className="btn btn-small btn-primary" onClick={() => setNightDuty(true)}>
              Nöbet modunu aç
            </button>
          )}
        </>
      ) : (
        <>
          <span>
            <strong>Otomatik giriş hesabı kayıtlı değil.</strong> HBYS oturumunuz düşerse Helvo kendiliğinden
            bağlanamaz, bildirimler durur. <strong>Nöbet</strong> ekranından hesabınızı bir kez kaydedin.
          </span>
          <button type="button" className="btn btn-small btn-primary" onClick={openNightDutyDialog}>
            Otomatik girişi kur
          </button>
        </>
      )}
    </div>
  );
}

// ---- sleep prevention that did not hold

function SleepWarning() {
  const nightDuty = useStore(nightDutyStore, (s) => s.enabled);
  const keepAwake = useStore(keepAwakeStore, (s) => s);
  const warning = keepAwakeWarning(nightDuty, keepAwake);
  if (!warning) return null;
  return <CalmWarning title={keepAwake.error ?? undefined}>{warning}</CalmWarning>;
}

// ---- the list

function ConsultationList() {
  const items = useStore(consultationStore, (s) => s.items);
  const loading = useStore(consultationStore, (s) => s.loading);
  const interval = useStore(consultationTrackerSettings, (s) => s.intervalSecs);
  const enabled = useStore(consultationTrackerSettings, (s) => s.enabled);
  const connected = useStore(hbysSessionStore, hbysConnected);
  const [openId, setOpenId] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  // Waits as of now, not as of the last poll (up to the poll interval old).
  const now = useNow(30_000, items.length > 0, items);
  const { waiting, answered } = useMemo(() => listedConsultations(items, now), [items, now]);
  const open = useMemo(
    () => [...waiting, ...answered].find((c) => c.id === openId) ?? null,
    [waiting, answered, openId],
  );
  const onOpen = useCallback((c: Consultation) => setOpenId(c.id), []);
  const onToggleRead = useCallback((c: Consultation) => void markRead(c.id, !c.notificationRead), []);
  const unit = trackedUnit();
  const canFetch = connected && enabled;

  return (
    <section className="consult-list-area" aria-label="Bekleyen Konsültasyonlar">
      <div className="consult-list-head">
        <h2>
          Bekleyen Konsültasyonlar <span className="muted">· {pendingCount(items)} kayıt</span>
        </h2>
        <span className="consult-list-actions">
          <button
            type="button"
            className="btn btn-small"
            title="Sorgu sıklığını düzenle"
            onClick={() => setEditing(true)}
          >
            Sıklık: ~{intervalText(interval)}
          </button>
          <button
            type="button"
            className="btn btn-small btn-primary"
            disabled={!canFetch}
            title={!connected ? 'HBYS bağlantısı yok' : !enabled ? 'Konsültasyon takibi kapalı' : 'Şimdi sorgula'}
            onClick={() => void fetchNow()}
          >
            Şimdi Sorgula
          </button>
        </span>
      </div>
      <p className="consult-unit">
        Takip edilen birim: <strong>{unitLabel(unit)}</strong>
      </p>
      <div className="consult-list">
        {waiting.length === 0 ? (
          <p className="muted empty">{loading && items.length === 0 ? 'Yükleniyor…' : 'Bekleyen konsültasyon yok'}</p>
        ) : (
          waiting.map((c) => <ConsultationCard key={c.id} item={c} onOpen={onOpen} onToggleRead={onToggleRead} />)
        )}
      </div>
      {answered.length > 0 && (
        <section className="consult-answered" aria-label="Kabul edilen veya iptal edilen">
          <h3>
            Kabul edilen veya iptal edilen <span className="muted">· {answered.length}</span>
          </h3>
          <div className="consult-list">
            {answered.map((c) => (
              <ConsultationCard key={c.id} item={c} onOpen={onOpen} onToggleRead={onToggleRead} />
            ))}
          </div>
        </section>
      )}
      <ConsultationDetail item={open} onClose={() => setOpenId(null)} onToggleRead={onToggleRead} />
      {editing && <IntervalDialog current={interval} onClose={() => setEditing(false)} />}
    </section>
  );
}

// ---- interval dialog

function IntervalDialog({ current, onClose }: { current: number; onClose: () => void }) {
  const [minutes, setMinutes] = useState(Math.min(10, Math.floor(current / 60)));
  const [seconds, setSeconds] = useState(Math.floor((current % 60) / 5) * 5);
  const problem = intervalProblem(minutes, seconds);
  return (
    <ModalDialog
      open
      onClose={onClose}
      title="Sorgu sıklığı"
      size="sm"
      footer={
        <>
          <button type="button" className="btn" onClick={onClose}>
            İptal
          </button>
          <button
            type="button"
            className="btn btn-primary"
            disabled={problem !== null}
            onClick={() => {
              setTrackingInterval(minutes * 60 + seconds);
              onClose();
            }}
          >
            Güncelle
          </button>
        </>
      }
    >
      <p>
        Konsültasyonlar ne sıklıkla sorgulansın? Sunucuya <strong>±%10 rastgele kayma</strong> ile sorulur (en az 15 sn,
        en çok 10 dk).
      </p>
      <div className="interval-fields">
        <label>
          <select value={minutes} onChange={(e) => setMinutes(Number(e.target.value))}>
            {Array.from({ length: 11 }, (_, m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </select>{' '}
          dakika
        </label>
        <label>
          <select value={seconds} onChange={(e) => setSeconds(Number(e.target.value))}>
            {Array.from({ length: 12 }, (_, k) => (
              <option key={k} value={k * 5}>
                {k * 5}
              </option>
            ))}
          </select>{' '}
          saniye
        </label>
      </div>
      {problem && <p className="form-error">{problem}</p>}
    </ModalDialog>
  );
}

// ---- rules

function RulesPanel() {
  const rules = useStore(alarmStore, (s) => s.rules);
  const active = useStore(alarmStore, (s) => s.state.active);
  const activeIds = useMemo(() => new Set(active.map((a) => a.ruleId)), [active]);
  return <RulesList rules={rules} activeIds={activeIds} onUpdate={(next) => alarmActions.updateRules(next)} />;
}

// ---- the sound of the first active alarm

function AlarmSound() {
  const first = useStore(alarmStore, (s) => s.state.active[0] ?? null);
  const rules = useStore(alarmStore, (s) => s.rules);
  const rule = first ? (rules.find((r) => r.id === first.ruleId) ?? null) : null;
  const { play, stop, failed } = useAlarmSound();
  useEffect(() => alarmSoundStore.setState({ failed }), [failed]);
  const ruleKey = rule ? JSON.stringify(rule) : '';
  const key = first ? `${first.ruleId}\u0000${first.triggeredAt}` : '';
  useEffect(() => {
    if (!first || !rule) {
      stop();
      return;
    }
    play({
      soundId: rule.sound || DEFAULT_SOUND,
      volume: rule.volume,
      playMode: rule.playMode,
      periodicIntervalSec: rule.periodicIntervalSec,
      periodicCount: rule.periodicCount,
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new trigger or a changed rule restarts it
  }, [key, ruleKey]);
  return null;
}
