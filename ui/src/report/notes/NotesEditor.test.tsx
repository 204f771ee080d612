import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockHost, type MockHost } from '../../host/mock';
import { placeCaret } from './caret';
import { NOTE_MARK } from './markdown';
import { NotesEditor } from './NotesEditor';
import { NoteBook, NoteSession } from './noteSession';
import { setNoteOwner } from './openNotes';

let host: MockHost;

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  host = installMockHost();
  await host.bridge.ready();
  setNoteOwner('u-ayse');
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const area = () => screen.getByRole('textbox');
const save = () => screen.getByRole('button', { name: 'Kaydet' }) as HTMLButtonElement;

describe('NotesEditor', () => {
  it('shows the stored note, marks a change unsaved and saves it with the button', async () => {
    host.answer('note_read', '**Plan**\n- Hb kontrol');
    host.answer('note_write', null);
    render(<NotesEditor patientId="P1" patientName="Ayşe Yılmaz" />);
    await act(async () => undefined);
    expect(screen.getByText('— Ayşe Yılmaz')).toBeTruthy();
    expect(area().innerHTML).toBe('<p><strong>Plan</strong></p><ul><li>Hb kontrol</li></ul>');
    expect(area().getAttribute('contenteditable')).toBe('true');
    expect(save().disabled).toBe(true);
    expect(save().title).toBe('Kaydet (Ctrl+S)');

    area().innerHTML = '<p><strong>Plan</strong></p><ul><li>Hb kontrol</li><li>CRP</li></ul>';
    fireEvent.input(area());
    expect(screen.getByText('● kaydedilmemiş')).toBeTruthy();
    expect(save().disabled).toBe(false);
    await act(async () => fireEvent.click(save()));
    expect(host.callsOf('note_write')).toEqual([
      {
        patientId: 'P1',
        text: NOTE_MARK + '**Plan**\n- Hb kontrol\n- CRP',
        readText: '**Plan**\n- Hb kontrol',
        userId: 'u-ayse',
      },
    ]);
    expect(screen.getByText(/^✓ otomatik kaydedildi /)).toBeTruthy();
  });

  // A note of each kind: read, a line added below, saved, and read again.
  it.each([
    [
      'before the escapes',
      '\\\\hbys-sunucu\\raporlar\\2024-05\\_arsiv\nC:\\Kayitlar\\.gizli **D:\\#3**',
      ['\\\\hbys-sunucu\\raporlar\\2024-05\\_arsiv', 'C:\\Kayitlar\\.gizli D:\\#3'],
    ],
    ['by the editor', `${NOTE_MARK}2\\*3 \\\\srv **D:\\\\#3**`, ['2*3 \\srv D:\\#3']],
  ])('a note written %s keeps every character through an edit elsewhere in it', async (_, stored, lines) => {
    const shown = () => [...area().children].map((e) => e.textContent);
    host.answer('note_read', stored);
    host.answer('note_write', null);
    render(<NotesEditor patientId="P1" />);
    await act(async () => undefined);
    expect(shown()).toEqual(lines);
    expect(area().querySelector('strong')?.textContent).toBe('D:\\#3');

    area().insertAdjacentHTML('beforeend', '<p>kontrol yarın</p>');
    fireEvent.input(area());
    await act(async () => fireEvent.click(save()));
    const [{ text }] = host.callsOf('note_write') as { text: string }[];
    expect(text.startsWith(NOTE_MARK)).toBe(true);

    cleanup();
    host.answer('note_read', text);
    render(<NotesEditor patientId="P1" />);
    await act(async () => undefined);
    expect(shown()).toEqual([...lines, 'kontrol yarın']);
    expect(area().querySelector('strong')?.textContent).toBe('D:\\#3');
  });

  it('Ctrl+S saves only a changed note', async () => {
    host.answer('note_read', 'aynı');
    host.answer('note_write', null);
    render(<NotesEditor patientId="P1" />);
    await act(async () => undefined);
    expect(screen.getByText('— —')).toBeTruthy();
    await act(async () => fireEvent.keyDown(area(), { key: 's', ctrlKey: true }));
    expect(host.callsOf('note_write')).toEqual([]);
    area().innerHTML = '<p>değişti</p>';
    fireEvent.input(area());
    await act(async () => fireEvent.keyDown(area(), { key: 'S', ctrlKey: true }));
    expect(host.callsOf('note_write')).toEqual([
      { patientId: 'P1', text: NOTE_MARK + 'değişti', readText: 'aynı', userId: 'u-ayse' },
    ]);
  });

  it('after a failed read stays read-only with the failure until "Tekrar dene" reads the note', async () => {
    host.fail('note_read', 'Not çözülemedi');
    render(<NotesEditor patientId="P1" />);
    await act(async () => undefined);
    expect(screen.getByRole('alert').textContent).toContain('Not okunamadı: Not çözülemedi');
    expect(area().getAttribute('contenteditable')).toBe('false');
    expect((screen.getByRole('button', { name: 'Kalın (Ctrl+B)' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.blur(area());
    await act(async () => undefined);
    expect(host.callsOf('note_write')).toEqual([]);

    host.answer('note_read', 'kurtarıldı');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Tekrar dene' })));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(area().textContent).toBe('kurtarıldı');
    expect(area().getAttribute('contenteditable')).toBe('true');
  });

  it('shows the placeholder for an empty note and saves a pending note when unmounted', async () => {
    host.answer('note_read', null);
    host.answer('note_write', null);
    const { unmount } = render(<NotesEditor patientId="P9" />);
    await act(async () => undefined);
    expect(screen.getByText("Doktor notu — formatlamayı toolbar'dan ya da Ctrl+B/I/U ile uygulayın.")).toBeTruthy();
    area().innerHTML = '<p>kapanırken</p>';
    fireEvent.input(area());
    await act(async () => unmount());
    expect(host.callsOf('note_write')).toEqual([
      { patientId: 'P9', text: NOTE_MARK + 'kapanırken', readText: '', userId: 'u-ayse' },
    ]);
  });

  it('a note over the limit says what is true: kept here, saved once shortened, no retry promised or offered', async () => {
    host.answer('note_read', '');
    host.answer('note_write', null);
    render(<NotesEditor patientId="P1" patientName="Ayşe Işık" />);
    await act(async () => undefined);
    // Just over 2 MB with the editor's mark: a size that reads as over the limit.
    area().innerHTML = `<p>${'x'.repeat(2 * 1024 * 1024)}</p>`;
    fireEvent.input(area());
    await act(async () => fireEvent.blur(area()));
    expect(screen.getByRole('alert').textContent).toBe(
      'Not kaydedilemedi: Not çok uzun (2,1 MB); bir not en fazla 2 MB olabilir. Kısaltılınca kaydedilir. Yazdığınız metin bu pencerede duruyor.Metni at',
    );
    expect(screen.queryByRole('button', { name: 'Tekrar dene' })).toBeNull();
    expect(screen.getByText('⚠ kaydedilemedi').getAttribute('title')).toBe('Metin bu pencerede duruyor');
    expect(host.callsOf('note_write')).toEqual([]);

    area().innerHTML = '<p>kısa</p>';
    fireEvent.input(area());
    await act(async () => fireEvent.blur(area()));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(host.callsOf('note_write')).toHaveLength(1);
  });

  it('says a failed save in the editor, keeps the text, saves it on "Tekrar dene" and drops it on "Metni at"', async () => {
    host.answer('note_read', 'eski');
    host.fail('note_write', 'Not yazılamadı: disk dolu');
    render(<NotesEditor patientId="P1" patientName="Ayşe Işık" />);
    await act(async () => undefined);
    area().innerHTML = '<p>eski</p><p>yeni satır</p>';
    fireEvent.input(area());
    await act(async () => fireEvent.blur(area()));
    expect(screen.getByRole('alert').textContent).toBe(
      'Not kaydedilemedi: Not yazılamadı: disk dolu. Yazdığınız metin bu pencerede duruyor; kaydedilene kadar yeniden denenecek.Tekrar deneMetni at',
    );
    expect(screen.getByText('⚠ kaydedilemedi')).toBeTruthy();

    host.answer('note_write', null);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Tekrar dene' })));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(host.callsOf('note_write').at(-1)).toEqual({
      patientId: 'P1',
      text: `${NOTE_MARK}eski\nyeni satır`,
      readText: 'eski',
      userId: 'u-ayse',
    });

    host.fail('note_write', 'disk dolu');
    area().innerHTML = '<p>eski</p><p>yeni satır</p><p>atılacak</p>';
    fireEvent.input(area());
    await act(async () => fireEvent.blur(area()));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Metni at' })));
    expect(host.callsOf('host:dialog.message').at(-1)).toMatchObject({
      message: 'Ayşe Işık için kaydedilemeyen metin silinsin mi? Not, son kaydedilen haline döner.',
      okLabel: 'Metni at',
      cancelLabel: 'Vazgeç',
    });
    expect(screen.queryByRole('alert')).toBeNull();
    expect([...area().children].map((e) => e.textContent)).toEqual(['eski', 'yeni satır']);
  });

  it("takes in another window's text with a word, and keeps only its own on request", async () => {
    host.answer('note_read', `${NOTE_MARK}Plan`);
    let refusals = 1;
    host.answer('note_write', () => {
      if (refusals-- > 0) throw { kind: 'changed', message: 'değişti', stored: `${NOTE_MARK}Plan\nA: ateş yok` };
      return null;
    });
    render(<NotesEditor patientId="P1" />);
    await act(async () => undefined);
    area().innerHTML = '<p>Plan</p><p>B: CRP yarın</p>';
    fireEvent.input(area());
    await act(async () => fireEvent.blur(area()));
    expect(screen.getByRole('status').textContent).toContain('o pencerede yazılanlar bu metne eklendi');
    expect([...area().children].map((e) => e.textContent)).toEqual(['Plan', 'A: ateş yok', 'B: CRP yarın']);
    expect(host.callsOf('note_write').at(-1)).toMatchObject({ readText: `${NOTE_MARK}Plan\nA: ateş yok` });

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Yalnız bu penceredekini tut' })));
    expect([...area().children].map((e) => e.textContent)).toEqual(['Plan', 'B: CRP yarın']);
    expect(host.callsOf('note_write').at(-1)).toEqual({
      patientId: 'P1',
      text: `${NOTE_MARK}Plan\nB: CRP yarın`,
      readText: `${NOTE_MARK}Plan\nA: ateş yok\nB: CRP yarın`,
      userId: 'u-ayse',
    });
    expect(screen.getByRole('status').textContent).toContain('Yalnız bu pencerede yazılan metin tutuldu');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Tamam' })));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it("keeps the caret where the clinician was typing when another window's save is put in", async () => {
    let stored = `${NOTE_MARK}Hasta sabah değerlendirildi.`;
    host.answer('note_read', () => stored);
    // (a book of its own, which hears this test's host)
    render(<NotesEditor patientId="P1" session={new NoteSession(new NoteBook())} />);
    await act(async () => undefined);
    // (jsdom focuses an element with a tab index only)
    area().tabIndex = 0;
    area().focus();
    placeCaret(area(), 'Hasta sabah değerlendirildi.'.length);

    stored = `${NOTE_MARK}Hasta sabah değerlendirildi.\nGece: ateş yok.`;
    await act(async () => host.fire('helvo:note-saved', { patientId: 'P1', page: 'öteki' }));
    await act(async () => undefined);
    expect([...area().children].map((e) => e.textContent)).toEqual(['Hasta sabah değerlendirildi.', 'Gece: ateş yok.']);
    const selection = document.getSelection()!;
    expect(selection.focusNode?.textContent).toBe('Hasta sabah değerlendirildi.');
    expect(selection.focusOffset).toBe('Hasta sabah değerlendirildi.'.length);
  });
});
