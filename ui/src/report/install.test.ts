import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createMockHost, installMockHost, type MockHost } from '../host/mock';
import { setHostBridge } from '../host';
import { keepOnClose, resetClosingForTests, UNSAVED_TITLE } from '../host/closing';
import { USER_LEAVING, USER_LEAVING_SAVED } from '../host/windows';
import { closeUserReports, notesLetUserGo, REPORT_WINDOWS_CLOSE_MS, REPORT_WINDOWS_SAVE_MS } from './install';
import { noteClosed, noteOpened, noteOwner, noteUserGone, setNoteOwner } from './notes/openNotes';
import { installReportViews } from './views';

let host: MockHost;

beforeEach(async () => {
  host = installMockHost();
  await host.bridge.ready();
});

afterEach(() => {
  vi.useRealTimers();
  setHostBridge(null);
  resetClosingForTests();
});

// A note of this page that holds `text` it cannot save (or saves once `saves` is true).
function unsavedNote(line: string) {
  const note = {
    saves: false,
    flushed: 0,
    discarded: false,
    flush: async () => void (note.flushed += 1),
    discard: () => void (note.discarded = true),
    save: async () => void (note.flushed += 1),
    unsaved: () => (note.saves || note.discarded ? [] : [line]),
  };
  noteOpened(note);
  keepOnClose(note);
  return note;
}

describe("the previous user's reports", () => {
  it('are saved in this window, asked to close in theirs, and closed by force when one does not', async () => {
    vi.useFakeTimers();
    const order: string[] = [];
    const note = { flush: async () => void order.push('not kaydedildi'), discard: () => undefined };
    noteOpened(note);
    host.windows.add('report-r1');
    host.windows.add('report-r2');
    host.windows.add('auth-panel-x');
    // r1 saves and closes itself when asked; r2 does not answer
    const unlisten = await host.bridge.listen(USER_LEAVING, () => {
      order.push('soruldu');
      void host.bridge.invoke('host:window.close', { label: 'report-r1' });
    });
    const done = closeUserReports();
    await vi.advanceTimersByTimeAsync(REPORT_WINDOWS_CLOSE_MS - 1);
    expect([...host.windows].sort()).toEqual(['auth-panel-x', 'main', 'report-r2']);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect([...host.windows].sort()).toEqual(['auth-panel-x', 'main']);
    expect(order).toEqual(['not kaydedildi', 'soruldu']);
    expect(host.callsOf('host:window.close')).toEqual([{ label: 'report-r1' }, { label: 'report-r2' }]);
    unlisten();
    noteClosed(note);
  });

  it('without report windows nobody is asked and nothing waits', async () => {
    await closeUserReports();
    expect(host.callsOf('host:event.emit')).toEqual([]);
  });

  it('a report window saves its notes and then closes itself when the user changes', async () => {
    const own = createMockHost('report-r1');
    setHostBridge(own.bridge);
    await own.bridge.ready();
    own.answer('get_current_user', 'u-ayse');
    let saved = false;
    const note = {
      flush: async () => {
        expect(own.callsOf('host:window.close')).toEqual([]);
        saved = true;
      },
      discard: () => undefined,
    };
    noteOpened(note);
    installReportViews();
    await vi.waitFor(() => expect(own.callsOf('host:event.listen')).toContainEqual({ event: USER_LEAVING }));
    own.fire(USER_LEAVING);
    await vi.waitFor(() => expect(own.callsOf('host:window.close')).toEqual([{}]));
    expect(saved).toBe(true);
    noteClosed(note);
  });

  it('a report window reads and writes its notes as the user served when it opened, and closes once refused', async () => {
    const own = createMockHost('report-r1');
    setHostBridge(own.bridge);
    await own.bridge.ready();
    own.answer('get_current_user', 'u-ayse');
    setNoteOwner(null);
    await installReportViews();
    expect(noteOwner()).toBe('u-ayse');
    // The program serves another user by now and refused one of its notes.
    noteUserGone();
    await vi.waitFor(() => expect(own.callsOf('host:window.close')).toEqual([{}]));
  });
});

describe('before the account changes', () => {
  it('every window saves its notes; what is left is put to the user once, who keeps working or lets it go', async () => {
    const note = unsavedNote('Doktor notu — Bora Şen');
    host.windows.add('report-r1');
    host.windows.add('report-r2');
    // Each report window saves when asked and answers what it could not save; r2 holds the same patient too.
    await host.bridge.listen(USER_LEAVING, (e: any) => {
      if (e.payload?.phase !== 'save') return;
      const answer = (page: string, lines: string[]) =>
        void host.bridge.emit(USER_LEAVING_SAVED, { round: e.payload.round, page, lines });
      answer('r1', ['Doktor notu — Ayten Kaya']);
      answer('r2', ['Doktor notu — Bora Şen']);
    });
    let letGo = false;
    host.answer('host:dialog.message', () => letGo);

    expect(await notesLetUserGo()).toBe(false);
    const [question] = host.callsOf('host:dialog.message');
    expect(question).toEqual({
      title: UNSAVED_TITLE,
      message:
        'Şunlar kaydedilemedi:\n• Doktor notu — Bora Şen\n• Doktor notu — Ayten Kaya\n\nHesap şimdi değiştirilirse kaydedilmemiş metin kaybolur.',
      kind: 'warning',
      okLabel: 'Kaydetmeden hesap değiştir',
      cancelLabel: 'Çalışmaya devam et',
    });
    expect(note.flushed).toBe(1);
    // Keeping on: nothing is given up and no window is asked to close.
    expect(note.discarded).toBe(false);
    expect(host.callsOf('host:event.emit').map((c) => c.payload?.phase)).not.toContain('close');

    letGo = true;
    expect(await notesLetUserGo()).toBe(true);
    expect(note.discarded).toBe(true);
    noteClosed(note);
  });

  it('nothing left unsaved asks nothing; a report window that does not answer holds the change only so long', async () => {
    vi.useFakeTimers();
    const note = unsavedNote('Doktor notu — Bora Şen');
    note.saves = true;
    host.windows.add('report-r1');
    const going = notesLetUserGo();
    await vi.advanceTimersByTimeAsync(REPORT_WINDOWS_SAVE_MS);
    expect(await going).toBe(true);
    expect(host.callsOf('host:dialog.message')).toEqual([]);
    noteClosed(note);
  });

  it('a report window asked to save saves, answers what it could not, and stays open', async () => {
    const own = createMockHost('report-r1');
    setHostBridge(own.bridge);
    await own.bridge.ready();
    own.answer('get_current_user', 'u-ayse');
    const note = unsavedNote('Doktor notu — Ayten Kaya');
    await installReportViews();
    own.fire(USER_LEAVING, { phase: 'save', round: 'r-7' });
    await vi.waitFor(() =>
      expect(own.callsOf('host:event.emit')).toContainEqual({
        event: USER_LEAVING_SAVED,
        payload: { round: 'r-7', page: expect.any(String), lines: ['Doktor notu — Ayten Kaya'] },
      }),
    );
    expect(note.flushed).toBe(1);
    expect(own.callsOf('host:window.close')).toEqual([]);
    noteClosed(note);
  });
});
