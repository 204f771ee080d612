import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { accountHooks, accountStore, resetAccountForTests, type CloudUser } from '../account/accountStore';
import { resetUserScopeForTests, startUserScope } from '../account/userScope';
import { setCloudTokens } from '../cloud/client';
import { installMockHost, type MockHost } from '../host/mock';
import { startupHooks } from '../startup/mainStartup';
import { resetUsageUploads } from '../usage/uploads';
import { installSettingsParts } from './install';

const USER: CloudUser = { id: 'u-ayse', email: 'ayse@hastane.test', firstName: 'Ayşe', lastName: 'Işık' };
const future = new Date(Date.now() + 3_600_000).toISOString();

let host: MockHost;

beforeEach(() => {
  host = installMockHost();
  resetAccountForTests();
  resetUserScopeForTests();
  setCloudTokens({ accessToken: 'at', refreshToken: 'rt', accessExpiresAt: future, refreshExpiresAt: future });
});
afterEach(() => {
  resetUsageUploads();
  resetAccountForTests();
  resetUserScopeForTests();
});

// The program answers a user's run reports only while it serves that user: the upload a sign-in starts waits until
// the program has been brought to the user, instead of being refused (and logged as a failure) at every sign-in.
it('the upload a sign-in starts asks for the reports only once the program serves the user', async () => {
  const order: string[] = [];
  let serve: () => void = () => undefined;
  host.answer(
    'set_current_user',
    ({ userId }: { userId: string | null }) =>
      new Promise<null>((resolve) => {
        serve = () => {
          order.push(`program: ${userId}`);
          resolve(null);
        };
      }),
  );
  host.answer('usage_pending', ({ userId }: { userId: string }) => {
    order.push(`reports: ${userId}`);
    return [];
  });
  installSettingsParts();
  startupHooks.uploads?.();
  startUserScope();
  accountStore.setState({ isInitializing: false, user: USER });
  accountHooks.startUpload?.(USER.id);
  await vi.waitFor(() => expect(host.callsOf('set_current_user')).toEqual([{ userId: 'u-ayse' }]));
  expect(host.callsOf('usage_pending')).toEqual([]);
  serve();
  await vi.waitFor(() => expect(order).toEqual(['program: u-ayse', 'reports: u-ayse']));
});
