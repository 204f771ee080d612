import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { accountStore, resetAccountForTests } from '../account/accountStore';
import { setCloudBaseUrl } from '../cloud/client';
import { selectSettingsTab } from '../frame/navigation';
import { closeProblemReport, openProblemReport } from '../frame/statusSources';
import { installMockHost, type MockHost } from '../host/mock';
import { AccountTab, backupStatusLines } from './AccountTab';
import { clientSnapshot, type SnapshotSources } from './problemReport';
import { ProblemReportOverlay } from './ProblemReportDialog';
import { SettingsScreen } from './SettingsScreen';
import { settingsPasswordProblem, workplaceLine } from './texts';

let host: MockHost;
beforeEach(() => {
  host = installMockHost();
  resetAccountForTests();
});
afterEach(() => {
  cleanup();
  closeProblemReport();
});

describe('settings password checks, in their order', () => {
  it.each([
    ['kısa', 'kısa', 'kısa', 'Yeni parola en az 8 karakter olmalı.'],
    ['eski-parola', 'yeni-parola', 'yeni-parolx', 'Yeni parola ile tekrarı eşleşmiyor.'],
    ['eski-parola', 'eski-parola', 'eski-parola', 'Yeni parola eskisinden farklı olmalı.'],
    ['eski', 'abcdefg', 'farklı-tekrar', 'Yeni parola en az 8 karakter olmalı.'],
    // nine plain characters pass here, though registration's full rule would refuse them
    ['eski-parola', 'abcdefghi', 'abcdefghi', null],
  ])('%s → %s / %s', (current, next, again, expected) => {
    expect(settingsPasswordProblem(current, next, again)).toBe(expected);
  });
});

describe('workplace line', () => {
  const list = {
    orgs: [{ id: 'o1', name: 'Şehir Hastanesi' }],
    units: [{ id: 'b1', orgId: 'o1', name: 'Hematoloji' }],
  };
  it.each([
    [null, list, 'Birim seçilmedi.'],
    [{ orgId: 'o1' }, list, 'Şehir Hastanesi · birim seçilmedi'],
    [{ orgId: 'o1', unitId: 'b1' }, list, 'Şehir Hastanesi · Hematoloji'],
    [{ orgId: 'o1', unitId: 'b9' }, list, 'Şehir Hastanesi · b9 (kullanım dışı)'],
    [{ orgId: 'o9', unitId: 'b1' }, list, 'o9 (kullanım dışı) · Hematoloji'],
    [{ orgId: 'o1', unitId: 'b1' }, null, 'o1 · b1'],
  ])('%o', (workplace, l, expected) => {
    expect(workplaceLine(workplace, l)).toBe(expected);
  });
});

describe('key backup status', () => {
  it.each([
    [null, ['Yedek yok — cihaz değişiminde verinizi kaybetme riski.']],
    [{ exists: true, updatedAt: null }, ['Anahtarınız buluta yedeklendi.']],
    [{ exists: true, updatedAt: '2026-03-05T10:00:00' }, ['Anahtarınız buluta yedeklendi (son: 05.03.2026).']],
    [
      { exists: true, updatedAt: '2026-03-05T10:00:00', lastReadAt: '2026-03-06T08:07:00' },
      [
        'Anahtarınız buluta yedeklendi (son: 05.03.2026).',
        'Yedeğiniz en son 06.03.2026 08:07 tarihinde okundu (geri yükleme). Bu siz değilseniz parolanızı değiştirin.',
      ],
    ],
  ])('%o', (status, lines) => {
    expect(backupStatusLines(status)).toEqual(lines);
  });
});

describe('client snapshot', () => {
  const base: SnapshotSources = {
    hbys: { currentAccount: null, hbysError: null },
    signedIn: false,
    consultation: { pollError: null, pendingCount: 0, lastPollAt: null },
    nightDuty: false,
    updateAvailable: false,
    now: 100_000,
  };
  it.each([
    [{}, { hbys: 'bağlı değil', cloud: 'oturum yok', konsültasyon: 'izleme kapalı', 'nöbet modu': 'kapalı' }],
    [
      {
        hbys: { currentAccount: { id: 'dr-ayse' }, hbysError: null },
        signedIn: true,
        consultation: { pollError: null, pendingCount: 3, lastPollAt: 58_000 },
        nightDuty: true,
        updateAvailable: true,
      },
      {
        hbys: 'bağlı (dr-ayse)',
        cloud: 'oturum açık',
        konsültasyon: 'aktif — 3 bekleyen, son sorgu 42s önce',
        'nöbet modu': 'açık',
        güncelleme: 'yeni sürüm mevcut, kurulmamış',
      },
    ],
    [
      {
        hbys: { currentAccount: { id: 'manual-session', isManual: true }, hbysError: null },
        consultation: { pollError: 'HTTP 500', pendingCount: 0, lastPollAt: 1 },
      },
      { hbys: 'manuel', cloud: 'oturum yok', konsültasyon: 'sorgu hatalı — HTTP 500', 'nöbet modu': 'kapalı' },
    ],
    [
      { hbys: { currentAccount: null, hbysError: 'oturum düştü' } },
      { hbys: 'kopuk — oturum düştü', cloud: 'oturum yok', konsültasyon: 'izleme kapalı', 'nöbet modu': 'kapalı' },
    ],
  ])('%o', (patch, expected) => {
    expect(clientSnapshot({ ...base, ...(patch as Partial<SnapshotSources>) })).toEqual(expected);
  });
});

describe('settings screen', () => {
  it('opens on a chosen tab once, then on "Hesap"', () => {
    selectSettingsTab('update');
    host.answer('check_for_update', null);
    const first = render(<SettingsScreen />);
    expect(screen.getByRole('tab', { name: 'Güncelleme' }).getAttribute('aria-selected')).toBe('true');
    first.unmount();
    render(<SettingsScreen />);
    expect(screen.getByRole('tab', { name: 'Hesap' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('Helvo hesabı yüklenmedi.')).toBeTruthy();
  });

  it('lists the tabs in their order', () => {
    render(<SettingsScreen />);
    expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual(['Hesap', 'Tema', 'Güncelleme', 'Hakkında']);
  });
});

describe('problem report dialog', () => {
  it('refuses a blank description before any command and sends snake_case arguments', async () => {
    host.answer('diagnostic_collect_bundle', { appVersion: '0.8.3', os: 'linux', arch: 'x86_64', helvoLogTail: [] });
    host.answer('diagnostic_submit', { reportId: 'R-42' });
    act(() => openProblemReport('   '));
    render(<ProblemReportOverlay />);
    fireEvent.click(screen.getByRole('button', { name: 'Gönder' }));
    expect(await screen.findByText('Lütfen sorunu kısaca açıklayın.')).toBeTruthy();
    expect(host.callsOf('diagnostic_submit')).toHaveLength(0);

    fireEvent.click(screen.getByRole('checkbox'));
    fireEvent.change(screen.getByLabelText('Sorunun kısa özeti'), { target: { value: '  Rapor açılmıyor  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Gönder' }));
    expect(await screen.findByText('R-42')).toBeTruthy();
    expect(host.callsOf('diagnostic_submit')).toEqual([
      {
        args: {
          description: 'Rapor açılmıyor',
          include_logs: false,
          severity: 'user_report',
          access_token: null,
          client_state: null,
        },
      },
    ]);
  });

  it("keeps the form filled when the program refuses, and shows the preview's last 40 lines", async () => {
    const tail = Array.from({ length: 60 }, (_, i) => `satır ${i}`);
    host.answer('diagnostic_collect_bundle', { appVersion: '0.8.3', os: 'linux', arch: 'x86_64', helvoLogTail: tail });
    host.fail('diagnostic_submit', 'Sunucuya ulaşılamadı');
    act(() => openProblemReport('Konsültasyon sorgusu hata veriyor: HTTP 500'));
    render(<ProblemReportOverlay />);
    fireEvent.click(await screen.findByText(/Gönderilecekler \(linux, v0\.8\.3\)/));
    const log = screen.getByText(/satır 59/);
    expect(log.textContent!.split('\n')).toEqual(tail.slice(20));
    fireEvent.click(screen.getByRole('button', { name: 'Gönder' }));
    expect(await screen.findByText('Sunucuya ulaşılamadı')).toBeTruthy();
    expect((screen.getByLabelText('Sorunun kısa özeti') as HTMLTextAreaElement).value).toBe(
      'Konsültasyon sorgusu hata veriyor: HTTP 500',
    );
    expect(host.callsOf('diagnostic_collect_bundle')[0]).toMatchObject({ lines: 500 });
  });
});

describe('e-mail verification resend', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('stays disabled for 30 s after a successful send, counting down', async () => {
    vi.useFakeTimers();
    setCloudBaseUrl('https://cloud.test');
    const sent: string[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string, init: RequestInit) => {
        if (url.endsWith('/auth/verify-email/resend')) {
          sent.push(JSON.parse(String(init.body)).email);
          return new Response(null, { status: 204 });
        }
        return new Response(JSON.stringify({ code: 'NOT_FOUND', message: 'yok' }), { status: 404 });
      }),
    );
    accountStore.setState({
      user: { id: 'u-1', email: 'ayse@hastane.test', firstName: 'Ayşe', lastName: 'Demir', emailVerifiedAt: null },
    });
    render(<AccountTab />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Yeniden gönder' }));
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(sent).toEqual(['ayse@hastane.test']);
    expect(screen.getByText('Doğrulama maili gönderildi. Kutunu kontrol et.')).toBeTruthy();
    const button = () => screen.getByRole('button', { name: /^Tekrar|^Yeniden gönder$/ }) as HTMLButtonElement;
    expect([button().textContent, button().disabled]).toEqual(['Tekrar (30)', true]);
    for (let s = 0; s < 29; s++) await act(() => vi.advanceTimersByTimeAsync(1000));
    expect([button().textContent, button().disabled]).toEqual(['Tekrar (1)', true]);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect([button().textContent, button().disabled]).toEqual(['Yeniden gönder', false]);
  });
});
