// A window host for tests: answers per command, the calls it received, events held until the page is ready (as
// the window does) and a set of open windows for the `host:` window operations.

import { setHostBridge, type EventHandler, type HostBridge, type HostEvent } from './index';

export type Answer = unknown | ((args: any) => unknown);

export const MOCK_DOWNLOADS_DIR = '/home/hekim/İndirilenler';

export interface MockCall {
  cmd: string;
  args: any;
}

export interface MockHost {
  bridge: HostBridge;
  calls: MockCall[];
  windows: Set<string>;
  isReady(): boolean;
  // Sets the answer of a command: a value, or a function of the arguments that returns or throws; a thrown value
  // becomes the rejection. A command without an answer fails as the window host's dispatcher does.
  answer(cmd: string, value: Answer): void;
  fail(cmd: string, error: unknown): void;
  // Raises a host event towards the page (held until ready()).
  fire(event: string, payload?: unknown): void;
  callsOf(cmd: string): any[];
}

export function createMockHost(label = 'main'): MockHost {
  const answers = new Map<string, Answer>();
  const failures = new Map<string, unknown>();
  const handlers = new Map<string, Set<EventHandler>>();
  const held: HostEvent[] = [];
  const calls: MockCall[] = [];
  const windows = new Set<string>([label]);
  let ready = false;

  const deliver = (e: HostEvent) => {
    for (const h of [...(handlers.get(e.event) ?? [])]) h(e);
  };
  const fire = (event: string, payload: unknown = null) => {
    if (ready) deliver({ event, payload });
    else held.push({ event, payload });
  };

  const builtin = (op: string, args: any): unknown => {
    switch (op) {
      case 'app.version':
        return '0.8.3';
      case 'event.emit':
        fire(args.event, args.payload ?? null);
        return null;
      case 'event.emit_to':
        if (args.target === label) fire(args.event, args.payload ?? null);
        return null;
      case 'dialog.message':
        return true;
      case 'dialog.open':
      case 'dialog.save':
        return null;
      case 'path.resolve_directory':
        if (args.directory === 'download') return MOCK_DOWNLOADS_DIR;
        throw `Bu klasör desteklenmiyor: ${args.directory}`;
      case 'webview.create_webview_window':
        if (windows.has(args.label)) throw `Bu etiketle bir pencere zaten açık: ${args.label}`;
        windows.add(args.label);
        return null;
      case 'window.close': {
        const closed = args.label ?? label;
        // The other windows hear of it, as from the window host; this mock is one of them.
        if (windows.delete(closed) && closed !== label) fire('window:destroyed', { label: closed });
        return null;
      }
      case 'window.set_focus':
      case 'close_guard':
      case 'close_answer':
        return null;
      case 'window.get_all_windows':
        return [...windows];
      default:
        throw `Bu işlem desteklenmiyor: ${op}`;
    }
  };

  const bridge: HostBridge = {
    invoke: async (cmd, args = {}) => {
      calls.push({ cmd, args });
      if (failures.has(cmd)) throw failures.get(cmd);
      if (answers.has(cmd)) {
        const a = answers.get(cmd);
        return typeof a === 'function' ? await (a as (x: unknown) => unknown)(args) : a;
      }
      if (cmd.startsWith('host:')) return builtin(cmd.slice(5), args);
      throw `Command ${cmd} not found`;
    },
    listen: async (event, handler) => {
      calls.push({ cmd: 'host:event.listen', args: { event } });
      let set = handlers.get(event);
      if (!set) handlers.set(event, (set = new Set()));
      set.add(handler);
      return () => set!.delete(handler);
    },
    emit: async (event, payload) => {
      calls.push({ cmd: 'host:event.emit', args: { event, payload } });
      fire(event, payload ?? null);
      return null;
    },
    ready: async () => {
      calls.push({ cmd: 'host:ready', args: {} });
      ready = true;
      held.splice(0).forEach(deliver);
      return null;
    },
  };

  return {
    bridge,
    calls,
    windows,
    isReady: () => ready,
    answer: (cmd, value) => {
      failures.delete(cmd);
      answers.set(cmd, value);
    },
    fail: (cmd, error) => {
      answers.delete(cmd);
      failures.set(cmd, error);
    },
    fire,
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd).map((c) => c.args),
  };
}

// Creates a mock and makes it the page's host.
export function installMockHost(label = 'main'): MockHost {
  const mock = createMockHost(label);
  setHostBridge(mock.bridge);
  return mock;
}
