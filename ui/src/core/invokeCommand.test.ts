// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { installMockHost, type MockHost } from '../host/mock';
import { invokeCommand } from './invokeCommand';
import { pageLog } from './pageLog';

let host: MockHost;

// A clock that moves by `ms` during the call.
function clockTaking(ms: number) {
  let t = 1000;
  return () => {
    const now = t;
    t += ms;
    return now;
  };
}

async function loggedLines(): Promise<string[]> {
  await pageLog.flush();
  return host
    .callsOf('frontend_log_batch')
    .flatMap((a) => a.entries.map((e: any) => `${e.level} ${e.scope} ${e.message}`));
}

beforeEach(() => {
  host = installMockHost();
});

describe('invokeCommand', () => {
  it.each([
    ['config_get', 1500, ['info ipc slow: config_get 1500ms']],
    ['config_get', 1499, []],
    ['sidecar_status', 4000, []],
    ['ping_sidecar', 4000, []],
    ['alarm_get_state', 4000, []],
  ])('%s taking %d ms', async (name, ms, lines) => {
    host.answer(name, 'ok');
    expect(await invokeCommand(name, {}, clockTaking(ms))).toBe('ok');
    expect(await loggedLines()).toEqual(lines);
  });

  it.each([
    ['sidecar_request', { msgType: 'capture.status' }, 'sidecar_request type=capture.status'],
    ['sidecar_request', {}, 'sidecar_request type=?'],
    ['note_read', { msgType: 'x' }, 'note_read'],
  ])('a failing %s names itself as "%s"', async (name, args, label) => {
    host.fail(name, 'Sidecar not running');
    await expect(invokeCommand(name, args, clockTaking(12))).rejects.toBe('Sidecar not running');
    expect(await loggedLines()).toEqual([`error ipc failed: ${label} 12ms — Sidecar not running`]);
  });

  it('passes a token-store error object through unchanged and logs its message', async () => {
    const error = { kind: 'io', message: 'oturum dosyası G/Ç hatası: disk dolu' };
    host.fail('cloud_load_tokens', error);
    await expect(invokeCommand('cloud_load_tokens', { userId: 'u' }, clockTaking(3))).rejects.toBe(error);
    expect(await loggedLines()).toEqual([
      'error ipc failed: cloud_load_tokens 3ms — oturum dosyası G/Ç hatası: disk dolu',
    ]);
  });

  it('a failing log batch writes no line about itself', async () => {
    host.fail('frontend_log_batch', 'gone');
    await expect(invokeCommand('frontend_log_batch', { entries: [] })).rejects.toBe('gone');
    pageLog.info('x', 'y');
    await pageLog.flush();
    const entries = host.callsOf('frontend_log_batch').flatMap((a) => a.entries);
    expect(entries.map((e: any) => e.message)).toEqual(['y']);
  });
});
