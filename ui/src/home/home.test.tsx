import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetAccountForTests } from '../account/accountStore';
import type { AutomationInfo } from '../automations/rules';
import { resetConsultations, setConsultations } from '../consultation/model';
import { navigationStore, takeSettingsTab } from '../frame/navigation';
import { hbysDialogs } from '../hbys/dialogs';
import { updaterStatus } from '../frame/statusSources';
import { keepAwakeStore, nightDutyStore } from '../hbys/nightDuty';
import { installMockHost } from '../host/mock';
import type { ReportEntry, RunEntry } from '../report/runs/mergeRuns';
import { engineStore } from '../startup/engine';
import { HelpScreen } from './HelpScreen';
import { HomeScreen } from './HomeScreen';
import { greeting, idInWords, quickStarts, runDetail, runName } from './homeModel';

const auto = (id: string, name = id): AutomationInfo => ({ id, name });
const report = (
  runId: string,
  automationId: string,
  patientCount = 3,
  startedAt: string | null = null,
): ReportEntry => ({
  kind: 'report',
  key: `report:${runId}`,
  runId,
  automationId,
  category: null,
  startedAt,
  patientCount,
  readable: true,
});

afterEach(() => cleanup());

describe('home rules', () => {
  it.each([
    ['Ayşe', 'Hoşgeldiniz, Ayşe.'],
    [null, 'Hoşgeldiniz.'],
    ['  ', 'Hoşgeldiniz.'],
  ])('greeting for %s', (name, text) => expect(greeting(name)).toBe(text));

  it.each([
    ['ilac-istem-ozeti', 'İlac İstem Ozeti'],
    ['yogun-bakim-vizit', 'Yogun Bakim Vizit'],
    ['ücret--listesi', 'Ücret Listesi'],
  ])('an id in words: %s', (id, words) => expect(idInWords(id)).toBe(words));

  it('names a run from the installed automations, else from its id', () => {
    const installed = [auto('hematoloji-vizit', 'Hematoloji vizit raporu')];
    expect(runName(report('r1', 'hematoloji-vizit'), installed)).toBe('Hematoloji vizit raporu');
    expect(runName(report('r2', 'eski-iz-akisi'), installed)).toBe('Eski İz Akisi');
    // an unreadable report is filed under the automation its run id names
    expect(runName({ ...report('20260101_ilac-ozeti', ''), readable: false }, installed)).toBe('İlac Ozeti');
  });

  it.each([
    [report('r', 'a', 12, '2026-03-05T08:04:00'), '12 hasta · 05.03 08:04'],
    [{ ...report('r', 'a'), readable: false }, 'okunamadı'],
    [
      {
        kind: 'artifact',
        key: 'k',
        runId: 'r',
        automationId: 'a',
        category: null,
        startedAt: null,
        fileCount: 4,
        fileCountTruncated: false,
        dir: '/x',
        status: null,
        legacy: false,
        dev: false,
      } as RunEntry,
      '4 dosya',
    ],
  ])('run detail %#', (run, text) => expect(runDetail(run)).toBe(text));

  it('orders quick starts by their newest run, never-run ones after in installed order, at most four', () => {
    const installed = ['a', 'b', 'c', 'd', 'e', 'gizli'].map((id) => auto(id));
    const runs = [report('1', 'c'), report('2', 'gizli'), report('3', 'a'), report('4', 'c')];
    const picked = quickStarts(installed, runs, (id) => id !== 'gizli').map((a) => a.id);
    expect(picked).toEqual(['c', 'a', 'b', 'd']);
  });
});

describe('home screen', () => {
  beforeEach(() => {
    installMockHost();
    resetAccountForTests();
    engineStore.setState({ sidecarReady: false });
  });

  it('shows "Yükleniyor…" and no quick starts while the engine is not ready, and no "Dikkat" without an offer', () => {
    render(<HomeScreen />);
    expect(within(screen.getByRole('region', { name: 'Son çalıştırmalar' })).getByText('Yükleniyor…')).toBeTruthy();
    expect(screen.queryByText('Hızlı başlat')).toBeNull();
    expect(screen.queryByText('Dikkat')).toBeNull();
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Hoşgeldiniz.');
  });

  it('night duty that cannot keep the computer awake shows "Açık" with a warning, not as all well', () => {
    nightDutyStore.setState({ enabled: true });
    render(<HomeScreen />);
    const tile = screen.getByText('Nöbet').closest('button')!;
    expect(tile.querySelector('.tile-value')!.className).toContain('tone-success');
    act(() => keepAwakeStore.setState({ active: false, error: 'login1 yok' }));
    expect(tile.querySelector('.tile-value')!.className).toContain('tone-warning');
    expect(tile.textContent).toBe('NöbetAçıkUyku engellenemedi');
    act(() => nightDutyStore.setState({ enabled: false }));
    expect(tile.textContent).toBe('NöbetKapalı');
    keepAwakeStore.setState({ active: false, error: null });
    // It opens where night duty is switched: the night-duty dialog.
    fireEvent.click(tile);
    expect(hbysDialogs.getState().nightDuty).toBe(true);
    expect(navigationStore.getState().screen).toBe('home');
    hbysDialogs.setState({ nightDuty: false });
  });

  it('the consultation tile shows the loading state, not "Takip yok / Başlat ›", until the first answer', () => {
    resetConsultations();
    render(<HomeScreen />);
    const tile = () => screen.getByText('Konsültasyon').closest('button')!;
    expect(tile().textContent).toBe('KonsültasyonYükleniyor…');
    act(() => setConsultations([]));
    expect(tile().textContent).toBe('KonsültasyonBağlantı yok');
  });
});

describe('help screen', () => {
  it('keeps one topic open at a time', () => {
    render(<HelpScreen />);
    const heads = screen.getAllByRole('button', { expanded: false });
    expect(heads.map((h) => h.querySelector('strong')?.textContent)).toEqual([
      'Uygulamaya dair',
      'Hesap ve hesap güvenliği',
      'HBYS yetkilendirmesi',
      'Hasta verileri ve güvenlik',
      'Otomasyonlar',
      'Masaüstü uygulamasında otomasyon',
      'Raporlar',
    ]);
    fireEvent.click(heads[0]);
    fireEvent.click(heads[3]);
    const open = screen.getAllByRole('button', { expanded: true });
    expect(open).toHaveLength(1);
    expect(open[0].textContent).toContain('Hasta verileri ve güvenlik');
    expect(screen.getByText(/AES-256-GCM/)).toBeTruthy();
    fireEvent.click(open[0]);
    expect(screen.queryAllByRole('button', { expanded: true })).toHaveLength(0);
  });

  it('"Hakkında ve sürüm bilgisi" opens the settings on "Hakkında", also while an update is offered', () => {
    updaterStatus.setState({ available: { version: '0.9.0' } });
    render(<HelpScreen />);
    fireEvent.click(screen.getByRole('button', { name: 'Hakkında ve sürüm bilgisi (Ayarlar → Hakkında)' }));
    expect(navigationStore.getState().screen).toBe('settings');
    expect(takeSettingsTab()).toBe('about');
    updaterStatus.setState({ available: null });
  });
});
