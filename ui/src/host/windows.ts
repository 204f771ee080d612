// The page's extra windows: every window loads this same page, and the query of its address picks the view. The
// labels, addresses, titles and sizes live here once; screens call the openers below.

import { closeWindow, createWindow, focusWindow, listen, WINDOW_DESTROYED, windowLabels } from './index';

// Every character of an id other than an ASCII letter, a digit, "_" or "-" becomes "_" in a window label.
export function labelId(id: string): string {
  return id.replace(/[^A-Za-z0-9_-]/g, '_');
}

export interface ExtraWindow {
  label: string;
  url: string;
  title: string;
  width: number;
  height: number;
  resizable: boolean;
  alwaysOnTop: boolean;
  center: boolean;
}

export function authPanelWindow(accountId: string, target: string, capture = false): ExtraWindow {
  const id = capture ? 'guided-capture' : accountId;
  const query = `authPanel=${encodeURIComponent(id)}&target=${encodeURIComponent(target)}`;
  return {
    label: `auth-panel-${labelId(id)}`,
    url: `index.html?${query}${capture ? '&flow=capture' : ''}`,
    title: capture ? 'Guided gezinme — Helvo' : 'Yetkilendirme — Helvo',
    width: 380,
    height: capture ? 460 : 420,
    resizable: false,
    alwaysOnTop: true,
    center: false,
  };
}

export function capturePreviewWindow(captureId: string): ExtraWindow {
  return {
    label: `capture-preview-${labelId(captureId)}`,
    url: `index.html?capturePreview=${encodeURIComponent(captureId)}`,
    title: 'Gönderilecek kayıt — önizleme',
    width: 760,
    height: 660,
    resizable: true,
    alwaysOnTop: false,
    center: false,
  };
}

// What a report window's title says of its run: the automation's name and the run's date ("14.12.2026 09:05").
export interface ReportAbout {
  name: string;
  date: string | null;
}

// The title names the automation and the date when the opener knows them; the run id only otherwise.
export function reportWindow(runId: string, about?: ReportAbout): ExtraWindow {
  const title = about ? [about.name, about.date].filter(Boolean).join(' · ') : runId;
  return {
    label: `report-${labelId(runId)}`,
    url: `index.html?reportRun=${encodeURIComponent(runId)}`,
    title: `Rapor — ${title}`,
    width: 1200,
    height: 800,
    resizable: true,
    alwaysOnTop: false,
    center: true,
  };
}

function create(w: ExtraWindow): Promise<unknown> {
  return createWindow({
    label: w.label,
    url: w.url,
    title: w.title,
    width: w.width,
    height: w.height,
    resizable: w.resizable,
    alwaysOnTop: w.alwaysOnTop,
    center: w.center,
  });
}

// Closes a window of the same label first (a stale panel of an earlier attempt), then opens it anew. A failure
// is written to the console with `consoleLine` and rethrown, so the caller decides whether it carries on.
export async function reopenWindow(w: ExtraWindow, consoleLine: string): Promise<void> {
  try {
    const open = await windowLabels().catch(() => [] as string[]);
    if (open.includes(w.label)) await closeWindow(w.label).catch(() => undefined);
    await create(w);
  } catch (err) {
    console.error(consoleLine, err);
    throw err;
  }
}

// Opens one run's report in a window of its own; a report window that is already open is only brought to the
// front. The window is asked for at once (the host refuses a second window of the same label, and changes nothing
// then), so that the new window's process starts with the click; only a refusal asks which windows are open.
export async function openReportWindow(runId: string, about?: ReportAbout): Promise<void> {
  const w = reportWindow(runId, about);
  try {
    await create(w).catch(async (err: unknown) => {
      const open = await windowLabels().catch(() => [] as string[]);
      if (!open.includes(w.label)) throw err;
      await focusWindow(w.label);
    });
  } catch (err) {
    console.error('Rapor penceresi açılamadı:', err);
    throw err;
  }
}

// Raised in every window when the signed-in user is about to change. First (`save`) each report window saves its
// notes and answers what it could not save (USER_LEAVING_SAVED, with the request's `round`); the account changes only
// once nothing is left or the user let it go. Then (`close`, or no payload) each report window closes without asking.
export const USER_LEAVING = 'helvo:user-leaving';
export const USER_LEAVING_SAVED = 'helvo:user-leaving-saved';

export type UserLeaving = { phase: 'save'; round: string } | { phase: 'close' };

export interface UserLeavingSaved {
  round: string;
  // The answering page (a window answers once a round).
  page: string;
  // What it could not save, a line each for the user.
  lines: string[];
}

// Asks the windows `labels` to close themselves (`ask`, once this page listens for their end) and answers those
// still open once all have gone or `ms` have passed.
export async function windowsLeftAfter(
  labels: readonly string[],
  ask: () => Promise<unknown>,
  ms: number,
): Promise<string[]> {
  const left = new Set(labels);
  if (left.size === 0) return [];
  let done: () => void = () => undefined;
  const over = new Promise<void>((resolve) => (done = resolve));
  const stop = await listen<{ label?: unknown }>(WINDOW_DESTROYED, (e) => {
    if (typeof e.payload?.label === 'string' && left.delete(e.payload.label) && left.size === 0) done();
  });
  const timer = setTimeout(done, ms);
  try {
    await ask().catch(() => undefined);
    await over;
  } finally {
    clearTimeout(timer);
    stop();
  }
  return [...left];
}

// Closes this page's extra windows whose label starts with one of `prefixes` (failures are left: the window is
// gone already).
export async function closeWindowsOf(prefixes: readonly string[]): Promise<void> {
  const labels = await windowLabels().catch(() => [] as string[]);
  for (const label of labels) {
    if (prefixes.some((p) => label.startsWith(p))) await closeWindow(label).catch(() => undefined);
  }
}
