// The update state of the main window (`updaterStore`): the offer found by the last check, the running check or
// install, the download's progress, whether the banner was closed for this offer, and the last error. It is the
// one source of every update indicator: it feeds the frame's `updaterStatus` (sidebar dot, footer, banner,
// status bar) and is read by the settings tab and the home screen. Installing is only ever started by the user;
// checks run at start-up, hourly and on request. Runs on the page's one thread.

import { errorText, invokeCommand } from '../core/invokeCommand';
import { storageKeys } from '../core/storageKeys';
import { createStore } from '../core/store';
import { updaterActions, updaterStatus } from '../frame/statusSources';
import { appVersion, listen } from '../host';

export interface UpdateOffer {
  version: string;
  body: string | null;
}

export interface UpdateProgress {
  downloaded: number;
  total: number | null;
}

export interface UpdaterState {
  available: UpdateOffer | null;
  lastCheckedAt: string | null;
  checking: boolean;
  installing: boolean;
  progress: UpdateProgress | null;
  dismissed: boolean;
  error: string | null;
}

const initial: UpdaterState = {
  available: null,
  lastCheckedAt: null,
  checking: false,
  installing: false,
  progress: null,
  dismissed: false,
  error: null,
};

const store = createStore<UpdaterState>({ ...initial });

export const CHECK_INTERVAL_MS = 3_600_000;

function readOffer(answer: unknown): UpdateOffer | null {
  if (!answer || typeof answer !== 'object') return null;
  const a = answer as { version?: unknown; body?: unknown };
  if (typeof a.version !== 'string' || a.version === '') return null;
  return { version: a.version, body: typeof a.body === 'string' ? a.body : null };
}

function nowText(): string {
  return new Date().toISOString();
}

export async function check(): Promise<void> {
  const s = store.getState();
  if (s.checking || s.installing) return;
  store.setState({ checking: true, error: null });
  try {
    const offer = readOffer(await invokeCommand('check_for_update'));
    if (offer) {
      const before = store.getState().available;
      const dismissed = before && before.version === offer.version ? store.getState().dismissed : false;
      store.setState({ available: offer, dismissed, lastCheckedAt: nowText() });
    } else {
      store.setState({ available: null, lastCheckedAt: nowText() });
    }
  } catch (err) {
    // The program could not check (no updater, the server unreachable, a bad answer): the tab shows why, never
    // "up to date"; the hourly check opens no dialog. The previous offer stays; the hourly check tries again.
    store.setState({ error: errorText(err), lastCheckedAt: nowText() });
  } finally {
    store.setState({ checking: false });
  }
}

let progressSubscribed = false;

function subscribeProgress(): void {
  if (progressSubscribed) return;
  progressSubscribed = true;
  void listen<{ downloaded?: unknown; total?: unknown }>('updater://progress', (e) => {
    const p = e.payload ?? {};
    const downloaded = typeof p.downloaded === 'number' ? p.downloaded : 0;
    const total = typeof p.total === 'number' ? p.total : null;
    store.setState({ progress: { downloaded, total } });
  }).catch(() => {
    progressSubscribed = false;
  });
}

function forgetPendingChangelog(): void {
  try {
    localStorage.removeItem(storageKeys.pendingChangelog);
  } catch {
    // nothing stored
  }
}

export async function install(): Promise<void> {
  if (store.getState().installing) return;
  subscribeProgress();
  store.setState({ installing: true, error: null, progress: { downloaded: 0, total: null } });
  const offer = store.getState().available;
  if (offer) {
    try {
      localStorage.setItem(storageKeys.pendingChangelog, JSON.stringify({ version: offer.version, body: offer.body }));
    } catch {
      // the notes are not shown after the restart
    }
  }
  let answer: unknown;
  try {
    answer = await invokeCommand('install_update');
  } catch (err) {
    forgetPendingChangelog();
    store.setState({ installing: false, progress: null, error: errorText(err) });
    return;
  }
  // A successful install restarts the program and this page ends before anything answers. A null answer means
  // that no newer release was offered at that moment (withdrawn, or already installed): the offer is dropped and
  // checked afresh, so the page never stays "installing".
  if (answer === null || answer === undefined) {
    forgetPendingChangelog();
    store.setState({ installing: false, progress: null, available: null });
    await check();
  }
}

export function dismissBanner(): void {
  store.setState({ dismissed: true });
}

export const updaterStore = {
  getState: store.getState,
  subscribe: store.subscribe,
  setState: store.setState,
  check,
  install,
  dismissBanner,
};

// ---- texts

const MB = 1_048_576;

function mb(bytes: number): string {
  return (bytes / MB).toFixed(1);
}

export function updatePercent(p: UpdateProgress): number | null {
  if (p.total === null || !(p.total > 0)) return null;
  return Math.min(100, Math.round((p.downloaded / p.total) * 100));
}

// The progress display's heading, its figures and the bar's fill (none: a moving bar without a total).
export function progressView(p: UpdateProgress): { title: string; figures: string; percent: number | null } {
  const percent = updatePercent(p);
  if (percent === null) {
    return { title: 'Güncelleme hazırlanıyor...', figures: `${mb(p.downloaded)} MB`, percent: null };
  }
  return {
    title: 'Güncelleme indiriliyor...',
    figures: `${mb(p.downloaded)} / ${mb(p.total!)} MB · %${percent}`,
    percent,
  };
}

// ---- the frame's view of the state

function frameView(s: UpdaterState) {
  return {
    available: s.available ? { version: s.available.version } : null,
    installing: s.installing,
    downloaded: s.progress?.downloaded ?? 0,
    total: s.progress?.total ?? null,
    bannerDismissedFor: s.available && s.dismissed ? s.available.version : null,
  };
}

let fed = false;

export function feedFrameStatus(): void {
  if (fed) return;
  fed = true;
  updaterStatus.setState(frameView(store.getState()));
  store.subscribe((s) => updaterStatus.setState(frameView(s)));
  updaterActions.dismissBanner = dismissBanner;
}

// ---- start-up: a check now and every hour

let timer: ReturnType<typeof setInterval> | null = null;

export function startUpdateChecks(): () => void {
  subscribeProgress();
  void check();
  if (timer === null) timer = setInterval(() => void check(), CHECK_INTERVAL_MS);
  return () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
  };
}

// ---- notes after an update (a start-up notice)

export type PostUpdateDecision = { show: false } | { show: true; version: string; body: string | null };

// Reads the notes left before an install. Only when the program now runs that version are they shown; every
// other outcome but "nothing stored" removes the entry.
export async function postUpdateNotes(readVersion: () => Promise<string> = appVersion): Promise<PostUpdateDecision> {
  let stored: { version?: unknown; body?: unknown };
  try {
    const text = localStorage.getItem(storageKeys.pendingChangelog);
    if (!text) return { show: false };
    stored = JSON.parse(text);
  } catch {
    return { show: false };
  }
  if (!stored || typeof stored !== 'object' || typeof stored.version !== 'string') return { show: false };
  let running: string;
  try {
    running = String(await readVersion());
  } catch {
    forgetPendingChangelog();
    return { show: false };
  }
  if (running !== stored.version) {
    forgetPendingChangelog();
    return { show: false };
  }
  return { show: true, version: stored.version, body: typeof stored.body === 'string' ? stored.body : null };
}

export function finishPostUpdateNotes(): void {
  forgetPendingChangelog();
}

// Tests start from a fresh state.
export function resetUpdaterForTests(): void {
  if (timer !== null) clearInterval(timer);
  timer = null;
  progressSubscribed = false;
  store.setState({ ...initial });
}
