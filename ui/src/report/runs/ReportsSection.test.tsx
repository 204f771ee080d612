import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockHost, type MockHost } from '../../host/mock';
import { reportViewerSlot, ReportsSection, TEXT_UNREADABLE, type ReportViewerProps } from './ReportsSection';

let host: MockHost;

const reports = [
  {
    run_id: '20260301_visit',
    automation_id: 'visit',
    category: null,
    started_at: '2026-03-01T08:00:00',
    patient_count: 12,
    readable: true,
  },
  {
    run_id: '20260302_visit_b',
    automation_id: null,
    category: null,
    started_at: '2026-03-02T08:00:00',
    patient_count: 0,
    readable: false,
  },
  {
    run_id: '20260303_other',
    automation_id: 'other',
    category: null,
    started_at: '2026-03-03T08:00:00',
    patient_count: 4,
    readable: true,
  },
];
const outputs = [
  {
    dir: '/out/epikriz/1',
    runId: 'e1',
    automationId: 'epikriz',
    startedAt: '2026-03-04T09:30:00',
    fileCount: 7,
    fileCountTruncated: true,
    status: 'cancelled',
    dev: false,
  },
];

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  host = installMockHost();
  host.answer('run_list', reports);
  host.answer('artifact_run_list', outputs);
  await host.bridge.ready();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const mine = (run: { automationId?: string | null }) => run.automationId !== 'other';
const names: Record<string, string> = { visit: 'Vizit', epikriz: 'Epikriz' };

async function show() {
  render(<ReportsSection ownsRun={mine} nameOf={(id) => names[id] ?? ''} />);
  await act(async () => undefined);
  return screen.getByRole('region', { name: 'Raporlar ve çıktılar' });
}

const rowTexts = () => [...document.querySelectorAll('.run-row')].map((r) => r.textContent);

describe('Raporlar ve çıktılar', () => {
  it("lists the list's own runs newest first with their texts", async () => {
    await show();
    expect(screen.getByRole('button', { name: /Raporlar ve çıktılar \(3\)/ })).toBeTruthy();
    expect(rowTexts()).toEqual([
      'Epikriz04.03.2026 09:30yarıda kesildi7+ dosya',
      'visit_b02.03.2026 08:00okunamadıSil',
      'Vizit01.03.2026 08:0012 hastaSil',
    ]);
    const unreadable = screen.getByRole('button', { name: 'visit_b' });
    expect(unreadable.getAttribute('title')).toBe(TEXT_UNREADABLE);
    expect((unreadable as HTMLButtonElement).disabled).toBe(true);
  });

  it('deletes a report after "Silinsin?" and keeps it when the program refuses', async () => {
    host.answer('run_delete', null);
    await show();
    const row = screen.getByRole('button', { name: 'Vizit' }).closest('li')!;
    fireEvent.click(within(row).getByRole('button', { name: 'Sil' }));
    expect(row.textContent).toContain('Silinsin?');
    fireEvent.click(within(row).getByRole('button', { name: 'Hayır' }));
    fireEvent.click(within(row).getByRole('button', { name: 'Sil' }));
    await act(async () => fireEvent.click(within(row).getByRole('button', { name: 'Evet' })));
    expect(host.callsOf('run_delete')).toEqual([{ runId: '20260301_visit' }]);
    expect(rowTexts()).toHaveLength(2);

    host.fail('run_delete', 'kilitli');
    const other = screen.getByRole('button', { name: 'visit_b' }).closest('li')!;
    fireEvent.click(within(other).getByRole('button', { name: 'Sil' }));
    await act(async () => fireEvent.click(within(other).getByRole('button', { name: 'Evet' })));
    expect(host.callsOf('host:dialog.message').at(-1)).toMatchObject({ message: 'Rapor silinemedi: kilitli' });
    expect(rowTexts()).toHaveLength(2);
  });

  it('a finished run reloads the open list, empties the closed one, and opening reloads it', async () => {
    await show();
    const lists = () => host.callsOf('run_list').length;
    expect(lists()).toBe(1);
    await act(async () => host.fire('sidecar:automation_lifecycle', { phase: 'running' }));
    expect(lists()).toBe(1);
    await act(async () => host.fire('sidecar:automation_lifecycle', { phase: 'completed' }));
    expect(lists()).toBe(2);

    // Closed: the finished run empties the list but leaves its header, which reads the list afresh when opened.
    fireEvent.click(screen.getByRole('button', { name: /Raporlar ve çıktılar/ }));
    host.answer('run_list', [
      ...reports,
      { run_id: '20260305_visit', automation_id: 'visit', started_at: '2026-03-05T07:00:00', patient_count: 3 },
    ]);
    await act(async () => host.fire('sidecar:automation_lifecycle', { phase: 'failed' }));
    expect(lists()).toBe(2);
    const header = screen.getByRole('button', { name: 'Raporlar ve çıktılar' });
    expect(header.getAttribute('aria-expanded')).toBe('false');
    expect(screen.queryByText(/Henüz rapor veya çıktı yok/)).toBeNull();
    await act(async () => fireEvent.click(header));
    expect(lists()).toBe(3);
    expect(rowTexts()[0]).toBe('Vizit05.03.2026 07:003 hastaSil');
    expect(screen.getByRole('button', { name: /Raporlar ve çıktılar \(4\)/ })).toBeTruthy();
  });

  it('an empty list, once read, says so in one line', async () => {
    host.answer('run_list', []);
    host.answer('artifact_run_list', []);
    const section = await show();
    expect(section.textContent).toBe(
      'Raporlar ve çıktılar · Henüz rapor veya çıktı yok — otomasyon çalıştırınca burada listelenir.',
    );
  });

  it('a list that could not be read says what failed, never that there is nothing, and reads again on request', async () => {
    host.fail('run_list', 'veri klasörü kilitli');
    host.fail('artifact_run_list', 'çıktı kökü bulunamadı');
    const section = await show();
    expect(within(section).getByRole('alert').textContent).toBe(
      'Raporlar ve çıktılar okunamadı: veri klasörü kilitliYeniden dene',
    );
    expect(section.textContent).not.toContain('Henüz');

    host.answer('run_list', reports);
    host.answer('artifact_run_list', outputs);
    await act(async () => fireEvent.click(within(section).getByRole('button', { name: 'Yeniden dene' })));
    expect(within(section).queryByRole('alert')).toBeNull();
    expect(rowTexts()).toHaveLength(3);
  });

  it('when one of the two lists could not be read, the other is shown under what failed', async () => {
    host.fail('run_list', 'veri klasörü kilitli');
    const section = await show();
    expect(within(section).getByRole('alert').textContent).toBe('Raporlar okunamadı: veri klasörü kilitliYeniden dene');
    expect(rowTexts()).toEqual(['Epikriz04.03.2026 09:30yarıda kesildi7+ dosya']);

    host.answer('artifact_run_list', []);
    await act(async () => fireEvent.click(within(section).getByRole('button', { name: 'Yeniden dene' })));
    expect(within(section).getByRole('alert').textContent).toBe('Raporlar okunamadı: veri klasörü kilitliYeniden dene');
    expect(section.textContent).not.toContain('Henüz');
  });

  it('opens an output folder with its files, sizes and open buttons', async () => {
    host.answer('artifact_run_files', [
      { name: 'ekler', path: '/out/epikriz/1/ekler', isDir: true, childCount: 3 },
      { name: 'epikriz.pdf', path: '/out/epikriz/1/epikriz.pdf', isDir: false, sizeBytes: 2_500_000 },
      { name: 'not.txt', path: '/out/epikriz/1/not.txt', isDir: false, sizeBytes: 900 },
    ]);
    host.answer('artifact_open_path', ({ path }: { path: string }) => {
      if (path.endsWith('.txt')) throw 'uygulama yok';
      return null;
    });
    await show();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /Epikriz/ })));
    const dialog = screen.getByRole('dialog', { name: 'Epikriz' });
    expect(dialog.textContent).toContain('04.03.2026 09:30 · 7+ dosyayarıda kesildi');
    expect([...dialog.querySelectorAll('.run-file')].map((f) => f.textContent)).toEqual([
      'ekler/3 dosyaAç',
      'epikriz.pdf2.4 MBAç',
      'not.txt900 BAç',
    ]);
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Klasörü aç' })));
    expect(host.callsOf('artifact_open_path')).toEqual([{ path: '/out/epikriz/1' }]);
    const txt = within(dialog).getAllByRole('button', { name: 'Aç' })[2];
    await act(async () => fireEvent.click(txt));
    expect(within(dialog).getByRole('alert').textContent).toBe('Açılamadı: uygulama yok');
  });

  // A report moved to a window of its own ("Yeni pencere" in its dialog, or opened where no dialog viewer is) is
  // titled with its automation and date, never with the bare run id.
  it.each([
    ['from the dialog', true],
    ['without a dialog viewer', false],
  ])('a report window opened %s is titled with the automation and the date', async (_what, dialog) => {
    reportViewerSlot.Viewer = dialog
      ? ({ onOpenInWindow }: ReportViewerProps) => (
          <button type="button" onClick={onOpenInWindow}>
            Yeni pencere
          </button>
        )
      : null;
    try {
      await show();
      await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Vizit' })));
      if (dialog) await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Yeni pencere' })));
      const made = host.callsOf('host:webview.create_webview_window');
      expect(made).toHaveLength(1);
      expect(made[0]).toMatchObject({ label: 'report-20260301_visit', title: 'Rapor — Vizit · 01.03.2026 08:00' });
    } finally {
      reportViewerSlot.Viewer = null;
    }
  });
});
