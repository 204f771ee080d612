// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { consoleArgText, PageLogBuffer, type FrontendLogEntry } from './pageLog';

function buffer(connected = true) {
  const batches: FrontendLogEntry[][] = [];
  let release: (() => void) | null = null;
  const send = vi.fn((entries: FrontendLogEntry[]) => {
    batches.push(entries);
    return new Promise<void>((r) => (release = r));
  });
  const b = new PageLogBuffer(send, () => connected);
  return { b, batches, send, release: () => release?.() };
}

describe('page log buffer', () => {
  it('the 50th entry starts a flush at once; entries written meanwhile wait for the next batch', async () => {
    const { b, batches, release } = buffer();
    for (let i = 1; i <= 49; i++) b.append('info', 'nav', `e${i}`);
    expect(batches).toHaveLength(0);
    b.append('info', 'nav', 'e50');
    expect(batches).toHaveLength(1);
    expect(batches[0]).toHaveLength(50);
    b.append('warn', 'ipc', 'during');
    await b.flush(); // one batch in flight at a time
    expect(batches).toHaveLength(1);
    release();
    await new Promise((r) => setTimeout(r, 0));
    void b.flush();
    expect(batches).toHaveLength(2);
    expect(batches[1]).toEqual([{ level: 'warn', scope: 'ipc', message: 'during' }]);
  });

  it('cuts a message to 2,000 characters', async () => {
    const { b, batches } = buffer();
    b.append('error', 'console', 'x'.repeat(5000));
    void b.flush();
    expect(batches[0][0].message).toHaveLength(2000);
  });

  it('counts entries beyond 400 and reports them at the end of the next batch', async () => {
    const { b, batches } = buffer(false); // no host: nothing leaves, so the buffer fills
    for (let i = 0; i < 402; i++) b.append('info', 'nav', `e${i}`);
    expect(b.size).toBe(400);
    // The same buffer once the host answers:
    (b as any).connected = () => true;
    void b.flush();
    expect(batches[0]).toHaveLength(401);
    expect(batches[0][0].message).toBe('e0');
    expect(batches[0][399].message).toBe('e399');
    expect(batches[0][400]).toEqual({
      level: 'warn',
      scope: 'logger',
      message: '2 log satırı buffer dolu olduğu için düştü',
    });
  });

  it('loses a failed batch without retrying or logging about it', async () => {
    const sent: FrontendLogEntry[][] = [];
    const b = new PageLogBuffer(
      async (e) => {
        sent.push(e);
        throw 'Command frontend_log_batch not found';
      },
      () => true,
    );
    b.append('info', 'nav', 'one');
    await b.flush();
    await b.flush();
    expect(sent).toEqual([[{ level: 'info', scope: 'nav', message: 'one' }]]);
    expect(b.size).toBe(0);
  });
});

describe('console argument text', () => {
  const err = new Error('bozuk');
  err.stack = 'Error: bozuk\n    at load (index.js:10:5)\n    at run (index.js:20:1)';
  const bare = new Error('yalın');
  bare.stack = 'Error: yalın';
  const circular: any = {};
  circular.self = circular;

  it.each([
    [err, 'bozuk (at load (index.js:10:5))'],
    [bare, 'yalın'],
    ['düz metin', 'düz metin'],
    [{ a: 1 }, '{"a":1}'],
    [{ long: 'y'.repeat(400) }, `{"long":"${'y'.repeat(291)}`],
    [undefined, 'undefined'],
    [circular, '[object Object]'],
    [42, '42'],
  ])('%o → %s', (arg, text) => {
    expect(consoleArgText(arg)).toBe(text);
  });
});
