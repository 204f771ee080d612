import { describe, expect, it, vi } from 'vitest';
import { PAGE_EVENT, startPage, type HostBridge, type HostEvent } from './page';

// A bridge that behaves like the program's: events reach listeners only after ready(), and emit() comes back as
// an event.
function fakeBridge(answers: Record<string, () => Promise<unknown>>) {
  const handlers = new Map<string, (e: HostEvent) => void>();
  const calls: string[] = [];
  let ready = false;
  const queued: HostEvent[] = [];
  const bridge: HostBridge = {
    invoke: vi.fn((cmd: string) => {
      calls.push(cmd);
      const answer = answers[cmd];
      return answer ? answer() : Promise.reject(`Komut bulunamadı: ${cmd}`);
    }),
    listen: vi.fn(async (event, handler) => {
      calls.push(`listen:${event}`);
      handlers.set(event, handler);
      return () => handlers.delete(event);
    }),
    emit: vi.fn(async (event, payload) => {
      const e = { event, payload };
      if (ready) handlers.get(event)?.(e);
      else queued.push(e);
    }),
    ready: vi.fn(async () => {
      calls.push('ready');
      ready = true;
      queued.splice(0).forEach((e) => handlers.get(e.event)?.(e));
    }),
  };
  return { bridge, calls };
}

function rows(root: HTMLElement): Record<string, string> {
  const out: Record<string, string> = {};
  root.querySelectorAll<HTMLElement>('[data-row]').forEach((p) => (out[p.dataset.row!] = p.textContent ?? ''));
  return out;
}

describe('first screen', () => {
  it('subscribes before saying ready, then shows the version, the answer and its own event', async () => {
    const root = document.createElement('div');
    const { bridge, calls } = fakeBridge({
      'host:app.version': async () => '0.8.3',
      check_app_translocation: async () => false,
    });
    await startPage(root, bridge, 'check_app_translocation');

    expect(calls.slice(0, 2)).toEqual([`listen:${PAGE_EVENT}`, 'ready']);
    const shown = rows(root);
    expect(shown.version).toBe('Sürüm: 0.8.3');
    expect(shown.command).toMatch(/^Komut check_app_translocation: false \(\d+ ms\)$/);
    expect(shown.event).toMatch(/^Olay page:loaded: \{"at":"\d{4}-/);
  });

  it("shows a failing command's error text instead of an answer", async () => {
    const root = document.createElement('div');
    const { bridge } = fakeBridge({
      'host:app.version': async () => Promise.reject('İzin verilmeyen işlem: app.version (x penceresi)'),
    });
    await startPage(root, bridge, 'no_such_command');

    const shown = rows(root);
    expect(shown.command).toBe('Komut no_such_command: hata — Komut bulunamadı: no_such_command');
    expect(shown.version).toBe('Sürüm: okunamadı — İzin verilmeyen işlem: app.version (x penceresi)');
  });

  it('says so when opened outside the program', async () => {
    const root = document.createElement('div');
    await startPage(root, undefined, 'check_app_translocation');
    expect(rows(root).bridge).toMatch(/program bağlantısı yok/);
  });
});
