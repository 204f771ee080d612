// Guided capture, as the request form uses it: the engine's browser records which screens and services the user
// visits while the companion window guides them; the record is then shown in a preview window to be checked and
// edited before it may go anywhere.

import { errorText } from '../core/invokeCommand';
import { closeWindow, listen, onWindowDestroyed, windowLabels, type Unlisten } from '../host';
import { authPanelWindow, capturePreviewWindow, reopenWindow } from '../host/windows';
import { PANEL_OPEN_FAILED } from './authPanel';
import type { CaptureStatusAnswer } from './companion';
import { engineMessage } from './engineMessage';

export const CAPTURE_ACCOUNT = 'guided-capture';
export const CAPTURE_POLL_MS = 2000;
export const PREVIEW_CONFIRMED = 'capture:preview_confirmed';

export const TEXT_START_FAILED = 'Gezinme başlatılamadı.';
export const TEXT_READ_FAILED = 'Kayıt okunamadı.';

export type CaptureRecord = Record<string, unknown>;

export type CaptureResult = { ok: true; captureId: string; capture: CaptureRecord } | { ok: false; error?: string };

type WatchEnd = { kind: 'completed'; captureId: string } | { kind: 'ended'; message?: string };

interface Watch {
  ready: Promise<unknown>;
  done: Promise<WatchEnd>;
  stop(): void;
}

function forCapture(payload: unknown): { state?: unknown; message?: unknown; captureId?: unknown } | null {
  if (!payload || typeof payload !== 'object') return null;
  const p = payload as { accountId?: unknown };
  return p.accountId === CAPTURE_ACCOUNT
    ? (payload as { state?: unknown; message?: unknown; captureId?: unknown })
    : null;
}

const textOr = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

// Settles once, on the first sign that the recording is over; `stop` ends the timer and every subscription.
function watchCapture(panelLabel: string): Watch {
  const ends: Array<Promise<Unlisten>> = [];
  let timer: ReturnType<typeof setInterval> | null = null;
  let settle!: (end: WatchEnd) => void;
  let settled = false;
  const done = new Promise<WatchEnd>((resolve) => {
    settle = (end) => {
      if (settled) return;
      settled = true;
      resolve(end);
    };
  });

  ends.push(
    listen('sidecar:capture_completed', (e) => {
      const p = forCapture(e.payload);
      if (p && typeof p.captureId === 'string') settle({ kind: 'completed', captureId: p.captureId });
    }),
    listen('sidecar:capture_status', (e) => {
      const p = forCapture(e.payload);
      if (!p) return;
      if (p.state === 'discarded') settle({ kind: 'ended' });
      else if (p.state === 'rejected') settle({ kind: 'ended', message: textOr(p.message) });
    }),
    onWindowDestroyed(panelLabel, () => settle({ kind: 'ended' })),
  );
  timer = setInterval(() => {
    engineMessage<CaptureStatusAnswer | null>('capture.status', { accountId: CAPTURE_ACCOUNT }).then(
      (answer) => {
        const outcome = answer?.lastOutcome;
        if (!answer || answer.recording !== false || !outcome) return;
        if (outcome.kind === 'completed' && typeof outcome.captureId === 'string') {
          settle({ kind: 'completed', captureId: outcome.captureId });
        } else {
          settle({ kind: 'ended', message: outcome.kind === 'rejected' ? textOr(outcome.message) : undefined });
        }
      },
      () => undefined,
    );
  }, CAPTURE_POLL_MS);

  return {
    ready: Promise.allSettled(ends),
    done,
    stop() {
      if (timer) clearInterval(timer);
      timer = null;
      for (const end of ends) void end.then((u) => u()).catch(() => undefined);
    },
  };
}

const CLOSE_WAIT_MS = 1000;

// Closes a window left open from an earlier attempt and waits until the host has announced it gone, so that the
// announcement is not taken for the end of the new window of the same label.
async function closeEarlier(label: string): Promise<void> {
  const open = await windowLabels().catch(() => [] as string[]);
  if (!open.includes(label)) return;
  let gone!: () => void;
  const closed = new Promise<void>((resolve) => (gone = resolve));
  const stop = await onWindowDestroyed(label, () => gone()).catch(() => null);
  await closeWindow(label).catch(() => gone());
  let timer: ReturnType<typeof setTimeout> | undefined;
  await Promise.race([closed, new Promise<void>((resolve) => (timer = setTimeout(resolve, CLOSE_WAIT_MS)))]);
  clearTimeout(timer);
  stop?.();
}

export async function startGuidedCapture(url: string): Promise<CaptureResult> {
  const panel = authPanelWindow(CAPTURE_ACCOUNT, url, true);
  let watch: Watch | null = null;
  try {
    await closeEarlier(panel.label);
    watch = watchCapture(panel.label);
    await watch.ready;
    await reopenWindow(panel, PANEL_OPEN_FAILED).catch(() => undefined);
    const started = await engineMessage<{ success?: boolean; error?: string | null } | null>('capture.start', {
      accountId: CAPTURE_ACCOUNT,
      url,
    });
    if (started?.success !== true) return { ok: false, error: started?.error || TEXT_START_FAILED };
    const end = await watch.done;
    if (end.kind === 'ended') return end.message ? { ok: false, error: end.message } : { ok: false };
    const read = await engineMessage<{ success?: boolean; capture?: unknown; error?: string | null } | null>(
      'capture.read',
      { captureId: end.captureId },
    );
    if (read?.success !== true || !read.capture || typeof read.capture !== 'object') {
      return { ok: false, error: read?.error || TEXT_READ_FAILED };
    }
    return { ok: true, captureId: end.captureId, capture: read.capture as CaptureRecord };
  } catch (err) {
    return { ok: false, error: errorText(err) };
  } finally {
    watch?.stop();
    await engineMessage('capture.stop', { accountId: CAPTURE_ACCOUNT, discard: true }).catch(() => undefined);
    await closeWindow(panel.label).catch(() => undefined);
  }
}

// Opens the preview of a capture and answers, once its window is gone, whether the user confirmed it there.
export async function openCapturePreview(captureId: string): Promise<boolean> {
  const preview = capturePreviewWindow(captureId);
  let confirmed = false;
  const subscriptions: Unlisten[] = [];
  try {
    await closeEarlier(preview.label);
    subscriptions.push(
      await listen<{ captureId?: unknown }>(PREVIEW_CONFIRMED, (e) => {
        if (e.payload && e.payload.captureId === captureId) confirmed = true;
      }),
    );
    let gone!: () => void;
    const destroyed = new Promise<void>((resolve) => (gone = resolve));
    subscriptions.push(await onWindowDestroyed(preview.label, () => gone()));
    try {
      await reopenWindow(preview, PANEL_OPEN_FAILED);
    } catch {
      return false;
    }
    await destroyed;
    return confirmed;
  } finally {
    subscriptions.forEach((u) => u());
  }
}

export async function readCapture(captureId: string): Promise<CaptureRecord | null> {
  try {
    const read = await engineMessage<{ success?: boolean; capture?: unknown } | null>('capture.read', { captureId });
    return read?.success === true && read.capture && typeof read.capture === 'object'
      ? (read.capture as CaptureRecord)
      : null;
  } catch {
    return null;
  }
}

export async function discardCapture(captureId: string): Promise<void> {
  await engineMessage('capture.discard', { captureId }).catch(() => undefined);
}
