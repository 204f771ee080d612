// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { accountStore, resetAccountForTests } from '../account/accountStore';
import { resetUserScopeForTests, serveUserForTests, userScopeStore } from '../account/userScope';
import { installMockHost, type MockHost } from '../host/mock';
import {
  hbysErrorText,
  hbysSessionStore,
  hbysStatusSummary,
  resetHbysSessionForTests,
  type HbysSessionState,
} from './sessionStore';
import { HBYS_ERROR_TEXTS, TEXT_CREDENTIALS_REJECTED } from './sessionTexts';

let host: MockHost;

beforeEach(async () => {
  host = installMockHost();
  resetHbysSessionForTests();
  resetAccountForTests();
  resetUserScopeForTests();
  await hbysSessionStore.init();
  await host.bridge.ready();
});
afterEach(() => vi.restoreAllMocks());

const state = () => hbysSessionStore.getState();
const status = (accountId: string, st: string, message = '') => ({ accountId, state: st, message });

describe('hbysErrorText', () => {
  const long = 'x'.repeat(200);
  it.each([
    ['a known code wins over the message', 'SIDECAR_NOT_READY', 'timeout', HBYS_ERROR_TEXTS.SIDECAR_NOT_READY],
    ['no code and no message', null, '', 'HBYS bağlantısı başarısız oldu.'],
    ['an unknown code without a message', 'UNKNOWN', null, 'HBYS bağlantısı başarısız oldu.'],
    ['a fetch failure', null, 'TypeError: Failed to fetch', HBYS_ERROR_TEXTS.NETWORK_UNREACHABLE],
    ['a certificate error', 'UNKNOWN', 'net::ERR_CERT_AUTHORITY_INVALID', HBYS_ERROR_TEXTS.NETWORK_UNREACHABLE],
    ['network before timeout', null, 'net::ERR_TIMED_OUT', HBYS_ERROR_TEXTS.NETWORK_UNREACHABLE],
    ['navigation before timeout', null, 'Target closed (timeout 30000ms)', HBYS_ERROR_TEXTS.PAGE_NAVIGATION_LOST],
    ['a destroyed context', null, 'Execution context was destroyed', HBYS_ERROR_TEXTS.PAGE_NAVIGATION_LOST],
    ['a time-out', null, 'Navigation timeout of 30000 ms exceeded', HBYS_ERROR_TEXTS.NETWORK_TIMEOUT],
    ['timed out', null, 'request timed out', HBYS_ERROR_TEXTS.NETWORK_TIMEOUT],
    ['a short raw text as it is', null, 'Beklenmeyen yanıt', 'Beklenmeyen yanıt'],
    ['exactly 160 characters', null, 'y'.repeat(160), 'y'.repeat(160)],
    ['a long raw text cut to 160', null, long, `${'x'.repeat(160)}...`],
  ])('%s', (_n, code, message, want) => {
    expect(hbysErrorText(code, message)).toBe(want);
  });

  it('has a text for each of the thirteen codes', () => {
    expect(Object.keys(HBYS_ERROR_TEXTS)).toHaveLength(13);
    for (const code of Object.keys(HBYS_ERROR_TEXTS)) expect(hbysErrorText(code, 'x')).toBe(HBYS_ERROR_TEXTS[code]);
  });
});

describe('hbysStatusSummary', () => {
  const base: HbysSessionState = {
    currentAccount: null,
    sessionStates: {},
    hbysConnecting: false,
    hbysError: null,
    reauthing: false,
  };
  it.each([
    ['nothing', {}, { connected: false, connecting: false, error: null, accountId: null, mode: null, label: null }],
    ['an error alone', { hbysError: 'E' }, { connected: false, connecting: false, error: 'E' }],
    [
      'a manual session',
      { sessionStates: { 'manual-session': status('manual-session', 'connected', 'Giriş başarılı') } },
      { connected: true, accountId: 'manual-session', mode: 'manual', label: 'HBYS — Manuel' },
    ],
    [
      'an automatic one, error hidden',
      {
        hbysError: 'E',
        sessionStates: { 'manual-session': status('manual-session', 'connected', 'Otomatik giriş başarılı') },
      },
      { connected: true, connecting: false, error: null, mode: 'auto', label: 'HBYS — Otomatik' },
    ],
    [
      'another account by its id, first connected wins',
      {
        sessionStates: {
          a: status('a', 'error'),
          b: status('b', 'connected'),
          c: status('c', 'connected', 'Otomatik'),
        },
      },
      { connected: true, accountId: 'b', label: 'b', mode: 'manual' },
    ],
    [
      'logging in counts as connecting and hides the error',
      {
        hbysError: 'E',
        sessionStates: { x: status('x', 'logging_in') },
      },
      { connecting: true, error: null },
    ],
    ['our own attach', { hbysConnecting: true }, { connecting: true }],
    ['the watchdog', { reauthing: true }, { connecting: true }],
    [
      'connected beats connecting',
      {
        reauthing: true,
        sessionStates: { a: status('a', 'connecting'), b: status('b', 'connected') },
      },
      { connected: true, connecting: false },
    ],
    [
      'awaiting the user is neither',
      { sessionStates: { 'manual-session': status('manual-session', 'awaiting_user_login') } },
      { connected: false, connecting: false },
    ],
  ])('%s', (_n, patch, want) => {
    expect(hbysStatusSummary({ ...base, ...patch } as HbysSessionState)).toMatchObject(want);
  });
});

describe('the events', () => {
  const manualConnected = () => host.fire('sidecar:session_status', status('manual-session', 'connected'));
  beforeEach(() => serveUserForTests('u-ayse'));

  it.each<[string, () => void, Record<string, unknown>]>([
    [
      'a connected manual status sets the account',
      () => manualConnected(),
      { currentAccount: { id: 'manual-session', isManual: true }, hbysError: 'önce' },
    ],
    [
      'another account is recorded without the account',
      () => host.fire('sidecar:session_status', status('b', 'connected')),
      { currentAccount: null, sessionStates: { b: status('b', 'connected') } },
    ],
    [
      'an unseen account losing its connection changes nothing',
      () => host.fire('session:connection_lost', { accountId: 'manual-session' }),
      { sessionStates: {}, hbysError: 'önce' },
    ],
    [
      'a lost connection marks the session and says why',
      () => {
        manualConnected();
        host.fire('session:connection_lost', { accountId: 'manual-session' });
      },
      {
        sessionStates: { 'manual-session': status('manual-session', 'error') },
        hbysError: HBYS_ERROR_TEXTS.CONNECTION_LOST,
        currentAccount: { id: 'manual-session' },
      },
    ],
    [
      'a restored unseen account still clears the error',
      () => host.fire('session:connection_restored', { accountId: 'zz' }),
      { sessionStates: {}, hbysError: null },
    ],
    [
      'a restored session is connected again',
      () => {
        host.fire('sidecar:session_status', status('manual-session', 'error', 'koptu'));
        host.fire('session:connection_restored', { accountId: 'manual-session' });
      },
      {
        sessionStates: { 'manual-session': status('manual-session', 'connected', 'koptu') },
        currentAccount: { id: 'manual-session' },
      },
    ],
    [
      'a restart forgets every session and keeps the error',
      () => {
        manualConnected();
        host.fire('session:reauth_started', { accountId: 'manual-session' });
        host.fire('sidecar:restarting');
      },
      { currentAccount: null, sessionStates: {}, hbysConnecting: false, reauthing: false, hbysError: 'önce' },
    ],
    ...[
      'session:auth_lost',
      'session:reauth_started',
      'session:reauth_failed',
      'session:reauth_doctors_unavailable',
    ].map((e): [string, () => void, Record<string, unknown>] => [
      `${e} means re-logging in`,
      () => host.fire(e, { accountId: 'manual-session' }),
      { reauthing: true },
    ]),
    [
      'a watchdog success',
      () => {
        host.fire('session:reauth_started', {});
        host.fire('session:reauth_success', { accountId: 'manual-session' });
      },
      {
        reauthing: false,
        hbysError: null,
        currentAccount: { id: 'manual-session' },
        sessionStates: { 'manual-session': status('manual-session', 'connected', 'Otomatik giriş başarılı') },
      },
    ],
    [
      'the watchdog giving up',
      () => {
        host.fire('session:reauth_failed', {});
        host.fire('session:reauth_exhausted', {});
      },
      { reauthing: false, hbysError: 'önce' },
    ],
    [
      'rejected credentials',
      () => {
        host.fire('session:reauth_started', {});
        host.fire('session:reauth_credential_error', {});
      },
      { reauthing: false, hbysError: TEXT_CREDENTIALS_REJECTED },
    ],
  ])('%s', async (_n, act, want) => {
    // an earlier failure, to see which events keep it
    await setError('önce');
    act();
    expect(state()).toMatchObject(want);
  });

  // The program's re-login names its user: one of another clinician, or one that comes while the change of user
  // is under way, changes nothing on this page.
  const REAUTH = [
    'session:auth_lost',
    'session:reauth_started',
    'session:reauth_failed',
    'session:reauth_doctors_unavailable',
    'session:reauth_success',
    'session:reauth_exhausted',
    'session:reauth_credential_error',
  ];
  const noChange = (): void => undefined;
  const changeUnderWay = (): void => userScopeStore.setState({ readyFor: null });
  it.each(
    REAUTH.flatMap((e): [string, string, { userId: string | null }, () => void][] => [
      [e, 'another clinician', { userId: 'u-mehmet' }, noChange],
      [e, 'nobody signed in', { userId: null }, noChange],
      [e, 'the change of user under way', { userId: 'u-ayse' }, changeUnderWay],
    ]),
  )('%s of %s changes nothing', async (event, _who, payload, arrange) => {
    await setError('önce');
    hbysSessionStore.setState({ reauthing: event === 'session:reauth_exhausted' });
    arrange();
    const before = state();
    host.fire(event, { accountId: 'manual-session', ...payload });
    expect(state()).toEqual(before);
    expect(hbysStatusSummary().connected).toBe(false);
  });

  it("the served clinician's own re-login is taken", () => {
    host.fire('session:reauth_started', { attempt: 1, userId: 'u-ayse' });
    expect(state().reauthing).toBe(true);
    host.fire('session:reauth_success', { attempt: 1, userId: 'u-ayse' });
    expect(hbysStatusSummary()).toMatchObject({ connected: true, label: 'HBYS — Otomatik' });
  });

  it('after a restart the summary is neither connected nor connecting and still shows the earlier error', async () => {
    await setError('HBYS yavaş');
    manualConnected();
    host.fire('session:reauth_started', {});
    host.fire('sidecar:restarting');
    expect(hbysStatusSummary()).toMatchObject({ connected: false, connecting: false, error: 'HBYS yavaş' });
  });

  it('subscribes once however often init is called', async () => {
    await hbysSessionStore.init();
    await hbysSessionStore.init();
    expect(host.callsOf('host:event.listen').filter((c) => c.event === 'sidecar:session_status')).toHaveLength(1);
  });
});

// Sets hbysError the way the page does: through a failed attach.
function setError(text: string) {
  host.answer('auth_attach', { success: false, error: text, code: null });
  return hbysSessionStore.attachHbys();
}

describe('attach and disconnect', () => {
  it('a manual attach connects with "Giriş başarılı", a silent one with the automatic message', async () => {
    host.answer('auth_attach', { success: true, error: null, code: null });
    expect(await hbysSessionStore.attachHbys()).toBe(true);
    expect(state().sessionStates['manual-session'].message).toBe('Giriş başarılı');
    expect(hbysStatusSummary().label).toBe('HBYS — Manuel');
    const login = { username: 'dr.ayse', password: 'p', organizasyonId: 2 };
    expect(await hbysSessionStore.attachHbys(login)).toBe(true);
    expect(hbysStatusSummary().label).toBe('HBYS — Otomatik');
    expect(host.callsOf('auth_attach')).toEqual([
      { accountId: 'manual-session', silentLogin: null },
      { accountId: 'manual-session', silentLogin: login },
    ]);
    expect(state()).toMatchObject({ hbysConnecting: false, currentAccount: { id: 'manual-session' } });
  });

  it.each([
    [
      'a refusal by code',
      () => host.answer('auth_attach', { success: false, error: 'x', code: 'SIDECAR_NOT_READY' }),
      'Engine hazır değil. Lütfen birkaç saniye bekleyip tekrar deneyin.',
    ],
    [
      'a refusal by raw text',
      () => host.answer('auth_attach', { success: false, error: 'socket timed out', code: 'UNKNOWN' }),
      HBYS_ERROR_TEXTS.NETWORK_TIMEOUT,
    ],
    ['a failing command', () => host.fail('auth_attach', 'Sidecar not running'), 'Sidecar not running'],
    ['a null answer', () => host.answer('auth_attach', null), 'HBYS bağlantısı başarısız oldu.'],
  ])('%s ends in hbysError', async (_n, arrange, text) => {
    arrange();
    const seen: boolean[] = [];
    const stop = hbysSessionStore.subscribe((s) => seen.push(s.hbysConnecting));
    expect(await hbysSessionStore.attachHbys()).toBe(false);
    stop();
    expect(seen[0]).toBe(true);
    expect(state()).toMatchObject({ hbysConnecting: false, hbysError: text, currentAccount: null });
  });

  it('disconnect forgets the manual session even when the logout fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    host.fire('sidecar:session_status', status('manual-session', 'connected'));
    host.fire('sidecar:session_status', status('other', 'connected'));
    host.fail('auth_logout', 'Sidecar not running');
    await hbysSessionStore.disconnectHbys();
    expect(state().currentAccount).toBeNull();
    expect(Object.keys(state().sessionStates)).toEqual(['other']);
    expect(warn).toHaveBeenCalledWith('[hbys-auth] auth_logout başarısız (oturum yine de kapatıldı)');
    expect(host.callsOf('auth_logout')).toEqual([{ accountId: 'manual-session' }]);
  });
});

describe("the end of a clinician's session", () => {
  const order = () =>
    host.calls
      .filter((c) => ['consultation_stop_polling', 'sidecar_request', 'auth_logout'].includes(c.cmd))
      .map((c) => (c.cmd === 'sidecar_request' ? c.args.msgType : c.cmd));

  beforeEach(() => {
    for (const cmd of ['consultation_stop_polling', 'sidecar_request', 'auth_logout']) host.answer(cmd, null);
  });

  it('stops polling, closes the session and forgets it with its error: the next clinician starts with none', async () => {
    host.fire('sidecar:session_status', status('manual-session', 'connected'));
    hbysSessionStore.setState({ hbysError: 'eski hata' });
    await hbysSessionStore.endSessionOfUser();
    expect(order()).toEqual(['consultation_stop_polling', 'auth_logout']);
    expect(state()).toEqual({
      currentAccount: null,
      sessionStates: {},
      hbysConnecting: false,
      hbysError: null,
      reauthing: false,
    });
    expect(hbysStatusSummary()).toMatchObject({ connected: false, connecting: false, label: null, error: null });
  });

  it.each(['connecting', 'logging_in', 'awaiting_user_login', 'the watchdog re-logging in'])(
    'a login still %s is cancelled before the session is closed',
    async (st) => {
      if (st.startsWith('the watchdog')) hbysSessionStore.setState({ reauthing: true });
      else host.fire('sidecar:session_status', status('manual-session', st));
      hbysSessionStore.forgetSession(); // the change of user empties the page first
      await hbysSessionStore.endSessionOfUser();
      expect(order()).toEqual(['consultation_stop_polling', 'session.attach.cancel', 'auth_logout']);
      expect(host.callsOf('sidecar_request')[0].payload).toEqual({ accountId: 'manual-session' });
    },
  );

  it('an attach that answers after its clinician left is closed again, never handed on', async () => {
    let answer: (v: unknown) => void = () => undefined;
    host.answer('auth_attach', () => new Promise((r) => (answer = r)));
    const attaching = hbysSessionStore.attachHbys({ username: 'dr.ayse', password: 'p', organizasyonId: 2 });
    await hbysSessionStore.endSessionOfUser();
    expect(host.callsOf('auth_logout')).toHaveLength(1);
    answer({ success: true, error: null, code: null });
    expect(await attaching).toBe(false);
    expect(host.callsOf('auth_logout')).toHaveLength(2);
    expect(state()).toMatchObject({ currentAccount: null, hbysConnecting: false, hbysError: null });
  });
});

describe('startupAutoLogin', () => {
  const SAVED = {
    username: 'dr.ayse',
    birimAdi: '',
    candidateDoctors: ['Dr. A'],
    organizasyonId: 7,
    ownerUserId: 'u1',
  };
  const signedIn = () => {
    accountStore.setState({ isInitializing: false });
    serveUserForTests('u1');
  };
  const arrange = (over: { reachable?: unknown; creds?: unknown; list?: unknown } = {}) => {
    signedIn();
    host.answer('hbys_check_reachable', 'reachable' in over ? over.reachable : true);
    host.answer('hbys_credentials_for_engine', 'creds' in over ? over.creds : ['dr.ayse', 'gizli']);
    host.answer('hbys_accounts_list', 'list' in over ? over.list : [SAVED]);
    host.answer('auth_attach', { success: true, error: null, code: null });
  };

  it("logs in silently with the owner's saved account", async () => {
    arrange();
    await hbysSessionStore.startupAutoLogin();
    expect(host.callsOf('auth_attach')).toEqual([
      {
        accountId: 'manual-session',
        silentLogin: { username: 'dr.ayse', password: 'gizli', candidateDoctors: ['Dr. A'], organizasyonId: 7 },
      },
    ]);
    expect(hbysStatusSummary().mode).toBe('auto');
  });

  it.each<[string, { creds?: unknown; list?: unknown }]>([
    ["another user's account", { list: [{ ...SAVED, ownerUserId: 'u2' }] }],
    ['an account without owner', { list: [{ ...SAVED, ownerUserId: undefined }] }],
    ['no matching account', { list: [{ ...SAVED, username: 'dr.can' }] }],
    ['a failing list', { list: undefined }],
    ['no credentials', { creds: null }],
    ['credentials of another shape', { creds: { username: 'dr.ayse' } }],
  ])('stops silently with %s', async (_n, over) => {
    arrange(over);
    if (over.list === undefined && 'list' in over) host.fail('hbys_accounts_list', 'x');
    await hbysSessionStore.startupAutoLogin();
    expect(host.callsOf('auth_attach')).toEqual([]);
    expect(state().hbysError).toBeNull();
  });

  it('leaves out an empty doctor list', async () => {
    arrange({ list: [{ ...SAVED, candidateDoctors: [] }] });
    await hbysSessionStore.startupAutoLogin();
    expect(host.callsOf('auth_attach')[0].silentLogin).not.toHaveProperty('candidateDoctors');
  });

  it.each([
    ['answers false', (h: MockHost) => h.answer('hbys_check_reachable', false)],
    ['fails', (h: MockHost) => h.fail('hbys_check_reachable', 'x')],
  ])('an unreachable HBYS (the check %s) says so and never reads the credentials', async (_n, arrangeCheck) => {
    arrange();
    arrangeCheck(host);
    await hbysSessionStore.startupAutoLogin();
    expect(state().hbysError).toBe(HBYS_ERROR_TEXTS.NETWORK_UNREACHABLE);
    expect(host.callsOf('hbys_credentials_for_engine')).toEqual([]);
  });

  it.each(['connected', 'connecting'])('does nothing while the session is %s', async (st) => {
    arrange();
    host.fire('sidecar:session_status', status('manual-session', st));
    await hbysSessionStore.startupAutoLogin();
    expect(host.callsOf('hbys_check_reachable')).toEqual([]);
  });

  // The program answers the login of the user it serves: one read just before a change of user is the leaving
  // clinician's, and is never used for the next one.
  it.each<[string, (h: MockHost) => void]>([
    [
      'the clinician signs out while the saved login is read',
      (h) =>
        h.answer('hbys_credentials_for_engine', () => {
          accountStore.setState({ user: { id: 'u2', email: 'm@b.test', firstName: 'M', lastName: 'Y' } });
          return ['dr.ayse', 'gizli'];
        }),
    ],
    [
      'the program stops serving the clinician while the reachability is checked',
      (h) =>
        h.answer('hbys_check_reachable', () => {
          userScopeStore.setState({ readyFor: null });
          return true;
        }),
    ],
  ])('%s: no login', async (_n, during) => {
    arrange();
    during(host);
    await hbysSessionStore.startupAutoLogin();
    expect(host.callsOf('auth_attach')).toEqual([]);
  });

  it('nothing is read before the program serves the signed-in clinician', async () => {
    arrange();
    userScopeStore.setState({ readyFor: null });
    await hbysSessionStore.startupAutoLogin();
    expect(host.callsOf('hbys_check_reachable')).toEqual([]);
    expect(host.callsOf('hbys_credentials_for_engine')).toEqual([]);
  });

  it('calls made while one runs share it: one login', async () => {
    arrange();
    await Promise.all([hbysSessionStore.startupAutoLogin(), hbysSessionStore.startupAutoLogin()]);
    expect(host.callsOf('auth_attach')).toHaveLength(1);
    expect(host.callsOf('hbys_check_reachable')).toHaveLength(1);
  });
});
