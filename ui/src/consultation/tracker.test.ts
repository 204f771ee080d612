import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { consultationStatus } from '../frame/statusSources';
import { accountStore } from '../account/accountStore';
import { resetUserScopeForTests, serveUserForTests, settleProgramUser, startUserScope } from '../account/userScope';
import { installMockHost, type MockHost } from '../host/mock';
import { hbysDialogs } from '../hbys/dialogs';
import { nightDutyStore } from '../hbys/nightDuty';
import { hbysSessionStore, resetHbysSessionForTests } from '../hbys/sessionStore';
import { engineStore } from '../startup/engine';
import { alarmStore, resetAlarmForTests } from './alarm';
import { consultation } from './fixtures';
import {
  consultationEventLog,
  consultationStore,
  consultationTrackerSettings,
  resetConsultationModelForTests,
  setTrackingInterval,
  watchdogBanner,
} from './model';
import { fetchNow, markRead, resetTrackerForTests, savedAccount, screenAlarmActions, startTracker } from './tracker';

let host: MockHost;
let stop: (() => void) | null = null;

const POLLING = ['consultation_stop_polling', 'consultation_start_polling'];
const pollingCalls = () =>
  host.calls
    .filter((c) => POLLING.includes(c.cmd))
    .map((c) => (c.cmd === 'consultation_start_polling' ? ['start', c.args.intervalSecs] : ['stop']));
const messages = () => consultationEventLog.getState().entries.map((e) => [e.message, e.severity]);
const settle = () => new Promise((r) => setTimeout(r, 0));
const connect = () =>
  host.fire('sidecar:session_status', { accountId: 'manual-session', state: 'connected', message: 'Giriş başarılı' });

beforeEach(async () => {
  localStorage.clear();
  host = installMockHost();
  resetHbysSessionForTests();
  resetConsultationModelForTests();
  resetAlarmForTests();
  resetTrackerForTests();
  resetUserScopeForTests();
  serveUserForTests('u-ayse');
  engineStore.setState({ sidecarReady: false });
  for (const cmd of ['consultation_stop_polling', 'consultation_start_polling', 'consultation_mark_read'])
    host.answer(cmd, null);
  host.answer('consultation_get_all', []);
  host.answer('hbys_get_credentials_info', { hasSaved: false });
  host.answer('alarm_get_state', { active: [], snoozed: [] });
  host.answer('alarm_get_rules', { rules: [] });
  await hbysSessionStore.init();
  await host.bridge.ready();
});

afterEach(() => {
  stop?.();
  stop = null;
  vi.useRealTimers();
});

async function started() {
  stop = startTracker();
  await vi.waitFor(() => expect(host.callsOf('consultation_stop_polling').length).toBeGreaterThan(0));
  await settle();
}

describe('polling control', () => {
  it('without a current session only stops; the start follows when the session connects; every re-run stops first', async () => {
    await started();
    expect(pollingCalls()).toEqual([['stop']]);
    connect();
    await vi.waitFor(() => expect(pollingCalls()).toEqual([['stop'], ['stop'], ['start', 60]]));
    const start = host.callsOf('consultation_start_polling')[0];
    expect(start).toEqual({ accountId: 'manual-session', birimId: 1529, intervalSecs: 60 });

    setTrackingInterval(95);
    await vi.waitFor(() => expect(pollingCalls().slice(3)).toEqual([['stop'], ['start', 95]]));

    consultationTrackerSettings.setState({ enabled: false });
    await vi.waitFor(() => expect(pollingCalls().slice(5)).toEqual([['stop']]));
    await settle();
    expect(messages()).toContainEqual(['Konsültasyon takibi kapalı', 'info']);
    expect(messages()).toContainEqual(['Periyodik takip başladı: Enfeksiyon Hast. Konsültasyon (~95sn)', 'success']);

    stop!();
    stop = null;
    await vi.waitFor(() => expect(pollingCalls().slice(6)).toEqual([['stop']]));
  });

  it('a failed start is logged; a failed stop does not keep the start from running', async () => {
    host.fail('consultation_stop_polling', 'durmadı');
    host.fail('consultation_start_polling', 'HBYS URL ayarlanmamış');
    connect();
    await started();
    await vi.waitFor(() =>
      expect(messages()).toContainEqual(['Polling başlatılamadı: HBYS URL ayarlanmamış', 'warning']),
    );
  });
});

describe('consultation data', () => {
  it('loads at start, takes updates, and a successful poll after an error clears it', async () => {
    host.answer('consultation_get_all', [consultation('a')]);
    await started();
    expect(consultationStore.getState().items.map((c) => c.id)).toEqual(['a']);
    host.fire('consultation:poll_error', { message: 'AUTH_SESSION_LOST' });
    expect(consultationStore.getState().error).toBe('AUTH_SESSION_LOST');
    expect(consultationStatus.getState().pollError).toBe('AUTH_SESSION_LOST');
    host.fire('consultation:updated', [consultation('a'), consultation('b')]);
    expect(consultationStore.getState().error).toBeNull();
    // HBYS is away here: the two pending requests are still counted, as home counts them.
    expect(consultationStatus.getState()).toMatchObject({
      active: true,
      pollError: null,
      pendingCount: 2,
      summaryText: '2 bekleyen',
      connected: false,
    });
  });

  it('marks read and reloads; a failure sets the error', async () => {
    await started();
    host.answer('consultation_get_all', [consultation('a', { notificationRead: true })]);
    await markRead('a', true);
    expect(host.callsOf('consultation_mark_read')).toEqual([{ id: 'a', read: true }]);
    expect(consultationStore.getState().items[0].notificationRead).toBe(true);
    host.fail('consultation_mark_read', 'kayıt yok');
    await markRead('a', false);
    expect(consultationStore.getState().error).toBe('kayıt yok');
  });

  it.each([
    [3, ['3 bekleyen konsültasyon', 'success']],
    [0, ['0 bekleyen konsültasyon', 'info']],
  ])('"Şimdi Sorgula" answering %s', async (answer, line) => {
    host.answer('consultation_fetch_now', answer);
    await fetchNow();
    expect(host.callsOf('consultation_fetch_now')).toEqual([{ accountId: 'manual-session', birimId: 1529 }]);
    expect(messages().slice(0, 2).reverse()).toEqual([
      ['Sorgulanıyor: Enfeksiyon Hast. Konsültasyon...', 'info'],
      line,
    ]);
  });

  it('"Şimdi Sorgula" failing logs the error', async () => {
    host.fail('consultation_fetch_now', 'HBYS URL ayarlanmamış');
    await fetchNow();
    expect(messages()[0]).toEqual(['Sorgu başarısız: HBYS URL ayarlanmamış', 'warning']);
  });
});

describe('a change of user', () => {
  it("empties the list, the log and the banner at once, ignores the previous user's reports, stops and clears the program's store, then loads the next user's", async () => {
    host.answer('consultation_get_all', [consultation('a')]);
    host.answer('consultation_clear', null);
    host.answer('set_current_user', null);
    startUserScope();
    await started();
    host.fire('session:reauth_failed');
    expect(consultationStore.getState().items.map((c) => c.id)).toEqual(['a']);
    expect(watchdogBanner.getState().status).toBe('failed');

    host.answer('consultation_get_all', []);
    accountStore.setState({ user: { id: 'u-mehmet', email: 'm@x', firstName: 'M', lastName: 'K' } });
    expect(consultationStore.getState()).toMatchObject({ items: [], loading: true, lastFetchedAt: null });
    expect(consultationEventLog.getState().entries).toEqual([]);
    expect(watchdogBanner.getState().status).toBeNull();
    host.fire('consultation:updated', [consultation('late')]);
    host.fire('consultation:poll_error', { message: 'eski oturum' });
    expect(consultationStore.getState()).toMatchObject({ items: [], error: null });

    await settleProgramUser();
    const order = host.calls
      .map((c) => c.cmd)
      .filter((c) => ['consultation_stop_polling', 'consultation_clear', 'set_current_user'].includes(c));
    expect(order.slice(-3)).toEqual(['consultation_stop_polling', 'consultation_clear', 'set_current_user']);
    await vi.waitFor(() => expect(consultationStore.getState()).toMatchObject({ loading: false, items: [] }));
    expect(consultationStore.getState().lastFetchedAt).not.toBeNull();
  });
  it("a fetch answered after the change says nothing in the next user's log", async () => {
    host.answer('consultation_get_all', []);
    host.answer('consultation_clear', null);
    host.answer('set_current_user', null);
    startUserScope();
    await started();
    for (const outcome of ['answered', 'failed'] as const) {
      let settleFetch: (n: number) => void = () => undefined;
      let failFetch: (e: string) => void = () => undefined;
      host.answer(
        'consultation_fetch_now',
        () =>
          new Promise((resolve, reject) => {
            settleFetch = resolve;
            failFetch = reject;
          }),
      );
      const asked = fetchNow();
      const next = outcome === 'answered' ? 'u-mehmet' : 'u-ayse';
      accountStore.setState({ user: { id: next, email: 'x@x', firstName: 'X', lastName: 'Y' } });
      await settleProgramUser();
      if (outcome === 'answered') settleFetch(3);
      else failFetch('Oturum açan kullanıcı değişti; konsültasyon listesi alınmadı.');
      await asked;
      expect(messages()).toEqual([]);
    }
  });
});

describe('event-log lines and the banner', () => {
  it.each([
    ['session:auth_lost', 'HBYS oturumu düştü, yeniden bağlanılıyor...', 'warning', 'lost'],
    ['session:reauth_started', 'Sessiz yeniden giriş başladı', 'info', 'running'],
    ['session:reauth_success', 'HBYS oturumu yenilendi', 'success', 'success'],
    ['session:reauth_failed', 'Yeniden giriş başarısız, tekrar denenecek', 'warning', 'failed'],
    ['session:reauth_exhausted', 'Yeniden giriş hakkı tükendi — manuel oturum gerek', 'warning', 'exhausted'],
    [
      'session:reauth_credential_error',
      'Kimlik reddedildi (şifre/kilit) — manuel oturum gerek',
      'warning',
      'credential',
    ],
    [
      'session:reauth_doctors_unavailable',
      'Tüm nöbetçi doktorlar bugün uygun değil (izinli) — sonra tekrar denenecek',
      'warning',
      'doctors_unavailable',
    ],
  ])('%s', async (event, message, severity, banner) => {
    await started();
    host.fire(event, {});
    expect(messages()).toContainEqual([message, severity]);
    expect(watchdogBanner.getState().status).toBe(banner);
  });

  it('logs poll results, deferrals, engine, session and alarm changes', async () => {
    await started();
    host.fire('consultation:polled', { pendingCount: 4 });
    host.fire('consultation:poll_deferred', { reason: 'run' });
    engineStore.setState({ sidecarReady: true });
    engineStore.setState({ sidecarReady: false });
    connect();
    host.fire('sidecar:session_status', { accountId: 'manual-session', state: 'error', message: '' });
    const active = { ruleId: 'r', ruleName: 'Gece acil', triggeredAt: 't', consultationIds: [] };
    alarmStore.setState({ state: { active: [active], snoozed: [] } });
    alarmStore.setState({ state: { active: [], snoozed: [{ ...active, snoozeUntil: 'x' }] } });
    alarmStore.setState({ state: { active: [], snoozed: [] } });
    const entries = consultationEventLog.getState().entries;
    expect(entries.find((e) => e.message === 'Konsültasyon sorgulandı: 4 bekleyen')?.channel).toBe('debug');
    expect(messages()).toEqual(
      expect.arrayContaining([
        ['Vizit çalışıyor — konsültasyon sorgusu ertelendi', 'info'],
        ['Helvo motoru hazır', 'success'],
        ['Helvo motoru kapandı', 'warning'],
        ['HBYS bağlantısı kuruldu', 'success'],
        ['HBYS bağlantısı kesildi', 'warning'],
        ['Alarm tetiklendi: Gece acil', 'alarm'],
        ['Alarm ertelendi', 'warning'],
        ['Alarm temizlendi', 'success'],
      ]),
    );
  });

  it('subscribes once per page: a second mount adds no second line per event', async () => {
    await started();
    stop!();
    stop = startTracker();
    await settle();
    host.fire('consultation:poll_deferred', {});
    expect(messages().filter(([m]) => m.startsWith('Vizit çalışıyor'))).toHaveLength(1);
  });

  it('logs snooze and cancel, and reloads the list after a dismissal', async () => {
    await started();
    for (const cmd of ['alarm_snooze', 'alarm_cancel_snooze', 'alarm_dismiss'])
      host.answer(cmd, { active: [], snoozed: [] });
    await screenAlarmActions.snooze('r', 10);
    await screenAlarmActions.cancelSnooze('r');
    const loads = host.callsOf('consultation_get_all').length;
    await screenAlarmActions.dismiss('r');
    await vi.waitFor(() => expect(host.callsOf('consultation_get_all').length).toBe(loads + 1));
    expect(host.callsOf('alarm_snooze')).toEqual([{ ruleId: 'r', minutes: 10 }]);
    expect(messages()).toEqual(
      expect.arrayContaining([
        ['10 dakika ertelendi', 'info'],
        ['Erteleme iptal edildi', 'info'],
      ]),
    );
  });
});

describe('saved-account flag', () => {
  it('is read at start and again on connection, night-duty and dialog changes; a failure keeps it', async () => {
    await started();
    const reads = () => host.callsOf('hbys_get_credentials_info').length;
    expect(reads()).toBe(1);
    host.answer('hbys_get_credentials_info', { hasSaved: true });
    connect();
    nightDutyStore.setState({ enabled: !nightDutyStore.getState().enabled });
    hbysDialogs.setState({ nightDuty: true });
    await vi.waitFor(() => expect(reads()).toBe(4));
    await vi.waitFor(() => expect(savedAccount.getState().hasSaved).toBe(true));
    host.fail('hbys_get_credentials_info', 'keyring');
    hbysDialogs.setState({ nightDuty: false });
    await vi.waitFor(() => expect(reads()).toBe(5));
    await settle();
    expect(savedAccount.getState().hasSaved).toBe(true);
  });
});
