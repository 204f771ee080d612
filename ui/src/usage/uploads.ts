// The uploader of finished runs' reports: the program queues a report per run (per user) and announces it with
// "usage:queued"; the page posts the signed-in user's reports to the cloud account service in pages of 100 and then
// tells the program to drop them. One upload at most runs per user and every trigger during it joins it; the
// user is checked before and after reading the queue, so one user's reports never travel under another's
// sign-in. Every failure leaves the reports queued for the next trigger. Runs on the page's one thread.

import { cloudErrorClass, cloudRequest, getCloudTokens, CloudHttpError } from '../cloud/client';
import { invokeCommand } from '../core/invokeCommand';
import { pageLog } from '../core/pageLog';
import { listen } from '../host';

export const PAGE_SIZE = 100;
export const MAX_PAGES = 10;
export const PERIOD_MS = 300_000;
export const DEFAULT_RETRY_MS = 60_000;

export type UploadResult =
  { result: 'idle' } | { result: 'sent'; count: number } | { result: 'kept'; reason: string; retryAfterMs?: number };

interface UsageRun {
  runId: string;
  [key: string]: unknown;
}

const inFlight = new Map<string, Promise<UploadResult>>();
let retryTimer: ReturnType<typeof setTimeout> | null = null;
// Whether `userId` is still the signed-in user; set by `startUsageUploads`.
let isCurrentUser: (userId: string) => boolean = () => false;

function owner(userId: string): boolean {
  return getCloudTokens() !== null && isCurrentUser(userId);
}

function retryAfter(err: unknown): number | null {
  if (!(err instanceof CloudHttpError) || err.status !== 429) return null;
  const wait = err.payload.details?.retryAfterMs;
  return typeof wait === 'number' && wait > 0 ? wait : DEFAULT_RETRY_MS;
}

async function uploadPage(userId: string): Promise<UploadResult> {
  if (!owner(userId)) return { result: 'idle' };
  let runs: UsageRun[];
  try {
    const answer = await invokeCommand<UsageRun[]>('usage_pending', { userId });
    runs = Array.isArray(answer) ? answer : [];
  } catch (err) {
    return { result: 'kept', reason: `kuyruk okunamadı (${cloudErrorClass(err)})` };
  }
  if (runs.length === 0) return { result: 'idle' };
  if (!owner(userId)) return { result: 'kept', reason: 'oturum değişti, satırlar sahibi için bekletildi' };

  let answer: { rejected?: unknown } | undefined;
  try {
    answer = await cloudRequest('me.usage.runs', { runs });
  } catch (err) {
    const cls = cloudErrorClass(err);
    pageLog.warn('usage', `koşu bildirimi bekletildi (${cls}); kuyrukta ${runs.length} satır`);
    const wait = retryAfter(err);
    if (wait === null) return { result: 'kept', reason: cls };
    if (retryTimer === null) {
      retryTimer = setTimeout(() => {
        retryTimer = null;
        void uploadUsage(userId);
      }, wait);
    }
    return { result: 'kept', reason: cls, retryAfterMs: wait };
  }

  // Reports the service rejected are dropped too: it would refuse them again every time.
  try {
    await invokeCommand('usage_ack', { runIds: runs.map((r) => r.runId) });
  } catch (err) {
    return { result: 'kept', reason: `kuyruk silinemedi (${cloudErrorClass(err)})` };
  }
  const rejected = typeof answer?.rejected === 'number' ? answer.rejected : 0;
  if (rejected > 0) pageLog.warn('usage', `${rejected} koşu sunucuda reddedildi, kuyruktan silindi`);
  return { result: 'sent', count: runs.length };
}

async function upload(userId: string): Promise<UploadResult> {
  let total = 0;
  for (let page = 0; page < MAX_PAGES; page++) {
    const r = await uploadPage(userId);
    if (r.result === 'kept') return r;
    if (r.result === 'idle') break;
    total += r.count;
    if (r.count < PAGE_SIZE) break;
  }
  return total > 0 ? { result: 'sent', count: total } : { result: 'idle' };
}

// Starts an upload for the user, or answers the one already running for that user.
export function uploadUsage(userId: string | null | undefined): Promise<UploadResult> {
  if (!userId) return Promise.resolve({ result: 'idle' });
  const running = inFlight.get(userId);
  if (running) return running;
  const made = upload(userId).finally(() => {
    if (inFlight.get(userId) === made) inFlight.delete(userId);
  });
  inFlight.set(userId, made);
  return made;
}

// Forgets the running uploads and the retry timer (a change of the signed-in user).
export function resetUsageUploads(): void {
  if (retryTimer !== null) clearTimeout(retryTimer);
  retryTimer = null;
  inFlight.clear();
}

// Called once by the main window: uploads on every "usage:queued", every five minutes, and at once. Answers the
// function that stops the timer and the subscription.
export function startUsageUploads(currentUserId: () => string | null | undefined): () => void {
  isCurrentUser = (userId) => currentUserId() === userId;
  const trigger = () => void uploadUsage(currentUserId());
  let unlisten: (() => void) | null = null;
  let stopped = false;
  void listen('usage:queued', trigger).then(
    (end) => {
      if (stopped) end();
      else unlisten = end;
    },
    () => undefined,
  );
  const timer = setInterval(trigger, PERIOD_MS);
  trigger();
  return () => {
    stopped = true;
    clearInterval(timer);
    unlisten?.();
  };
}

export function hasRetryTimer(): boolean {
  return retryTimer !== null;
}
