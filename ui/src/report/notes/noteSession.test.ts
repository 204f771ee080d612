import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NOTE_MARK as M } from './markdown';
import { AUTOSAVE_MS, canSaveNow, NoteSession, saveStatus, type NoteDeps } from './noteSession';
import { flushOpenNotes } from './openNotes';

interface Pending {
  resolve: (v?: unknown) => void;
  reject: (e: unknown) => void;
}

// A program whose notes live in a map; writes can be held open to see what waits for them.
function fakeProgram() {
  const notes = new Map<string, string>();
  const calls: { name: string; args: any }[] = [];
  const alerts: string[] = [];
  const timers = new Map<number, () => void>();
  let nextTimer = 1;
  let holdWrites = false;
  const held: Pending[] = [];
  let running = 0;
  let maxRunning = 0;
  const failRead = new Set<string>();
  let failWrite: unknown = null;

  const deps: NoteDeps = {
    async call<T>(name: string, args: any): Promise<T> {
      calls.push({ name, args });
      if (name === 'note_read') {
        if (failRead.has(args.patientId)) throw 'Not çözülemedi';
        return (notes.get(args.patientId) ?? null) as T;
      }
      running += 1;
      maxRunning = Math.max(maxRunning, running);
      try {
        if (holdWrites) await new Promise((resolve, reject) => held.push({ resolve, reject }));
        if (failWrite !== null) throw failWrite;
        notes.set(args.patientId, args.text);
        return null as T;
      } finally {
        running -= 1;
      }
    },
    alert: async (m) => alerts.push(m),
    setTimer: (fn, ms) => {
      expect(ms).toBe(AUTOSAVE_MS);
      timers.set(nextTimer, fn);
      return nextTimer++;
    },
    clearTimer: (h) => timers.delete(h as number),
    now: () => new Date(2026, 0, 2, 3, 4, 5),
  };
  return {
    deps,
    notes,
    calls,
    alerts,
    failRead,
    setFailWrite: (e: unknown) => (failWrite = e),
    hold: (on: boolean) => (holdWrites = on),
    releaseOne: () => held.shift()?.resolve(),
    fireTimers: () => {
      const fns = [...timers.values()];
      timers.clear();
      fns.forEach((f) => f());
    },
    pendingTimers: () => timers.size,
    writes: () => calls.filter((c) => c.name === 'note_write').map((c) => c.args),
    maxRunning: () => maxRunning,
  };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('NoteSession', () => {
  let p: ReturnType<typeof fakeProgram>;
  let s: NoteSession;
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    p = fakeProgram();
    s = new NoteSession(p.deps);
  });
  afterEach(() => vi.restoreAllMocks());

  it('loads a note as sanitised HTML and autosaves after the quiet time', async () => {
    p.notes.set('P1', '**eski** <img src=x onerror=alert(1)>');
    await s.open('P1');
    expect(s.state).toMatchObject({ loaded: true, current: '**eski** <img src=x onerror=alert(1)>', loadError: null });
    expect(s.state.html).toBe('<p><strong>eski</strong> &lt;img src=x onerror=alert(1)&gt;</p>');

    s.input('yeni');
    expect(saveStatus(s.state)).toMatchObject({ text: '● kaydedilmemiş', title: 'Otomatik kaydedilmek üzere' });
    expect(p.writes()).toEqual([]);
    p.fireTimers();
    await settle();
    expect(p.writes()).toEqual([{ patientId: 'P1', text: `${M}yeni` }]);
    expect(saveStatus(s.state)?.text).toMatch(/^✓ otomatik kaydedildi 03:04:05$/);
  });

  it('saves the text typed for one patient under that patient when another is opened before the timer', async () => {
    await s.open('P1');
    s.input('birinci hastanın notu');
    const switched = s.open('P2');
    await switched;
    expect(p.calls.map((c) => `${c.name}:${c.args.patientId}`)).toEqual([
      'note_read:P1',
      'note_write:P1',
      'note_read:P2',
    ]);
    expect(p.notes.get('P1')).toBe(`${M}birinci hastanın notu`);
    expect(p.notes.has('P2')).toBe(false);
    expect(p.pendingTimers()).toBe(0);
    expect(s.state).toMatchObject({ patientId: 'P2', current: '', loaded: true });
  });

  it('keeps a note that could not be read: read-only, nothing written, until a retry reads it', async () => {
    p.notes.set('P1', 'saklı not');
    p.failRead.add('P1');
    await s.open('P1');
    expect(s.state).toMatchObject({ loaded: false, loadError: 'Not çözülemedi', current: '' });
    expect(console.error).toHaveBeenCalledWith('noteRead failed:', 'Not çözülemedi');

    s.input('');
    s.input('üzerine yazacak metin');
    await s.manualSave();
    await s.close();
    expect(p.writes()).toEqual([]);
    expect(p.pendingTimers()).toBe(0);

    // Switching away writes nothing for the unread patient either.
    await s.open('P2');
    expect(p.writes()).toEqual([]);

    p.failRead.delete('P1');
    await s.open('P1');
    await s.retry();
    expect(s.state).toMatchObject({ loaded: true, loadError: null, current: 'saklı not' });
    expect(p.notes.get('P1')).toBe('saklı not');
  });

  it('never runs two writes at once and writes the latest text last', async () => {
    await s.open('P1');
    p.hold(true);
    s.input('a');
    const first = s.flush();
    await settle();
    expect(s.state.saving).toBe(true);
    expect(saveStatus(s.state)?.text).toBe('Kaydediliyor…');
    expect(canSaveNow(s.state)).toBe(false);

    s.input('ab');
    const second = s.manualSave();
    const third = s.flush();
    await settle();
    expect(p.writes()).toHaveLength(1);
    p.hold(false);
    p.releaseOne();
    await Promise.all([first, second, third]);
    expect(p.maxRunning()).toBe(1);
    expect(p.writes()).toEqual([
      { patientId: 'P1', text: `${M}a` },
      { patientId: 'P1', text: `${M}ab` },
    ]);
    expect(s.state).toMatchObject({ saved: 'ab', saving: false });
  });

  it("a change of user saves every open editor's pending text at once; a closed one is no longer flushed", async () => {
    const other = new NoteSession(p.deps);
    await s.open('P1');
    await other.open('P2');
    s.input('ilk hekimin notu');
    other.input('ikinci pencere');
    await flushOpenNotes();
    expect(p.writes()).toEqual([
      { patientId: 'P1', text: `${M}ilk hekimin notu` },
      { patientId: 'P2', text: `${M}ikinci pencere` },
    ]);
    expect(p.pendingTimers()).toBe(0);
    await other.close();
    other.input('kapandıktan sonra');
    s.input('ikinci yazı');
    await flushOpenNotes();
    expect(p.writes().slice(2)).toEqual([{ patientId: 'P1', text: `${M}ikinci yazı` }]);
    await s.close();
  });

  it('writes nothing when nothing changed, by hand or on leaving', async () => {
    p.notes.set('P1', 'aynı');
    await s.open('P1');
    await s.manualSave();
    await s.flush();
    s.input('aynı');
    p.fireTimers();
    await settle();
    expect(p.writes()).toEqual([]);
    expect(canSaveNow(s.state)).toBe(false);
  });

  it('alerts a failed save only when it was asked for by hand', async () => {
    await s.open('P1');
    p.setFailWrite('disk dolu');
    s.input('x');
    p.fireTimers();
    await settle();
    expect(p.alerts).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('noteWrite failed:', 'disk dolu');
    expect(saveStatus(s.state)?.text).toBe('● kaydedilmemiş');

    await s.manualSave();
    expect(p.alerts).toEqual(['Not kaydedilemedi: disk dolu']);

    p.setFailWrite(null);
    await s.flush();
    expect(p.notes.get('P1')).toBe(`${M}x`);
  });

  it('ignores the answer of a patient left before its note arrived', async () => {
    p.notes.set('P1', 'bir');
    p.notes.set('P2', 'iki');
    const a = s.open('P1');
    const b = s.open('P2');
    await Promise.all([a, b]);
    expect(s.state).toMatchObject({ patientId: 'P2', current: 'iki', loaded: true });
  });
});
