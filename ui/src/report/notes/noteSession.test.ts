import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CloseKeeper } from '../../host/closing';
import { NOTE_MARK as M } from './markdown';
import { AUTOSAVE_MS, canSaveNow, NoteBook, NoteSession, RETRY_MS, saveStatus, type NoteDeps } from './noteSession';
import { flushOpenNotes, onNoteUserGone, setNoteOwner } from './openNotes';
import { NOTE_MAX_BYTES } from './pageNotes';

interface Pending {
  resolve: (v?: unknown) => void;
  reject: (e: unknown) => void;
}

// A program whose notes live in a map, with the program's rule for a save that names the note it read; each page
// (window) over it has its own timers and calls, and hears the other pages' saves. Writes can be held open to see
// what waits for them.
function fakeProgram() {
  const notes = new Map<string, string>();
  const calls: { page: string; name: string; args: any }[] = [];
  const watchers = new Map<string, (patientId: string) => void>();
  let holdWrites = false;
  const held: Pending[] = [];
  let running = 0;
  let maxRunning = 0;
  const failRead = new Set<string>();
  let failWrite: unknown = null;
  // The user the program serves: a call naming another is refused.
  let served = 'u-ayse';
  const otherUser = { kind: 'otherUser', message: 'Bu not başka bir kullanıcının oturumunda açılmıştı' };

  function page(name = 'A') {
    const alerts: string[] = [];
    const timers = new Map<number, { fn: () => void; ms: number }>();
    const keepers: CloseKeeper[] = [];
    let nextTimer = 1;
    const deps: NoteDeps = {
      async call<T>(cmd: string, args: any): Promise<T> {
        calls.push({ page: name, name: cmd, args });
        if (args.userId !== undefined && args.userId !== served) throw otherUser;
        if (cmd === 'note_read') {
          if (failRead.has(args.patientId)) throw 'Not çözülemedi';
          return (notes.get(args.patientId) ?? null) as T;
        }
        running += 1;
        maxRunning = Math.max(maxRunning, running);
        try {
          if (holdWrites) await new Promise((resolve, reject) => held.push({ resolve, reject }));
          if (failWrite !== null) throw failWrite;
          const now = notes.get(args.patientId) ?? '';
          if (args.readText !== undefined && now !== args.readText && now !== args.text) {
            throw { kind: 'changed', message: 'Not bu arada başka bir pencerede değiştirildi', stored: now };
          }
          notes.set(args.patientId, args.text);
          return null as T;
        } finally {
          running -= 1;
        }
      },
      alert: async (m) => alerts.push(m),
      setTimer: (fn, ms) => {
        timers.set(nextTimer, { fn, ms });
        return nextTimer++;
      },
      clearTimer: (h) => timers.delete(h as number),
      now: () => new Date(2026, 0, 2, 3, 4, 5),
      announce: (patientId) => {
        for (const [other, saved] of watchers) if (other !== name) saved(patientId);
      },
      watch: (saved) => void watchers.set(name, saved),
      keepOnClose: (k) => void keepers.push(k),
    };
    return {
      deps,
      alerts,
      keepers,
      // Runs the timers set for `ms` (all of them without it).
      fireTimers: (ms?: number) => {
        const due = [...timers].filter(([, t]) => ms === undefined || t.ms === ms);
        for (const [id] of due) timers.delete(id);
        due.forEach(([, t]) => t.fn());
      },
      timerDelays: () => [...timers.values()].map((t) => t.ms),
    };
  }

  return {
    notes,
    calls,
    page,
    failRead,
    setFailWrite: (e: unknown) => (failWrite = e),
    serve: (userId: string) => (served = userId),
    hold: (on: boolean) => (holdWrites = on),
    releaseOne: () => held.shift()?.resolve(),
    writes: () =>
      calls.filter((c) => c.name === 'note_write').map(({ args: { readText: _r, userId: _u, ...rest } }) => rest),
    maxRunning: () => maxRunning,
  };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('NoteSession', () => {
  let p: ReturnType<typeof fakeProgram>;
  let a: ReturnType<ReturnType<typeof fakeProgram>['page']>;
  let s: NoteSession;
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    setNoteOwner('u-ayse');
    p = fakeProgram();
    a = p.page();
    s = new NoteSession(new NoteBook(a.deps));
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
    expect(a.timerDelays()).toEqual([AUTOSAVE_MS]);
    a.fireTimers();
    await settle();
    expect(p.writes()).toEqual([{ patientId: 'P1', text: `${M}yeni` }]);
    expect(p.calls.at(-1)?.args.readText).toBe('**eski** <img src=x onerror=alert(1)>');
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
    expect(a.timerDelays()).toEqual([]);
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
    expect(a.timerDelays()).toEqual([]);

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
    // Each write names the note the one before it stored.
    expect(p.calls.filter((c) => c.name === 'note_write').map((c) => c.args.readText)).toEqual(['', `${M}a`]);
    expect(s.state).toMatchObject({ saved: 'ab', saving: false });
  });

  it("a change of user saves every open editor's pending text at once; a closed one is no longer flushed", async () => {
    const other = new NoteSession(new NoteBook(p.page('B').deps));
    await s.open('P1');
    await other.open('P2');
    s.input('ilk hekimin notu');
    other.input('ikinci pencere');
    await flushOpenNotes();
    expect(p.writes()).toEqual([
      { patientId: 'P1', text: `${M}ilk hekimin notu` },
      { patientId: 'P2', text: `${M}ikinci pencere` },
    ]);
    expect(a.timerDelays()).toEqual([]);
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
    a.fireTimers();
    await settle();
    expect(p.writes()).toEqual([]);
    expect(canSaveNow(s.state)).toBe(false);
  });

  it('ignores the answer of a patient left before its note arrived', async () => {
    p.notes.set('P1', 'bir');
    p.notes.set('P2', 'iki');
    const first = s.open('P1');
    const second = s.open('P2');
    await Promise.all([first, second]);
    expect(s.state).toMatchObject({ patientId: 'P2', current: 'iki', loaded: true });
  });
});

describe('a save that fails', () => {
  let p: ReturnType<typeof fakeProgram>;
  let a: ReturnType<ReturnType<typeof fakeProgram>['page']>;
  let book: NoteBook;
  let s: NoteSession;
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    setNoteOwner('u-ayse');
    p = fakeProgram();
    a = p.page();
    book = new NoteBook(a.deps);
    s = new NoteSession(book);
  });
  afterEach(() => vi.restoreAllMocks());

  it('keeps the text with its patient, says so, tries again on a growing timer and stores it once it can', async () => {
    await s.open('P1', 'Ayşe Işık');
    p.setFailWrite('Not yazılamadı: disk dolu');
    s.input('Hb 8,1 transfüzyon');
    a.fireTimers(AUTOSAVE_MS);
    await settle();
    expect(a.timerDelays()).toEqual([RETRY_MS[0]]);
    expect(s.state.saveError).toBe('Not yazılamadı: disk dolu');
    expect(saveStatus(s.state)).toMatchObject({ kind: 'failed', text: '⚠ kaydedilemedi' });
    expect(a.alerts).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('noteWrite failed:', 'Not yazılamadı: disk dolu');

    // Another patient and back: the text is there, still unsaved, with its failure; coming back tried it again.
    await s.open('P2');
    expect(s.state).toMatchObject({ patientId: 'P2', current: '', saveError: null });
    await s.open('P1');
    await settle();
    expect(s.state).toMatchObject({ patientId: 'P1', current: 'Hb 8,1 transfüzyon', saved: '' });
    expect(s.state.saveError).toBe('Not yazılamadı: disk dolu');
    expect(a.keepers[0].unsaved()).toEqual(['Doktor notu — Ayşe Işık']);

    // Each failed try waits longer for the next, up to half a minute.
    const delays: number[] = [];
    for (let k = 0; k < RETRY_MS.length + 1; k++) {
      delays.push(...a.timerDelays());
      a.fireTimers();
      await settle();
    }
    expect(delays).toEqual([...delays].sort((x, y) => x - y));
    expect(delays.slice(-2)).toEqual([RETRY_MS.at(-1), RETRY_MS.at(-1)]);

    // A save by hand says it in a dialog as well.
    await s.manualSave();
    expect(a.alerts).toEqual(['Not kaydedilemedi: Not yazılamadı: disk dolu']);

    p.setFailWrite(null);
    a.fireTimers();
    await settle();
    expect(p.notes.get('P1')).toBe(`${M}Hb 8,1 transfüzyon`);
    expect(s.state).toMatchObject({ saveError: null, saved: 'Hb 8,1 transfüzyon' });
    expect(a.timerDelays()).toEqual([]);
    expect(a.keepers[0].unsaved()).toEqual([]);
  });

  it('a switch shows the next patient at once: nothing of the previous one, and no key reaches them meanwhile', async () => {
    await s.open('P1', 'Ayşe Işık');
    p.setFailWrite('disk dolu');
    s.input('Hb 8,1 transfüzyon');
    a.fireTimers(AUTOSAVE_MS);
    await settle();
    expect(saveStatus(s.state)?.kind).toBe('failed');

    // Leaving tries the save again, and that try takes its time.
    p.hold(true);
    const switched = s.open('P2', 'Bora Şen');
    expect(s.state).toMatchObject({ patientId: 'P2', loaded: false, current: '', saveError: null, notice: null });
    expect(s.state.html).toBe('');
    expect(saveStatus(s.state)).toBeNull();
    s.input('araya giren tuşlar');
    await settle();
    p.releaseOne();
    await switched;
    expect(s.state).toMatchObject({ patientId: 'P2', loaded: true, current: '' });

    p.hold(false);
    await s.open('P1');
    expect(s.state).toMatchObject({ patientId: 'P1', current: 'Hb 8,1 transfüzyon', saveError: 'disk dolu' });
    expect(p.notes.has('P2')).toBe(false);
  });

  it('coming back to a patient whose note could not be saved shows it at once, while leaving them still saves', async () => {
    await s.open('P1', 'Ayşe Işık');
    p.setFailWrite('disk dolu');
    s.input('Hb 8,1 transfüzyon');
    a.fireTimers(AUTOSAVE_MS);
    await settle();

    // Leaving tries the save again, which takes its time; the clinician comes back before it has ended.
    p.hold(true);
    const away = s.open('P2', 'Bora Şen');
    await settle();
    const back = s.open('P1', 'Ayşe Işık');
    expect(s.state).toMatchObject({ patientId: 'P1', loaded: true, current: 'Hb 8,1 transfüzyon', saving: true });
    expect(s.state.saveError).toBe('disk dolu');
    expect(s.state.html).toBe('<p>Hb 8,1 transfüzyon</p>');
    s.input('Hb 8,1 transfüzyon, ES hazır');

    p.hold(false);
    p.releaseOne();
    await away;
    await back;
    await settle();
    expect(s.state).toMatchObject({ patientId: 'P1', current: 'Hb 8,1 transfüzyon, ES hazır', saveError: 'disk dolu' });
    expect(p.calls.map((c) => `${c.name}:${c.args.patientId}`)).not.toContain('note_read:P2');
    p.setFailWrite(null);
    await s.flush();
    expect(p.notes.get('P1')).toBe(`${M}Hb 8,1 transfüzyon, ES hazır`);
  });

  it('keeps text a closed editor could not save, saves it at the next try, and forgets it when discarded', async () => {
    await s.open('P1', 'Ayşe Işık');
    p.setFailWrite('disk dolu');
    s.input('kapanırken yazılan');
    await s.close();
    expect(a.keepers[0].unsaved()).toEqual(['Doktor notu — Ayşe Işık']);
    p.setFailWrite(null);
    await a.keepers[0].save();
    expect(p.notes.get('P1')).toBe(`${M}kapanırken yazılan`);

    const again = new NoteSession(book);
    await again.open('P1');
    p.setFailWrite('disk dolu');
    again.input('atılacak metin');
    await again.flush();
    again.discard();
    expect(again.state).toMatchObject({ current: 'kapanırken yazılan', saveError: null });
    expect(a.keepers[0].unsaved()).toEqual([]);
    a.fireTimers();
    await settle();
    expect(p.notes.get('P1')).toBe(`${M}kapanırken yazılan`);
  });

  it('a note over the size the program stores is not sent; it is kept, said, and saved once shortened', async () => {
    await s.open('P1');
    s.input('x'.repeat(NOTE_MAX_BYTES));
    await s.flush();
    expect(p.writes()).toEqual([]);
    expect(s.state).toMatchObject({
      saveError: 'Not çok uzun (2,1 MB); bir not en fazla 2 MB olabilir. Kısaltılınca kaydedilir.',
      retrying: false,
    });
    expect(a.timerDelays()).toEqual([]);
    s.input('ş'.repeat(15 * 1024 * 1024));
    await s.flush();
    expect(s.state.saveError).toMatch(/^Not çok uzun \(30,1 MB\)/);
    s.input('kısa');
    await s.flush();
    expect(p.writes()).toEqual([{ patientId: 'P1', text: `${M}kısa` }]);
  });

  it("a previous user's unsaved note is neither shown to the next user nor written into their folder", async () => {
    setNoteOwner('u-ayse');
    await s.open('P1', 'Ayşe Işık');
    p.setFailWrite('disk dolu');
    s.input('Ayşe Hanım’ın notu');
    await s.flush();
    p.setFailWrite(null);
    setNoteOwner(null);
    await s.close();
    setNoteOwner('u-can');
    await flushOpenNotes();
    a.fireTimers();
    await settle();
    expect(p.writes().filter((w) => w.text.includes('Ayşe'))).toHaveLength(1);
    expect(book.unsaved()).toEqual(['Önceki kullanıcının 1 doktor notu']);
    await s.open('P1');
    expect(s.state.current).toBe('');

    setNoteOwner('u-ayse');
    await s.open('P1');
    await settle();
    expect(p.notes.get('P1')).toBe(`${M}Ayşe Hanım’ın notu`);
  });
});

describe('a note changed outside the program', () => {
  it('with CR LF line endings is taken in line by line, without a carriage return in any line', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    setNoteOwner('u-ayse');
    const p = fakeProgram();
    const s = new NoteSession(new NoteBook(p.page().deps));
    p.notes.set('P1', `${M}Plan`);
    await s.open('P1');
    s.input('Plan\nEditörde yazılan satır');
    p.notes.set('P1', 'Dışarıda yazılan 1\r\nDışarıda yazılan 2');
    await s.flush();
    expect(p.notes.get('P1')).toBe(`${M}Dışarıda yazılan 1\nDışarıda yazılan 2\nEditörde yazılan satır`);
    expect(s.state.html).toBe('<p>Dışarıda yazılan 1</p><p>Dışarıda yazılan 2</p><p>Editörde yazılan satır</p>');
    vi.restoreAllMocks();
  });
});

describe('whose note', () => {
  afterEach(() => {
    onNoteUserGone(() => undefined);
    vi.restoreAllMocks();
  });

  it('every read and write names the user the note was read as; once the program serves another, nothing is written', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const p = fakeProgram();
    const a = p.page();
    const gone = vi.fn();
    onNoteUserGone(gone);
    p.notes.set('P1', `${M}Ayşe’nin notu`);
    setNoteOwner('u-ayse');
    const s = new NoteSession(new NoteBook(a.deps));
    await s.open('P1', 'Ayten Kaya');
    expect(p.calls.map((c) => [c.name, c.args.userId])).toEqual([['note_read', 'u-ayse']]);

    // The program serves Mehmet now (this window's page did not hear of it): the save is refused, not written.
    p.serve('u-mehmet');
    s.input('Ayşe’nin notu\nGece: ateş yok');
    await s.flush();
    expect(p.notes.get('P1')).toBe(`${M}Ayşe’nin notu`);
    expect(p.calls.at(-1)).toMatchObject({ name: 'note_write', args: { userId: 'u-ayse' } });
    expect(gone).toHaveBeenCalledTimes(1);
    expect(s.state).toMatchObject({
      current: 'Ayşe’nin notu\nGece: ateş yok',
      saveError: expect.stringMatching(/başka bir kullanıcının/),
    });

    // A page that knows no user reads nothing.
    setNoteOwner(null);
    const t = new NoteSession(new NoteBook(a.deps));
    await t.open('P2');
    expect(t.state).toMatchObject({
      loaded: false,
      loadError: 'Bu pencerenin hangi kullanıcıya ait olduğu bilinmiyor',
    });
    expect(p.calls.filter((c) => c.args.patientId === 'P2')).toEqual([]);
  });
});

describe('two windows on one note', () => {
  let p: ReturnType<typeof fakeProgram>;
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    setNoteOwner('u-ayse');
    p = fakeProgram();
  });
  afterEach(() => vi.restoreAllMocks());

  async function twoWindows() {
    p.notes.set('P1', `${M}Plan`);
    const a = p.page('A');
    const b = p.page('B');
    const first = new NoteSession(new NoteBook(a.deps));
    const second = new NoteSession(new NoteBook(b.deps));
    await first.open('P1');
    await second.open('P1');
    return { a, b, first, second };
  }

  it('the later save takes the earlier one in: both texts are stored, and both windows say what happened', async () => {
    const { first, second } = await twoWindows();
    // The second window types while the first one saves.
    second.input('Plan\nB: CRP yarın');
    first.input('Plan\nA: ateş yok');
    await first.flush();
    await second.flush();
    await settle();
    expect(p.notes.get('P1')).toBe(`${M}Plan\nA: ateş yok\nB: CRP yarın`);
    expect(second.state).toMatchObject({
      current: 'Plan\nA: ateş yok\nB: CRP yarın',
      saved: 'Plan\nA: ateş yok\nB: CRP yarın',
    });
    expect(second.state.notice).toMatchObject({ kind: 'merged', overlapped: false });
    expect(second.state.html).toBe('<p>Plan</p><p>A: ateş yok</p><p>B: CRP yarın</p>');
    // The first window held nothing unsaved: it reads the note again and shows it.
    expect(first.state).toMatchObject({ current: 'Plan\nA: ateş yok\nB: CRP yarın', notice: { kind: 'updated' } });
    expect(saveStatus(first.state)).toMatchObject({ kind: 'saved' });
  });

  it('a window that heard of the other save before typing builds on it; one that keeps its own text says so', async () => {
    const { first, second } = await twoWindows();
    first.input('Plan\nA: ateş yok');
    await first.flush();
    await settle();
    expect(second.state).toMatchObject({ current: 'Plan\nA: ateş yok', notice: { kind: 'updated' } });
    second.dismissNotice();
    second.input('Plan\nA: ateş yok\nB: CRP yarın');
    await second.flush();
    expect(second.state.notice).toBeNull();
    expect(p.notes.get('P1')).toBe(`${M}Plan\nA: ateş yok\nB: CRP yarın`);

    // Both change the same line: both versions stay; the second keeps only its own by choice.
    first.input('Plan\nA: ateş 38,2\nB: CRP yarın');
    second.input('Plan\nA: ateş yok\nB: CRP bugün');
    await Promise.all([first.flush(), second.flush()]);
    await settle();
    const merged = p.notes.get('P1')!;
    expect(merged).toContain('A: ateş 38,2');
    expect(merged).toContain('B: CRP bugün');
    const later = [first, second].find((w) => w.state.notice?.kind === 'merged')!;
    await later.keepOwn();
    expect(later.state.notice).toEqual({ kind: 'own' });
    expect(p.notes.get('P1')).toBe(`${M}${later.state.current}`);
  });
});
