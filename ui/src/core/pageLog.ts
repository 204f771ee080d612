// The page's own log: entries wait in a bounded buffer and leave in batches through `frontend_log_batch` (every
// two seconds once the log bridge is installed, at once when 50 wait, and when the page unloads), so that logging
// never costs one command call per line.

import { hasHost, invoke } from '../host';

export type LogLevel = 'info' | 'warn' | 'error';

export interface FrontendLogEntry {
  level: LogLevel;
  scope: string;
  message: string;
}

export const MAX_WAITING = 400;
export const FLUSH_AT = 50;
export const MAX_MESSAGE = 2000;
export const FLUSH_INTERVAL_MS = 2000;

export type BatchSender = (entries: FrontendLogEntry[]) => Promise<unknown>;

// One buffer per loaded page. Threading: the page's single thread; a flush in flight lets new entries gather in
// a fresh buffer.
export class PageLogBuffer {
  private waiting: FrontendLogEntry[] = [];
  private dropped = 0;
  private inFlight = false;

  constructor(
    private readonly send: BatchSender,
    private readonly connected: () => boolean,
  ) {}

  append(level: LogLevel, scope: string, message: string): void {
    if (this.waiting.length >= MAX_WAITING) {
      this.dropped += 1;
      return;
    }
    this.waiting.push({ level, scope, message: String(message).slice(0, MAX_MESSAGE) });
    if (this.waiting.length >= FLUSH_AT) void this.flush();
  }

  async flush(): Promise<void> {
    if (this.inFlight || this.waiting.length === 0 || !this.connected()) return;
    this.inFlight = true;
    const batch = this.waiting;
    this.waiting = [];
    if (this.dropped > 0) {
      batch.push({
        level: 'warn',
        scope: 'logger',
        message: `${this.dropped} log satırı buffer dolu olduğu için düştü`,
      });
      this.dropped = 0;
    }
    try {
      await this.send(batch);
    } catch {
      // a failed batch is lost; nothing is retried, and a failing flush never logs about itself
    } finally {
      this.inFlight = false;
    }
  }

  get size(): number {
    return this.waiting.length;
  }
}

const buffer = new PageLogBuffer((entries) => invoke('frontend_log_batch', { entries }), hasHost);

export const pageLog = {
  info: (scope: string, message: string) => buffer.append('info', scope, message),
  warn: (scope: string, message: string) => buffer.append('warn', scope, message),
  error: (scope: string, message: string) => buffer.append('error', scope, message),
  flush: () => buffer.flush(),
};

// One console argument as text: an error as its message with the first frame of its stack, a text unchanged,
// anything else as JSON cut to 300 characters (or its plain text form when JSON gives nothing).
export function consoleArgText(arg: unknown): string {
  if (arg instanceof Error) {
    const frame = (arg.stack ?? '')
      .split('\n')
      .slice(1)
      .map((l) => l.trim())
      .find((l) => l.length > 0);
    return frame ? `${arg.message} (${frame})` : arg.message;
  }
  if (typeof arg === 'string') return arg;
  try {
    const json = JSON.stringify(arg);
    if (json !== undefined) return json.slice(0, 300);
  } catch {
    // falls through to the plain form
  }
  return String(arg);
}

let installed = false;

// Captures uncaught errors, unhandled rejections and console errors and warnings into the page log, and starts
// the flush timer. Only the first call has an effect.
export function installLogBridge(target: Window & typeof globalThis = window): void {
  if (installed) return;
  installed = true;
  try {
    target.addEventListener('error', (e: ErrorEvent) => {
      pageLog.error('window', `uncaught: ${e.message} @ ${e.filename || '?'}:${e.lineno || '?'}`);
    });
    target.addEventListener('unhandledrejection', (e: PromiseRejectionEvent) => {
      const r = e.reason;
      pageLog.error('window', `unhandled rejection: ${r instanceof Error ? r.message : String(r)}`);
    });
  } catch {
    // the other captures still go on
  }
  try {
    const c = target.console;
    const originalError = c.error.bind(c);
    const originalWarn = c.warn.bind(c);
    c.error = (...args: unknown[]) => {
      originalError(...args);
      pageLog.error('console', args.map(consoleArgText).join(' '));
    };
    c.warn = (...args: unknown[]) => {
      originalWarn(...args);
      pageLog.warn('console', args.map(consoleArgText).join(' '));
    };
  } catch {
    // the console stays as it was
  }
  try {
    target.setInterval(() => void pageLog.flush(), FLUSH_INTERVAL_MS);
    target.addEventListener('beforeunload', () => void pageLog.flush());
    pageLog.info('logger', 'ui log köprüsü kuruldu');
  } catch {
    // no timer: entries still leave at 50
  }
}
