// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setCloudBaseUrl, setCloudTokens } from '../cloud/client';
import { pageLog } from '../core/pageLog';
import { installMockHost, type MockHost } from '../host/mock';
import { hasRetryTimer, resetUsageUploads, startUsageUploads, uploadUsage } from './uploads';

const future = new Date(Date.now() + 3_600_000).toISOString();
const TOKENS = { accessToken: 'at-1', refreshToken: 'rt-1', accessExpiresAt: future, refreshExpiresAt: future };

let host: MockHost;
let queue: { runId: string }[];
let events: string[];
let posts: number[];
let current: string | null;
let stop: (() => void) | null;

// The program's queue: `usage_pending` answers up to 100 of it, `usage_ack` removes the named runs.
function programQueue(count: number) {
  queue = Array.from({ length: count }, (_, i) => ({ runId: `r${i}` }));
  host.answer('usage_pending', () => {
    events.push('pending');
    return queue.slice(0, 100);
  });
  host.answer('usage_ack', ({ runIds }: { runIds: string[] }) => {
    events.push(`ack ${runIds.length}`);
    queue = queue.filter((r) => !runIds.includes(r.runId));
    return runIds.length;
  });
}

// The service: answers in turn (a number is an error status, with `retryAfterMs` in the details for 429).
function service(answers: (number | { rejected: number } | [429, number])[] = []) {
  vi.stubGlobal(
    'fetch',
    vi.fn(async (_url: string, init: RequestInit) => {
      const body = JSON.parse(String(init.body));
      posts.push(body.runs.length);
      events.push(`post ${body.runs.length}`);
      const a = answers.shift() ?? { rejected: 0 };
      if (Array.isArray(a)) {
        return new Response(
          JSON.stringify({ code: 'RATE_LIMITED', message: 'yavaş', details: { retryAfterMs: a[1] } }),
          { status: 429 },
        );
      }
      if (typeof a === 'number')
        return new Response(JSON.stringify({ code: 'RATE_LIMITED', message: 'yavaş' }), { status: a });
      return new Response(JSON.stringify({ accepted: body.runs.length, rejected: a.rejected }), { status: 200 });
    }),
  );
}

// The page-log messages written so far, as they reach the program.
async function logged(): Promise<string[]> {
  host.answer('frontend_log_batch', null);
  await pageLog.flush();
  return host.callsOf('frontend_log_batch').flatMap((a) => a.entries.map((e: { message: string }) => e.message));
}

beforeEach(() => {
  host = installMockHost();
  setCloudBaseUrl('https://cloud.test');
  setCloudTokens(TOKENS);
  events = [];
  posts = [];
  current = 'u-1';
  stop = startUsageUploads(() => current);
  resetUsageUploads();
});

afterEach(() => {
  stop?.();
  resetUsageUploads();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('paging', () => {
  it('sends 250 reports in pages of 100, 100 and 50, each acknowledged before the next is read', async () => {
    programQueue(250);
    service();
    expect(await uploadUsage('u-1')).toEqual({ result: 'sent', count: 250 });
    expect(events).toEqual([
      'pending',
      'post 100',
      'ack 100',
      'pending',
      'post 100',
      'ack 100',
      'pending',
      'post 50',
      'ack 50',
    ]);
  });

  it('sends at most ten pages per upload; the rest waits', async () => {
    programQueue(1500);
    service();
    expect(await uploadUsage('u-1')).toEqual({ result: 'sent', count: 1000 });
    expect(posts).toHaveLength(10);
    expect(queue).toHaveLength(500);
  });

  it('acknowledges rejected reports too and writes a warning', async () => {
    programQueue(3);
    service([{ rejected: 2 }]);
    expect(await uploadUsage('u-1')).toEqual({ result: 'sent', count: 3 });
    expect(queue).toHaveLength(0);
    expect(await logged()).toContain('2 koşu sunucuda reddedildi, kuyruktan silindi');
  });

  it('joins a running upload instead of starting a second one', async () => {
    programQueue(5);
    service();
    const [a, b] = [uploadUsage('u-1'), uploadUsage('u-1')];
    expect(a).toBe(b);
    await a;
    expect(posts).toEqual([5]);
  });
});

describe('ownership and failures', () => {
  it.each([
    ['no user id', null, { result: 'idle' }],
    ['another user than the signed-in one', 'u-2', { result: 'idle' }],
  ])('%s: nothing is read', async (_name, userId, expected) => {
    programQueue(5);
    service();
    expect(await uploadUsage(userId)).toEqual(expected);
    expect(events).toEqual([]);
  });

  it('a sign-out while the queue is read keeps the reports for their owner', async () => {
    programQueue(5);
    service();
    host.answer('usage_pending', () => {
      current = null;
      return queue;
    });
    expect(await uploadUsage('u-1')).toEqual({
      result: 'kept',
      reason: 'oturum değişti, satırlar sahibi için bekletildi',
    });
    expect(posts).toEqual([]);
    expect(queue).toHaveLength(5);
  });

  it.each([
    ['a queue that cannot be read', 'usage_pending', 'kuyruk okunamadı (bilinmeyen)'],
    ['a queue that cannot be acknowledged', 'usage_ack', 'kuyruk silinemedi (bilinmeyen)'],
  ])('%s keeps the reports', async (_name, cmd, reason) => {
    programQueue(5);
    service();
    host.fail(cmd, 'disk');
    expect(await uploadUsage('u-1')).toEqual({ result: 'kept', reason });
  });

  it('two 429 answers set one retry timer, which uploads again after the wait', async () => {
    vi.useFakeTimers();
    programQueue(5);
    service([[429, 5000], 429]);
    expect(await uploadUsage('u-1')).toMatchObject({ result: 'kept', retryAfterMs: 5000 });
    expect(await uploadUsage('u-1')).toMatchObject({ result: 'kept', retryAfterMs: 60_000 });
    expect(hasRetryTimer()).toBe(true);
    expect(vi.getTimerCount()).toBe(1); // one retry (the periodic timer was made before the fake clock)
    await vi.advanceTimersByTimeAsync(5000);
    expect(posts).toEqual([5, 5, 5]);
    expect(queue).toHaveLength(0);
    expect(await logged()).toContain('koşu bildirimi bekletildi (sunucu HTTP 429 RATE_LIMITED); kuyrukta 5 satır');
  });

  it('a change of user drops the retry timer', async () => {
    vi.useFakeTimers();
    programQueue(5);
    service([[429, 5000]]);
    await uploadUsage('u-1');
    resetUsageUploads();
    expect(hasRetryTimer()).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(posts).toEqual([5]);
  });
});

describe('triggers', () => {
  it('"usage:queued" uploads for the signed-in user and starts nothing without one', async () => {
    programQueue(2);
    service();
    await host.bridge.ready();
    current = null;
    host.fire('usage:queued', null);
    await new Promise((r) => setTimeout(r, 0));
    expect(events).toEqual([]);
    current = 'u-1';
    host.fire('usage:queued', null);
    await vi.waitFor(() => expect(posts).toEqual([2]));
  });
});
