// One card's run, kept outside the components: starting a run, following the engine's progress, lifecycle and
// log events of that run, stopping it (with a fallback when the engine does not answer), resetting and resuming an
// interrupted run, and what the card knows of earlier runs.

import { accountStore } from '../account/accountStore';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { createStore, type Store } from '../core/store';
import { currentAccount, hbysStatusSummary } from '../hbys/sessionStore';
import { listen, type Unlisten } from '../host';
import {
  acceptObservation,
  MOCK_AUTOMATION_ID,
  needsUnit,
  RESUME_MARKER,
  type AutomationInfo,
  type ConfigValues,
  type ObservationOutput,
  type OutputRun,
  type ResumeState,
} from './rules';
import { engineCurrent, loadRunInfo, runsHere, type EngineCurrent } from './runInfo';

export type RunState = 'idle' | 'running' | 'completed' | 'failed' | 'cancelled';

export interface LogRecord {
  message: string;
  level?: string;
  channel?: string;
  timestamp?: string;
  runId?: string;
}

export interface CardRunState {
  state: RunState;
  runId: string | null;
  percent: number;
  message: string;
  error: string | null;
  lastLog: LogRecord | null;
  logs: LogRecord[];
  storageRunId: string | null;
  // When the card saw its run end (ISO text).
  finishedAt: string | null;
  output: { dir: string; fileCount: number } | null;
  observation: ObservationOutput | null;
  cardMessage: string | null;
  notice: string | null;
  stopAsked: boolean;
  settingsOpen: boolean;
  resume: ResumeState | null;
  current: EngineCurrent | null;
  runs: OutputRun[];
}

export const CANCEL_FALLBACK_MS = 15_000;
export const LOG_FLUSH_MS = 100;
// Records held while the card does not know its run id yet; the oldest give way.
export const HELD_RECORDS_MAX = 500;

export const TEXT_NEEDS_UNIT = 'Çalıştırmadan önce ayarlardan en az bir birim seçmelisiniz.';
export const TEXT_NO_HBYS = 'HBYS bağlantısı yok. Sağ üstteki “Yetkilendir” ile HBYS oturumu açın.';
export const TEXT_CANCEL_UNANSWERED = 'İptal sinyali gönderildi ancak otomasyon yanıt vermedi.';
export const TEXT_RESET_WHILE_RUNNING = 'Koşu sürüyor, şu an sıfırlanamaz.';

const cleared = {
  runId: null,
  percent: 0,
  message: '',
  error: null,
  lastLog: null,
  logs: [] as LogRecord[],
} satisfies Partial<CardRunState>;

function initial(): CardRunState {
  return {
    state: 'idle',
    ...cleared,
    storageRunId: null,
    finishedAt: null,
    output: null,
    observation: null,
    cardMessage: null,
    notice: null,
    stopAsked: false,
    settingsOpen: false,
    resume: null,
    current: null,
    runs: [],
  };
}

export interface CardRun {
  store: Store<CardRunState>;
  start(resume?: boolean): Promise<void>;
  askStop(): void;
  dismissStop(): void;
  confirmStop(): Promise<void>;
  resetFinished(): void;
  resumeRun(): Promise<void>;
  clearCheckpoints(keys: string[]): Promise<void>;
  refreshInfo(): Promise<void>;
  openPath(path: string, failurePrefix: string, into: 'error' | 'cardMessage'): Promise<void>;
  dismissNotice(): void;
  setSettingsOpen(open: boolean): void;
  dispose(): void;
}

export interface CardRunDeps {
  config: () => ConfigValues;
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return Boolean(v) && typeof v === 'object' && !Array.isArray(v);
}

export function isResumable(s: CardRunState, automationId: string): boolean {
  return Boolean(s.resume?.hasCheckpoint) && s.state !== 'running' && !runsHere(s.current, automationId);
}

// The `config` argument of a start: with the resume flag the settings plus the marker, else the settings or null
// when there are none.
export function runConfig(values: ConfigValues, resume: boolean): ConfigValues | null {
  if (resume) return { ...values, [RESUME_MARKER]: true };
  return Object.keys(values).length > 0 ? values : null;
}

export function createCardRun(automation: AutomationInfo, deps: CardRunDeps): CardRun {
  const store = createStore<CardRunState>(initial());
  let subscriptions: Unlisten[] = [];
  let cancelTimer: ReturnType<typeof setTimeout> | null = null;
  let disposed = false;

  const endSubscriptions = () => {
    subscriptions.forEach((end) => end());
    subscriptions = [];
  };
  const clearCancelTimer = () => {
    if (cancelTimer !== null) clearTimeout(cancelTimer);
    cancelTimer = null;
  };

  const running = () => store.getState().state === 'running';
  // The run id, once known, must match.
  const otherRun = (runId: unknown) => {
    const known = store.getState().runId;
    return known !== null && runId !== known;
  };

  // Until the card knows its run id, records that name a run are held: the first lifecycle event of this
  // automation (or the answer of `automation_run`) tells which run is this one; its records are then replayed in
  // order and the rest dropped. A run whose lifecycle names another automation is never this one, so its records
  // are dropped at once. Records without a run id are taken as they come.
  type Held = { handle: (p: Record<string, unknown>) => void; payload: Record<string, unknown> };
  let held: Held[] = [];
  let foreignRuns = new Set<string>();
  let idSettled = false;
  const awaitingId = () => !idSettled;
  // Whether a record must wait (or be dropped) because the card does not know its run yet.
  const holdUnknown = (p: Record<string, unknown>, handle: Held['handle']) => {
    if (!awaitingId() || typeof p.runId !== 'string') return false;
    if (!foreignRuns.has(p.runId)) {
      held.push({ handle, payload: p });
      if (held.length > HELD_RECORDS_MAX) held.shift();
    }
    return true;
  };
  // Fixes the run id and replays the held records of that run; null replays them all (no id to tell them apart).
  const learnRunId = (runId: string | null) => {
    const replay = held;
    held = [];
    foreignRuns = new Set();
    idSettled = true;
    if (runId !== null) store.setState({ runId });
    for (const { handle, payload } of replay) {
      if (runId === null || payload.runId === runId) handle(payload);
    }
  };

  const onProgress = (p: unknown) => {
    if (!running() || !isRecord(p) || holdUnknown(p, onProgress) || otherRun(p.runId)) return;
    const patch: Partial<CardRunState> = {};
    if (typeof p.percent === 'number') patch.percent = p.percent;
    if (typeof p.message === 'string') patch.message = p.message;
    store.setState(patch);
  };

  const onLifecycle = (p: unknown) => {
    if (!running() || !isRecord(p)) return;
    if (awaitingId() && typeof p.runId === 'string') {
      if (p.automationId !== automation.id) {
        foreignRuns.add(p.runId);
        held = held.filter((h) => h.payload.runId !== p.runId);
        return;
      }
      learnRunId(p.runId);
      if (!running()) return;
    }
    if (p.automationId !== automation.id || otherRun(p.runId)) return;
    const phase = p.phase;
    if (phase !== 'completed' && phase !== 'failed' && phase !== 'cancelled') return;
    flushLogs();
    const data = isRecord(p.runResult) && isRecord(p.runResult.data) ? p.runResult.data : {};
    const observation = acceptObservation(data.observationOutput);
    if (phase === 'completed') {
      const dir = typeof data.artifactDir === 'string' && data.artifactDir !== '' ? data.artifactDir : null;
      store.setState({
        state: 'completed',
        finishedAt: new Date().toISOString(),
        observation,
        storageRunId: typeof data.storageRunId === 'string' && data.storageRunId !== '' ? data.storageRunId : null,
        output: dir
          ? { dir, fileCount: typeof data.artifactFileCount === 'number' ? data.artifactFileCount : 0 }
          : null,
      });
    } else if (phase === 'failed') {
      const message = isRecord(p.error) && typeof p.error.message === 'string' ? p.error.message : '';
      store.setState({ state: 'failed', observation, error: message || 'Bilinmeyen hata' });
    } else {
      store.setState({ state: 'cancelled', observation });
    }
  };

  // Log records reach the card at most once per LOG_FLUSH_MS: the first of a quiet spell at once, the rest of a
  // burst together at the end of the window, so a chatty run does not redraw the card for every line.
  let pendingLogs: LogRecord[] = [];
  let logTimer: ReturnType<typeof setTimeout> | null = null;
  const flushLogs = () => {
    if (logTimer !== null) clearTimeout(logTimer);
    logTimer = null;
    if (pendingLogs.length === 0) return;
    const batch = pendingLogs;
    pendingLogs = [];
    store.setState((s) => ({ lastLog: batch[batch.length - 1], logs: s.logs.concat(batch) }));
  };
  const onLog = (p: unknown) => {
    if (!running() || !isRecord(p) || typeof p.message !== 'string' || holdUnknown(p, onLog)) return;
    if (typeof p.runId === 'string' && otherRun(p.runId)) return;
    const record = p as unknown as LogRecord;
    if (logTimer === null) {
      store.setState((s) => ({ lastLog: record, logs: [...s.logs, record] }));
      logTimer = setTimeout(flushLogs, LOG_FLUSH_MS);
    } else {
      pendingLogs.push(record);
    }
  };

  const subscribe = async () => {
    endSubscriptions();
    const made = await Promise.all([
      listen('sidecar:automation_progress', (e) => onProgress(e.payload)).catch(() => null),
      listen('sidecar:automation_lifecycle', (e) => onLifecycle(e.payload)).catch(() => null),
      listen('sidecar:automation_log', (e) => onLog(e.payload)).catch(() => null),
    ]);
    const ends = made.filter((m): m is Unlisten => m !== null);
    if (!running() || disposed) ends.forEach((end) => end());
    else subscriptions = ends;
  };

  const refreshInfo = async () => {
    const info = await loadRunInfo(automation.id);
    if (!disposed) store.setState({ resume: info.resume, current: info.current, runs: info.runs });
  };

  // Leaving "running" ends the subscriptions and the cancel fallback and brings the run information up to date.
  store.subscribe((s, prev) => {
    if (prev.state === 'running' && s.state !== 'running') {
      flushLogs();
      endSubscriptions();
      clearCancelTimer();
      void refreshInfo();
    }
  });

  const start = async (resume = false) => {
    if (running()) return;
    const values = deps.config();
    if (needsUnit(automation, values)) {
      store.setState({ notice: TEXT_NEEDS_UNIT });
      return;
    }
    const kind = automation.session?.kind ?? 'hbys-web';
    if (automation.id !== MOCK_AUTOMATION_ID && kind === 'hbys-web' && !hbysStatusSummary().connected) {
      store.setState({ state: 'failed', error: TEXT_NO_HBYS });
      return;
    }
    held = [];
    foreignRuns = new Set();
    idSettled = false;
    store.setState({
      state: 'running',
      ...cleared,
      message: 'Başlatılıyor...',
      storageRunId: null,
      finishedAt: null,
      output: null,
      observation: null,
      stopAsked: false,
      settingsOpen: false,
    });
    await subscribe();
    try {
      const answer = await invokeCommand<{ runId?: unknown; status?: unknown }>('automation_run', {
        source: 'prod',
        automationId: automation.id,
        accountId: currentAccount()?.id ?? 'manual-session',
        storageUserId: accountStore.getState().user?.id ?? null,
        config: runConfig(values, resume),
      });
      if (awaitingId()) learnRunId(isRecord(answer) && typeof answer.runId === 'string' ? answer.runId : null);
      // A run stopped before its turn came never started: no lifecycle event will say so, its answer does.
      if (running() && isRecord(answer) && answer.status === 'cancelled' && !otherRun(answer.runId)) {
        flushLogs();
        store.setState({ state: 'cancelled' });
      }
    } catch (err) {
      held = [];
      if (running()) store.setState({ state: 'failed', error: errorText(err) });
    }
  };

  const confirmStop = async () => {
    try {
      // The card's own run when it knows it; the program stops only the signed-in user's runs in any case.
      const runId = store.getState().runId;
      await invokeCommand('automation_cancel', runId !== null ? { runId } : {});
    } catch (err) {
      console.error('Cancel failed:', err);
      store.setState({ stopAsked: false });
      return;
    }
    store.setState({ stopAsked: false });
    if (!running()) return;
    store.setState({ message: 'İptal ediliyor...' });
    clearCancelTimer();
    cancelTimer = setTimeout(() => {
      cancelTimer = null;
      if (!running()) return;
      flushLogs();
      store.setState({ state: 'cancelled', error: TEXT_CANCEL_UNANSWERED });
    }, CANCEL_FALLBACK_MS);
  };

  const resetFinished = () => {
    if (running()) return;
    store.setState({ state: 'idle', ...cleared });
  };

  const clearCheckpoints = async (keys: string[]) => {
    try {
      if (runsHere(await engineCurrent(), automation.id)) {
        store.setState({ cardMessage: TEXT_RESET_WHILE_RUNNING });
        return;
      }
      await invokeCommand(
        'automation_resume_clear',
        keys.length > 0
          ? { automationId: automation.id, keys }
          : {
              automationId: automation.id,
            },
      );
      if (!running()) store.setState({ state: 'idle', ...cleared, cardMessage: null });
    } catch (err) {
      store.setState({ cardMessage: `Kayıt silinemedi: ${errorText(err)}` });
    } finally {
      await refreshInfo();
    }
  };

  const openPath = async (path: string, failurePrefix: string, into: 'error' | 'cardMessage') => {
    try {
      await invokeCommand('artifact_open_path', { path });
    } catch (err) {
      store.setState({ [into]: `${failurePrefix}${errorText(err)}` });
    }
  };

  return {
    store,
    start,
    askStop: () => store.setState({ stopAsked: true }),
    dismissStop: () => store.setState({ stopAsked: false }),
    confirmStop,
    resetFinished,
    resumeRun: async () => {
      store.setState({ cardMessage: null });
      resetFinished();
      await start(true);
    },
    clearCheckpoints,
    refreshInfo,
    openPath,
    dismissNotice: () => store.setState({ notice: null }),
    setSettingsOpen: (open) => store.setState({ settingsOpen: open }),
    dispose: () => {
      disposed = true;
      endSubscriptions();
      clearCancelTimer();
      if (logTimer !== null) clearTimeout(logTimer);
    },
  };
}
