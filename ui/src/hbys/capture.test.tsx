import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockHost, type MockHost } from '../host/mock';
import {
  TEXT_CANCELLED,
  TEXT_CAPTURE_READY,
  TEXT_NO_PENDING,
  companionStep,
  hostOf,
  initialCompanion,
  type CompanionAction,
  type CompanionState,
} from './companion';
import { CompanionWindow } from './CompanionWindow';
import { CapturePreview, SCAN_DELAY_MS, TEXT_BROKEN_JSON, lintRefusalText } from './CapturePreview';
import { ChunkedEditor, LINES_PER_CHUNK, readEditorText, splitChunks } from './chunkedEditor';
import { discardCapture, openCapturePreview, readCapture, startGuidedCapture } from './guidedCapture';
import {
  EditHistory,
  blankTimestamps,
  findMatches,
  replaceRanges,
  scanHints,
  scrollTopFor,
  stepIndex,
} from './previewText';

let host: MockHost;

beforeEach(async () => {
  host = installMockHost();
  await host.bridge.ready();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// Answers sidecar_request by message type.
function engine(answers: Record<string, unknown | ((payload: any) => unknown)>) {
  host.answer('sidecar_request', (args: { msgType: string; payload: any }) => {
    const a = answers[args.msgType];
    if (a === undefined) throw `Desteklenmeyen istek türü: ${args.msgType}`;
    return typeof a === 'function' ? (a as (p: any) => unknown)(args.payload) : a;
  });
}
const sent = (type: string) =>
  host
    .callsOf('sidecar_request')
    .filter((c) => c.msgType === type)
    .map((c) => c.payload);

describe('the companion latch', () => {
  const run = (flow: 'authorize' | 'capture', actions: CompanionAction[]): CompanionState =>
    actions.reduce(companionStep, initialCompanion(flow));

  it.each<[string, 'authorize' | 'capture', CompanionAction[], Partial<CompanionState>]>([
    ['authorize starts waiting', 'authorize', [], { phase: 'waiting', finished: false }],
    ['capture starts starting', 'capture', [], { phase: 'starting' }],
    [
      'connected ends it',
      'authorize',
      [{ type: 'session_status', state: 'connected', message: 'x' }],
      { phase: 'connected', message: null, finished: true },
    ],
    [
      'an error after connected changes nothing',
      'authorize',
      [
        { type: 'session_status', state: 'connected' },
        { type: 'session_status', state: 'error', message: 'koptu' },
      ],
      { phase: 'connected' },
    ],
    [
      'a disconnect fails with its message',
      'authorize',
      [{ type: 'session_status', state: 'disconnected', message: 'kapandı' }],
      { phase: 'failed', message: 'kapandı' },
    ],
    [
      'awaiting the user changes nothing',
      'authorize',
      [{ type: 'session_status', state: 'awaiting_user_login' }],
      { phase: 'waiting' },
    ],
    [
      'no pending authorisation',
      'authorize',
      [{ type: 'authorize' }, { type: 'authorized', ok: false }],
      { phase: 'failed', message: TEXT_NO_PENDING },
    ],
    [
      'a true answer waits for the status',
      'authorize',
      [{ type: 'authorize' }, { type: 'authorized', ok: true }],
      { phase: 'authorizing', finished: false },
    ],
    [
      'a false answer after the latch is ignored',
      'authorize',
      [
        { type: 'session_status', state: 'connected' },
        { type: 'authorized', ok: false },
      ],
      { phase: 'connected' },
    ],
    [
      'a recording event after the latch is ignored',
      'capture',
      [
        { type: 'capture_status', state: 'rejected', message: 'izin yok' },
        { type: 'capture_status', state: 'recording' },
      ],
      { phase: 'failed', message: 'izin yok' },
    ],
    [
      'a poll without outcome changes nothing',
      'capture',
      [{ type: 'poll', answer: { recording: false } }],
      { phase: 'starting', finished: false },
    ],
    [
      'a recording poll turns starting into recording',
      'capture',
      [{ type: 'poll', answer: { recording: true } }],
      { phase: 'recording' },
    ],
    [
      'a recording poll leaves finishing alone',
      'capture',
      [
        { type: 'poll', answer: { recording: true } },
        { type: 'finish' },
        { type: 'poll', answer: { recording: true } },
      ],
      { phase: 'finishing' },
    ],
    [
      'a completed outcome',
      'capture',
      [{ type: 'poll', answer: { recording: false, lastOutcome: { kind: 'completed', captureId: 'c' } } }],
      { phase: 'connected', message: TEXT_CAPTURE_READY, finished: true },
    ],
    [
      'another outcome',
      'capture',
      [{ type: 'poll', answer: { recording: false, lastOutcome: { kind: 'rejected', message: 'red' } } }],
      { phase: 'failed', message: 'red' },
    ],
    [
      'finishing without success',
      'capture',
      [{ type: 'finish' }, { type: 'finished', success: false }],
      { phase: 'failed', message: 'Kayıt dışa aktarılamadı.' },
    ],
    [
      'cancel always ends in failed',
      'capture',
      [{ type: 'poll', answer: { recording: true } }, { type: 'cancel' }],
      { phase: 'failed', message: TEXT_CANCELLED, finished: true },
    ],
  ])('%s', (_n, flow, actions, want) => {
    expect(run(flow, actions)).toMatchObject(want);
  });

  it.each([
    ['http://hbys.test:8080/giris?x=1', 'hbys.test:8080'],
    ['hbys adresi', 'hbys adresi'],
  ])('host of %s', (target, want) => expect(hostOf(target)).toBe(want));
});

describe('the companion window', () => {
  it('authorize: "Yetkilendir" asks the engine and the status event finishes it', async () => {
    host.answer('auth_authorize', true);
    render(
      <CompanionWindow
        view={{ kind: 'authPanel', accountId: 'manual-session', target: 'http://hbys.test/', flow: 'authorize' }}
      />,
    );
    expect(screen.getByText('hbys.test').getAttribute('title')).toBe('http://hbys.test/');
    await userEvent.setup().click(screen.getByRole('button', { name: 'Yetkilendir' }));
    expect(screen.getByRole('status').textContent).toBe('Yetkilendiriliyor…');
    act(() => host.fire('sidecar:session_status', { accountId: 'other', state: 'error', message: 'x' }));
    act(() => host.fire('sidecar:session_status', { accountId: 'manual-session', state: 'connected', message: '' }));
    expect(screen.getByRole('status').textContent).toBe('Tamamlandı. Bu pencere kapanacak.');
    expect(host.callsOf('auth_authorize')).toEqual([{ accountId: 'manual-session' }]);
    expect((screen.getByRole('button', { name: 'İptal' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('authorize: cancel tells the engine and keeps the window open', async () => {
    engine({ 'session.attach.cancel': null });
    render(
      <CompanionWindow view={{ kind: 'authPanel', accountId: 'manual-session', target: 'x', flow: 'authorize' }} />,
    );
    await userEvent.setup().click(screen.getByRole('button', { name: 'İptal' }));
    expect(await screen.findByText(TEXT_CANCELLED)).toBeTruthy();
    expect(sent('session.attach.cancel')).toEqual([{ accountId: 'manual-session' }]);
    expect(host.windows.has('main')).toBe(true);
  });

  it('capture: polls each second until finished, "Vazgeç" while recording, "Gezinmeyi tamamla" stops', async () => {
    vi.useFakeTimers();
    let recording = false;
    engine({
      'capture.status': () => ({ recording }),
      'capture.stop': { success: true, error: null },
    });
    render(
      <CompanionWindow
        view={{ kind: 'authPanel', accountId: 'guided-capture', target: 'http://his/', flow: 'capture' }}
      />,
    );
    expect(screen.getByRole('status').textContent).toBe('Tarayıcı açılıyor…');
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(sent('capture.status')).toHaveLength(1);
    recording = true;
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(screen.getByRole('button', { name: 'Vazgeç' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Gezinmeyi tamamla' }));
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText(TEXT_CAPTURE_READY)).toBeTruthy();
    expect(sent('capture.stop')).toEqual([{ accountId: 'guided-capture' }]);
    const polls = sent('capture.status').length;
    await act(async () => vi.advanceTimersByTimeAsync(3000));
    expect(sent('capture.status')).toHaveLength(polls);
  });

  it('capture: cancelling discards the recording and closes the window', async () => {
    engine({
      'capture.stop': () => {
        throw 'kayıt yok';
      },
      'capture.status': { recording: false },
    });
    render(<CompanionWindow view={{ kind: 'authPanel', accountId: 'guided-capture', target: 'x', flow: 'capture' }} />);
    await userEvent.setup().click(screen.getByRole('button', { name: 'İptal' }));
    await waitFor(() => expect(host.windows.has('main')).toBe(false));
    expect(sent('capture.stop')).toEqual([{ accountId: 'guided-capture', discard: true }]);
  });
});

describe('startGuidedCapture', () => {
  const RECORD = { host: 'his', requests: [], navigation: [] };
  const PANEL = 'auth-panel-guided-capture';

  it('ends with the record once the engine reports completion, and always cleans up', async () => {
    engine({
      'capture.start': { success: true, error: null },
      'capture.read': (p: { captureId: string }) => ({ success: true, capture: { ...RECORD, id: p.captureId } }),
      'capture.stop': { success: false },
    });
    const result = startGuidedCapture('http://his/');
    await waitFor(() => expect(sent('capture.start')).toHaveLength(1));
    expect(host.windows.has(PANEL)).toBe(true);
    host.fire('sidecar:capture_completed', { accountId: 'guided-capture', captureId: 'c1' });
    expect(await result).toEqual({ ok: true, captureId: 'c1', capture: { ...RECORD, id: 'c1' } });
    expect(sent('capture.start')).toEqual([{ accountId: 'guided-capture', url: 'http://his/' }]);
    expect(sent('capture.stop')).toEqual([{ accountId: 'guided-capture', discard: true }]);
    expect(host.windows.has(PANEL)).toBe(false);
  });

  it.each<[string, Record<string, unknown>, (() => void) | null, unknown]>([
    [
      'a refused start',
      { 'capture.start': { success: false, error: null } },
      null,
      { ok: false, error: 'Gezinme başlatılamadı.' },
    ],
    [
      'a failing start',
      {
        'capture.start': () => {
          throw 'Sidecar not running';
        },
      },
      null,
      { ok: false, error: 'Sidecar not running' },
    ],
    [
      'the companion closed by hand',
      {},
      () => host.bridge.invoke('host:window.close', { label: PANEL }),
      { ok: false },
    ],
    [
      'a discard',
      {},
      () => host.fire('sidecar:capture_status', { accountId: 'guided-capture', state: 'discarded', message: 'x' }),
      { ok: false },
    ],
    [
      'a rejection',
      {},
      () =>
        host.fire('sidecar:capture_status', {
          accountId: 'guided-capture',
          state: 'rejected',
          message: 'Adres izinli değil',
        }),
      { ok: false, error: 'Adres izinli değil' },
    ],
    [
      'an unreadable record',
      { 'capture.read': { success: false } },
      () => host.fire('sidecar:capture_completed', { accountId: 'guided-capture', captureId: 'c2' }),
      { ok: false, error: 'Kayıt okunamadı.' },
    ],
  ])('%s', async (_n, over, happen, want) => {
    engine({ 'capture.start': { success: true }, 'capture.stop': null, ...over });
    const result = startGuidedCapture('http://his/');
    if (happen) {
      await waitFor(() => expect(sent('capture.start')).toHaveLength(1));
      happen();
    }
    expect(await result).toEqual(want);
    expect(host.windows.has(PANEL)).toBe(false);
    expect(sent('capture.stop')).toEqual([{ accountId: 'guided-capture', discard: true }]);
  });

  it('the 2 s poll settles it when the events were missed', async () => {
    vi.useFakeTimers();
    let answer: unknown = { recording: true };
    engine({
      'capture.start': { success: true },
      'capture.status': () => answer,
      'capture.read': { success: true, capture: RECORD },
      'capture.stop': null,
    });
    const result = startGuidedCapture('http://his/');
    await vi.advanceTimersByTimeAsync(2000);
    answer = { recording: false };
    await vi.advanceTimersByTimeAsync(2000);
    answer = { recording: false, lastOutcome: { kind: 'completed', captureId: 'c9' } };
    await vi.advanceTimersByTimeAsync(2000);
    expect(await result).toEqual({ ok: true, captureId: 'c9', capture: RECORD });
    const polls = sent('capture.status').length;
    expect(polls).toBe(3);
    await vi.advanceTimersByTimeAsync(6000);
    expect(sent('capture.status')).toHaveLength(polls);
  });

  it('readCapture and discardCapture never fail', async () => {
    host.fail('sidecar_request', 'Sidecar not running');
    expect(await readCapture('c1')).toBeNull();
    await expect(discardCapture('c1')).resolves.toBeUndefined();
  });
});

describe('openCapturePreview', () => {
  it('answers true only after a confirmed preview window is gone', async () => {
    let settled = false;
    const answer = openCapturePreview('c1').then((v) => ((settled = true), v));
    await waitFor(() => expect(host.windows.has('capture-preview-c1')).toBe(true));
    host.fire('capture:preview_confirmed', { captureId: 'other' });
    host.fire('capture:preview_confirmed', { captureId: 'c1' });
    await Promise.resolve();
    expect(settled).toBe(false);
    await host.bridge.invoke('host:window.close', { label: 'capture-preview-c1' });
    expect(await answer).toBe(true);
  });

  it('answers false when closed without confirming or when the window cannot open', async () => {
    const answer = openCapturePreview('c2');
    await waitFor(() => expect(host.windows.has('capture-preview-c2')).toBe(true));
    await host.bridge.invoke('host:window.close', { label: 'capture-preview-c2' });
    expect(await answer).toBe(false);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host.fail('host:webview.create_webview_window', 'Pencere açılamadı');
    expect(await openCapturePreview('c3')).toBe(false);
  });
});

describe('preview text rules', () => {
  it('search ignores letter case, runs left to right without overlap, and wraps', () => {
    expect(findMatches('aAa Aaa', 'aa')).toEqual([
      { start: 0, end: 2 },
      { start: 4, end: 6 },
    ]);
    expect(findMatches('x.y x-y', '.')).toEqual([{ start: 1, end: 2 }]);
    expect(findMatches('abc', '')).toEqual([]);
    expect([stepIndex(2, 3, 1), stepIndex(0, 3, -1), stepIndex(0, 0, 1)]).toEqual([0, 2, 0]);
  });

  it('blanks only the top-level run times of a valid record', () => {
    const text = JSON.stringify(
      { startedAt: '2026-12-14T04:00:00Z', nested: { startedAt: '2026-01-02' }, finishedAt: '' },
      null,
      2,
    );
    const blanked = blankTimestamps(text);
    expect(blanked).toHaveLength(text.length);
    expect(blanked).not.toContain('2026-12-14');
    expect(blanked).toContain('2026-01-02');
    expect(blankTimestamps('{"startedAt": "2026-12-14"')).toBe('{"startedAt": "2026-12-14"');
  });

  it.each([
    [
      'only the run times hold digits',
      { startedAt: '2026-12-14T04:00:00.000Z', finishedAt: '2026-12-14T04:05:00.000Z', host: 'his' },
      [],
    ],
    ['a national id', { q: 'tc=12345678901' }, ['9+ haneli sayı (TC/telefon/protokol olabilir)']],
    ['eight digits are fine', { q: '12345678' }, []],
    ['an e-mail', { to: 'ayse.demir+not@hastane.gov.tr' }, ['e-posta deseni']],
    ['a day-first date', { d: 'dogum 1.2.1980' }, ['tarih deseni']],
    ['an ISO date', { d: 'x 1980-02-01 y' }, ['tarih deseni']],
    [
      'hints come in text order',
      { a: 'a@b.co', b: '123456789' },
      ['e-posta deseni', '9+ haneli sayı (TC/telefon/protokol olabilir)'],
    ],
  ])('hints: %s', (_n, record, labels) => {
    expect(scanHints(JSON.stringify(record, null, 2)).map((h) => h.label)).toEqual(labels);
  });

  it('stops at 5,000 hints in all', () => {
    const text = Array.from({ length: 6000 }, (_, i) => `${100000000 + i}`).join(' ') + ' a@b.cd';
    const hints = scanHints(text);
    expect(hints).toHaveLength(5000);
    expect(hints.every((h) => h.label.startsWith('9+'))).toBe(true);
  });

  it('scrolls the line of a match to the middle, never above the top', () => {
    const text = 'a\nb\nc\nd\ne\nf';
    expect(scrollTopFor(text, text.indexOf('f'), 16, 40)).toBe(5 * 16 - 20);
    expect(scrollTopFor(text, 0, 16, 400)).toBe(0);
  });

  it('typing bursts are one undo step, a replace is always one, an edit empties redo', () => {
    let t = 0;
    const h = new EditHistory('', () => t);
    for (const s of ['a', 'ab', 'abc']) {
      t += 300;
      h.type(s);
    }
    t += 601;
    h.type('abcd');
    h.replace(replaceRanges(h.text, findMatches(h.text, 'b'), ''));
    expect(h.text).toBe('acd');
    expect(h.undo()).toBe(true);
    expect(h.text).toBe('abcd');
    expect(h.undo()).toBe(true);
    expect(h.text).toBe('abc');
    expect(h.undo()).toBe(true);
    expect(h.text).toBe('');
    expect(h.undo()).toBe(false);
    h.redo();
    expect(h.text).toBe('abc');
    t += 1000;
    h.type('abcX');
    expect(h.canRedo).toBe(false);
  });
});

describe('the preview editor', () => {
  // Shapes the browser leaves the editor's blocks in after edits (Enter at a block's end adds a newline of its own,
  // Backspace at a block's start joins one line, select-all-and-delete leaves a bare <br>, …), and the text each
  // stands for.
  it.each([
    ['Enter at the end of a block', '<div>a1\na2\n\n</div><div>b1\nb2</div>', 'a1\na2\n\nb1\nb2'],
    ['a block that ends with a newline it shows', '<div>a1\n\n\n</div><div>b</div>', 'a1\n\n\nb'],
    ['Backspace at the start of a block', '<div>a1\na2b1</div><div>b2</div>', 'a1\na2b1\nb2'],
    ['a block emptied', '<div>a1</div><div><br></div><div>c1</div>', 'a1\n\nc1'],
    ['everything deleted', '<br>', ''],
    ['nothing at all', '', ''],
    ['text typed straight into the editor', 'q\nr', 'q\nr'],
    ['text before the first block', '}}<div>{\n}</div>', '}}\n{\n}'],
    ['nested blocks', '<div>x<div>y</div>z</div>', 'x\ny\nz'],
    ['an empty block shows no line', '<div></div><div>a</div>', 'a'],
    ['line breaks as elements', '<div>a<br>b<br></div><div>c</div>', 'a\nb\nc'],
    ['inline elements', '<div>a<span>b\nc</span></div>', 'ab\nc'],
  ])('reads %s', (_n, html, text) => {
    const root = document.createElement('div');
    root.innerHTML = html;
    expect(readEditorText(root)).toBe(text);
  });

  const lines = (n: number, empty: (i: number) => boolean = () => false) =>
    Array.from({ length: n }, (_, i) => (empty(i) ? '' : `line ${i}`)).join('\n');

  it.each([
    ['empty', ''],
    ['one line', 'a'],
    ['a trailing newline', 'a\n'],
    ['only newlines', '\n\n'],
    [
      'empty lines where blocks end and start',
      lines(2 * LINES_PER_CHUNK + 50, (i) => i % LINES_PER_CHUNK === 99 || i % LINES_PER_CHUNK === 0),
    ],
    ['exactly two blocks', lines(2 * LINES_PER_CHUNK)],
  ])('writes and reads back: %s', (_n, text) => {
    expect(splitChunks(text).join('\n')).toBe(text);
    const root = document.createElement('div');
    const editor = new ChunkedEditor(root);
    editor.setText(text);
    expect(root.children).toHaveLength(splitChunks(text).length);
    expect(editor.read()).toBe(text);
    expect(readEditorText(root)).toBe(text);
  });

  it('selects text offsets across blocks and puts a reshaped editor back into blocks with the caret kept', () => {
    const root = document.createElement('div');
    document.body.append(root);
    const editor = new ChunkedEditor(root);
    const text = lines(3 * LINES_PER_CHUNK);
    editor.setText(text);
    const start = text.indexOf('line 95');
    const end = text.indexOf('line 205') + 4;
    editor.select(start, end);
    // the selection's text leaves out the two newlines between blocks
    expect(document.getSelection()!.toString()).toBe(
      text.slice(start, end).replace('line 99\n', 'line 99').replace('line 199\n', 'line 199'),
    );
    expect(editor.caretOffset()).toBe(start);

    // what select-all and typing leaves: bare text, no blocks
    root.innerHTML = '';
    root.append(document.createTextNode(`${text}\nx`));
    document.getSelection()!.collapse(root.firstChild, start);
    expect(editor.reshape()).toBe(`${text}\nx`);
    expect(root.children).toHaveLength(4);
    expect(editor.caretOffset()).toBe(start);
    root.remove();
  });

  it.each<[string, (root: HTMLElement) => [Node, number], boolean, string | null, number]>([
    ['the start of the second block, backward', (r) => [r.children[1].firstChild!, 0], true, 'a1\na2b1\nb2\nc1', 5],
    ['the end of the second block, forward', (r) => [r.children[1].firstChild!, 5], false, 'a1\na2\nb1\nb2c1', 11],
    ['the editor between two blocks, backward', (r) => [r, 1], true, 'a1\na2b1\nb2\nc1', 5],
    ['the start of the first block, backward', (r) => [r.children[0].firstChild!, 0], true, null, 0],
    ['the end of the last block, forward', (r) => [r.children[2].firstChild!, 2], false, null, 0],
    ['the middle of a block', (r) => [r.children[1].firstChild!, 3], true, null, 0],
  ])('deleting at %s joins blocks only there', (_n, at, backward, joined, caret) => {
    const root = document.createElement('div');
    document.body.append(root);
    const editor = new ChunkedEditor(root);
    editor.setText('a1\na2\nb1\nb2\nc1');
    root.innerHTML = '<div>a1\na2</div><div>b1\nb2</div><div>c1</div>';
    document.getSelection()!.collapse(...at(root));
    expect(editor.caretAtBlockEdge(backward)).toBe(joined !== null);
    if (joined !== null) {
      editor.joinAtCaret(backward);
      expect(editor.read()).toBe(joined);
      expect(editor.caretOffset()).toBe(caret);
    }
    root.remove();
  });

  it('an edit over several blocks is made by the editor, which writes only the blocks it touched', () => {
    const root = document.createElement('div');
    document.body.append(root);
    const editor = new ChunkedEditor(root);
    const text = lines(4 * LINES_PER_CHUNK);
    editor.setText(text);
    const untouched = [root.children[0], root.children[3]];
    const start = text.indexOf('line 150') + 2;
    const end = text.indexOf('line 250\n') + 'line 250\n'.length;
    editor.select(start, end);
    expect(editor.selectionSpansBlocks()).toBe(true);
    editor.replaceSelection('Q\n');
    const want = text.slice(0, start) + 'Q\n' + text.slice(end);
    expect(editor.read()).toBe(want);
    expect(editor.caretOffset()).toBe(start + 2);
    expect([root.children[0], root.children[root.children.length - 1]]).toEqual(untouched);

    // everything selected (the editor itself holds the selection's ends)
    document.getSelection()!.selectAllChildren(root);
    expect(editor.selectionSpansBlocks()).toBe(true);
    editor.replaceSelection('');
    expect(editor.read()).toBe('');
    editor.select(0, 0);
    expect(editor.selectionSpansBlocks()).toBe(false);
    root.remove();
  });
});

describe('the preview window', () => {
  const RECORD = {
    host: 'his',
    startedAt: '2026-12-14T04:00:00.000Z',
    requests: [{ path: '/Hasta/12345678901' }, { path: '/rapor/12345678901' }],
  };

  it("finds, replaces all in one undo step, and confirms after the engine's refusal", async () => {
    let writes = 0;
    engine({
      'capture.read': { success: true, capture: RECORD },
      'capture.write': () =>
        ++writes === 1
          ? {
              success: false,
              code: 'PII_LINT_FAILED',
              findings: [{ hint: 'requests[0].path: 9+ haneli sayı' }, { hint: 'requests[1].path: 9+ haneli sayı' }],
            }
          : { success: true },
    });
    const confirmed: unknown[] = [];
    host.bridge.listen('capture:preview_confirmed', (e) => void confirmed.push(e.payload));
    const user = userEvent.setup();
    render(<CapturePreview view={{ kind: 'capturePreview', captureId: 'c1' }} />);
    const editor = await screen.findByLabelText('Kayıt');
    expect(readEditorText(editor)).toBe(JSON.stringify(RECORD, null, 2));
    expect(screen.getByText('2 şüpheli desen')).toBeTruthy();

    await user.click(screen.getByRole('button', { name: 'İnceledim, onaylıyorum' }));
    expect(
      await screen.findByText(
        lintRefusalText(['requests[0].path: 9+ haneli sayı', 'requests[1].path: 9+ haneli sayı']),
      ),
    ).toBeTruthy();

    await user.type(screen.getByLabelText('Ara'), '12345678901');
    expect(screen.getByLabelText('Eşleşme').textContent).toBe('1/2');
    await user.type(screen.getByLabelText('Ara'), '{Shift>}{Enter}{/Shift}');
    expect(screen.getByLabelText('Eşleşme').textContent).toBe('2/2');
    expect(document.getSelection()!.toString()).toBe('12345678901');
    // an empty replacement removes every match
    await user.click(screen.getByRole('button', { name: 'Tümü (2)' }));
    expect(screen.getByLabelText('Eşleşme').textContent).toBe('0/0');
    expect(readEditorText(editor)).not.toContain('12345678901');
    expect(screen.getByText('Şüpheli kişisel-veri deseni bulunamadı — yine de gözle kontrol edin.')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Geri al' }));
    expect(readEditorText(editor)).toContain('12345678901');
    await user.click(screen.getByRole('button', { name: 'İleri al' }));

    await user.click(screen.getByRole('button', { name: 'İnceledim, onaylıyorum' }));
    await waitFor(() => expect(confirmed).toEqual([{ captureId: 'c1' }]));
    expect(sent('capture.write')[1].capture.requests).toEqual([{ path: '/Hasta/' }, { path: '/rapor/' }]);
  });

  it('a broken record is not sent; Ctrl+Z undoes the burst that broke it', async () => {
    engine({ 'capture.read': { success: true, capture: { a: 1 } } });
    const user = userEvent.setup();
    render(<CapturePreview view={{ kind: 'capturePreview', captureId: 'c1' }} />);
    const editor = await screen.findByLabelText('Kayıt');
    await user.type(editor, '}}');
    await user.click(screen.getByRole('button', { name: 'İnceledim, onaylıyorum' }));
    expect(await screen.findByText(TEXT_BROKEN_JSON)).toBeTruthy();
    expect(sent('capture.write')).toEqual([]);
    editor.focus();
    await user.keyboard('{Control>}z{/Control}');
    expect(readEditorText(editor)).toBe('{\n  "a": 1\n}');
  });

  // Typing as the browser does it: the edit announced, made in the editor's first block, then reported.
  const typeAtStart = (editor: HTMLElement, text: string) => {
    const block = editor.firstElementChild!.firstChild as Text;
    let at = 0;
    for (const ch of text) {
      editor.dispatchEvent(
        new InputEvent('beforeinput', { inputType: 'insertText', data: ch, cancelable: true, bubbles: true }),
      );
      block.insertData(at++, ch);
      editor.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: ch, bubbles: true }));
    }
  };

  it('the hints and the search results follow typing once it pauses', async () => {
    vi.useFakeTimers();
    engine({ 'capture.read': { success: true, capture: { q: 'abc' } } });
    render(<CapturePreview view={{ kind: 'capturePreview', captureId: 'c1' }} />);
    await act(async () => vi.advanceTimersByTimeAsync(0));
    const editor = screen.getByLabelText('Kayıt');
    const search = screen.getByLabelText('Ara');
    fireEvent.change(search, { target: { value: 'abc' } });
    expect(screen.getByLabelText('Eşleşme').textContent).toBe('1/1');

    act(() => typeAtStart(editor, ' abc 123456789'));
    await act(async () => vi.advanceTimersByTimeAsync(SCAN_DELAY_MS - 20));
    expect(screen.getByLabelText('Eşleşme').textContent).toBe('1/1');
    await act(async () => vi.advanceTimersByTimeAsync(25));
    expect(screen.getByLabelText('Eşleşme').textContent).toBe('1/2');
    expect(screen.getByText('1 şüpheli desen')).toBeTruthy();
    expect(screen.getByText('— 9+ haneli sayı (TC/telefon/protokol olabilir)')).toBeTruthy();

    // a search changed before the pause is over already sees the latest text, and so does its navigation
    act(() => typeAtStart(editor, 'abc'));
    fireEvent.change(search, { target: { value: 'ab' } });
    expect(screen.getByLabelText('Eşleşme').textContent).toBe('1/3');
    act(() => typeAtStart(editor, 'ab'));
    fireEvent.keyDown(search, { key: 'Enter' });
    expect(screen.getByLabelText('Eşleşme').textContent).toBe('2/4');
    expect(document.getSelection()!.toString()).toBe('ab');
    expect(editor.contains(document.getSelection()!.anchorNode)).toBe(true);
  });

  it('an edit over several blocks goes through the editor and is one undo step', async () => {
    const requests = Array.from({ length: 120 }, (_, i) => ({ path: `/r/${i}` }));
    engine({ 'capture.read': { success: true, capture: { requests } } });
    const user = userEvent.setup();
    render(<CapturePreview view={{ kind: 'capturePreview', captureId: 'c1' }} />);
    const editor = await screen.findByLabelText('Kayıt');
    const loaded = readEditorText(editor);
    expect(editor.children.length).toBeGreaterThan(2);
    const range = document.createRange();
    range.setStart(editor.children[0].firstChild!, 1);
    range.setEnd(editor.children[2].firstChild!, 0);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    const typed = new InputEvent('beforeinput', {
      inputType: 'insertText',
      data: 'x',
      cancelable: true,
      bubbles: true,
    });
    act(() => void editor.dispatchEvent(typed));
    expect(typed.defaultPrevented).toBe(true);
    const start2 =
      loaded
        .split('\n')
        .slice(0, 2 * LINES_PER_CHUNK)
        .join('\n').length + 1;
    expect(readEditorText(editor)).toBe(`${loaded[0]}x${loaded.slice(start2)}`);
    await user.click(screen.getByRole('button', { name: 'Geri al' }));
    expect(readEditorText(editor)).toBe(loaded);

    // Ctrl+A selects the whole text, blocks out of view included
    editor.focus();
    await user.keyboard('{Control>}a{/Control}');
    await user.keyboard('q');
    expect(readEditorText(editor)).toBe('q');
  });

  it('typing bursts are undo steps even when the scan has not run between them', async () => {
    let t = 0;
    engine({ 'capture.read': { success: true, capture: { a: 1 } } });
    const user = userEvent.setup();
    render(<CapturePreview view={{ kind: 'capturePreview', captureId: 'c1' }} now={() => t} />);
    const editor = await screen.findByLabelText('Kayıt');
    const loaded = readEditorText(editor);
    await user.type(editor, 'xy');
    t += 700;
    await user.type(editor, 'z');
    t += 100;
    await user.keyboard('{Control>}z{/Control}');
    expect(readEditorText(editor)).toBe(`xy\n${loaded}`);
    // the browser's own undo (its menu) is the window's undo
    act(
      () =>
        void editor.dispatchEvent(
          new InputEvent('beforeinput', { inputType: 'historyUndo', cancelable: true, bubbles: true }),
        ),
    );
    expect(readEditorText(editor)).toBe(loaded);
    await user.click(screen.getByRole('button', { name: 'İleri al' }));
    expect(readEditorText(editor)).toBe(`xy\n${loaded}`);
  });

  it.each([
    ['an engine error', { success: false, error: 'Kayıt bulunamadı: c1' }, 'Kayıt bulunamadı: c1'],
    ['no record', { success: true }, 'Kayıt okunamadı.'],
  ])('shows the load error in place of the editor: %s', async (_n, read, text) => {
    engine({ 'capture.read': read });
    render(<CapturePreview view={{ kind: 'capturePreview', captureId: 'c1' }} />);
    expect(screen.getByText('Yükleniyor…')).toBeTruthy();
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.queryByLabelText('Kayıt')).toBeNull();
    expect((screen.getByRole('button', { name: 'İnceledim, onaylıyorum' }) as HTMLButtonElement).disabled).toBe(true);
  });
});
