// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockHost, type MockHost } from '../host/mock';
import { accountHooks, accountStore, login, logout, resetAccountForTests, type CloudUser } from './accountStore';
import {
  LEAVE_LIMIT_MS,
  resetUserScopeForTests,
  scopeReady,
  serveBeforeSignIn,
  settleProgramUser,
  startUserScope,
  userScoped,
  userScopeRefusal,
  userScopeStore,
} from './userScope';
import { setCloudBaseUrl } from '../cloud/client';

const user = (id: string): CloudUser => ({ id, email: `${id}@hastane.test`, firstName: 'Ad', lastName: 'Soyad' });

let host: MockHost;
// One line per step of the parts and the program, in the order they happened.
let steps: string[];

function part(name: string, leave?: () => Promise<unknown>) {
  return userScoped({
    name,
    reset: () => steps.push(`${name}: boşalt`),
    leave: async (id) => {
      steps.push(`${name}: kapat ${id}`);
      await leave?.();
    },
    load: (id) => steps.push(`${name}: yükle ${id} (${scopeReady(id) ? 'hazır' : 'hazır değil'})`),
  });
}

beforeEach(() => {
  host = installMockHost();
  resetAccountForTests();
  resetUserScopeForTests();
  steps = [];
  host.answer('set_current_user', (args: { userId: string | null }) => void steps.push(`program: ${args.userId}`));
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => new Response('{}', { status: 200 })),
  );
  for (const cmd of ['cloud_clear_tokens', 'cloud_clear_last_user', 'cloud_clear_profile']) host.answer(cmd, null);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('the signed-in user', () => {
  it('signing out finishes the parts first, then the program serves nobody; the next user loads once served', async () => {
    part('kurallar');
    part('notlar');
    startUserScope();
    accountStore.setState({ isInitializing: false, user: user('ayse') });
    await settleProgramUser();
    expect(userScopeStore.getState()).toEqual({ userId: 'ayse', readyFor: 'ayse' });
    steps.length = 0;

    await logout();
    expect(steps).toEqual([
      'kurallar: kapat ayse',
      'notlar: kapat ayse',
      'kurallar: boşalt',
      'notlar: boşalt',
      'program: null',
    ]);
    expect(userScopeStore.getState()).toEqual({ userId: null, readyFor: null });

    steps.length = 0;
    accountStore.setState({ user: user('mehmet') });
    expect(scopeReady('mehmet')).toBe(false);
    await settleProgramUser();
    expect(steps).toEqual([
      'kurallar: boşalt',
      'notlar: boşalt',
      'program: mehmet',
      'kurallar: yükle mehmet (hazır)',
      'notlar: yükle mehmet (hazır)',
    ]);
  });

  it('a change that comes without a sign-out (the session fell back to the sign-in screen) empties at once and finishes before the program moves', async () => {
    part('konsültasyon');
    startUserScope();
    accountStore.setState({ isInitializing: false, user: user('ayse') });
    await settleProgramUser();
    steps.length = 0;
    accountStore.setState({ user: user('zeynep') });
    expect(steps).toEqual(['konsültasyon: boşalt']);
    await settleProgramUser();
    expect(steps).toEqual([
      'konsültasyon: boşalt',
      'konsültasyon: kapat ayse',
      'program: zeynep',
      'konsültasyon: yükle zeynep (hazır)',
    ]);
  });

  it('a part that keeps the user (its text could not be saved, the user keeps working) stops the sign-out', async () => {
    part('hbys');
    let keep = true;
    userScoped({
      name: 'notlar',
      mayLeave: async (id) => {
        steps.push(`notlar: sor ${id}`);
        return !keep;
      },
    });
    startUserScope();
    accountStore.setState({ isInitializing: false, user: user('ayse') });
    await settleProgramUser();
    steps.length = 0;

    await logout();
    expect(steps).toEqual(['notlar: sor ayse']);
    expect(accountStore.getState().user?.id).toBe('ayse');
    expect(userScopeStore.getState()).toEqual({ userId: 'ayse', readyFor: 'ayse' });
    expect(host.callsOf('cloud_clear_tokens')).toEqual([]);

    keep = false;
    steps.length = 0;
    await logout();
    expect(steps).toEqual(['notlar: sor ayse', 'hbys: kapat ayse', 'hbys: boşalt', 'program: null']);
    expect(accountStore.getState().user).toBeNull();
  });

  it('a user who signs out and back in is finished again at the next change', async () => {
    part('hbys');
    startUserScope();
    accountStore.setState({ isInitializing: false, user: user('ayse') });
    await settleProgramUser();
    await logout();
    accountStore.setState({ user: user('ayse') });
    await settleProgramUser();
    steps.length = 0;
    await logout();
    expect(steps.filter((s) => s.includes('kapat'))).toEqual(['hbys: kapat ayse']);
  });

  it('a part that does not finish in time holds the change no longer than the limit', async () => {
    vi.useFakeTimers();
    part('motor', () => new Promise(() => undefined));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    startUserScope();
    accountStore.setState({ isInitializing: false, user: user('ayse') });
    await vi.advanceTimersByTimeAsync(0);
    accountStore.setState({ user: null });
    await vi.advanceTimersByTimeAsync(LEAVE_LIMIT_MS - 1);
    expect(steps).not.toContain('program: null');
    await vi.advanceTimersByTimeAsync(1);
    expect(steps.at(-1)).toBe('program: null');
    expect(warn).toHaveBeenCalledWith('[kullanıcı] motor zamanında kapanmadı');
  });

  it('a part added while the program serves the user loads at once', async () => {
    startUserScope();
    accountStore.setState({ isInitializing: false, user: user('ayse') });
    await settleProgramUser();
    part('sonradan');
    expect(steps).toEqual(['program: ayse', 'sonradan: yükle ayse (hazır)']);
  });
});

// The program keeps a session only for the user it serves: a remembered sign-in has it serve the user before the
// session, the remembered user and the profile are saved, and before any of the user's parts load.
describe('a remembered sign-in', () => {
  const TOKENS = {
    accessToken: 'at',
    refreshToken: 'rt',
    accessExpiresAt: new Date(Date.now() + 3_600_000).toISOString(),
    refreshExpiresAt: new Date(Date.now() + 48 * 3_600_000).toISOString(),
  };
  const signIn = (id: string) => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string) =>
        url.endsWith('/auth/login')
          ? new Response(JSON.stringify({ user: user(id), tokens: TOKENS }), { status: 200 })
          : new Response('{}', { status: 200 }),
      ),
    );
    return login({ email: `${id}@hastane.test`, password: 'Parola-12345' }, true);
  };

  beforeEach(() => {
    setCloudBaseUrl('https://cloud.test');
    accountHooks.serveUser = settleProgramUser;
    accountHooks.serveBeforeSignIn = serveBeforeSignIn;
    for (const cmd of ['cloud_save_tokens', 'cloud_remember_last_user', 'cloud_save_profile'])
      host.answer(cmd, (args: { userId: string }) => void steps.push(`${cmd} ${args.userId}`));
    host.answer('cloud_add_known_email', null);
  });
  afterEach(() => {
    delete accountHooks.serveUser;
    delete accountHooks.serveBeforeSignIn;
  });

  it('serves the user first, keeps the session for them, then loads their parts', async () => {
    part('notlar');
    startUserScope();
    accountStore.setState({ isInitializing: false });
    await settleProgramUser();
    steps.length = 0;
    expect(await signIn('ayse')).toBe(true);
    await settleProgramUser();
    expect(steps).toEqual([
      'program: ayse',
      'cloud_save_tokens ayse',
      'cloud_remember_last_user ayse',
      'cloud_save_profile ayse',
      'notlar: boşalt',
      'notlar: yükle ayse (hazır)',
    ]);
  });

  it('a sign-in whose session cannot be kept leaves the program serving nobody, with nothing to finish', async () => {
    part('notlar');
    startUserScope();
    accountStore.setState({ isInitializing: false });
    await settleProgramUser();
    steps.length = 0;
    host.fail('cloud_save_tokens', { kind: 'keyringUnavailable', message: 'anahtar deposuna erişilemiyor: yok' });
    expect(await signIn('ayse')).toBe(false);
    await settleProgramUser();
    expect(steps).toEqual(['program: ayse', 'program: null']);
    expect(accountStore.getState().user).toBeNull();
  });

  it('a user the program refuses to serve signs in unremembered, and the refusal is said', async () => {
    startUserScope();
    accountStore.setState({ isInitializing: false });
    await settleProgramUser();
    steps.length = 0;
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host.answer('set_current_user', (args: { userId: string | null }) => {
      if (args.userId === 'a:b') throw 'Geçersiz kimlik: a:b';
      steps.push(`program: ${args.userId}`);
    });
    expect(await signIn('a:b')).toBe(true);
    await settleProgramUser();
    expect(steps).toEqual([]);
    expect(userScopeRefusal.getState()).toEqual({ userId: 'a:b', error: 'Geçersiz kimlik: a:b' });
  });
});
