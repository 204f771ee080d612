import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { problemReport } from '../frame/statusSources';
import { resetUserScopeForTests, serveUserForTests } from '../account/userScope';
import { installMockHost, type MockHost } from '../host/mock';
import { nightDutyStore } from '../hbys/nightDuty';
import { hbysSessionStore, resetHbysSessionForTests } from '../hbys/sessionStore';
import { engineStore } from '../startup/engine';
import { resetAlarmForTests, type ActiveAlarm } from './alarm';
import { ConsultationScreen } from './ConsultationScreen';
import { consultation } from './fixtures';
import { consultationTrackerSettings, resetConsultationModelForTests } from './model';
import { newRule, type AlarmRule } from './rules';
import { resetTrackerForTests } from './tracker';

let host: MockHost;
// These tests type and click through whole dialogs: on a busy machine they take longer than the default 5 s.
vi.setConfig({ testTimeout: 20_000 });

beforeEach(async () => {
  localStorage.clear();
  host = installMockHost();
  resetHbysSessionForTests();
  resetConsultationModelForTests();
  resetAlarmForTests();
  resetTrackerForTests();
  resetUserScopeForTests();
  serveUserForTests('u-ayse');
  nightDutyStore.setState({ enabled: false });
  engineStore.setState({ sidecarReady: true });
  for (const cmd of [
    'consultation_stop_polling',
    'consultation_start_polling',
    'consultation_mark_read',
    'alarm_set_rules',
  ]) {
    host.answer(cmd, null);
  }
  host.answer('consultation_get_all', []);
  host.answer('hbys_get_credentials_info', { hasSaved: true });
  host.answer('alarm_get_state', { active: [], snoozed: [] });
  host.answer('alarm_get_rules', { rules: [] });
  await hbysSessionStore.init();
  await host.bridge.ready();
  // Play requests of the overlay's sound reach a silent stand-in of the audio element.
  vi.spyOn(window.HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  vi.spyOn(window.HTMLMediaElement.prototype, 'pause').mockImplementation(() => undefined);
  // The cloud notification has no cloud address here; its failure line is expected.
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const connect = () =>
  act(() => host.fire('sidecar:session_status', { accountId: 'manual-session', state: 'connected', message: '' }));

const minutesAgo = (m: number) => new Date(Date.now() - m * 60_000 - 5_000).toISOString();

async function shown(items = [consultation('a')], rules: AlarmRule[] = []) {
  host.answer('consultation_get_all', items);
  host.answer('alarm_get_rules', { rules });
  render(<ConsultationScreen />);
  if (items.length) await screen.findByText(items[0].patientRef, { exact: false });
  else await screen.findByText('Bekleyen konsültasyon yok');
}

describe('consultation list', () => {
  it('shows accepted and cancelled requests apart, with their state in place of a wait', async () => {
    const user = userEvent.setup();
    await shown([
      consultation('wait', { receivedAt: minutesAgo(20), department: 'Nöroloji' }),
      consultation('done', { receivedAt: minutesAgo(72), status: 'accepted', triage: 'Kırmızı' }),
      consultation('gone', { receivedAt: minutesAgo(90), status: 'cancelled', department: 'Üroloji' }),
    ]);
    const waiting = screen.getByRole('region', { name: 'Bekleyen Konsültasyonlar' });
    const apart = screen.getByRole('region', { name: 'Kabul edilen veya iptal edilen' });
    expect(screen.getByText('· 1 kayıt')).toBeTruthy();
    const label = (c: HTMLElement) => c.getAttribute('aria-label');
    expect(
      within(waiting)
        .getAllByRole('button', { name: /· P-/ })
        .filter((c) => !apart.contains(c))
        .map(label),
    ).toEqual(['Nöroloji · P-wait']);
    const answered = within(apart).getAllByRole('button', { name: /· P-/ });
    expect(answered.map(label)).toEqual(['Üroloji · P-gone', 'Kardiyoloji · P-done']);
    expect(answered.map((c) => c.querySelector('.consult-side')!.textContent)).toEqual([
      expect.stringMatching(/^İptal edildi\d\d:\d\dOkundu$/),
      expect.stringMatching(/^Kabul edildi\d\d:\d\dOkundu$/),
    ]);
    expect(apart.querySelector('.consult-wait')).toBeNull();
    await user.click(answered[1]);
    const dialog = await screen.findByRole('dialog', { name: 'Kardiyoloji konsültasyonu' });
    expect(within(dialog).getByText('Kabul edildi')).toBeTruthy();
    expect(within(dialog).queryByText(/bekledi/)).toBeNull();
  });

  it('lists longest waiting first as of now, opens the detail by click or key, and marks read from card and dialog', async () => {
    const user = userEvent.setup();
    // Polled some minutes ago: the waits shown are those of now, and so is the order.
    await shown([
      consultation('new', { receivedAt: minutesAgo(5), ageMinutes: 1, department: 'Nöroloji' }),
      consultation('old', {
        receivedAt: minutesAgo(75),
        ageMinutes: 71,
        priority: 'urgent',
        triage: 'Kırmızı',
        department: 'Kardiyoloji',
        istemSebebi: 'Göğüs ağrısı',
      }),
      consultation('mid', {
        receivedAt: minutesAgo(30),
        ageMinutes: 80,
        triage: 'Sarı',
        department: 'Üroloji',
        notificationRead: true,
      }),
    ]);
    const cards = screen.getAllByRole('button', { name: /· P-/ });
    expect(cards.map((c) => c.getAttribute('aria-label'))).toEqual([
      'Kardiyoloji · P-old',
      'Üroloji · P-mid',
      'Nöroloji · P-new',
    ]);
    expect(within(cards[0]).getByText('ACİL')).toBeTruthy();
    expect(within(cards[0]).getByText('75').className).toContain('tone-danger');
    expect(within(cards[1]).getByText('30').className).toContain('tone-warning');
    expect(within(cards[2]).getByText('5').className).toContain('tone-muted');
    expect(cards[0].className).toContain('triage-red');
    expect(screen.getByText('· 3 kayıt')).toBeTruthy();

    // The card's own button flips the mark without opening the dialog.
    await user.click(within(cards[1]).getByRole('button', { name: 'Okunmadı' }));
    expect(host.callsOf('consultation_mark_read')).toEqual([{ id: 'mid', read: false }]);
    expect(screen.queryByRole('dialog')).toBeNull();

    cards[0].focus();
    await user.keyboard('{Enter}');
    const dialog = await screen.findByRole('dialog', { name: 'Kardiyoloji konsültasyonu' });
    expect(within(dialog).getByText('Dahiliye → Kardiyoloji')).toBeTruthy();
    expect(within(dialog).getByText('1 sa 15 dk bekledi')).toBeTruthy();
    expect(within(dialog).getByText('Göğüs ağrısı')).toBeTruthy();
    await user.click(within(dialog).getByRole('button', { name: 'Okundu işaretle' }));
    expect(host.callsOf('consultation_mark_read').at(-1)).toEqual({ id: 'old', read: true });
    expect(screen.queryByRole('dialog')).toBeNull();

    cards[2].focus();
    await user.keyboard(' ');
    expect(await screen.findByRole('dialog', { name: 'Nöroloji konsültasyonu' })).toBeTruthy();
  });

  it('"Şimdi Sorgula" is enabled only while connected and tracking', async () => {
    await shown([]);
    const button = screen.getByRole('button', { name: 'Şimdi Sorgula' });
    expect([button.hasAttribute('disabled'), button.title]).toEqual([true, 'HBYS bağlantısı yok']);
    connect();
    expect([button.hasAttribute('disabled'), button.title]).toEqual([false, 'Şimdi sorgula']);
    act(() => consultationTrackerSettings.setState({ enabled: false }));
    expect([button.hasAttribute('disabled'), button.title]).toEqual([true, 'Konsültasyon takibi kapalı']);
  });

  it('the interval dialog refuses 0 min 10 s and more than 10 min, and sets a valid interval', async () => {
    const user = userEvent.setup();
    await shown([]);
    await user.click(screen.getByRole('button', { name: 'Sıklık: ~1 dk' }));
    const dialog = screen.getByRole('dialog', { name: 'Sorgu sıklığı' });
    const [minutes, seconds] = within(dialog).getAllByRole('combobox');
    const apply = within(dialog).getByRole('button', { name: 'Güncelle' });
    await user.selectOptions(minutes, '0');
    await user.selectOptions(seconds, '10');
    expect(within(dialog).getByText('En az 15 saniye olmalı.')).toBeTruthy();
    expect(apply.hasAttribute('disabled')).toBe(true);
    await user.selectOptions(minutes, '10');
    await user.selectOptions(seconds, '5');
    expect(within(dialog).getByText('En çok 10 dakika olabilir.')).toBeTruthy();
    await user.selectOptions(minutes, '1');
    await user.selectOptions(seconds, '30');
    await user.click(apply);
    expect(consultationTrackerSettings.getState().intervalSecs).toBe(90);
    expect(screen.getByRole('button', { name: 'Sıklık: ~1 dk 30 sn' })).toBeTruthy();
  });
});

describe('status row', () => {
  it('shows the poll error with "Sorun bildir" opening a prefilled report', async () => {
    const user = userEvent.setup();
    await shown([]);
    connect();
    act(() => host.fire('consultation:poll_error', { message: 'HBYS zaman aşımı' }));
    expect(screen.getByText('HBYS bağlı — son sorgu hatalı, kayıtlar güncel olmayabilir')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Sorun bildir' }));
    expect(problemReport.getState()).toEqual({
      open: true,
      prefill: 'Konsültasyon sorgusu hata veriyor: HBYS zaman aşımı',
    });
  });

  it('"Takibi başlat" switches tracking and night duty on; the advice strip follows night duty', async () => {
    const user = userEvent.setup();
    act(() => consultationTrackerSettings.setState({ enabled: false }));
    await shown([]);
    connect();
    expect(screen.getByText('Nöbet modu kapalı.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Nöbet' }).title).toBe(
      'Nöbet modu kapalı — açmak ve otomatik giriş hesabını yönetmek için tıklayın',
    );
    await user.click(screen.getByRole('button', { name: 'Takibi başlat' }));
    expect(consultationTrackerSettings.getState().enabled).toBe(true);
    expect(nightDutyStore.getState().enabled).toBe(true);
    expect(screen.queryByText('Nöbet modu kapalı.')).toBeNull();
    expect(screen.getByRole('button', { name: 'Nöbet modu' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Takibi durdur' })).toBeTruthy();
  });
});

describe('rules', () => {
  it('a legacy "after" rule opens as 22:00 → 00:00 and is saved back as a time range with the whole set', async () => {
    const user = userEvent.setup();
    const legacy = {
      ...newRule(0, () => 'r1'),
      name: 'Gece',
      schedule: { type: 'after', start: '22:00' },
    } as AlarmRule;
    const other = newRule(1, () => 'r2');
    await shown([], [legacy, other]);
    await user.click(await screen.findByRole('button', { name: /Gece/ }));
    const editor = screen.getByRole('dialog', { name: 'Bildirimi Düzenle' });
    expect((within(editor).getByLabelText('Başlangıç') as HTMLInputElement).value).toBe('22:00');
    expect((within(editor).getByLabelText('Bitiş') as HTMLInputElement).value).toBe('00:00');
    expect(within(editor).getByRole('button', { name: 'Koşulu sil' }).hasAttribute('disabled')).toBe(true);

    const name = within(editor).getByPlaceholderText('Örn: Acil — 30 dk bekleyen');
    await user.clear(name);
    await user.type(name, '   ');
    expect(within(editor).getByRole('button', { name: 'Kaydet' }).hasAttribute('disabled')).toBe(true);
    await user.clear(name);
    await user.type(name, '  Gece vardiyası ');
    await user.selectOptions(within(editor).getByLabelText('Koşul türü'), 'priority');
    expect(within(editor).queryByLabelText('İşleç')).toBeNull();
    await user.click(within(editor).getByRole('button', { name: 'Kaydet' }));

    await waitFor(() => expect(host.callsOf('alarm_set_rules')).toHaveLength(1));
    const sent = host.callsOf('alarm_set_rules')[0].rules.rules;
    expect(sent.map((r: AlarmRule) => r.id)).toEqual(['r1', 'r2']);
    expect(sent[0]).toMatchObject({
      name: 'Gece vardiyası',
      schedule: { type: 'timeRange', start: '22:00', end: '00:00' },
      conditions: [{ type: 'priority', op: 'in', value: ['urgent'] }],
    });
    expect(await screen.findByText('Öncelik listede Acil · zamanlı')).toBeTruthy();
  });

  it('the switch, deletion and a new rule each send the whole set', async () => {
    const user = userEvent.setup();
    await shown([], [newRule(0, () => 'r1')]);
    await user.click(await screen.findByRole('switch', { name: 'Kapat' }));
    await waitFor(() => expect(host.callsOf('alarm_set_rules').at(-1)?.rules.rules[0].enabled).toBe(false));
    await user.click(screen.getByRole('button', { name: '+ Yeni kural' }));
    const editor = screen.getByRole('dialog', { name: 'Yeni Bildirim' });
    expect((within(editor).getByPlaceholderText('Örn: Acil — 30 dk bekleyen') as HTMLInputElement).value).toBe(
      'Bildirim 2',
    );
    await user.click(within(editor).getByRole('button', { name: 'Kaydet' }));
    await waitFor(() => expect(host.callsOf('alarm_set_rules').at(-1)?.rules.rules).toHaveLength(2));
    await user.click(screen.getByRole('button', { name: 'Düzenle' }));
    await user.click(screen.getAllByRole('button', { name: 'Kuralı sil' })[0]);
    await waitFor(() =>
      expect(
        host
          .callsOf('alarm_set_rules')
          .at(-1)
          ?.rules.rules.map((r: AlarmRule) => r.name),
      ).toEqual(['Bildirim 2']),
    );
  });
});

describe('alarm overlay', () => {
  const fire = (active: ActiveAlarm[]) => act(() => host.fire('alarm:state', { active, snoozed: [] }));
  const alarm = (ruleId: string, ruleName: string, ids: string[]): ActiveAlarm => ({
    ruleId,
    ruleName,
    triggeredAt: '2026-12-14T22:05:00Z',
    consultationIds: ids,
  });

  it('shows the first of two alarms with "1 / 2"; acknowledging shows the second; it rings', async () => {
    const user = userEvent.setup();
    const play = window.HTMLMediaElement.prototype.play as unknown as ReturnType<typeof vi.fn>;
    await shown(
      [
        consultation('k1', { receivedAt: minutesAgo(45), ageMinutes: 45, triage: 'Kırmızı' }),
        consultation('k2', { receivedAt: minutesAgo(70), ageMinutes: 70 }),
      ],
      [newRule(0, () => 'r1'), newRule(1, () => 'r2')],
    );
    await waitFor(() => expect(screen.getByText('Bildirim 1')).toBeTruthy());
    fire([alarm('r1', 'Bildirim 1', ['k1', 'k2']), alarm('r2', 'Bildirim 2', ['k2'])]);
    const overlay = screen.getByRole('alertdialog', { name: 'Bildirim tetiklendi' });
    expect(within(overlay).getByText('1 / 2').title).toBe('Bu alarmla birlikte 1 alarm daha bekliyor');
    expect(overlay.querySelector('.alarm-figures .tone-danger')?.textContent).toBe('70');
    expect(within(overlay).getByText('1 kırmızı triaj')).toBeTruthy();
    expect(within(overlay).queryByRole('button', { name: 'Okundu' })).toBeNull();
    expect(within(overlay).getByRole('button', { name: 'Hepsini kapat' })).toBeTruthy();
    expect(play).toHaveBeenCalled();
    expect(screen.getByText('ALARM AKTİF')).toBeTruthy();

    host.answer('alarm_dismiss', { active: [alarm('r2', 'Bildirim 2', ['k2'])], snoozed: [] });
    await user.click(within(overlay).getByRole('button', { name: 'Anlaşıldı' }));
    expect(host.callsOf('alarm_dismiss')).toEqual([{ ruleId: 'r1' }]);
    await waitFor(() => expect(screen.getByRole('alertdialog').textContent).toContain('Bildirim 2'));
    expect(screen.queryByText('1 / 2')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Hepsini kapat' })).toBeNull();

    host.answer('alarm_snooze', {
      active: [],
      snoozed: [{ ...alarm('r2', 'Bildirim 2', ['k2']), snoozeUntil: new Date(Date.now() + 90_000).toISOString() }],
    });
    await user.click(screen.getByRole('button', { name: '10 dk' }));
    expect(host.callsOf('alarm_snooze')).toEqual([{ ruleId: 'r2', minutes: 10 }]);
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    const snoozed = screen.getByRole('region', { name: 'Ertelenen Bildirimler' });
    expect(within(snoozed).getByText(/'a kadar · ~2 dk$/)).toBeTruthy();
    expect(screen.getByText('Ertelendi')).toBeTruthy();
  });

  it('a rule without the overlay rings in the background and marks its bell', async () => {
    const quiet = { ...newRule(0, () => 'r1'), showOverlay: false };
    await shown([consultation('k1')], [quiet]);
    await screen.findByText('Bildirim 1');
    fire([alarm('r1', 'Bildirim 1', ['k1'])]);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(screen.getByTitle('Tetiklendi (arka planda — modal kapalı)')).toBeTruthy();
    expect(window.HTMLMediaElement.prototype.play).toHaveBeenCalled();
  });

  it('counts waits as of now, not as of the last poll, and lists the longest waiting first as the list does', async () => {
    // Polled four minutes ago, when the request had waited 26 minutes: it has waited 30 by now.
    await shown(
      [
        consultation('k1', { receivedAt: minutesAgo(30), ageMinutes: 26 }),
        consultation('k0', { receivedAt: minutesAgo(12), ageMinutes: 8 }),
      ],
      [newRule(0, () => 'r1')],
    );
    await screen.findByText('Bildirim 1');
    fire([alarm('r1', '30 dk bekleyen', ['k0', 'k1'])]);
    const overlay = screen.getByRole('alertdialog');
    expect(overlay.querySelector('.alarm-figures .tone-warning')?.textContent).toBe('30');
    expect([...overlay.querySelectorAll('.consult-wait')].map((e) => e.textContent)).toEqual(['30', '12']);
  });

  it('a sound that cannot be played is said in the overlay and beside "ALARM AKTİF", and goes with the alarm', async () => {
    vi.mocked(window.HTMLMediaElement.prototype.play).mockRejectedValue(
      new DOMException('no device', 'NotAllowedError'),
    );
    await shown([consultation('k1')], [newRule(0, () => 'r1')]);
    await screen.findByText('Bildirim 1');
    fire([alarm('r1', 'Bildirim 1', ['k1'])]);
    const overlay = screen.getByRole('alertdialog');
    expect(
      await within(overlay).findByText(/^Alarm sesi çalınamadı — bilgisayarın ses çıkışını denetleyin/),
    ).toBeTruthy();
    expect(screen.getByText('Ses çalınamadı')).toBeTruthy();
    fire([]);
    await waitFor(() => expect(screen.queryByText('Ses çalınamadı')).toBeNull());
  });

  it('over an open dialog it takes the focus and the keyboard, and gives them back when acknowledged', async () => {
    const user = userEvent.setup();
    await shown([consultation('k1')], [newRule(0, () => 'r1')]);
    await user.click(screen.getByRole('button', { name: /· P-k1/ }));
    const detail = screen.getByRole('dialog');
    const inDetail = within(detail).getAllByRole('button')[0];
    inDetail.focus();

    fire([alarm('r1', 'Bildirim 1', ['k1'])]);
    const overlay = screen.getByRole('alertdialog');
    expect(document.activeElement).toBe(overlay);
    const visited = new Set<HTMLElement>();
    for (let i = 0; i < 8; i++) {
      await user.tab();
      visited.add(document.activeElement as HTMLElement);
    }
    expect([...visited].every((el) => overlay.contains(el))).toBe(true);
    expect(visited.has(within(overlay).getByRole('button', { name: 'Anlaşıldı' }))).toBe(true);
    await user.keyboard('{Escape}');
    expect(detail.isConnected).toBe(true); // the dialog beneath stays
    expect(screen.getByRole('alertdialog')).toBeTruthy();

    host.answer('alarm_dismiss', { active: [], snoozed: [] });
    await user.click(within(overlay).getByRole('button', { name: 'Anlaşıldı' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(document.activeElement).toBe(inDetail);
    await user.keyboard('{Escape}');
    expect(detail.isConnected).toBe(false); // the dialog has the keyboard again
  });

  it('the overlay does not close by a click outside or Escape', async () => {
    await shown([consultation('k1')], [newRule(0, () => 'r1')]);
    await screen.findByText('Bildirim 1');
    fire([alarm('r1', 'Bildirim 1', ['k1'])]);
    const overlay = screen.getByRole('alertdialog');
    fireEvent.mouseDown(overlay.parentElement!);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.getByRole('alertdialog')).toBeTruthy();
    expect(host.callsOf('alarm_dismiss')).toEqual([]);
  });
});
