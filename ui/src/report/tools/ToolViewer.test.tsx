import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { keepOnClose } from '../../host/closing';
import { installMockHost, MOCK_DOWNLOADS_DIR, type MockHost } from '../../host/mock';
import { reportLayoutStore } from '../layout';
import { NOTE_MARK } from '../notes/markdown';
import { setNoteOwner } from '../notes/openNotes';
import { ReportsSection, reportViewerSlot } from '../runs/ReportsSection';
import fixture from '../testdata/visit-run.json';
import { ToolViewer, type ToolViewerProps } from './ToolViewer';
import { failureText, readVerification } from './verification';

let host: MockHost;

function serve(h: MockHost, data: any = fixture) {
  h.answer('run_read_meta', () => data.run.meta);
  h.answer('run_read_patient_ids', () => data.run.patientIds);
  h.answer('index_read', () => data.index);
  h.answer('patient_read_visit', ({ id }: { id: string }) => data.patients[id]?.visit ?? null);
  h.answer('patient_read_meta', ({ id }: { id: string }) => data.patients[id]?.meta ?? null);
  // (patients without a visit had none in this run)
  h.answer('patient_list_visits', []);
  h.answer('verification_read', null);
  h.answer('note_read', ({ patientId }: { patientId: string }) => `not ${patientId}`);
  h.answer('note_write', null);
}

beforeEach(() => {
  localStorage.clear();
  reportLayoutStore.setState({ layout: 'classic' });
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  host = installMockHost('main');
  serve(host);
  setNoteOwner('u-ayse');
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function open(props: Partial<ToolViewerProps> = {}) {
  render(<ToolViewer runId="vizit-2026-03-12" mode="window" {...props} />);
  await act(async () => undefined);
}

const listNames = () => [...document.querySelectorAll('.report-list-item .report-list-name')].map((n) => n.textContent);
const patientName = () => screen.getByRole('heading', { level: 2 }).textContent;
const button = (name: string | RegExp) => screen.getByRole('button', { name });

describe('dialog mode', () => {
  it('offers full screen, a new window and close in a dialog, each calling its action', async () => {
    const calls: string[] = [];
    await open({
      mode: 'modal',
      fullScreen: false,
      onToggleFullScreen: () => calls.push('full'),
      onOpenInWindow: () => calls.push('window'),
      onClose: () => calls.push('close'),
    });
    expect(button('Tam ekran').title).toBe('Tam ekran');
    expect(button('Yeni pencere').title).toBe('Bağımsız pencerede aç');
    fireEvent.click(button('Tam ekran'));
    fireEvent.click(button('Yeni pencere'));
    fireEvent.click(button('Kapat'));
    expect(calls).toEqual(['full', 'window', 'close']);
  });

  it('in full screen offers "Küçült" and fills the screen', async () => {
    await open({ mode: 'modal', fullScreen: true });
    expect(button('Küçült').title).toBe('Pencere boyutunda göster');
    expect(document.querySelector('.report-viewer')!.classList.contains('report-fullscreen')).toBe(true);
  });

  it('offers none of the dialog buttons in a window', async () => {
    await open();
    expect(screen.queryByRole('button', { name: /Tam ekran|Küçült|Yeni pencere|Kapat/ })).toBeNull();
  });

  describe('from the reports list', () => {
    const reports = [
      {
        run_id: 'vizit-2026-03-12',
        automation_id: 'visit',
        category: null,
        started_at: '2026-03-12T08:00:00',
        patient_count: 3,
        readable: true,
      },
    ];
    beforeEach(async () => {
      reportViewerSlot.Viewer = ToolViewer;
      host.answer('run_list', reports);
      host.answer('artifact_run_list', []);
      await host.bridge.ready();
      render(<ReportsSection ownsRun={() => true} nameOf={() => 'Vizit'} />);
      await act(async () => undefined);
      fireEvent.click(button('Vizit'));
      await act(async () => undefined);
    });
    afterEach(() => {
      reportViewerSlot.Viewer = null;
    });
    const dialog = () => screen.queryByRole('dialog', { name: 'Rapor' });

    it('is not closed by Escape or a click outside, toggles full screen and closes with "Kapat"', async () => {
      expect(within(dialog()!).getByText('Ayten Kaya', { selector: '.report-list-name' })).toBeTruthy();
      fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
      fireEvent.mouseDown(document.querySelector('.modal-backdrop')!);
      fireEvent.click(document.querySelector('.modal-backdrop')!);
      expect(dialog()).not.toBeNull();
      fireEvent.click(button('Tam ekran'));
      expect(document.querySelector('.modal-bare .report-fullscreen')).not.toBeNull();
      fireEvent.click(button('Küçült'));
      expect(document.querySelector('.report-fullscreen')).toBeNull();
      fireEvent.click(within(dialog()!).getByRole('button', { name: 'Kapat' }));
      expect(dialog()).toBeNull();
    });

    it('"Yeni pencere" opens the report window and closes the dialog', async () => {
      await act(async () => fireEvent.click(button('Yeni pencere')));
      expect(host.callsOf('host:webview.create_webview_window').map((a) => a.label)).toEqual([
        'report-vizit-2026-03-12',
      ]);
      expect(dialog()).toBeNull();
    });

    it('"Yeni pencere" while a note of the dialog could not be saved keeps the dialog, opens nothing and says why', async () => {
      const unlisten = keepOnClose({ save: async () => undefined, unsaved: () => ['Doktor notu — Bora Şen'] });
      await act(async () => fireEvent.click(button('Yeni pencere')));
      expect(host.callsOf('host:webview.create_webview_window')).toEqual([]);
      expect(host.callsOf('host:dialog.message').map((a) => a.message)).toEqual([
        'Rapor yeni pencerede açılmadı; şunlar kaydedilemedi:\n• Doktor notu — Bora Şen\n\nYazdığınız metin bu pencerede duruyor. Kaydedildiğinde ya da metni attığınızda rapor yeni pencerede açılabilir.',
      ]);
      expect(dialog()).not.toBeNull();
      unlisten();
    });

    it('a window that cannot be opened keeps the dialog and says why', async () => {
      host.fail('host:webview.create_webview_window', 'görüntü sunucusu yok');
      await act(async () => fireEvent.click(button('Yeni pencere')));
      expect(console.error).toHaveBeenCalledWith('openInWindow failed:', 'görüntü sunucusu yok');
      expect(host.callsOf('host:dialog.message').map((a) => a.message)).toEqual([
        'Yeni pencere açılamadı: görüntü sunucusu yok',
      ]);
      expect(dialog()).not.toBeNull();
    });
  });
});

describe('verification banner', () => {
  it.each([
    ['no result', () => host.answer('verification_read', null)],
    ['a failed read', () => host.fail('verification_read', 'okunamadı')],
    ['a result that is not an object', () => host.answer('verification_read', [1, 2])],
  ])('is absent for %s', async (_, setUp) => {
    setUp();
    await open();
    expect(screen.queryByRole('region', { name: 'Doğrulama' })).toBeNull();
    expect(patientName()).toBe('Ayten Kaya');
  });

  it('shows a clean run as good without a detail toggle', async () => {
    host.answer('verification_read', { summary: '42/42 alan doğru', failed: 0, failures: [] });
    await open();
    const banner = screen.getByRole('region', { name: 'Doğrulama' });
    expect(banner.className).toContain('report-verify--good');
    expect(banner.textContent).toBe('42/42 alan doğruMock veriyle karşılaştırma');
  });

  it('lists the failures behind "Detay (<n>)" with labels and JSON values', async () => {
    host.answer('verification_read', {
      summary: '3 hata',
      failed: 3,
      failures: [
        {
          verdict: 'WRONG_VALUE',
          patientId: 'p-a',
          field: 'labs.CRP',
          expected: 12.5,
          actual: '12,5',
          reason: 'ondalık',
        },
        { verdict: 'DATA_LOST', patientId: 'p-b', field: 'allergies', expected: ['Penisilin'] },
        { verdict: 'HALLUCINATED', patientId: 'p-c', field: 'ad', expected: null, actual: { ad: 'X' } },
        { verdict: 'CORRECTLY_MISSING', patientId: 'p-c', field: 'ceiba', expected: null, actual: null },
      ],
    });
    await open();
    const banner = screen.getByRole('region', { name: 'Doğrulama' });
    expect(banner.className).toContain('report-verify--warn');
    fireEvent.click(within(banner).getByRole('button', { name: 'Detay (4)' }));
    const rows = within(banner).getAllByRole('listitem');
    expect(rows.map((r) => r.textContent)).toEqual([
      'yanlış p-a · labs.CRP: beklenen 12.5, bulunan "12,5" — ondalık',
      'kayıp p-b · allergies: beklenen ["Penisilin"], bulunan null',
      'uyduruk p-c · ad: beklenen null, bulunan {"ad":"X"}',
      'yok ✓ p-c · ceiba: beklenen null, bulunan null',
    ]);
    expect(rows.map((r) => r.querySelector('.report-verdict')!.className.split('--')[1])).toEqual([
      'warn',
      'error',
      'error',
      'good',
    ]);
    fireEvent.click(within(banner).getByRole('button', { name: 'Gizle' }));
    expect(within(banner).queryAllByRole('listitem')).toEqual([]);
  });

  it('reads a malformed failure without breaking the list', () => {
    const v = readVerification({ summary: 5, failures: [null, 'x', { verdict: 'NEW', patientId: 7 }] })!;
    expect(v.failed).toBe(1);
    expect(failureText(v.failures[0])).toBe('7 · : beklenen null, bulunan null');
  });
});

describe('unit filter', () => {
  it('offers "Tümü" and the units by count, and choosing one selects its first patient', async () => {
    await open();
    const group = screen.getByRole('group', { name: 'Birim' });
    const chips = within(group).getAllByRole('button');
    expect(chips.map((c) => [c.textContent, c.title])).toEqual([
      ['Tümü 3', ''],
      ['Dahiliye YB 2', 'Dahiliye YB (3. kat)'],
      ['Göğüs YB 1', 'Göğüs YB'],
    ]);
    fireEvent.click(chips[2]);
    expect(listNames()).toEqual(['Cemal Öztürk']);
    expect(patientName()).toBe('Cemal Öztürk');
    expect(screen.getByText('Hastalar (1)')).toBeTruthy();
    fireEvent.click(chips[1]);
    expect(listNames()).toEqual(['Ayten Kaya', 'Bora Şen']);
    expect(patientName()).toBe('Ayten Kaya');
    fireEvent.click(chips[0]);
    expect(listNames()).toHaveLength(3);
  });

  it('is absent when the patients share one unit or have none', async () => {
    const one = structuredClone(fixture) as any;
    for (const p of Object.values(one.patients) as any[]) if (p.visit) p.visit.unit = null;
    serve(host, one);
    await open();
    expect(screen.queryByRole('group', { name: 'Birim' })).toBeNull();
  });
});

describe('pane sizes', () => {
  const list = () => screen.getByRole('navigation', { name: 'Hastalar' });
  const drag = (handle: Element, from: number, to: number) => {
    const before = list().style.width;
    fireEvent.mouseDown(handle, { button: 0, clientX: from });
    fireEvent.mouseMove(window, { clientX: (from + to) / 2 });
    // only the guide line follows the mouse; the list keeps its width until the release
    expect(document.querySelector('.report-drag-guide')).not.toBeNull();
    expect(list().style.width).toBe(before);
    fireEvent.mouseUp(window, { clientX: to });
  };

  it.each([
    ['nothing stored', null, '180px', null],
    ['a width in range', '220', '220px', '220'],
    ['a width wider than a start allows', '300', '180px', null],
    ['a width below the minimum', '100', '180px', null],
    ['a word', 'geniş', '180px', null],
  ])('starts the list with %s', async (_, stored, width, after) => {
    if (stored !== null) localStorage.setItem('helvo:sidebar-width', stored);
    await open();
    expect(list().style.width).toBe(width);
    expect(localStorage.getItem('helvo:sidebar-width')).toBe(after);
  });

  it('applies a dragged list width on release, within 140..500 px, and stores it', async () => {
    await open();
    const handle = screen.getByTitle('Sürükleyerek liste genişliğini değiştir');
    drag(handle, 180, 300);
    expect(list().style.width).toBe('300px');
    expect(localStorage.getItem('helvo:sidebar-width')).toBe('300');
    expect(document.querySelector('.report-drag-guide')).toBeNull();
    drag(handle, 300, 900);
    expect(list().style.width).toBe('500px');
    drag(handle, 500, 20);
    expect(list().style.width).toBe('140px');
  });

  it('keeps the notes drawer collapsed unless "0" is stored, and stores its width within 220..600 px', async () => {
    localStorage.setItem('helvo:notes-drawer-width', '900');
    await open();
    expect(button('▼ Notlar').title).toBe('Notları aç');
    fireEvent.click(button('▼ Notlar'));
    await act(async () => undefined);
    expect(localStorage.getItem('helvo:notes-drawer-collapsed')).toBe('0');
    const drawer = screen.getByRole('complementary', { name: 'Notlar' });
    expect(drawer.style.width).toBe('340px');
    // jsdom lays nothing out: the drawer's right edge is 0, so a release at -250 means 250 px.
    const handle = within(drawer).getByTitle('Sürükleyerek not paneli genişliğini değiştir');
    fireEvent.mouseDown(handle, { button: 0, clientX: -340 });
    fireEvent.mouseUp(window, { clientX: -250 });
    expect(drawer.style.width).toBe('250px');
    fireEvent.mouseDown(handle, { button: 0, clientX: -250 });
    fireEvent.mouseUp(window, { clientX: -100 });
    expect(drawer.style.width).toBe('220px');
    expect(localStorage.getItem('helvo:notes-drawer-width')).toBe('220');
    fireEvent.click(within(drawer).getByTitle('Notları gizle'));
    expect(localStorage.getItem('helvo:notes-drawer-collapsed')).toBe('1');
    expect(screen.queryByRole('complementary', { name: 'Notlar' })).toBeNull();
  });
});

describe('notes drawer', () => {
  it("edits the selected patient's note and saves it under that patient when the selection moves", async () => {
    localStorage.setItem('helvo:notes-drawer-collapsed', '0');
    await open();
    // (the editor's code loads when the drawer is first drawn open, then it reads the note)
    await screen.findByRole('textbox', { name: /Doktor notu/ }, { timeout: 10_000 });
    const area = () => screen.getByRole('textbox', { name: /Doktor notu/ });
    expect(screen.getByText('— Ayten Kaya')).toBeTruthy();
    await waitFor(() => expect(area().textContent).toBe('not p-a'));
    area().innerHTML = '<p>not p-a, kontrol</p>';
    fireEvent.input(area());
    fireEvent.keyDown(area(), { key: 'ArrowRight' });
    expect(patientName()).toBe('Ayten Kaya');
    await act(async () => fireEvent.click(button('Sonraki →')));
    await act(async () => undefined);
    expect(host.callsOf('note_write')).toEqual([
      { patientId: 'p-a', text: NOTE_MARK + 'not p-a, kontrol', readText: 'not p-a', userId: 'u-ayse' },
    ]);
    expect(screen.getByText('— Bora Şen')).toBeTruthy();
    expect(area().textContent).toBe('not p-b');
  });
});

describe('layout picker', () => {
  it('ticks the current layout, applies and stores a choice, and closes on Escape or a click outside', async () => {
    await open();
    const picker = button('▦ Klasik ▾');
    expect(picker.title).toBe('Yerleşim: Klasik');
    fireEvent.click(picker);
    const items = screen.getAllByRole('menuitemradio');
    expect(items.map((i) => i.textContent)).toEqual([
      "✓ KlasikTek kolon, section'lar alt alta",
      'Çift sütun2 kolon, satır-bazlı çiftler (hizalı)',
    ]);
    fireEvent.click(items[1]);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(localStorage.getItem('helvo:report-layout')).toBe('two-col');
    expect(document.querySelector('.report-two-col')).not.toBeNull();
    fireEvent.click(button('▦ Çift sütun ▾'));
    expect(screen.getAllByRole('menuitemradio')[1].textContent).toMatch(/^✓ Çift sütun/);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.click(button('▦ Çift sütun ▾'));
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('export', () => {
  it('opens the export dialog on "rapor-<automationId>-<date>" in the Downloads folder', async () => {
    // the program's month words (every language's; none here): the export reads birth dates with them
    host.answer('calendar_words', { months: {}, yearWords: [] });
    await open();
    const exportButton = button('⤓ Dışa aktar');
    expect(exportButton.title).toBe('HTML olarak dışa aktar (anonimleştirme seçenekli)');
    fireEvent.click(exportButton);
    // (the export's code loads when its dialog is first opened)
    const exportNow = await screen.findByRole('button', { name: 'Konum seç ve aktar' }, { timeout: 10_000 });
    await act(async () => fireEvent.click(exportNow));
    // (the dialog asks for a place once the export's work is ready: wait for the ask, so none arrives in the next test)
    await waitFor(() => expect(host.callsOf('host:dialog.save')).toHaveLength(1), { timeout: 10_000 });
    expect(host.callsOf('host:dialog.save')[0]).toMatchObject({
      defaultPath: `${MOCK_DOWNLOADS_DIR}/rapor-dahiliye-vizit-2026-03-12-anonim.html`,
    });
  });

  it('names a run without an automation id "run"', async () => {
    const bare = structuredClone(fixture) as any;
    delete bare.run.meta.automationId;
    serve(host, bare);
    await open();
    fireEvent.click(button('⤓ Dışa aktar'));
    fireEvent.click(await screen.findByRole('checkbox', { name: /Anonimleştir/ }, { timeout: 10_000 }));
    await act(async () => fireEvent.click(button('Konum seç ve aktar')));
    await waitFor(() => expect(host.callsOf('host:dialog.save')).toHaveLength(1), { timeout: 10_000 });
    expect(host.callsOf('host:dialog.save')[0].defaultPath).toBe(`${MOCK_DOWNLOADS_DIR}/rapor-run-2026-03-12.html`);
  });
});
