// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockHost, type MockHost } from '../host/mock';
import { accountStore, logout, resetAccountForTests, type CloudUser } from './accountStore';
import {
  LEAVE_LIMIT_MS,
  resetUserScopeForTests,
  scopeReady,
  settleProgramUser,
  startUserScope,
  userScoped,
  userScopeStore,
} from './userScope';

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
