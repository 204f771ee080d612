// The consultation screen's controller: loading and marking consultations, "Şimdi Sorgula", polling control, the
// event subscriptions (once per page) with their event-log lines and the watchdog banner, the saved-account flag,
// and the frame's status-bar entry fed from the store. The screen only draws; it starts this when it mounts and
// stops it when it goes (which stops polling in the program).

import { scopeReady, userScoped, userScopeStore } from '../account/userScope';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { createStore } from '../core/store';
import { consultationStatus } from '../frame/statusSources';
import { listen } from '../host';
import { hbysDialogs } from '../hbys/dialogs';
import { nightDutyStore } from '../hbys/nightDuty';
import { hbysSessionStore, MANUAL_SESSION, type HbysSessionState } from '../hbys/sessionStore';
import { engineStore } from '../startup/engine';
import { alarmActions, alarmPhase, alarmStore, startAlarmSource } from './alarm';
import {
  clearBanner,
  clearEventLog,
  consultationStatusSummary,
  consultationStore,
  consultationTrackerSettings,
  logEvent,
  pendingCount,
  resetConsultations,
  setBanner,
  setConsultations,
  trackedUnit,
  unitLabel,
  type BannerStatus,
  type Consultation,
  type Severity,
} from './model';

export const savedAccount = createStore<{ hasSaved: boolean }>({ hasSaved: false });

export function hbysConnected(s: HbysSessionState = hbysSessionStore.getState()): boolean {
  return s.sessionStates[MANUAL_SESSION]?.state === 'connected';
}

export function hbysConnecting(s: HbysSessionState = hbysSessionStore.getState()): boolean {
  const state = s.sessionStates[MANUAL_SESSION]?.state;
  return s.hbysConnecting || state === 'connecting' || state === 'logging_in';
}

function readList(value: unknown): Consultation[] {
  return Array.isArray(value) ? (value as Consultation[]) : [];
}

// ---- consultation data

// The list of the signed-in user; an answer that comes after a change of user is dropped.
export async function loadConsultations(): Promise<void> {
  const userId = userScopeStore.getState().readyFor;
  consultationStore.setState({ loading: true });
  try {
    const items = readList(await invokeCommand('consultation_get_all'));
    if (scopeReady(userId)) setConsultations(items);
  } catch (err) {
    if (scopeReady(userId)) consultationStore.setState({ error: errorText(err) });
  } finally {
    if (scopeReady(userId)) consultationStore.setState({ loading: false });
  }
}

// The card shows the new mark at once (a reload of a long list takes a moment); the reload then sets the list
// the program holds, and a failure puts the old mark back.
function showMark(id: string, read: boolean): void {
  consultationStore.setState((s) => ({
    items: s.items.map((c) => (c.id === id && c.notificationRead !== read ? { ...c, notificationRead: read } : c)),
  }));
}

export async function markRead(id: string, read: boolean): Promise<void> {
  showMark(id, read);
  try {
    await invokeCommand('consultation_mark_read', { id, read });
    const items = readList(await invokeCommand('consultation_get_all'));
    if (scopeReady()) setConsultations(items);
  } catch (err) {
    showMark(id, !read);
    consultationStore.setState({ error: errorText(err) });
  }
}

// The outcome is the asking user's: it goes to nobody's log once they have left (the program drops the list).
export async function fetchNow(): Promise<void> {
  const userId = userScopeStore.getState().readyFor;
  const unit = trackedUnit();
  logEvent(`Sorgulanıyor: ${unitLabel(unit)}...`, 'info');
  try {
    const n = Number(await invokeCommand('consultation_fetch_now', { accountId: MANUAL_SESSION, birimId: unit.id }));
    if (scopeReady(userId)) logEvent(`${n} bekleyen konsültasyon`, n > 0 ? 'success' : 'info');
  } catch (err) {
    if (scopeReady(userId)) logEvent(`Sorgu başarısız: ${errorText(err)}`, 'warning');
  }
}

// ---- polling control

let pollChain: Promise<void> = Promise.resolve();

async function stopPolling(): Promise<void> {
  try {
    await invokeCommand('consultation_stop_polling');
  } catch {
    // ignored: the next start replaces whatever runs
  }
}

async function applyPolling(): Promise<void> {
  await stopPolling();
  const { enabled, intervalSecs } = consultationTrackerSettings.getState();
  if (!enabled) {
    logEvent('Konsültasyon takibi kapalı', 'info');
    return;
  }
  if (hbysSessionStore.getState().currentAccount?.id !== MANUAL_SESSION) return;
  const unit = trackedUnit();
  try {
    await invokeCommand('consultation_start_polling', { accountId: MANUAL_SESSION, birimId: unit.id, intervalSecs });
    logEvent(`Periyodik takip başladı: ${unitLabel(unit)} (~${intervalSecs}sn)`, 'success');
  } catch (err) {
    logEvent(`Polling başlatılamadı: ${errorText(err)}`, 'warning');
  }
}

// Runs one after another, so that a stop never overtakes the start of an earlier run.
export function rerunPolling(): Promise<void> {
  pollChain = pollChain.then(applyPolling);
  return pollChain;
}

function endPolling(): Promise<void> {
  pollChain = pollChain.then(stopPolling);
  return pollChain;
}

// ---- saved-account flag

export async function readSavedAccount(): Promise<void> {
  try {
    const info = await invokeCommand<{ hasSaved?: unknown }>('hbys_get_credentials_info');
    savedAccount.setState({ hasSaved: info?.hasSaved === true });
  } catch {
    // left as it was
  }
}

// ---- the signed-in user's consultations

// The consultations a user's HBYS session fetched, the event log and the banner are that user's: the next one
// starts with none of them, and the program's store is emptied once polling has stopped (the HBYS session's own
// part stops it before closing the session).
const userPart = {
  name: 'konsültasyon',
  reset() {
    resetConsultations();
    clearEventLog();
    clearBanner();
    savedAccount.setState({ hasSaved: false });
  },
  async leave() {
    await endPolling();
    await invokeCommand('consultation_clear').catch(() => undefined);
  },
  load() {
    void loadConsultations();
    void readSavedAccount();
  },
};

// ---- events, once per page

const sessionLines: Record<string, [string, Severity, BannerStatus]> = {
  'session:auth_lost': ['HBYS oturumu düştü, yeniden bağlanılıyor...', 'warning', 'lost'],
  'session:reauth_started': ['Sessiz yeniden giriş başladı', 'info', 'running'],
  'session:reauth_success': ['HBYS oturumu yenilendi', 'success', 'success'],
  'session:reauth_failed': ['Yeniden giriş başarısız, tekrar denenecek', 'warning', 'failed'],
  'session:reauth_exhausted': ['Yeniden giriş hakkı tükendi — manuel oturum gerek', 'warning', 'exhausted'],
  'session:reauth_credential_error': ['Kimlik reddedildi (şifre/kilit) — manuel oturum gerek', 'warning', 'credential'],
  'session:reauth_doctors_unavailable': [
    'Tüm nöbetçi doktorlar bugün uygun değil (izinli) — sonra tekrar denenecek',
    'warning',
    'doctors_unavailable',
  ],
};

let pageStops: Array<() => void> | null = null;

function subscribeOnce(): void {
  if (pageStops) return;
  const stops: Array<() => void> = [];
  pageStops = stops;
  // What the program reports while a change of user is under way belongs to the user who left.
  const on = <T>(event: string, handler: (e: { payload: T }) => void) =>
    void listen<T>(event, (e) => {
      if (scopeReady()) handler(e);
    }).then((end) => stops.push(end));
  on<unknown>('consultation:updated', (e) => setConsultations(readList(e.payload)));
  on<{ pendingCount?: unknown }>('consultation:polled', (e) =>
    logEvent(`Konsültasyon sorgulandı: ${e.payload?.pendingCount ?? 0} bekleyen`, 'info', 'debug'),
  );
  on<{ message?: unknown }>('consultation:poll_error', (e) => {
    const message = String(e.payload?.message ?? '');
    logEvent(`Konsültasyon sorgu hatası: ${message}`, 'warning');
    consultationStore.setState({ error: message });
  });
  on('consultation:poll_deferred', () => logEvent('Vizit çalışıyor — konsültasyon sorgusu ertelendi', 'info'));
  for (const [event, [message, severity, banner]] of Object.entries(sessionLines)) {
    on(event, () => {
      logEvent(message, severity);
      setBanner(banner);
    });
  }

  stops.push(userScoped(userPart));
  stops.push(
    alarmStore.subscribe((s, prev) => {
      const now = alarmPhase(s.state);
      const before = alarmPhase(prev.state);
      if (now === before) return;
      if (now === 'active') logEvent(`Alarm tetiklendi: ${s.state.active[0]?.ruleName ?? ''}`, 'alarm');
      else if (now === 'snoozed') logEvent('Alarm ertelendi', 'warning');
      else logEvent('Alarm temizlendi', 'success');
    }),
  );
  stops.push(
    engineStore.subscribe((s, prev) => {
      if (s.sidecarReady === prev.sidecarReady) return;
      if (s.sidecarReady) logEvent('Helvo motoru hazır', 'success');
      else logEvent('Helvo motoru kapandı', 'warning');
    }),
  );
  stops.push(
    hbysSessionStore.subscribe((s, prev) => {
      const now = hbysConnected(s);
      if (now === hbysConnected(prev)) return;
      if (now) logEvent('HBYS bağlantısı kuruldu', 'success');
      else logEvent('HBYS bağlantısı kesildi', 'warning');
    }),
  );
}

// ---- the status bar's entry

function feedStatus(): void {
  const store = consultationStore.getState();
  const connected = hbysConnected();
  const summary = consultationStatusSummary(store, consultationTrackerSettings.getState().enabled, connected);
  const pending = store.items.filter((c) => c.status === 'pending');
  consultationStatus.setState({
    active: summary.kind === 'known',
    pollError: summary.kind === 'known' || summary.kind === 'error' ? store.error : null,
    pendingCount: pendingCount(store.items),
    summaryText: summary.text,
    connected,
    lastPollAt: store.lastFetchedAt,
    oldestWaitMinutes: pending.length ? Math.max(...pending.map((c) => Number(c.ageMinutes) || 0)) : null,
  });
}

let statusStops: Array<() => void> | null = null;

function feedStatusOnce(): void {
  if (statusStops) return;
  feedStatus();
  statusStops = [
    consultationStore.subscribe(feedStatus),
    consultationTrackerSettings.subscribe(feedStatus),
    hbysSessionStore.subscribe(feedStatus),
  ];
}

// ---- the screen's lifetime

// Started by the screen when it mounts; answers the function its unmount calls.
export function startTracker(): () => void {
  // (the consultations and the saved-account flag load as the user part is added, and again for each next user)
  subscribeOnce();
  feedStatusOnce();
  void startAlarmSource({ consultations: () => consultationStore.getState().items });
  void rerunPolling();

  const stops = [
    consultationTrackerSettings.subscribe((s, prev) => {
      if (s.enabled !== prev.enabled || s.intervalSecs !== prev.intervalSecs) void rerunPolling();
    }),
    hbysSessionStore.subscribe((s, prev) => {
      if ((s.currentAccount?.id ?? null) !== (prev.currentAccount?.id ?? null)) void rerunPolling();
      if (hbysConnected(s) !== hbysConnected(prev)) void readSavedAccount();
    }),
    nightDutyStore.subscribe((s, prev) => {
      if (s.enabled !== prev.enabled) void readSavedAccount();
    }),
    hbysDialogs.subscribe((s, prev) => {
      if (s.nightDuty !== prev.nightDuty) void readSavedAccount();
    }),
  ];
  return () => {
    for (const stop of stops) stop();
    void endPolling();
  };
}

export function resetTrackerForTests(): void {
  for (const stop of [...(pageStops ?? []), ...(statusStops ?? [])]) stop();
  pageStops = null;
  statusStops = null;
  pollChain = Promise.resolve();
  savedAccount.setState({ hasSaved: false });
}

// ---- the alarm buttons of the screen and the overlay

// Dismissed consultations become read in the program, so the list reloads after a dismissal.
export const screenAlarmActions = {
  async dismiss(ruleId: string) {
    await alarmActions.dismiss(ruleId);
    void loadConsultations();
  },
  async dismissAll() {
    await alarmActions.dismissAll();
    void loadConsultations();
  },
  async snooze(ruleId: string, minutes: number) {
    await alarmActions.snooze(ruleId, minutes);
    logEvent(`${minutes} dakika ertelendi`, 'info');
  },
  async cancelSnooze(ruleId: string) {
    await alarmActions.cancelSnooze(ruleId);
    logEvent('Erteleme iptal edildi', 'info');
  },
};
