// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { accountStore, resetAccountForTests } from '../account/accountStore';
import { installMockHost, type MockHost } from '../host/mock';
import { chooseCloudBaseUrl, PRODUCTION_CLOUD_URL } from './baseUrl';

let host: MockHost;
beforeEach(() => {
  host = installMockHost();
  resetAccountForTests();
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

describe('choosing the cloud address', () => {
  it('is the built-in address of the program', () => {
    expect(PRODUCTION_CLOUD_URL).toBe('https://helvo.invalid');
  });

  it.each([
    ['https://bulut.hastane.test', 'https://bulut.hastane.test', false],
    ['', PRODUCTION_CLOUD_URL, true],
    [null, PRODUCTION_CLOUD_URL, true],
    ['http://127.0.0.1:8787', PRODUCTION_CLOUD_URL, true],
    ['http://localhost:8787/api', PRODUCTION_CLOUD_URL, true],
  ])('configured %o gives %s (written back: %s)', async (configured, chosen, written) => {
    host.answer('cloud_get_api_url', configured);
    host.answer('cloud_set_api_url', null);
    expect(await chooseCloudBaseUrl()).toBe(chosen);
    expect(host.callsOf('cloud_set_api_url')).toEqual(written ? [{ url: PRODUCTION_CLOUD_URL }] : []);
  });

  it('a configuration that cannot be read stops the start with its text', async () => {
    host.fail('cloud_get_api_url', 'config kilidi alınamadı');
    expect(await chooseCloudBaseUrl()).toBeNull();
    expect(accountStore.getState()).toMatchObject({
      isInitializing: false,
      error: 'Cloud config okunamadı: config kilidi alınamadı',
    });
  });

  it('a failed write-back only warns on the console', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    host.answer('cloud_get_api_url', '');
    host.fail('cloud_set_api_url', 'disk dolu');
    expect(await chooseCloudBaseUrl()).toBe(PRODUCTION_CLOUD_URL);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(accountStore.getState().error).toBeNull();
  });
});
