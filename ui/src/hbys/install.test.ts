// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { accountStore, logout, resetAccountForTests } from '../account/accountStore';
import { resetUserScopeForTests, settleProgramUser, startUserScope, userScoped } from '../account/userScope';
import { installMockHost, type MockHost } from '../host/mock';
import { hbysUserPart } from './install';
import { hbysSessionStore, hbysStatusSummary, resetHbysSessionForTests } from './sessionStore';

const user = (id: string) => ({ id, email: `${id}@hastane.test`, firstName: 'Ad', lastName: 'Soyad' });
let host: MockHost;

beforeEach(async () => {
  host = installMockHost();
  resetAccountForTests();
  resetUserScopeForTests();
  resetHbysSessionForTests();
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
  ])
    host.answer(cmd, null);
  host.answer('host:window.get_all_windows', ['main', 'auth-panel-manual-session', 'capture-preview-c1']);
  await hbysSessionStore.init();
  await host.bridge.ready();
  userScoped(hbysUserPart);
  startUserScope();
});

afterEach(() => vi.unstubAllGlobals());

describe('the HBYS session and the signed-in clinician', () => {
  it('a session reported before anyone signed in is kept for the one who signs in; signing out ends it', async () => {
    host.fire('sidecar:session_status', { accountId: 'manual-session', state: 'connected', message: '' });
    accountStore.setState({ isInitializing: false, user: user('ayse') });
    await settleProgramUser();
    expect(hbysStatusSummary().connected).toBe(true);

    await logout();
    expect(hbysStatusSummary()).toMatchObject({ connected: false, label: null });
    expect(host.callsOf('auth_logout')).toEqual([{ accountId: 'manual-session' }]);
    expect(host.callsOf('host:window.close')).toEqual([
      { label: 'auth-panel-manual-session' },
      { label: 'capture-preview-c1' },
    ]);
  });

  it("a change straight to another user forgets the previous one's session at once", () => {
    accountStore.setState({ isInitializing: false, user: user('ayse') });
    host.fire('sidecar:session_status', { accountId: 'manual-session', state: 'connected', message: '' });
    accountStore.setState({ user: user('zeynep') });
    expect(hbysStatusSummary().connected).toBe(false);
  });
});
