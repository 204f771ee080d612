import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHostBridge, WINDOW_CLOSE_REQUESTED } from './index';
import {
  CLOSE_SAVE_MS,
  closeWithoutAsking,
  endWorkOnClose,
  INPUT_WAIT_MS,
  KEY_GAP_MS,
  keepOnClose,
  resetClosingForTests,
  UNSAVED_TITLE,
} from './closing';
import { installMockHost, type MockHost } from './mock';

let host: MockHost;

beforeEach(async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  host = installMockHost('report-r1');
  await host.bridge.ready();
});

afterEach(() => {
  resetClosingForTests();
  setHostBridge(null);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

// A keeper whose save goes through or not, and that may take its time.
function keeper({ fails = false, ms = 0 } = {}) {
  let left = ['Doktor notu — Ayşe Işık'];
  const k = {
    saves: 0,
    save: async () => {
      k.saves += 1;
      await new Promise((r) => setTimeout(r, ms));
      if (!fails) left = [];
    },
    unsaved: () => left,
  };
  return k;
}

const answers = () => host.callsOf('host:close_answer').map((a) => a.answer);

describe('closing a window that holds unsaved text', () => {
  it('the first keeper makes the host ask this page, after the page listens', async () => {
    keepOnClose(keeper());
    await vi.waitFor(() => expect(host.callsOf('host:close_guard')).toEqual([{ keeps: true }]));
    const order = host.calls.map((c) => c.cmd).filter((c) => c.startsWith('host:close') || c === 'host:event.listen');
    expect(order).toEqual(['host:event.listen', 'host:close_guard']);
    keepOnClose(keeper());
    await new Promise((r) => setTimeout(r, 0));
    expect(host.callsOf('host:close_guard')).toHaveLength(1);
  });

  it.each([
    // what the keeper does, what the user answers, the answers the host gets
    ['saves', undefined, false, ['close']],
    ['fails to save; the user keeps the window', false, false, ['asking', 'stay']],
    ['fails to save; the user closes anyway', true, false, ['asking', 'close']],
    ['fails to save at the program’s end: nobody is asked', undefined, true, ['close']],
  ] as const)('a keeper that %s', async (what, userCloses, ending, expected) => {
    const k = keeper({ fails: what !== 'saves' });
    keepOnClose(k);
    if (userCloses !== undefined) host.answer('host:dialog.message', userCloses);
    await vi.waitFor(() => expect(host.callsOf('host:close_guard')).toHaveLength(1));
    host.fire(WINDOW_CLOSE_REQUESTED, { ending });
    await vi.waitFor(() => expect(answers().at(-1)).toBe(expected.at(-1)));
    expect(answers()).toEqual(expected);
    expect(k.saves).toBe(1);
    const asked = host.callsOf('host:dialog.message');
    expect(asked.length).toBe(userCloses === undefined ? 0 : 1);
    if (asked.length) {
      expect(asked[0]).toMatchObject({
        title: UNSAVED_TITLE,
        okLabel: 'Kaydetmeden kapat',
        cancelLabel: 'Pencereyi açık tut',
      });
      expect(asked[0].message).toBe(
        'Şunlar kaydedilemedi:\n• Doktor notu — Ayşe Işık\n\nPencere şimdi kapanırsa kaydedilmemiş metin kaybolur.',
      );
    }
  });

  it('a save that takes longer than its time counts as unsaved', async () => {
    vi.useFakeTimers();
    keepOnClose(keeper({ ms: CLOSE_SAVE_MS + 2000 }));
    host.answer('host:dialog.message', false);
    await vi.advanceTimersByTimeAsync(0);
    host.fire(WINDOW_CLOSE_REQUESTED, { ending: false });
    await vi.advanceTimersByTimeAsync(CLOSE_SAVE_MS - 1);
    expect(answers()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(answers()).toEqual(['asking', 'stay']);
  });

  it('waits for the keys the window handed the page before saving, but not for ever', async () => {
    vi.useFakeTimers();
    let received = 3;
    setHostBridge({ ...host.bridge, keys: () => received });
    const k = keeper();
    keepOnClose(k);
    await vi.advanceTimersByTimeAsync(0);
    host.fire(WINDOW_CLOSE_REQUESTED, { ending: false, keys: 5 });
    await vi.advanceTimersByTimeAsync(500);
    expect(k.saves).toBe(0);
    received = 5;
    await vi.advanceTimersByTimeAsync(50);
    expect(k.saves).toBe(1);
    expect(answers()).toEqual(['close']);

    // A key that never comes (one the page never saw as a key) holds the save back only for the gap a next key
    // would take; keys still coming hold it back longer, but not for ever.
    host.fire(WINDOW_CLOSE_REQUESTED, { ending: true, keys: 9 });
    await vi.advanceTimersByTimeAsync(KEY_GAP_MS - 50);
    expect(k.saves).toBe(1);
    await vi.advanceTimersByTimeAsync(100);
    expect(k.saves).toBe(2);

    host.fire(WINDOW_CLOSE_REQUESTED, { ending: true, keys: 99 });
    for (let t = 0; t < INPUT_WAIT_MS - 100; t += 100) {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
      received += 1;
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(k.saves).toBe(2);
    await vi.advanceTimersByTimeAsync(200);
    expect(k.saves).toBe(3);
  });

  it('a window whose user leaves saves what it can and closes without asking', async () => {
    keepOnClose(keeper({ fails: true }));
    await vi.waitFor(() => expect(host.callsOf('host:close_guard')).toHaveLength(1));
    await closeWithoutAsking();
    expect(host.callsOf('host:window.close')).toEqual([{}]);
    // The host then asks, as for any close.
    host.fire(WINDOW_CLOSE_REQUESTED, { ending: false });
    await vi.waitFor(() => expect(answers()).toEqual(['close']));
    expect(host.callsOf('host:dialog.message')).toEqual([]);
  });
});

// The main window is the clinician's work: its page is asked on every close, has every other window save, and puts
// what is left to the user once before the program ends with every window.
describe('closing the main window', () => {
  it.each([
    // what the report windows left, what the user answers, the answers the host gets
    ['nothing unsaved anywhere: it closes without a question', [], undefined, ['close']],
    ['a report window’s text left: the user keeps working', ['Doktor notu — Can Ak'], false, ['asking', 'stay']],
    ['a report window’s text left: the user lets it go', ['Doktor notu — Can Ak'], true, ['asking', 'close']],
  ] as const)('%s', async (_what, othersLeft, userCloses, expected) => {
    let asked = 0;
    endWorkOnClose(async () => {
      asked += 1;
      return [...othersLeft];
    });
    if (userCloses !== undefined) host.answer('host:dialog.message', userCloses);
    // Asked before the main window closes, though the page keeps nothing of its own.
    await vi.waitFor(() => expect(host.callsOf('host:close_guard')).toEqual([{ keeps: true }]));
    host.fire(WINDOW_CLOSE_REQUESTED, { ending: false });
    await vi.waitFor(() => expect(answers().at(-1)).toBe(expected.at(-1)));
    expect(answers()).toEqual(expected);
    expect(asked).toBe(1);
    const questions = host.callsOf('host:dialog.message');
    expect(questions).toHaveLength(userCloses === undefined ? 0 : 1);
    if (questions.length) {
      expect(questions[0]).toMatchObject({
        title: UNSAVED_TITLE,
        okLabel: "Kaydetmeden Helvo'yu kapat",
        cancelLabel: 'Çalışmaya devam et',
      });
      expect(questions[0].message).toBe(
        'Şunlar kaydedilemedi:\n• Doktor notu — Can Ak\n\nHelvo şimdi kapanırsa kaydedilmemiş metin kaybolur; açık rapor pencereleri de kapanır.',
      );
    }
  });

  it('its own unsaved text and the report windows’ are one question; at the program’s end nobody is asked', async () => {
    const others = vi.fn(async () => ['Doktor notu — Can Ak']);
    endWorkOnClose(others);
    keepOnClose(keeper({ fails: true }));
    host.answer('host:dialog.message', false);
    await vi.waitFor(() => expect(host.callsOf('host:close_guard').length).toBeGreaterThan(0));
    host.fire(WINDOW_CLOSE_REQUESTED, { ending: false });
    await vi.waitFor(() => expect(answers()).toEqual(['asking', 'stay']));
    expect(host.callsOf('host:dialog.message')[0].message).toContain(
      '• Doktor notu — Ayşe Işık\n• Doktor notu — Can Ak',
    );

    // The host asks every window itself at the end: this page saves and closes, asking neither them nor its user.
    host.fire(WINDOW_CLOSE_REQUESTED, { ending: true });
    await vi.waitFor(() => expect(answers()).toEqual(['asking', 'stay', 'close']));
    expect(others).toHaveBeenCalledTimes(1);
    expect(host.callsOf('host:dialog.message')).toHaveLength(1);
  });
});
