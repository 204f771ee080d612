import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ExportDialog } from './ExportDialog';
import type { ExportDeps } from './exportReport';

afterEach(cleanup);

const request = {
  runId: 'run-1',
  defaultName: 'rapor-visit-2026-03-01',
  runMeta: null,
  reportDate: '2026-03-01',
  patients: [],
  layout: 'classic',
};

function deps(over: Partial<ExportDeps>): ExportDeps {
  return {
    downloadsDir: async () => '/d',
    saveDialog: async (o) => o.defaultPath,
    fileExists: async () => false,
    noteRead: async () => null,
    writeText: async () => null,
    openPath: async () => null,
    makeDocument: async () => '<html></html>',
    now: () => new Date(2026, 2, 1),
    ...over,
  };
}

describe('ExportDialog', () => {
  it('switches its texts with the choices and sends them with the export', async () => {
    const save = vi.fn(async () => null);
    render(
      <ExportDialog
        open
        onClose={() => undefined}
        request={request}
        Body={() => null}
        deps={deps({ saveDialog: save })}
      />,
    );
    expect(screen.getByText('✓ Anonimleştir (önerilen)')).toBeTruthy();
    fireEvent.click(screen.getByRole('checkbox', { name: /Anonimleştir/ }));
    expect(screen.getByText('⚠ Anonimleştirme KAPALI')).toBeTruthy();
    fireEvent.click(screen.getByRole('checkbox', { name: /Doktor notlarını/ }));
    expect(screen.getByText('Doktor notları dışa aktarılmayacak')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Konum seç ve aktar' })));
    expect(save).toHaveBeenCalledWith(expect.objectContaining({ defaultPath: '/d/rapor-visit-2026-03-01.html' }));
  });

  it('cannot be closed while exporting and shows a failure in place', async () => {
    let finish!: (v: unknown) => void;
    const onClose = vi.fn();
    render(
      <ExportDialog
        open
        onClose={onClose}
        request={request}
        Body={() => null}
        deps={deps({ writeText: () => new Promise((_, reject) => (finish = reject)) })}
      />,
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Konum seç ve aktar' })));
    expect(screen.getByRole('button', { name: 'Aktarılıyor…' })).toHaveProperty('disabled', true);
    fireEvent.keyDown(document, { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: 'İptal' }));
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => finish('Erişim engellendi'));
    expect(screen.getByRole('alert').textContent).toBe('Erişim engellendi');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('shows the refusal of an existing name', async () => {
    render(
      <ExportDialog
        open
        onClose={() => undefined}
        request={request}
        Body={() => null}
        deps={deps({ saveDialog: async () => '/d/x', fileExists: async () => true })}
      />,
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Konum seç ve aktar' })));
    expect(screen.getByRole('alert').textContent).toBe(
      'Bu adla bir dosya zaten var. Üzerine yazılmadı, başka bir ad seçip yeniden deneyin.',
    );
  });
});
