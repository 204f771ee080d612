// The consultation tracker's state on the page: the consultations the program keeps (`consultationStore`), the
// tracking settings, the summary the status bar and the home screen show, the event log and its panel settings,
// the watchdog banner, and the small formatting rules the screen shares with the overlay.
// Runs on the page's one thread; store listeners are called synchronously on each change.

import { storageKeys } from '../core/storageKeys';
import { createPersistedStore, createStore } from '../core/store';
import { unitDirectory } from '../automations/units';

export interface Consultation {
  id: string;
  receivedAt: string;
  department: string;
  patientRef: string;
  priority: string;
  requestingDept: string;
  requestingBranch: string;
  patientAge: number | string;
  triage: string;
  istemSebebi: string;
  alarmTriggered: boolean;
  notificationRead: boolean;
  status: string;
  ageMinutes: number;
}

export interface ConsultationStoreState {
  items: Consultation[];
  loading: boolean;
  error: string | null;
  lastFetchedAt: number | null;
}

// Loading until the program's list has first been read: no summary is drawn from a list not yet asked for.
const NOTHING_READ: ConsultationStoreState = { items: [], loading: true, error: null, lastFetchedAt: null };

export const consultationStore = createStore<ConsultationStoreState>({ ...NOTHING_READ });

// A change of user: nothing of the previous user's list is kept, and the next list is being read.
export function resetConsultations(): void {
  consultationStore.setState({ ...NOTHING_READ });
}

// Setting the items also stamps the time and clears the error.
export function setConsultations(items: Consultation[], now: number = Date.now()): void {
  consultationStore.setState({ items, lastFetchedAt: now, error: null });
}

export function pendingCount(items: readonly Consultation[]): number {
  let n = 0;
  for (const c of items) if (c.status === 'pending') n++;
  return n;
}

// ---- tracked unit

export const TRACKED_UNIT_ID = 1529;

export function trackedUnit(): { id: number; name: string | null } {
  return { id: TRACKED_UNIT_ID, name: unitDirectory.find((u) => u.id === TRACKED_UNIT_ID)?.adi ?? null };
}

export function unitLabel(unit: { id: number; name: string | null }): string {
  return unit.name ?? `Birim ${unit.id}`;
}

// ---- tracking settings

export const INTERVAL_MIN = 15;
export const INTERVAL_MAX = 600;
export const INTERVAL_DEFAULT = 60;

export interface TrackerSettings {
  enabled: boolean;
  intervalSecs: number;
}

export const consultationTrackerSettings = createPersistedStore<TrackerSettings>(storageKeys.consultationTracker, 0, {
  enabled: true,
  intervalSecs: INTERVAL_DEFAULT,
});

// Rounded and limited to 15..600 s; 0 or anything that is no number gives 60.
export function clampInterval(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value);
  if (!Number.isFinite(n) || n === 0) return INTERVAL_DEFAULT;
  return Math.min(INTERVAL_MAX, Math.max(INTERVAL_MIN, Math.round(n)));
}

export function setTrackingInterval(value: unknown): void {
  consultationTrackerSettings.setState({ intervalSecs: clampInterval(value) });
}

export function setTrackingEnabled(enabled: boolean): void {
  consultationTrackerSettings.setState({ enabled });
}

// "<m> dk <s> sn", "<m> dk" or "<s> sn".
export function intervalText(secs: number): string {
  const m = Math.floor(secs / 60);
  const s = secs % 60;
  if (m > 0 && s > 0) return `${m} dk ${s} sn`;
  if (m > 0) return `${m} dk`;
  return `${s} sn`;
}

// The interval dialog's check of a minutes/seconds pair: null when it can be applied.
export function intervalProblem(minutes: number, seconds: number): string | null {
  const total = minutes * 60 + seconds;
  if (total < INTERVAL_MIN) return 'En az 15 saniye olmalı.';
  if (total > INTERVAL_MAX) return 'En çok 10 dakika olabilir.';
  return null;
}

// ---- summary

export type ConsultationSummary =
  | { kind: 'off'; text: string }
  | { kind: 'loading'; text: string }
  | { kind: 'known'; pendingCount: number; stale: boolean; text: string }
  | { kind: 'error'; error: string; text: string }
  | { kind: 'not-started'; text: string };

export function consultationStatusSummary(
  store: ConsultationStoreState,
  trackingEnabled: boolean,
  hbysConnected: boolean,
): ConsultationSummary {
  if (!trackingEnabled) return { kind: 'off', text: 'Takip kapalı' };
  if (store.lastFetchedAt !== null) {
    const n = pendingCount(store.items);
    const stale = !hbysConnected;
    const text = n > 0 ? `${n} bekleyen` : stale ? 'Bağlantı yok' : 'Bekleyen yok';
    return { kind: 'known', pendingCount: n, stale, text };
  }
  if (store.error) return { kind: 'error', error: store.error, text: 'Bağlanamadı' };
  if (store.loading) return { kind: 'loading', text: 'Yükleniyor…' };
  return { kind: 'not-started', text: 'Takip yok' };
}

// ---- waiting times and triage

export type WaitTone = 'danger' | 'warning' | 'muted';

export function waitTone(minutes: number): WaitTone {
  if (minutes >= 60) return 'danger';
  if (minutes >= 30) return 'warning';
  return 'muted';
}

// Whole minutes a consultation has waited at `now`, counted from its arrival as the program counts them (toward
// zero, never below 0). `ageMinutes` is the wait as of the last poll, so a screen that stays up between polls (the
// alarm overlay) would show a wait up to a poll interval short; it is used only when the arrival cannot be read.
export function ageAt(c: Consultation, now: number): number {
  const at = Date.parse(c.receivedAt);
  if (!Number.isFinite(at)) return Number(c.ageMinutes) || 0;
  return Math.max(0, Math.floor((now - at) / 60_000));
}

// "<n> dk" below an hour, else "<h> sa" or "<h> sa <m> dk".
export function waitText(minutes: number): string {
  if (minutes < 60) return `${minutes} dk`;
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return m > 0 ? `${h} sa ${m} dk` : `${h} sa`;
}

export function triageClass(triage: string): string {
  switch (triage) {
    case 'Kırmızı':
      return 'red';
    case 'Turuncu':
      return 'orange';
    case 'Sarı':
      return 'yellow';
    case 'Yeşil':
      return 'green';
    default:
      return 'grey';
  }
}

const two = (n: number) => String(n).padStart(2, '0');

export function clockText(time: string | number | Date): string {
  const d = new Date(time);
  if (Number.isNaN(d.getTime())) return '--:--';
  return `${two(d.getHours())}:${two(d.getMinutes())}`;
}

// Longest waiting first; the sort is stable, so equal waits keep the program's order.
export function byWaitDescending(items: readonly Consultation[]): Consultation[] {
  return [...items].sort((a, b) => (b.ageMinutes ?? 0) - (a.ageMinutes ?? 0));
}

// The consultations with their waits as of `now`, longest waiting first.
export function agedByWait(items: readonly Consultation[], now: number): Consultation[] {
  return byWaitDescending(items.map((c) => ({ ...c, ageMinutes: ageAt(c, now) })));
}

// What a request that no longer waits says in place of its wait; null while it waits.
export function statusText(status: string): string | null {
  if (status === 'pending') return null;
  if (status === 'accepted') return 'Kabul edildi';
  if (status === 'cancelled') return 'İptal edildi';
  return status || 'Durum bilinmiyor';
}

// The list as the screen shows it: the waiting requests, and apart from them those accepted or cancelled (an
// accepted request waits no more: its wait would read as an alarm). Both longest waiting first, as of `now`.
export function listedConsultations(items: readonly Consultation[], now: number) {
  const aged = agedByWait(items, now);
  return {
    waiting: aged.filter((c) => c.status === 'pending'),
    answered: aged.filter((c) => c.status !== 'pending'),
  };
}

// ---- event log

export type Severity = 'info' | 'success' | 'warning' | 'alarm';
export type Channel = 'user' | 'debug';

export interface EventLogEntry {
  id: string;
  time: string;
  message: string;
  severity: Severity;
  channel: Channel;
}

export const EVENT_LOG_LIMIT = 200;
export const EVENT_LOG_SHOWN = 80;

export const consultationEventLog = createStore<{ entries: EventLogEntry[] }>({ entries: [] });

function randomTag(): string {
  let s = '';
  for (let i = 0; i < 4; i++) s += Math.floor(Math.random() * 36).toString(36);
  return s;
}

export function logEvent(
  message: string,
  severity: Severity = 'info',
  channel: Channel = 'user',
  now = new Date(),
): void {
  const entry: EventLogEntry = {
    id: `ev_${now.getTime()}_${randomTag()}`,
    time: now.toLocaleTimeString('tr-TR', { hour: '2-digit', minute: '2-digit', second: '2-digit' }),
    message,
    severity,
    channel,
  };
  consultationEventLog.setState((s) => ({ entries: [entry, ...s.entries].slice(0, EVENT_LOG_LIMIT) }));
}

export function clearEventLog(): void {
  consultationEventLog.setState({ entries: [] });
}

// What the panel shows: developer lines only when asked for, the newest 80; and how many developer lines hide.
export function visibleEntries(entries: readonly EventLogEntry[], showDebug: boolean) {
  const kept = showDebug ? entries : entries.filter((e) => e.channel !== 'debug');
  return { shown: kept.slice(0, EVENT_LOG_SHOWN), hiddenDebug: entries.length - kept.length };
}

export function copyText(entries: readonly EventLogEntry[]): string {
  return entries.map((e) => `${e.time} [${e.severity}] ${e.message}`).join('\n');
}

export const PANEL_MIN = 120;
export const PANEL_MAX = 480;
export const PANEL_COLLAPSED = 44;

export function clampPanelHeight(value: unknown): number {
  const n = typeof value === 'number' && Number.isFinite(value) ? value : 200;
  return Math.min(PANEL_MAX, Math.max(PANEL_MIN, Math.round(n)));
}

export interface PanelSettings {
  height: number;
  showDebug: boolean;
}

// A plain JSON object (not a persisted store's {state, version}).
export function readPanelSettings(): PanelSettings {
  try {
    const v = JSON.parse(localStorage.getItem(storageKeys.alarmEventLog) ?? '{}');
    return { height: clampPanelHeight(v?.height), showDebug: v?.showDebug === true };
  } catch {
    return { height: 200, showDebug: false };
  }
}

export function writePanelSettings(s: PanelSettings): void {
  try {
    localStorage.setItem(storageKeys.alarmEventLog, JSON.stringify(s));
  } catch {
    // a full or disabled storage only loses the setting
  }
}

// ---- watchdog banner

export type BannerStatus =
  'lost' | 'running' | 'success' | 'failed' | 'exhausted' | 'credential' | 'doctors_unavailable';

export const BANNER_CLEAR_MS = 8000;

export const bannerLook: Record<
  BannerStatus,
  { symbol: string; text: string; tone: 'warning' | 'success' | 'danger' }
> = {
  lost: { symbol: '↻', text: 'Oturum düştü', tone: 'warning' },
  running: { symbol: '↻', text: 'Yeniden bağlanılıyor', tone: 'warning' },
  success: { symbol: '✓', text: 'Oturum yenilendi', tone: 'success' },
  failed: { symbol: '⚠', text: 'Yeniden deniyor', tone: 'warning' },
  exhausted: { symbol: '✕', text: 'Yeniden bağlanılamadı', tone: 'danger' },
  credential: { symbol: '✕', text: 'Kimlik hatası — manuel giriş gerek', tone: 'danger' },
  doctors_unavailable: { symbol: '↻', text: 'Nöbetçi doktorlar uygun değil', tone: 'warning' },
};

export const watchdogBanner = createStore<{ status: BannerStatus | null; setAt: number | null }>({
  status: null,
  setAt: null,
});

const CLEARED: ReadonlySet<BannerStatus> = new Set(['success', 'failed', 'exhausted']);
let bannerTimer: ReturnType<typeof setTimeout> | null = null;

// Sets the banner; "success", "failed" and "exhausted" go away 8 s later unless replaced first.
export function setBanner(status: BannerStatus, now: number = Date.now()): void {
  if (bannerTimer) clearTimeout(bannerTimer);
  bannerTimer = null;
  watchdogBanner.setState({ status, setAt: now });
  if (CLEARED.has(status)) {
    bannerTimer = setTimeout(() => {
      bannerTimer = null;
      if (watchdogBanner.getState().status === status) watchdogBanner.setState({ status: null, setAt: null });
    }, BANNER_CLEAR_MS);
  }
}

export function clearBanner(): void {
  if (bannerTimer) clearTimeout(bannerTimer);
  bannerTimer = null;
  watchdogBanner.setState({ status: null, setAt: null });
}

export function resetConsultationModelForTests(): void {
  clearBanner();
  consultationStore.setState({ items: [], loading: false, error: null, lastFetchedAt: null });
  consultationEventLog.setState({ entries: [] });
  consultationTrackerSettings.setState({ enabled: true, intervalSecs: INTERVAL_DEFAULT });
}
