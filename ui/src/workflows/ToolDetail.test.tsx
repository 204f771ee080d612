import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockHost, type MockHost } from '../host/mock';

const cloud = vi.hoisted(() => ({ catalog: [] as unknown[] }));
vi.mock('../cloud/client', () => ({
  cloudRequest: async (name: string) => {
    if (name === 'catalog.list') return { items: cloud.catalog };
    throw new Error(`unexpected ${name}`);
  },
}));

const { ToolDetail } = await import('./ToolDetail');

let host: MockHost;
beforeEach(async () => {
  host = installMockHost();
  host.answer('run_list', [
    { run_id: 'r1', automation_id: 'tarama', started_at: '2026-03-01T08:05:00', patient_count: 9, readable: true },
    { run_id: 'r2', automation_id: 'baska', started_at: '2026-03-02T08:05:00', patient_count: 3, readable: true },
    // another account's report: only its run id tells whose it is
    { run_id: '20260304-0700_tarama', readable: false },
    { run_id: '20260304-0800_baska_tarama', readable: false },
  ]);
  host.answer('artifact_run_list', [
    { dir: '/o/1', automationId: 'tarama', startedAt: '2026-03-03T10:00:00', fileCount: 4 },
  ]);
  await host.bridge.ready();
});
afterEach(cleanup);

async function show(id: string) {
  render(<ToolDetail id={id} />);
  await act(async () => undefined);
}

describe('tool detail', () => {
  it('offers the catalogue version over an older installed one, with its runs and versions', async () => {
    host.answer('automation_list', [{ id: 'tarama', name: 'Tarama', version: '1.0.0', category: 'vizit' }]);
    cloud.catalog = [{ id: 'tarama', name: 'Tarama (katalog)', version: '1.2.0', acquisition: 'free' }];
    await show('tarama');
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Tarama v1.0.0 Vizit');
    expect(screen.getByRole('button', { name: "Vizitler'de aç" })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Güncelle — v1.0.0 → v1.2.0' })).toBeTruthy();
    expect(screen.getAllByTitle('Rapor Vizitler sayfasında açılır').map((b) => b.textContent)).toEqual([
      '03.03.2026 10:00 · 4 dosya',
      '01.03.2026 08:05 · 9 hasta',
      '20260304-0700_tarama · okunamadı',
    ]);
    expect(screen.getByText('Kurulu: v1.0.0 · Sunucuda: v1.2.0 (güncelleme hazır)')).toBeTruthy();
  });

  it.each<[string, unknown[], unknown[], string[]]>([
    [
      'installed and current',
      [{ id: 't', name: 'T', version: '2.0.0' }],
      [{ id: 't', name: 'T', version: '2.0.0' }],
      ['Kurulu: v2.0.0 · Güncel'],
    ],
    [
      'free in the catalogue',
      [],
      [{ id: 't', name: 'T', version: '1.0.0', acquisition: 'free' }],
      ['Kur', 'Sunucudaki sürüm: v1.0.0', 'Henüz çalıştırma yok.'],
    ],
    [
      'on request',
      [],
      [{ id: 't', name: 'T', acquisition: 'request' }],
      ['Bu araç size özel gönderilir — talep oluşturun.', 'Sürüm bilgisi yok'],
    ],
    [
      'nowhere',
      [],
      [],
      ['Araç bulunamadı — kaldırılmış veya erişiminiz olmayan bir öğe olabilir.', "Kütüphane'ye dön"],
    ],
  ])('%s', async (_, list, catalog, texts) => {
    host.answer('automation_list', list);
    cloud.catalog = catalog;
    await show('t');
    for (const t of texts) expect(screen.getByText(t)).toBeTruthy();
  });
});
