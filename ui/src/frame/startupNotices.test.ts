// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installMockHost, type MockHost } from '../host/mock';
import { keyDialogState } from './slots';
import { noticeHooks, runStartupNotices, startupNotices } from './startupNotices';

let host: MockHost;
const seen: string[] = [];

beforeEach(() => {
  host = installMockHost();
  seen.length = 0;
  host.answer('check_app_translocation', () => {
    seen.push('relocation');
    return false;
  });
  noticeHooks.postUpdate = async () => {
    seen.push('post-update');
  };
  startupNotices.push(async () => {
    seen.push('kvkk');
  });
});
afterEach(() => {
  startupNotices.length = 0;
  delete noticeHooks.postUpdate;
  keyDialogState.setState({ open: false });
});

describe('start-up notices', () => {
  it('run in order, each waiting while a key dialog is open, and a failing one does not stop the rest', async () => {
    noticeHooks.postUpdate = async () => {
      seen.push('post-update');
      keyDialogState.setState({ open: true });
      throw new Error('notlar okunamadı');
    };
    const chain = runStartupNotices();
    await new Promise((r) => setTimeout(r, 20));
    expect(seen).toEqual(['relocation', 'post-update']);
    keyDialogState.setState({ open: false });
    await chain;
    expect(seen).toEqual(['relocation', 'post-update', 'kvkk']);
  });

  it('a key dialog open at the start holds back even the first notice', async () => {
    keyDialogState.setState({ open: true });
    const chain = runStartupNotices();
    await new Promise((r) => setTimeout(r, 20));
    expect(seen).toEqual([]);
    keyDialogState.setState({ open: false });
    await chain;
    expect(seen).toEqual(['relocation', 'post-update', 'kvkk']);
  });
});
