import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { accountStore, logout, resetAccountForTests } from '../account/accountStore';
import {
  resetUserScopeForTests,
  settleProgramUser,
  startUserScope,
  userScopeStore,
  userScoped,
} from '../account/userScope';
import { installMockHost, type MockHost } from '../host/mock';
import { hbysUserPart } from '../hbys/install';
import { resetHbysSessionForTests, sessionEndWaits } from '../hbys/sessionStore';
import { PromptDialog } from './PromptDialog';
import { resetPromptsForTests, startPrompts } from './prompts';
import { RUN_STOP_LIMIT_MS, automationsUserPart, stopUserRuns } from './userRuns';

const user = (id: string) => ({ id, email: `${id}@hastane.test`, firstName: 'Ad', lastName: 'Soyad' });
const question = (promptId: string, userId?: string | null) => ({
  promptId,
  question: 'Hangi servis işlensin?',
  options: { type: 'text' },
  ...(userId === undefined ? {} : { userId }),
});
let host: MockHost;

beforeEach(async () => {
  host = installMockHost();
  resetAccountForTests();
  resetUserScopeForTests();
  resetHbysSessionForTests();
  resetPromptsForTests();
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => new Response('{}', { status: 200 })),
  );
  for (const cmd of [
    'set_current_user',
    'consultation_stop_polling',
    'auth_logout',
    'cloud_clear_tokens',
    'cloud_clear_last_user',
    'cloud_clear_profile',
    'automation_prompt_response',
  ])
    host.answer(cmd, null);
  host.answer('automation_stop_user_runs', { runIds: [] });
  host.answer('host:window.get_all_windows', ['main']);
  sessionEndWaits.splice(0, sessionEndWaits.length, stopUserRuns);
  await startPrompts();
  await host.bridge.ready();
  userScoped(hbysUserPart);
  userScoped(automationsUserPart);
  startUserScope();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function signIn(id: string) {
  accountStore.setState({ isInitializing: false, user: user(id) });
  await settleProgramUser();
}

const order = () => host.calls.map((c) => c.cmd).filter((c) => !c.startsWith('host:') && !c.startsWith('cloud_'));

describe("a clinician's runs stop as they leave", () => {
  it('before their HBYS session closes, and only once the program reports the runs ended', async () => {
    await signIn('ayse');
    host.answer('automation_stop_user_runs', () => {
      // The engine ends the run a little later.
      setTimeout(() => {
        host.calls.push({ cmd: 'r1 bitti', args: {} });
        host.fire('sidecar:automation_lifecycle', { runId: 'r1', phase: 'cancelled' });
      }, 30);
      return { runIds: ['r1'] };
    });
    await logout();
    const calls = order();
    const at = (cmd: string) => calls.indexOf(cmd);
    expect(at('automation_stop_user_runs')).toBeLessThan(at('r1 bitti'));
    expect(at('r1 bitti')).toBeLessThan(at('auth_logout'));
    expect(calls.at(-1)).toBe('set_current_user');
    // Asked once, although both the automations and the HBYS session wait for it.
    expect(host.callsOf('automation_stop_user_runs')).toHaveLength(1);
    expect(host.callsOf('set_current_user').at(-1)).toEqual({ userId: null });
  });

  it('a run that does not end holds the leaving for its limit only', async () => {
    await signIn('ayse');
    vi.useFakeTimers();
    host.answer('automation_stop_user_runs', { runIds: ['r1', 'r2'] });
    let left = false;
    const leaving = stopUserRuns().then(() => (left = true));
    await vi.advanceTimersByTimeAsync(0);
    host.fire('sidecar:automation_lifecycle', { runId: 'r1', phase: 'cancelled' });
    host.fire('sidecar:automation_lifecycle', { runId: 'r2', phase: 'started' });
    await vi.advanceTimersByTimeAsync(RUN_STOP_LIMIT_MS - 1);
    expect(left).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await leaving;
    expect(left).toBe(true);
  });
});

describe('the question of a run is shown to its own clinician only', () => {
  const dialog = () => screen.queryByRole('dialog', { name: 'Hangi servis işlensin?' });

  it('one that came while no frame was drawn is shown once it is', async () => {
    await signIn('ayse');
    host.fire('sidecar:automation_prompt_request', question('q1', 'ayse'));
    render(<PromptDialog />);
    expect(dialog()).toBeTruthy();
  });

  it.each<[string, string | null]>([
    ['another clinician', 'mehmet'],
    ['nobody', null],
  ])('one naming %s is not kept for the signed-in clinician', async (_n, owner) => {
    await signIn('ayse');
    render(<PromptDialog />);
    act(() => host.fire('sidecar:automation_prompt_request', question('q1', owner)));
    expect(dialog()).toBeNull();
  });

  it("a change of user drops the leaving clinician's question; the next never sees it", async () => {
    await signIn('ayse');
    host.fire('sidecar:automation_prompt_request', question('q1', 'ayse'));
    await logout();
    await signIn('mehmet');
    render(<PromptDialog />);
    expect(dialog()).toBeNull();
    // Also one the program did not name the user of.
    await act(async () => {
      host.fire('sidecar:automation_prompt_request', question('q2'));
      accountStore.setState({ user: user('zeynep') });
      await settleProgramUser();
    });
    expect(dialog()).toBeNull();
    expect(host.callsOf('automation_prompt_response')).toEqual([]);
  });

  it('is not drawn, nor answerable, while the program does not serve its clinician', async () => {
    await signIn('ayse');
    render(<PromptDialog />);
    act(() => {
      host.fire('sidecar:automation_prompt_request', question('q1', 'ayse'));
      userScopeStore.setState({ readyFor: null });
    });
    expect(dialog()).toBeNull();
    act(() => userScopeStore.setState({ readyFor: 'ayse' }));
    expect(dialog()).toBeTruthy();
  });
});
