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
  it('says before the export what the masking cannot promise, and that the dictionary is missing when it is', async () => {
    const asked: string[][] = [];
    const missing = vi.fn(async (words: string[]) => {
      asked.push(words);
      throw new Error('Türkçe sözlük bulunamadı: /usr/share/hunspell/tr_TR.dic');
    });
    const view = render(
      <ExportDialog
        open
        onClose={() => undefined}
        request={request}
        Body={() => null}
        deps={deps({ lookUpWords: missing })}
      />,
    );
    const limits = 'Kayıtta geçmeyen takma adlar ve yazılışlar maskelenmez; dosyayı göndermeden önce okuyun.';
    expect(screen.getByText(limits)).toBeTruthy();
    // asked when the dialog opens, with no word, before anything is exported
    expect(await screen.findByText('Türkçe sözlük bulunamadı: ad olabilecek her kelime maskelenecek')).toBeTruthy();
    expect(asked).toEqual([[]]);
    // without masking neither line stands
    fireEvent.click(screen.getByRole('checkbox', { name: /Anonimleştir/ }));
    expect(screen.queryByText(limits)).toBeNull();
    expect(screen.queryByText(/Türkçe sözlük bulunamadı/)).toBeNull();
    view.unmount();

    // with the dictionary there, the line of limits alone
    render(
      <ExportDialog
        open
        onClose={() => undefined}
        request={request}
        Body={() => null}
        deps={deps({ lookUpWords: async () => ({}) })}
      />,
    );
    await act(async () => undefined);
    expect(screen.getByText(limits)).toBeTruthy();
    expect(screen.queryByText(/Türkçe sözlük bulunamadı/)).toBeNull();
  });

  it('says in Turkish that the notes backup was not written, offers to write it again, and stays open until it is', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const onClose = vi.fn();
    let disk = 'disk dolu';
    const writeText = vi.fn(async (path: string) => {
      if (path.endsWith('-notlar.md') && disk) throw disk;
      return null;
    });
    render(
      <ExportDialog
        open
        onClose={onClose}
        request={{ ...request, patients: [{ id: 'P1', name: 'Ayşe', meta: { ad: 'Ayşe' }, visit: null } as never] }}
        Body={() => null}
        deps={deps({ writeText, noteRead: async () => 'gece notu' })}
      />,
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Konum seç ve aktar' })));
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('alert').textContent).toContain(
      'Rapor kaydedildi, ancak doktor notlarının yedeği (rapor-visit-2026-03-01-anonim-notlar.md) yazılamadı: disk dolu.',
    );

    disk = 'izin yok';
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Yedeği yeniden yaz' })));
    expect(screen.getByRole('alert').textContent).toContain('yazılamadı: izin yok');
    expect(onClose).not.toHaveBeenCalled();

    disk = '';
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Yedeği yeniden yaz' })));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(writeText.mock.calls.filter(([path]) => path.endsWith('-notlar.md'))).toHaveLength(3);
    vi.restoreAllMocks();
  });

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

  it('cannot be closed while writing and shows a failure in place', async () => {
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

  it('shows how far a long export has come and cancels it before anything is written', async () => {
    const onClose = vi.fn();
    const writeText = vi.fn(async () => null);
    let step!: (drawn: number) => void;
    const makeDocument: ExportDeps['makeDocument'] = ({ signal, onProgress }) =>
      new Promise((_, reject) => {
        step = (drawn) => onProgress?.({ phase: 'draw', done: drawn, total: 150 });
        signal?.addEventListener('abort', () => reject(new DOMException('', 'AbortError')));
      });
    render(
      <ExportDialog
        open
        onClose={onClose}
        request={request}
        Body={() => null}
        deps={deps({ makeDocument, writeText })}
      />,
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Konum seç ve aktar' })));
    act(() => step(37));
    expect(screen.getByRole('status').textContent).toBe('Hastalar hazırlanıyor: 37 / 150 hasta');
    expect(screen.getByRole('progressbar')).toHaveProperty('value', 37);
    // a stray Escape does not throw the work away; "İptal" does
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'İptal' })));
    expect(writeText).not.toHaveBeenCalled();
    // the dialog stays, saying so; "İptal" now closes it, and a new export starts without the word
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('status').textContent).toBe('Dışa aktarma durduruldu; hiçbir dosya yazılmadı.');
    expect(screen.getByRole('button', { name: 'Konum seç ve aktar' })).toHaveProperty('disabled', false);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Konum seç ve aktar' })));
    expect(screen.queryByText('Dışa aktarma durduruldu; hiçbir dosya yazılmadı.')).toBeNull();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'İptal' })));
    expect(screen.getByRole('status').textContent).toBe('Dışa aktarma durduruldu; hiçbir dosya yazılmadı.');
    fireEvent.click(screen.getByRole('button', { name: 'İptal' }));
    expect(onClose).toHaveBeenCalledTimes(1);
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
