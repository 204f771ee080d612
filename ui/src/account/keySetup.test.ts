// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setCloudBaseUrl, setCloudTokens } from '../cloud/client';
import { installMockHost, type MockHost } from '../host/mock';
import { keyDialogState } from '../frame/slots';
import { engineStore } from '../startup/engine';
import { accountStore, resetAccountForTests } from './accountStore';
import { restoreFailureText } from './KeyDialogs';
import {
  backupIsStale,
  chooseNewKey,
  decideKey,
  keySetupStore,
  refreshKeyBackupIfStale,
  resetKeySetupForTests,
  retryKeySetup,
  runKeySetup,
  keySetupSettled,
  startKeySetup,
} from './keySetup';
import { resetUserScopeForTests } from './userScope';

const USER = { id: 'u-1', email: 'ayse@hastane.test', firstName: 'Ayşe', lastName: 'Demir' };
const KEY = 'S0VZLUJBU0U2NC1HSVpMSQ==';
const future = (h: number) => new Date(Date.now() + h * 3_600_000).toISOString();
const TOKENS = { accessToken: 'at-1', refreshToken: 'rt-1', accessExpiresAt: future(1), refreshExpiresAt: future(48) };

let host: MockHost;
let statusCalls: number;

// The backup status route: `answers` in turn (an Error is a network failure), the last one repeated.
function backupService(answers: ({ exists: boolean; keyVersion?: number; updatedAt?: string } | Error)[]) {
  statusCalls = 0;
  const puts: unknown[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      const path = url.replace('https://cloud.test', '');
      if (path === '/me/key-backup/status') {
        const a = answers[Math.min(statusCalls++, answers.length - 1)];
        if (a instanceof Error) throw a;
        return new Response(JSON.stringify({ keyVersion: 1, updatedAt: null, ...a }), { status: 200 });
      }
      if (path === '/me/key-backup' && init.method === 'PUT') {
        puts.push(JSON.parse(String(init.body)));
        return new Response(JSON.stringify({ exists: true }), { status: 200 });
      }
      return new Response(JSON.stringify({ code: 'NOT_FOUND', message: 'yok' }), { status: 404 });
    }),
  );
  return puts;
}

function programWithKeyState(state: string) {
  host.answer('set_current_user', null);
  host.answer('crypto_probe_key_state', state);
  host.answer('crypto_provision_master_key', KEY);
  host.answer('crypto_get_master_key', KEY);
  host.answer('sidecar_request', null);
  host.answer('migrate_legacy_data_for_user', { migrated_files: 0, errors: [], migrated: false });
}

const commands = () => host.calls.map((c) => c.cmd);

beforeEach(() => {
  host = installMockHost();
  resetAccountForTests();
  resetKeySetupForTests();
  resetUserScopeForTests();
  setCloudBaseUrl('https://cloud.test');
  setCloudTokens(TOKENS);
  accountStore.setState({ user: USER, isInitializing: false });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  resetAccountForTests();
  engineStore.setState({ sidecarReady: false });
});

describe('key decision', () => {
  it.each([
    [true, 'Corrupt', null, 'new'],
    [false, 'KeyringUnavailable', null, { blocked: 'keyring' }],
    [false, 'Corrupt', null, { blocked: 'corrupt' }],
    [false, 'AllSourcesMissing', 'exists', 'restore'],
    [false, 'AllSourcesMissing', 'missing', 'new'],
    [false, 'AllSourcesMissing', 'uncertain', { blocked: 'offline' }],
    [false, 'Present', null, 'use'],
  ] as const)('asked %s, state %s, backup %s: %j', (asked, state, backup, action) => {
    expect(decideKey(asked, state, backup)).toEqual(action);
  });
});

describe('key set-up', () => {
  it('a present key reaches the engine with the user, then legacy data moves', async () => {
    programWithKeyState('Present');
    host.answer('migrate_legacy_data_for_user', { migrated_files: 3, errors: ['a.json: izin yok'], migrated: true });
    const info = vi.spyOn(console, 'info').mockImplementation(() => undefined);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await runKeySetup();
    expect(commands()).toEqual([
      'set_current_user',
      'crypto_probe_key_state',
      'crypto_get_master_key',
      'sidecar_request',
      'migrate_legacy_data_for_user',
    ]);
    expect(host.callsOf('sidecar_request')).toEqual([
      { msgType: 'crypto.set_master_key', payload: { key: KEY, userId: 'u-1' } },
    ]);
    expect(info.mock.calls[0][0]).toContain('3');
    expect(warn.mock.calls[0][0]).toBe('[migration] hatalar:');
    expect(keySetupStore.getState().keyReadyFor).toBe('u-1');
  });

  it('nobody signed in: the default key reaches the engine and nothing is probed or moved', async () => {
    accountStore.setState({ user: null });
    programWithKeyState('Present');
    await runKeySetup();
    expect(host.callsOf('set_current_user')).toEqual([{ userId: null }]);
    expect(commands()).toEqual(['set_current_user', 'crypto_get_master_key', 'sidecar_request']);
    expect(host.callsOf('sidecar_request')[0].payload).toEqual({ key: KEY });
  });

  it('a backup status that fails five times blocks, waiting 0/400/900/1800/3000 ms, and never makes a key', async () => {
    programWithKeyState('AllSourcesMissing');
    backupService([new TypeError('Failed to fetch')]);
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    const done = runKeySetup();
    const seen: number[] = [];
    for (const wait of [400, 900, 1800, 3000]) {
      await vi.advanceTimersByTimeAsync(wait - 1);
      seen.push(statusCalls);
      await vi.advanceTimersByTimeAsync(1);
    }
    await done;
    expect(seen).toEqual([1, 2, 3, 4]);
    expect(statusCalls).toBe(5);
    expect(keySetupStore.getState().blocked).toEqual({ userId: 'u-1', reason: 'offline' });
    expect(commands()).not.toContain('crypto_provision_master_key');
    expect(commands()).not.toContain('sidecar_request');
  });

  it.each([
    [
      'an answer after failures: no backup makes a key',
      [new TypeError('x'), { exists: false }],
      'crypto_provision_master_key',
      null,
    ],
    ['a backup opens the restore dialog', [{ exists: true }], null, 'u-1'],
  ])('%s', async (_n, answers, made, restoreFor) => {
    programWithKeyState('AllSourcesMissing');
    backupService(answers);
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    const done = runKeySetup();
    await vi.advanceTimersByTimeAsync(5000);
    await done;
    if (made) expect(commands()).toContain(made);
    else expect(commands()).not.toContain('crypto_provision_master_key');
    expect(keySetupStore.getState().restoreFor).toBe(restoreFor);
    expect(keyDialogState.getState().open).toBe(false); // only the running set-up follows the dialogs
  });

  it.each([
    ['KeyringUnavailable', 'keyring'],
    ['Corrupt', 'corrupt'],
  ])('key state %s blocks with reason %s and makes no key', async (state, reason) => {
    programWithKeyState(state);
    await runKeySetup();
    expect(keySetupStore.getState().blocked).toEqual({ userId: 'u-1', reason });
    expect(commands()).toEqual(['set_current_user', 'crypto_probe_key_state']);
  });

  it("the user's choice makes a new key without probing, once", async () => {
    programWithKeyState('AllSourcesMissing');
    keySetupStore.setState({ newKeyFor: 'u-1' });
    await runKeySetup();
    expect(commands()).toEqual([
      'set_current_user',
      'crypto_provision_master_key',
      'crypto_get_master_key',
      'sidecar_request',
      'migrate_legacy_data_for_user',
    ]);
    expect(keySetupStore.getState().newKeyFor).toBe(null);
  });

  it('a failed hand-over is written to the console without the key', async () => {
    programWithKeyState('Present');
    host.fail('sidecar_request', 'SidecarError: engine not running');
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await runKeySetup();
    expect(error.mock.calls).toEqual([['[crypto] master key bootstrap failed:', 'SidecarError: engine not running']]);
    expect(keySetupStore.getState().keyReadyFor).toBe(null);
  });

  it('follows the engine: not before it is ready, again after a restart, on a user change and on a retry', async () => {
    programWithKeyState('Present');
    const stop = startKeySetup();
    await new Promise((r) => setTimeout(r, 10));
    expect(host.callsOf('set_current_user')).toEqual([]);
    const runs = async () => {
      await keySetupSettled();
      return host.callsOf('sidecar_request').length;
    };
    engineStore.setState({ sidecarReady: true });
    expect(await runs()).toBe(1);
    engineStore.setState({ sidecarReady: false });
    engineStore.setState({ sidecarReady: true });
    expect(await runs()).toBe(2);
    accountStore.setState({ user: { ...USER, id: 'u-2' } });
    expect(await runs()).toBe(3);
    expect(host.callsOf('set_current_user').at(-1)).toEqual({ userId: 'u-2' });
    retryKeySetup();
    expect(await runs()).toBe(4);
    chooseNewKey('u-2');
    expect(await runs()).toBe(5);
    expect(host.callsOf('crypto_provision_master_key')).toEqual([{ userId: 'u-2' }]);
    stop();
  });
});

describe('key backup', () => {
  it.each([
    ['no backup', { exists: false }, null, true],
    ['another key version', { exists: true, keyVersion: 2, updatedAt: '2026-05-01T00:00:00Z' }, null, true],
    [
      'password changed after the backup',
      { exists: true, keyVersion: 1, updatedAt: '2026-05-01T00:00:00Z' },
      '2026-06-01T00:00:00Z',
      true,
    ],
    [
      'backup after the password change',
      { exists: true, keyVersion: 1, updatedAt: '2026-06-01T00:00:00Z' },
      '2026-05-01T00:00:00Z',
      false,
    ],
    ['change date unknown', { exists: true, keyVersion: 1, updatedAt: '2026-06-01T00:00:00Z' }, null, false],
  ])('stale rule: %s', (_n, status, changedAt, stale) => {
    expect(backupIsStale(status, changedAt)).toBe(stale);
  });

  it("after a sign-in the backup waits for this user's key, then uploads version 1 without the password in it", async () => {
    host.answer('crypto_build_key_backup', { blob: 'QkxPQg==', kdfParams: { alg: 'argon2id', salt: 'c2FsdA==' } });
    const puts = backupService([{ exists: false }]);
    const done = refreshKeyBackupIfStale('u-1', 'Kış-Nöbeti-42', null);
    await new Promise((r) => setTimeout(r, 20));
    expect(host.callsOf('crypto_build_key_backup')).toEqual([]);
    keySetupStore.setState({ keyReadyFor: 'u-1' });
    await done;
    expect(host.callsOf('crypto_build_key_backup')).toEqual([{ userId: 'u-1', password: 'Kış-Nöbeti-42' }]);
    expect(puts).toEqual([{ blob: 'QkxPQg==', kdfParams: { alg: 'argon2id', salt: 'c2FsdA==' }, keyVersion: 1 }]);
  });

  it('a sign-out before the key is ready drops the refresh', async () => {
    backupService([{ exists: false }]);
    const done = refreshKeyBackupIfStale('u-1', 'Kış-Nöbeti-42', null);
    accountStore.setState({ user: null });
    await done;
    expect(statusCalls).toBe(0);
    expect(host.callsOf('crypto_build_key_backup')).toEqual([]);
  });

  it('failures warn and never throw', async () => {
    keySetupStore.setState({ keyReadyFor: 'u-1' });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    backupService([new TypeError('Failed to fetch')]);
    await refreshKeyBackupIfStale('u-1', 'Kış-Nöbeti-42', null);
    backupService([{ exists: false }]);
    host.fail('crypto_build_key_backup', 'anahtar yok');
    await refreshKeyBackupIfStale('u-1', 'Kış-Nöbeti-42', null);
    expect(warn.mock.calls.map((c) => c[0])).toEqual([
      '[keybackup] yedek alınamadı (non-blocking):',
      '[keybackup] yedek yenilenemedi (non-blocking):',
    ]);
    expect(JSON.stringify(warn.mock.calls)).not.toContain('Kış-Nöbeti-42');
  });
});

describe('restore failure texts', () => {
  it.each([
    ['Cipher error: aead::Error', 'Parola hatalı. Yedeğiniz yalnız doğru Helvo hesabı parolanızla açılır.'],
    ['authentication TAG mismatch', 'Parola hatalı. Yedeğiniz yalnız doğru Helvo hesabı parolanızla açılır.'],
    ['could not Decrypt blob', 'Parola hatalı. Yedeğiniz yalnız doğru Helvo hesabı parolanızla açılır.'],
    ['failed to authenticate', 'Parola hatalı. Yedeğiniz yalnız doğru Helvo hesabı parolanızla açılır.'],
    ['geçerli bir anahtar zaten var', 'Geri yükleme başarısız: geçerli bir anahtar zaten var'],
  ])('%s', (message, text) => {
    expect(restoreFailureText(message)).toBe(text);
  });
});
