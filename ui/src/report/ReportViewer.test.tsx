import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockHost, type MockHost } from '../host/mock';
import { prefetchRun, takeReadRun, takeRun } from './load';
import { ReportViewer } from './ReportViewer';
import fixture from './testdata/visit-run.json';

let host: MockHost;

// `unreadable`: patients whose visit file of the run is there but reads as nothing.
function serveFixture(h: MockHost, data: any = fixture, unreadable: Record<string, unknown> = {}) {
  h.answer('run_read_meta', () => data.run.meta);
  h.answer('run_read_patient_ids', () => data.run.patientIds);
  h.answer('index_read', () => data.index);
  h.answer('patient_read_visit', ({ id }: { id: string }) => data.patients[id]?.visit ?? null);
  h.answer('patient_read_meta', ({ id }: { id: string }) => data.patients[id]?.meta ?? unreadable[id] ?? null);
  h.answer('patient_list_visits', ({ id }: { id: string }) => [
    { run_id: 'vizit-2026-03-01' },
    ...(data.patients[id] || id in unreadable ? [{ run_id: 'vizit-2026-03-12' }] : []),
  ]);
}

beforeEach(() => {
  localStorage.clear();
  host = installMockHost('report-vizit');
  serveFixture(host);
});
afterEach(cleanup);

async function open(props: Partial<Parameters<typeof ReportViewer>[0]> = {}) {
  render(<ReportViewer runId="vizit-2026-03-12" mode="window" {...props} />);
  expect(screen.getByText('Rapor yükleniyor...')).toBeTruthy();
  await act(async () => undefined);
}

const list = () => screen.getByRole('navigation', { name: 'Hastalar' });
const patientName = () => screen.getByRole('heading', { level: 2 }).textContent;

describe('loading a run', () => {
  it('reads meta, ids and index first, then every patient, and keeps patients with a visit in room/bed order', async () => {
    await open();
    const order = host.calls.map((c) => c.cmd).filter((c) => !c.startsWith('host:'));
    expect(order.slice(0, 3)).toEqual(['run_read_meta', 'run_read_patient_ids', 'index_read']);
    const names = within(list())
      .getAllByRole('button')
      .filter((b) => b.classList.contains('report-list-item'))
      .map((b) => b.textContent);
    expect(names).toEqual(['Ayten Kaya2/1', 'Bora Şen2/2', 'Cemal Öztürk10/1']);
    expect(screen.getByText('Hastalar (3)')).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Dahiliye YB Klinik Rapor — 2026-03-12');
    expect(screen.getByText('Dahiliye YB + 1 daha • 3 hasta')).toBeTruthy();
    expect(patientName()).toBe('Ayten Kaya');
  });

  it.each([
    [
      'a failed read',
      (h: MockHost) => h.fail('patient_read_visit', 'Dosya okunamadı'),
      'Rapor yüklenemedi: Dosya okunamadı',
    ],
    [
      'a failed meta read',
      (h: MockHost) => h.fail('run_read_meta', 'Geçersiz run id'),
      'Rapor yüklenemedi: Geçersiz run id',
    ],
    [
      'a run deleted while its window stayed open',
      (h: MockHost) => {
        h.answer('run_read_meta', null);
        h.answer('run_read_patient_ids', []);
        h.answer('run_list', [{ run_id: 'vizit-2026-03-01', readable: true }]);
      },
      'Rapor yüklenemedi: Bu rapor artık yok — silinmiş olabilir.',
    ],
    [
      'a run that cannot be read',
      (h: MockHost) => {
        h.answer('run_read_meta', null);
        h.answer('run_read_patient_ids', []);
        h.answer('run_list', [{ run_id: 'vizit-2026-03-12', readable: false }]);
      },
      'Rapor yüklenemedi: Bu rapor okunamadı — farklı bir kullanıcı hesabının anahtarıyla kaydedilmiş ya da bozulmuş olabilir.',
    ],
  ])('%s fails the whole load with one line and "Kapat" closing the window', async (_, breakIt, text) => {
    breakIt(host);
    await open();
    expect(screen.getByRole('alert').textContent).toBe(text);
    fireEvent.click(screen.getByRole('button', { name: 'Kapat' }));
    await act(async () => undefined);
    expect(host.callsOf('host:window.close')).toHaveLength(1);
  });

  it('in modal mode "Kapat" calls the dialog\'s close', async () => {
    host.fail('run_read_meta', 'x');
    let closed = 0;
    await open({ mode: 'modal', onClose: () => (closed += 1) });
    fireEvent.click(screen.getByRole('button', { name: 'Kapat' }));
    expect(closed).toBe(1);
    expect(host.callsOf('host:window.close')).toHaveLength(0);
  });

  it('lists a patient whose visit cannot be read as "okunamadı", counts it, and says so when it is chosen', async () => {
    serveFixture(host, fixture, { 'p-gone': { ad: 'Gelmeyen Hasta', oda: '3', yatak: '1' } });
    await open({ slots: { rightDrawer: ({ patient }) => <aside>Notlar: {patient.id}</aside> } });
    const items = within(list())
      .getAllByRole('button')
      .filter((b) => b.classList.contains('report-list-item'));
    expect(items.map((b) => b.textContent)).toEqual([
      'Ayten Kaya2/1',
      'Bora Şen2/2',
      'Gelmeyen Hasta3/1 · okunamadı',
      'Cemal Öztürk10/1',
    ]);
    expect(screen.getByText('Hastalar (4)')).toBeTruthy();
    expect(screen.getByText('Dahiliye YB + 1 daha • 4 hasta')).toBeTruthy();
    // only the patient without a visit file of this run is asked for its visits, and it has one
    expect(host.callsOf('patient_list_visits')).toEqual([{ id: 'p-gone' }]);

    fireEvent.click(items[2]);
    expect(patientName()).toBe('Gelmeyen Hasta');
    expect(screen.getByRole('note').textContent).toContain('⚠ Bu hastanın bu rapordaki kaydı okunamadı');
    expect(screen.getByText('3 / 4')).toBeTruthy();
    expect(screen.queryByText(/^Notlar:/)).toBeNull();
    fireEvent.keyDown(window, { key: 'ArrowRight' });
    expect(patientName()).toBe('Cemal Öztürk');
    expect(screen.getByText('Notlar: p-c')).toBeTruthy();
  });

  it('a run without visits shows "Hasta seçin"', async () => {
    serveFixture(host, { ...fixture, run: { ...fixture.run, patientIds: ['p-gone'] } });
    await open();
    expect(screen.getByText('Hasta seçin')).toBeTruthy();
    expect(screen.getByText('Dahiliye YB • 0 hasta')).toBeTruthy();
  });
});

describe('a run read before the viewer is drawn', () => {
  const reads = () => host.callsOf('run_read_meta').length;

  it('is drawn at once when its reading has ended, and not read again', async () => {
    prefetchRun('vizit-2026-03-12');
    await act(async () => undefined);
    render(<ReportViewer runId="vizit-2026-03-12" mode="window" load={takeRun} ready={takeReadRun} />);
    expect(screen.queryByText('Rapor yükleniyor...')).toBeNull();
    expect(patientName()).toBe('Ayten Kaya');
    await act(async () => undefined);
    expect(reads()).toBe(1);
  });

  it('still loading, says so and takes the reading over; a failed one shows its error', async () => {
    host.answer(
      'patient_read_visit',
      ({ id }: { id: keyof typeof fixture.patients }) =>
        new Promise((resolve) => setTimeout(() => resolve(fixture.patients[id]?.visit ?? null), 20)),
    );
    prefetchRun('vizit-2026-03-12');
    render(<ReportViewer runId="vizit-2026-03-12" mode="window" load={takeRun} ready={takeReadRun} />);
    expect(screen.getByText('Rapor yükleniyor...')).toBeTruthy();
    await screen.findByRole('heading', { level: 2 });
    expect(reads()).toBe(1);
    cleanup();

    host.fail('run_read_meta', 'Geçersiz run id');
    prefetchRun('vizit-2026-03-12');
    await act(async () => undefined);
    render(<ReportViewer runId="vizit-2026-03-12" mode="window" load={takeRun} ready={takeReadRun} />);
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'Rapor yüklenemedi: Geçersiz run id');
  });
});

describe('navigation', () => {
  it('moves with the buttons and arrow keys, not while typing, and disables the ends', async () => {
    await open();
    const prev = screen.getByRole('button', { name: '← Önceki' });
    const next = screen.getByRole('button', { name: 'Sonraki →' });
    expect(prev).toHaveProperty('disabled', true);
    expect(prev.title).toBe('Önceki hasta yok');
    expect(next.title).toBe('Bora Şen →');
    expect(screen.getByText('1 / 3')).toBeTruthy();

    fireEvent.keyDown(window, { key: 'ArrowRight' });
    expect(patientName()).toBe('Bora Şen');
    expect(screen.getByRole('button', { name: '← Önceki' }).title).toBe('← Ayten Kaya');

    const field = document.createElement('input');
    const area = document.createElement('textarea');
    const editable = document.createElement('div');
    editable.setAttribute('contenteditable', 'true');
    document.body.append(field, area, editable);
    for (const target of [field, area, editable]) fireEvent.keyDown(target, { key: 'ArrowRight' });
    expect(patientName()).toBe('Bora Şen');

    fireEvent.click(screen.getByRole('button', { name: 'Sonraki →' }));
    expect(patientName()).toBe('Cemal Öztürk');
    expect(screen.getByRole('button', { name: 'Sonraki →' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Sonraki →' }).title).toBe('Sonraki hasta yok');
    fireEvent.keyDown(window, { key: 'ArrowRight' });
    expect(screen.getByText('3 / 3')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'ArrowLeft' });
    expect(patientName()).toBe('Bora Şen');
    field.remove();
    area.remove();
    editable.remove();
  });

  it('Ctrl+P prints a report window, and only a window', async () => {
    const print = vi.spyOn(window, 'print').mockImplementation(() => undefined);
    await open();
    fireEvent.keyDown(window, { key: 'p', ctrlKey: true });
    expect(print).toHaveBeenCalledTimes(1);
    cleanup();
    await open({ mode: 'modal' });
    fireEvent.keyDown(window, { key: 'p', ctrlKey: true });
    expect(print).toHaveBeenCalledTimes(1);
    print.mockRestore();
  });

  it('opens each patient at the top of the report', async () => {
    await open();
    const main = document.querySelector<HTMLElement>('.report-main')!;
    main.scrollTop = 400;
    fireEvent.keyDown(window, { key: 'ArrowRight' });
    expect(patientName()).toBe('Bora Şen');
    expect(main.scrollTop).toBe(0);
  });

  it('collapses the list and remembers it', async () => {
    const user = userEvent.setup({ delay: null });
    await open();
    await user.click(screen.getByTitle('Listeyi gizle'));
    expect(localStorage.getItem('helvo:sidebar-collapsed')).toBe('1');
    expect(screen.getByRole('button', { name: '◀ Hastalar (3)' }).title).toBe('Hasta listesini aç');
    cleanup();
    await open();
    await user.click(screen.getByRole('button', { name: '◀ Hastalar (3)' }));
    expect(localStorage.getItem('helvo:sidebar-collapsed')).toBe('0');
    expect(list()).toBeTruthy();
  });

  it('a filter slot narrows the list and the selection follows', async () => {
    await open({
      slots: {
        filter: ({ setFilter }) => (
          <button type="button" onClick={() => setFilter((p) => p.unit?.id === 'u2')}>
            Göğüs
          </button>
        ),
        rightDrawer: ({ patient }) => <aside>Notlar: {patient.id}</aside>,
      },
    });
    expect(screen.getByText('Notlar: p-a')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Göğüs' }));
    expect(patientName()).toBe('Cemal Öztürk');
    expect(screen.getByText('Hastalar (1)')).toBeTruthy();
    expect(screen.getByText('1 / 1')).toBeTruthy();
  });
});

describe('layout', () => {
  it('draws the top of the report first, with a place held for the sections that follow a frame later', async () => {
    render(<ReportViewer runId="vizit-2026-03-12" mode="window" />);
    await act(async () => undefined);
    expect(patientName()).toBe('Ayten Kaya');
    expect(document.querySelector('.report-sections-to-come')).not.toBeNull();
    expect(document.querySelector('[data-section]')).toBeNull();
    await waitFor(() => expect(document.querySelector('[data-section]')).not.toBeNull());
    expect(document.querySelector('.report-sections-to-come')).toBeNull();
  });

  it.each([
    [null, 'report-classic'],
    ['bozuk', 'report-classic'],
    ['two-col', 'report-two-col'],
  ])('stored %j draws %s', async (stored, cls) => {
    if (stored) localStorage.setItem('helvo:report-layout', stored);
    const { readLayout, reportLayoutStore } = await import('./layout');
    reportLayoutStore.setState({ layout: readLayout(localStorage.getItem('helvo:report-layout')) });
    await open();
    expect(document.querySelector(`.${cls}`)).not.toBeNull();
  });
});
