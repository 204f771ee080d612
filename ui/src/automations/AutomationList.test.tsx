import { act, cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { accountStore, resetAccountForTests } from '../account/accountStore';
import { AUTOMATIONS_CHANGED } from '../core/storageKeys';
import { installMockHost, type MockHost } from '../host/mock';
import { engineStore } from '../startup/engine';
import { AutomationList, OZEL_LIST, VIZIT_LIST } from './AutomationList';
import type { AutomationInfo } from './rules';
import { logWindow } from './RunCard';

const MOCK: AutomationInfo = {
  id: 'vizit-mock',
  name: 'Örnek Vizit',
  version: '1.0.0',
  category: 'vizit',
  configSchema: { birimler: { type: 'birim-select', label: 'Birimler', required: true, hint: 'Vizit birimleri' } },
};
const HEMA: AutomationInfo = {
  id: 'hematoloji-vizit',
  name: 'Hematoloji Vizit',
  category: 'vizit',
  configSchema: { sinir: { type: 'number', label: 'Hasta sınırı', default: 0 } },
};
const LISTE: AutomationInfo = { id: 'liste', name: 'Liste', category: 'Örnek' };

let host: MockHost;

beforeEach(async () => {
  localStorage.clear();
  host = installMockHost();
  resetAccountForTests();
  engineStore.setState({ sidecarReady: true });
  host.answer('automation_list', [MOCK, HEMA, LISTE]);
  host.answer('automation_status', { current: null });
  host.answer('automation_resume_state', { hasCheckpoint: false, checkpoints: [] });
  host.answer('artifact_run_list', []);
  await host.bridge.ready();
});
afterEach(() => {
  cleanup();
  engineStore.setState({ sidecarReady: false });
});

async function showList(settings = VIZIT_LIST) {
  render(<AutomationList settings={settings} />);
  await act(async () => undefined);
}

describe('automation lists', () => {
  it('waits for the engine, then loads its own category in the stored order', async () => {
    engineStore.setState({ sidecarReady: false });
    localStorage.setItem('helvo:vizit-order', '["hematoloji-vizit"]');
    await showList();
    expect(screen.getByText('Engine başlanıyor...')).toBeTruthy();
    expect(host.callsOf('automation_list')).toEqual([]);
    await act(async () => engineStore.setState({ sidecarReady: true }));
    expect(screen.getByRole('heading', { name: 'Vizitler (2)' })).toBeTruthy();
    expect(screen.getAllByRole('article').map((a) => a.getAttribute('aria-label'))).toEqual([
      'Hematoloji Vizit',
      'Örnek Vizit',
    ]);
  });

  it.each([
    ['two visible, none hidden', [], true],
    ['one of three hidden', ['liste'], false],
  ])('"Sırala" with %s: %s', async (_n, hidden, offered) => {
    host.answer('automation_list', [LISTE, { ...LISTE, id: 'iki' }, { ...LISTE, id: 'uc' }]);
    accountStore.setState({ hiddenBuiltinIds: hidden });
    await showList(OZEL_LIST);
    expect(screen.queryByRole('button', { name: 'Sırala' }) !== null).toBe(offered);
  });

  it('moves cards and stores the whole order', async () => {
    const user = userEvent.setup({ delay: null });
    await showList();
    await user.click(screen.getByRole('button', { name: 'Sırala' }));
    const [up] = screen.getAllByRole('button', { name: 'Yukarı taşı' });
    expect(up).toHaveProperty('disabled', true);
    await user.click(screen.getAllByRole('button', { name: 'Aşağı taşı' })[0]);
    expect(localStorage.getItem('helvo:vizit-order')).toBe('["hematoloji-vizit","vizit-mock"]');
    expect(screen.getByRole('button', { name: 'Sıralamayı bitir' })).toBeTruthy();
  });

  it.each([
    ['nothing installed', [], [], null, 'Henüz vizit otomasyonu yok. Engine başlatılırken otomatik kurulur.'],
    [
      'all hidden, no unit chosen',
      [MOCK],
      ['vizit'],
      null,
      'Bu araçları kullanmak için Ayarlar’dan kurum ve biriminizi seçin.',
    ],
    ['all hidden, a unit chosen', [MOCK], ['vizit'], 7, 'Bu araçlar biriminiz için tasarlanmadı.'],
  ])('empty: %s', async (_n, list, hidden, unitId, text) => {
    host.answer('automation_list', list);
    accountStore.setState({
      hiddenBuiltinIds: hidden,
      user: {
        id: 'u',
        email: 'a@b.test',
        firstName: 'A',
        lastName: 'B',
        workplace: unitId ? ({ unitId } as never) : null,
      },
    });
    await showList();
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('reloads on the page event and keeps the list when a load fails', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await showList(OZEL_LIST);
    expect(screen.getAllByRole('article')).toHaveLength(1);
    host.answer('automation_list', [LISTE, { ...LISTE, id: 'yeni', name: 'Yeni' }]);
    await act(async () => host.fire(AUTOMATIONS_CHANGED));
    expect(screen.getAllByRole('article')).toHaveLength(2);
    host.fail('automation_list', 'Sidecar not running');
    await act(async () => host.fire(AUTOMATIONS_CHANGED));
    expect(screen.getAllByRole('article')).toHaveLength(2);
    expect(err).toHaveBeenCalledWith('automation_list failed:', 'Sidecar not running');
    err.mockRestore();
  });
});

describe('run card', () => {
  it('keeps "Çalıştır" off until a unit is chosen through the picker by its id', async () => {
    const user = userEvent.setup({ delay: null });
    await showList();
    const card = screen.getByRole('article', { name: 'Örnek Vizit' });
    expect(within(card).getByRole('button', { name: 'Çalıştır' })).toHaveProperty('disabled', true);
    expect(within(card).getByText('⚠ Birim seçilmedi — ayarlardan birim seçin')).toBeTruthy();

    await user.click(within(card).getByRole('button', { name: 'Ayarlar' }));
    const settings = screen.getByRole('dialog', { name: 'Örnek Vizit — Ayarlar' });
    expect(within(settings).getByText('Vizit birimleri')).toBeTruthy();
    await user.click(within(settings).getByRole('button', { name: 'Birim seçmek için tıklayın...' }));
    const picker = screen.getByRole('dialog', { name: 'Birim Seçimi' });
    const search = within(picker).getByRole('searchbox');
    await user.click(search);
    await user.paste('yok böyle birim');
    expect(within(picker).getByText('Sonuç bulunamadı')).toBeTruthy();
    await user.clear(search);
    await user.paste('1529');
    await user.click(within(picker).getByRole('button', { name: /Enfeksiyon Hast. Konsültasyon/ }));
    expect(within(picker).getByText('1 birim seçili')).toBeTruthy();
    await user.click(within(picker).getByRole('button', { name: 'Tamam' }));
    expect(within(settings).getByRole('button', { name: '1 birim seçili — değiştirmek için tıklayın' })).toBeTruthy();
    await user.click(within(settings).getByRole('button', { name: 'Kaydet' }));

    expect(JSON.parse(localStorage.getItem('helvo:config:vizit-mock')!)).toEqual({ birimler: [1529] });
    expect(within(card).getByRole('button', { name: 'Çalıştır' })).toHaveProperty('disabled', false);
    expect(within(card).getByTitle('Enfeksiyon Hast. Konsültasyon')).toBeTruthy();
    // the picker's hundred rows make this the slowest case on a busy machine
  }, 15_000);

  it('limit control: a limit starts at 1, "−" stops at 1, an emptied field becomes 1', async () => {
    const user = userEvent.setup({ delay: null });
    await showList();
    const card = screen.getByRole('article', { name: 'Hematoloji Vizit' });
    await user.click(within(card).getByRole('button', { name: 'Ayarlar' }));
    const settings = screen.getByRole('dialog', { name: 'Hematoloji Vizit — Ayarlar' });
    const stored = () => JSON.parse(localStorage.getItem('helvo:config:hematoloji-vizit') ?? '{}').sinir;
    await user.click(within(settings).getByRole('radio', { name: 'Sınır belirle' }));
    expect(stored()).toBe(1);
    expect(within(settings).getByRole('button', { name: 'Azalt' })).toHaveProperty('disabled', true);
    await user.click(within(settings).getByRole('button', { name: 'Artır' }));
    await user.click(within(settings).getByRole('button', { name: 'Artır' }));
    expect(stored()).toBe(3);
    const field = within(settings).getByRole('spinbutton');
    await user.clear(field);
    await user.tab();
    expect(stored()).toBe(1);
    expect(field).toHaveProperty('value', '1');
    await user.click(within(settings).getByRole('radio', { name: 'Sınır yok' }));
    expect(stored()).toBe(0);
  });

  it('settings fields: a text with its hint, a select that says nothing is chosen, yes/no and several choices', async () => {
    const user = userEvent.setup({ delay: null });
    const sections = [
      { value: 'lab', label: 'Laboratuvar' },
      { value: 'vital', label: 'Vital bulgular' },
    ];
    host.answer('automation_list', [
      {
        ...LISTE,
        configSchema: {
          bolumler: { type: 'multi-select', label: 'Bölümler', options: sections },
          kultur: { type: 'boolean', label: 'Kültür sonuçları', hint: 'Kültür sonuçlarını ekle' },
          not: { type: 'text', label: 'Rapor notu', hint: 'Raporun başına eklenecek not' },
          tur: {
            type: 'select',
            label: 'Rapor türü',
            options: [
              { value: 'kisa', label: 'Kısa' },
              { value: 'uzun', label: 'Uzun' },
            ],
          },
        },
      },
    ]);
    await showList(OZEL_LIST);
    const card = screen.getByRole('article', { name: 'Liste' });
    await user.click(within(card).getByRole('button', { name: 'Ayarlar' }));
    const settings = screen.getByRole('dialog', { name: 'Liste — Ayarlar' });
    const stored = () => JSON.parse(localStorage.getItem('helvo:config:liste') ?? '{}');

    const note = within(settings).getByRole('textbox', { name: /Rapor notu/ });
    expect(note.getAttribute('placeholder')).toBe('Raporun başına eklenecek not');
    expect(within(settings).getByText('Raporun başına eklenecek not', { selector: '.hint' })).toBeTruthy();

    const kind = within(settings).getByRole('combobox', { name: /Rapor türü/ }) as HTMLSelectElement;
    expect(kind.selectedOptions[0].textContent).toBe('Seçin...');
    await user.selectOptions(kind, 'uzun');
    await user.click(within(settings).getByRole('checkbox'));
    await user.click(within(settings).getByRole('button', { name: 'Vital bulgular' }));
    expect(within(settings).getByText('Evet')).toBeTruthy();
    expect(stored()).toEqual({ tur: 'uzun', kultur: true, bolumler: ['vital'] });

    await user.click(within(settings).getByRole('button', { name: 'Kaydet' }));
    await user.click(within(card).getByRole('button', { name: /Liste/ }));
    const summary = [...card.querySelectorAll('.summary-row')].map((r) => r.textContent);
    expect(summary).toEqual(['BölümlerVital bulgular', 'Kültür sonuçlarıEvet', 'Rapor notu-', 'Rapor türüUzun']);
  });

  it('reset dialog with several checkpoints deletes only the chosen ones', async () => {
    const user = userEvent.setup({ delay: null });
    host.answer('automation_resume_state', {
      hasCheckpoint: true,
      updatedAt: '2026-03-04T08:15:00Z',
      checkpoints: [{ key: 'checkpoint' }, { key: 'checkpoint-prova' }, { key: 'checkpoint-gece' }],
    });
    host.answer('automation_resume_clear', 1);
    await showList(OZEL_LIST);
    const card = screen.getByRole('article', { name: 'Liste' });
    expect(within(card).getByText(/Yarım kalan koşu var/)).toBeTruthy();
    await user.click(within(card).getByRole('button', { name: 'Sıfırla' }));
    const dialog = screen.getByRole('dialog', { name: 'Koşu sıfırlansın mı?' });
    expect(
      within(dialog)
        .getAllByRole('checkbox')
        .map((c) => c.parentElement!.textContent!.trim()),
    ).toEqual(['Ana koşu', 'Prova', 'Kayıt: gece']);
    expect(within(dialog).getByRole('button', { name: 'Seçilenleri sil' })).toHaveProperty('disabled', true);
    await user.click(within(dialog).getByLabelText('Prova'));
    await user.click(within(dialog).getByRole('button', { name: 'Seçilenleri sil' }));
    expect(host.callsOf('automation_resume_clear')).toEqual([{ automationId: 'liste', keys: ['checkpoint-prova'] }]);
  });

  it('removes an installed workflow after asking, and tells every list', async () => {
    const user = userEvent.setup({ delay: null });
    host.answer('marketplace_uninstall', null);
    await showList(OZEL_LIST);
    await user.click(within(screen.getByRole('article', { name: 'Liste' })).getByRole('button', { name: 'Ayarlar' }));
    const settings = screen.getByRole('dialog', { name: 'Liste — Ayarlar' });
    expect(within(settings).getByText('Bu otomasyon için ek ayar bulunmuyor.')).toBeTruthy();
    await user.click(within(settings).getByRole('button', { name: 'Kaldır' }));
    await user.click(within(settings).getByRole('button', { name: 'Evet, kaldır' }));
    expect(host.callsOf('marketplace_uninstall')).toEqual([{ automationId: 'liste' }]);
    expect(host.callsOf('host:event.emit').map((c) => c.event)).toContain(AUTOMATIONS_CHANGED);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('log box window', () => {
  it.each([
    ['the top of a long log', 5000, 0, { start: 0, end: 24 }],
    ['its end: the rows in view and fifteen above', 5000, 5000 * 21 - 180, { start: 4991 - 15, end: 5000 }],
    ['a short log', 6, 0, { start: 0, end: 6 }],
  ])('%s', (_n, count, scrollTop, expected) => {
    expect(logWindow(count, scrollTop)).toEqual(expected);
  });
});
