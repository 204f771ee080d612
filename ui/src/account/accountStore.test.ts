import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockHost, type MockHost } from '../host/mock';
import { getCloudTokens, setCloudBaseUrl } from '../cloud/client';
import { pageLog } from '../core/pageLog';
import {
  accountStore,
  init,
  login,
  logout,
  accountHooks,
  changePassword,
  kvkkNoticeAcknowledged,
  refreshBuiltins,
  register,
  retryOnline,
  resetAccountForTests,
  TEXT_KEYSTORE_UNREACHABLE,
  TEXT_KEYSTORE_SILENT,
  TEXT_SESSION_FILE,
  TEXT_TOKENS_UNREADABLE,
} from './accountStore';

const USER = { id: 'u-1', email: 'ayse@hastane.test', firstName: 'Ayşe', lastName: 'Demir', workplace: null };
const PROFILE = { id: 'u-1', email: 'ayse@hastane.test', firstName: 'Ayşe', lastName: 'Demir' };
const future = (h: number) => new Date(Date.now() + h * 3_600_000).toISOString();
const TOKENS = { accessToken: 'at-1', refreshToken: 'rt-1', accessExpiresAt: future(1), refreshExpiresAt: future(48) };

let host: MockHost;
let cloud: { method: string; path: string }[];

// The cloud service behind fetch: `answers` by "METHOD /path"; an Error value is thrown as a network failure.
function cloudService(answers: Record<string, { status: number; body?: unknown } | Error>) {
  cloud = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      const key = `${init.method} ${url.replace('https://cloud.test', '')}`;
      cloud.push({ method: String(init.method), path: url.replace('https://cloud.test', '') });
      const a = answers[key] ?? { status: 404, body: { code: 'NOT_FOUND', message: 'yok' } };
      if (a instanceof Error) throw a;
      return new Response(a.status === 204 ? null : JSON.stringify(a.body ?? {}), { status: a.status });
    }),
  );
}

const ONLINE = {
  'GET /me': { status: 200, body: { user: USER } },
  'GET /catalog/builtins': {
    status: 200,
    body: {
      items: [
        { id: 'hematoloji-vizit', audienceMatched: false },
        { id: 'x', audienceMatched: true },
      ],
    },
  },
  'POST /auth/login': { status: 200, body: { user: USER, tokens: TOKENS } },
  'POST /auth/logout': { status: 204 },
};

async function logLines(): Promise<string[]> {
  await pageLog.flush();
  return host
    .callsOf('frontend_log_batch')
    .flatMap((a) => a.entries.map((e: any) => `${e.level} ${e.scope} ${e.message}`));
}

function savedSignIn(tokens: unknown = TOKENS) {
  host.answer('cloud_get_last_user', 'u-1');
  host.answer('cloud_load_tokens', tokens);
  host.answer('cloud_load_profile', PROFILE);
  for (const c of [
    'cloud_clear_tokens',
    'cloud_clear_profile',
    'cloud_clear_last_user',
    'cloud_save_tokens',
    'cloud_remember_last_user',
    'cloud_save_profile',
    'cloud_add_known_email',
  ])
    host.answer(c, null);
}

beforeEach(() => {
  host = installMockHost();
  resetAccountForTests();
  setCloudBaseUrl('');
});
afterEach(() => {
  resetAccountForTests();
  vi.unstubAllGlobals();
});

describe('restore at start', () => {
  it('signs the saved user in with the service and reads the hidden built-in tools', async () => {
    savedSignIn();
    cloudService(ONLINE);
    await init('https://cloud.test');
    expect(accountStore.getState()).toMatchObject({
      user: USER,
      isInitializing: false,
      offline: false,
      error: null,
      hiddenBuiltinIds: ['hematoloji-vizit'],
    });
    expect(getCloudTokens()).toEqual(TOKENS);
    expect(host.callsOf('cloud_load_tokens')).toEqual([{ userId: 'u-1' }]);
    // The profile is asked for first, the hidden tools beside it.
    expect(cloud.map((c) => c.path)).toEqual(['/me', '/catalog/builtins']);
  });

  it.each([
    ['no saved tokens', null, null, null],
    [
      'unreadable tokens',
      { kind: 'unreadable', message: 'kayıtlı oturum okunamadı: kısa' },
      TEXT_TOKENS_UNREADABLE,
      'warn cloud-auth kayıtlı oturum okunamadı (token deposu unreadable) — giriş ekranı',
    ],
    [
      // remembered by an older version, which took ids Windows reads as devices
      'a remembered id the program refuses',
      { kind: 'refusedId', message: 'Geçersiz kimlik: NUL' },
      TEXT_TOKENS_UNREADABLE,
      'warn cloud-auth kayıtlı oturum okunamadı (token deposu refusedId) — giriş ekranı',
    ],
    [
      'a command error',
      'Command cloud_load_tokens not found',
      TEXT_TOKENS_UNREADABLE,
      'warn cloud-auth kayıtlı oturum okunamadı (bilinmeyen) — giriş ekranı',
    ],
    [
      'a silent key store',
      { kind: 'keyringUnavailable', message: 'anahtar deposuna erişilemiyor: x' },
      TEXT_KEYSTORE_SILENT,
      'warn cloud-auth token deposu erişilemez, çevrimdışı kimlik yok — giriş ekranı',
    ],
    [
      'an unreadable token file',
      { kind: 'io', message: 'oturum dosyası G/Ç hatası: x' },
      TEXT_SESSION_FILE,
      'warn cloud-auth token deposu erişilemez, çevrimdışı kimlik yok — giriş ekranı',
    ],
  ])('%s without a cached profile shows the sign-in screen', async (_n, load, error, line) => {
    savedSignIn();
    host.answer('cloud_load_profile', null);
    if (load === null || (typeof load !== 'object' && typeof load !== 'string')) host.answer('cloud_load_tokens', null);
    else host.fail('cloud_load_tokens', load);
    cloudService(ONLINE);
    await init('https://cloud.test');
    expect(accountStore.getState()).toMatchObject({ user: null, isInitializing: false, error });
    expect(cloud).toEqual([]);
    if (line) expect(await logLines()).toContain(line);
  });

  it('a file error is tried once more after 200 ms; three such loads in a row raise the banner', async () => {
    savedSignIn();
    host.answer('cloud_load_profile', null);
    host.fail('cloud_load_tokens', { kind: 'io', message: 'oturum dosyası G/Ç hatası: izin' });
    cloudService(ONLINE);
    for (let i = 1; i <= 3; i++) {
      await init('https://cloud.test');
      expect(host.callsOf('cloud_load_tokens')).toHaveLength(2 * i);
      expect(accountStore.getState().sessionFileUnreadable).toBe(i === 3);
    }
  });

  it('with the key store silent and a cached profile, opens offline and keeps trying', async () => {
    savedSignIn();
    host.fail('cloud_load_tokens', { kind: 'keyringUnavailable', message: 'x' });
    cloudService(ONLINE);
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    try {
      await init('https://cloud.test');
      expect(accountStore.getState()).toMatchObject({ user: PROFILE, offline: true, error: null });
      // The key store answers again; the next retry goes back online.
      host.answer('cloud_load_tokens', TOKENS);
      vi.advanceTimersByTime(60_000);
      await vi.waitFor(() => expect(accountStore.getState().offline).toBe(false));
      expect(accountStore.getState().user).toEqual(USER);
      expect(await logLines()).toContain('info cevrimdisi bağlantı geri geldi — çevrimiçi moda dönüldü');
    } finally {
      vi.useRealTimers();
    }
  });

  it('a refresh token that has expired clears the saved sign-in without an error', async () => {
    savedSignIn({ ...TOKENS, refreshExpiresAt: new Date(Date.now() - 1000).toISOString() });
    cloudService(ONLINE);
    await init('https://cloud.test');
    expect(accountStore.getState()).toMatchObject({ user: null, error: null, isInitializing: false });
    expect(host.calls.map((c) => c.cmd).filter((c) => c.startsWith('cloud_clear'))).toEqual([
      'cloud_clear_tokens',
      'cloud_clear_profile',
      'cloud_clear_last_user',
    ]);
    expect(cloud).toEqual([]);
  });

  it.each([
    ['unreachable, with a cached profile', new TypeError('Failed to fetch'), true, null],
    ['answering 503, with a cached profile', { status: 503, body: { code: 'DOWN', message: 'bakım' } }, true, null],
    [
      'rejecting the session',
      { status: 403, body: { code: 'USER_SUSPENDED', message: 's' } },
      false,
      'Hesabınız askıya alındı. Helvo ekibine ulaşın.',
    ],
  ])('a service %s', async (_n, answer, offline, error) => {
    savedSignIn();
    cloudService({ ...ONLINE, 'GET /me': answer as any });
    await init('https://cloud.test');
    expect(accountStore.getState()).toMatchObject({ offline, error, user: offline ? PROFILE : null });
    expect(getCloudTokens() !== null).toBe(offline);
  });

  it('an unreachable service without a cached profile shows the network text', async () => {
    savedSignIn();
    host.answer('cloud_load_profile', null);
    cloudService({ ...ONLINE, 'GET /me': new TypeError('Failed to fetch') });
    await init('https://cloud.test');
    expect(accountStore.getState()).toMatchObject({
      user: null,
      offline: false,
      error: 'Sunucuya ulaşılamadı. İnternet bağlantınızı kontrol edin veya Helvo sunucusu erişilemez olabilir.',
    });
    expect(await logLines()).toContain(
      'warn cloud-auth sunucuya ulaşılamadı (ağ), çevrimdışı kimlik yok — giriş ekranı',
    );
  });
});

describe('sign-in', () => {
  it.each([
    [true, ['cloud_save_tokens', 'cloud_remember_last_user', 'cloud_save_profile', 'cloud_add_known_email']],
    [false, ['cloud_add_known_email']],
  ])('with "remember" %s stores %o', async (remember, stored) => {
    savedSignIn();
    cloudService(ONLINE);
    setCloudBaseUrl('https://cloud.test');
    expect(await login({ email: 'ayse@hastane.test', password: 'Gizli-Parola-1' }, remember)).toBe(true);
    expect(host.calls.map((c) => c.cmd).filter((c) => c.startsWith('cloud_'))).toEqual(stored);
    if (remember) {
      expect(host.callsOf('cloud_save_tokens')).toEqual([{ userId: 'u-1', tokens: TOKENS }]);
      expect(host.callsOf('cloud_save_profile')).toEqual([{ userId: 'u-1', profile: PROFILE }]);
    }
    expect(accountStore.getState()).toMatchObject({
      user: USER,
      isPending: false,
      hiddenBuiltinIds: ['hematoloji-vizit'],
    });
    expect(JSON.stringify(host.calls)).not.toContain('Gizli-Parola-1');
  });

  it.each([
    [
      'wrong password',
      { 'POST /auth/login': { status: 401, body: { code: 'INVALID_CREDENTIALS', message: 'x' } } },
      'Email veya parola hatalı.',
    ],
    ['a token file that cannot be written', {}, 'Bilinmeyen hata.'],
    ['a key store that cannot be reached', {}, TEXT_KEYSTORE_UNREACHABLE],
  ])('%s answers false with its text', async (name, answers, text) => {
    savedSignIn();
    if (name.startsWith('a token'))
      host.fail('cloud_save_tokens', { kind: 'io', message: 'oturum dosyası G/Ç hatası: x' });
    if (name.startsWith('a key')) {
      host.fail('cloud_save_tokens', { kind: 'keyringUnavailable', message: 'anahtar deposuna erişilemiyor: x' });
    }
    cloudService({ ...ONLINE, ...answers });
    setCloudBaseUrl('https://cloud.test');
    expect(await login({ email: 'ayse@hastane.test', password: 'yanlis-parola' })).toBe(false);
    expect(accountStore.getState()).toMatchObject({ user: null, isPending: false, error: text });
    expect(await logLines()).not.toContain('yanlis-parola');
  });
});

describe('signing in as a user whose id the program refuses', () => {
  it('goes on unremembered: nothing more is kept under the id, and the refusal is noted', async () => {
    savedSignIn();
    host.fail('cloud_save_tokens', { kind: 'refusedId', message: 'Geçersiz kimlik: CON' });
    cloudService({
      ...ONLINE,
      'POST /auth/login': { status: 200, body: { user: { ...USER, id: 'CON' }, tokens: TOKENS } },
    });
    setCloudBaseUrl('https://cloud.test');
    expect(await login({ email: 'ayse@hastane.test', password: 'Gizli-Parola-1' })).toBe(true);
    expect(accountStore.getState()).toMatchObject({ user: { id: 'CON' }, isPending: false, error: null });
    expect(getCloudTokens()).toEqual(TOKENS);
    expect(host.callsOf('cloud_remember_last_user')).toEqual([]);
    expect(host.callsOf('cloud_save_profile')).toEqual([]);
    expect(await logLines()).toContain(
      'warn cloud-auth oturum hatırlanamadı: program kullanıcı kimliğini reddetti (token deposu refusedId)',
    );
  });
});

describe('sign-out', () => {
  it('clears tokens, last user and profile, and keeps going when a step fails', async () => {
    savedSignIn();
    cloudService(ONLINE);
    await init('https://cloud.test');
    host.fail('cloud_clear_tokens', { kind: 'io', message: 'oturum dosyası G/Ç hatası: x' });
    await logout();
    expect(host.calls.map((c) => c.cmd).filter((c) => c.startsWith('cloud_clear'))).toEqual([
      'cloud_clear_tokens',
      'cloud_clear_last_user',
      'cloud_clear_profile',
    ]);
    expect(cloud.at(-1)).toEqual({ method: 'POST', path: '/auth/logout' });
    expect(accountStore.getState()).toMatchObject({ user: null, offline: false, error: null, hiddenBuiltinIds: [] });
    expect(getCloudTokens()).toBeNull();
  });

  it('signs out even when the service cannot be reached', async () => {
    savedSignIn();
    cloudService(ONLINE);
    await init('https://cloud.test');
    cloudService({ 'POST /auth/logout': new TypeError('Failed to fetch') });
    await logout();
    expect(accountStore.getState().user).toBeNull();
    expect(host.callsOf('cloud_clear_last_user')).toHaveLength(1);
  });
});

describe('hidden built-in tools', () => {
  it('reload while signed in; an unreachable catalogue hides nothing', async () => {
    savedSignIn();
    cloudService(ONLINE);
    await init('https://cloud.test');
    cloudService({
      'GET /catalog/builtins': { status: 200, body: { items: [{ id: 'automations', audienceMatched: false }] } },
    });
    await refreshBuiltins();
    expect(accountStore.getState().hiddenBuiltinIds).toEqual(['automations']);
    cloudService({ 'GET /catalog/builtins': new TypeError('Failed to fetch') });
    await refreshBuiltins();
    expect(accountStore.getState().hiddenBuiltinIds).toEqual([]);
  });
});

describe('registration', () => {
  const DATA = {
    firstName: 'Ayşe',
    lastName: 'Demir',
    email: 'ayse@hastane.test',
    phoneNumber: '05551234567',
    password: 'Kış-Nöbeti-42',
    kvkkAccepted: true,
    inviteCode: 'BETA1',
  };

  it.each([
    ['the key is made', null, []],
    [
      'a key that cannot be made is warned about',
      { kind: 'keyring', message: 'x' },
      ['[keybackup] register provision başarısız (bootstrap fallback devreye girer):'],
    ],
  ])(
    '%s; the notice counts as read and the backup is refreshed with the typed password',
    async (_n, failure, warnings) => {
      savedSignIn();
      if (failure) host.fail('crypto_provision_master_key', failure);
      else host.answer('crypto_provision_master_key', null);
      cloudService({ ...ONLINE, 'POST /auth/register': { status: 201, body: { user: USER, tokens: TOKENS } } });
      setCloudBaseUrl('https://cloud.test');
      const refreshed: string[] = [];
      accountHooks.refreshKeyBackup = (password) => {
        refreshed.push(password);
        expect(host.callsOf('crypto_provision_master_key')).toEqual([{ userId: 'u-1' }]);
      };
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
      try {
        expect(kvkkNoticeAcknowledged('u-1')).toBe(false);
        expect(await register(DATA)).toBe(true);
        expect(kvkkNoticeAcknowledged('u-1')).toBe(true);
        expect(refreshed).toEqual(['Kış-Nöbeti-42']);
        expect(warn.mock.calls.map((c) => c[0])).toEqual(warnings);
        expect(JSON.stringify(warn.mock.calls)).not.toContain('Kış-Nöbeti-42');
      } finally {
        warn.mockRestore();
        delete accountHooks.refreshKeyBackup;
        localStorage.clear();
      }
    },
  );

  it.each([
    ['once the program serves the new user', 'u-1', [{ userId: 'u-1' }]],
    ['not when the program came to serve another user', 'u-2', []],
  ])('the registration makes the key %s', async (_n, served, provisioned) => {
    savedSignIn();
    host.answer('crypto_provision_master_key', null);
    cloudService({ ...ONLINE, 'POST /auth/register': { status: 201, body: { user: USER, tokens: TOKENS } } });
    setCloudBaseUrl('https://cloud.test');
    let serve: (user: string) => void = () => undefined;
    accountHooks.serveUser = () => new Promise((resolve) => (serve = resolve));
    try {
      const registered = register(DATA);
      await vi.waitFor(() => expect(accountStore.getState().user?.id).toBe('u-1'));
      await Promise.resolve();
      expect(host.callsOf('crypto_provision_master_key')).toEqual([]);
      serve(served);
      expect(await registered).toBe(true);
      expect(host.callsOf('crypto_provision_master_key')).toEqual(provisioned);
    } finally {
      delete accountHooks.serveUser;
      localStorage.clear();
    }
  });

  it('a refused registration answers false with the service text and makes no key', async () => {
    savedSignIn();
    cloudService({ ...ONLINE, 'POST /auth/register': { status: 409, body: { code: 'EMAIL_TAKEN', message: 'x' } } });
    setCloudBaseUrl('https://cloud.test');
    expect(await register(DATA)).toBe(false);
    expect(accountStore.getState()).toMatchObject({ user: null, isPending: false });
    expect(accountStore.getState().error).toBeTruthy();
    expect(host.callsOf('crypto_provision_master_key')).toEqual([]);
  });

  it('a password change uploads the backup under the new password, and not when the change fails', async () => {
    cloudService({ 'POST /me/password-change': { status: 200, body: { ok: true } } });
    setCloudBaseUrl('https://cloud.test');
    const uploaded: string[] = [];
    accountHooks.uploadKeyBackup = (p) => uploaded.push(p);
    try {
      await changePassword('Gecici-Parola-1', 'Kış-Nöbeti-42');
      cloudService({
        'POST /me/password-change': { status: 401, body: { code: 'INVALID_CREDENTIALS', message: 'x' } },
      });
      await expect(changePassword('yanlis', 'Kış-Nöbeti-43')).rejects.toThrow();
      expect(uploaded).toEqual(['Kış-Nöbeti-42']);
    } finally {
      delete accountHooks.uploadKeyBackup;
    }
  });
});

describe('offline and back', () => {
  // Starts offline: the service is away at start and a cached profile exists.
  async function startOffline() {
    savedSignIn();
    cloudService({ ...ONLINE, 'GET /me': new TypeError('Failed to fetch') });
    await init('https://cloud.test');
    expect(accountStore.getState()).toMatchObject({ user: PROFILE, offline: true });
  }

  it.each([
    [
      'the service answers again',
      { 'GET /me': { status: 200, body: { user: USER } } },
      { user: USER, offline: false, error: null },
      'info cevrimdisi bağlantı geri geldi — çevrimiçi moda dönüldü',
    ],
    [
      'the service is still away',
      { 'GET /me': new TypeError('Failed to fetch') },
      { user: PROFILE, offline: true },
      null,
    ],
    [
      'a server error keeps the page offline',
      { 'GET /me': { status: 503, body: { code: 'UNAVAILABLE', message: 'x' } } },
      { user: PROFILE, offline: true },
      null,
    ],
    [
      'the session is refused',
      {
        'GET /me': { status: 401, body: { code: 'TOKEN_INVALID', message: 'x' } },
        'POST /auth/refresh': { status: 401, body: { code: 'TOKEN_INVALID', message: 'x' } },
      },
      { user: null, offline: false },
      'warn cevrimdisi çevrimdışından giriş ekranına dönülüyor: oturum reddedildi',
    ],
    [
      'a format rejection is noted and the session kept',
      {
        'GET /me': { status: 415, body: { code: 'UNSUPPORTED_MEDIA_TYPE', message: 'x' } },
      },
      { user: PROFILE, offline: true },
      'warn cloud-auth oturum ucu istemci hatası döndü',
    ],
  ])('%s', async (_n, answers, state, line) => {
    await startOffline();
    cloudService({ ...ONLINE, ...answers });
    await retryOnline();
    expect(accountStore.getState()).toMatchObject(state);
    if (line) expect((await logLines()).some((l) => l.startsWith(line))).toBe(true);
  });

  it.each([
    ['nothing saved any more', null, TEXT_TOKENS_UNREADABLE, 'kayıtlı token yeniden okunamadı (kayıt yok)', true],
    ['the key store still silent', { kind: 'keyringUnavailable', message: 'x' }, null, null, false],
    ['the token file still failing', { kind: 'io', message: 'x' }, null, null, false],
  ])('without tokens in memory, %s', async (_n, failure, error, reason, signedOut) => {
    savedSignIn();
    host.fail('cloud_load_tokens', { kind: 'keyringUnavailable', message: 'x' });
    cloudService(ONLINE);
    await init('https://cloud.test');
    expect(accountStore.getState().offline).toBe(true);
    if (failure) host.fail('cloud_load_tokens', failure);
    else host.answer('cloud_load_tokens', null);
    await retryOnline();
    expect(accountStore.getState()).toMatchObject(
      signedOut ? { user: null, offline: false, error } : { user: PROFILE, offline: true },
    );
    if (reason)
      expect(await logLines()).toContain(`warn cevrimdisi çevrimdışından giriş ekranına dönülüyor: ${reason}`);
    if (!signedOut) expect(cloud.filter((c) => c.path === '/me')).toEqual([]);
  });
});
