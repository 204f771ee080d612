// The one place of the page that reaches the window host. The window injects `window.__HELVO__` before the page's
// own scripts run (invoke, listen, emit, ready); the harness injects the same shape over a WebSocket; tests install
// a mock. Opened in a plain browser there is no host at all: commands fail, the page still draws.

export type Unlisten = () => void;

export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
}

export type EventHandler<T = unknown> = (e: HostEvent<T>) => void;

// The shape of `window.__HELVO__`.
export interface HostBridge {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: EventHandler): Promise<() => unknown>;
  emit(event: string, payload?: unknown): Promise<unknown>;
  ready(): Promise<unknown>;
  // The keys other than modifiers the page has received since it started (the window's interface counts them).
  keys?(): number;
}

declare global {
  interface Window {
    __HELVO__?: HostBridge;
  }
}

// The text a command fails with when the page runs without the window host.
export function noHostText(cmd: string): string {
  return `Program bağlantısı yok: ${cmd}`;
}

const noHost: HostBridge = {
  invoke: (cmd) => Promise.reject(noHostText(cmd)),
  listen: async () => () => undefined,
  emit: async () => null,
  ready: async () => null,
};

let bridge: HostBridge | null = null;

function current(): HostBridge {
  if (bridge) return bridge;
  if (typeof window !== 'undefined' && window.__HELVO__) return window.__HELVO__;
  return noHost;
}

// Replaces the back end (tests); null goes back to what the window provides.
export function setHostBridge(next: HostBridge | null): void {
  bridge = next;
}

export function hasHost(): boolean {
  return current() !== noHost;
}

// Calls a command or a `host:` operation; the promise rejects with the error value as the host sent it.
export function invoke<T = unknown>(cmd: string, args?: unknown): Promise<T> {
  try {
    return current().invoke(cmd, args) as Promise<T>;
  } catch (err) {
    return Promise.reject(err);
  }
}

// Subscribes to a host event (from any source, the page's own included); answers the function that ends it.
export async function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  const end = await current().listen(event, handler as EventHandler);
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    void Promise.resolve()
      .then(end)
      .catch(() => undefined);
  };
}

export function emit(event: string, payload?: unknown): Promise<unknown> {
  return current().emit(event, payload);
}

// How many keys other than modifiers this page has received since it started; null where the host does not count.
export function keysReceived(): number | null {
  const counted = current().keys?.();
  return typeof counted === 'number' ? counted : null;
}

// The host holds events for this page until it says it is ready.
export function ready(): Promise<unknown> {
  return current().ready();
}

// ---- built-in operations of the host, by the names the window answers

export function appVersion(): Promise<string> {
  return invoke<string>('host:app.version');
}

export function emitTo(target: string, event: string, payload?: unknown): Promise<unknown> {
  return invoke('host:event.emit_to', { target, event, payload });
}

export interface MessageDialogOptions {
  title?: string;
  message: string;
  kind?: 'info' | 'warning' | 'error';
  okLabel?: string;
  cancelLabel?: string;
}

// Answers true when the user chose the OK button.
export function messageDialog(options: MessageDialogOptions): Promise<boolean> {
  return invoke<boolean>('host:dialog.message', options);
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface FileDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
}

// Answers the chosen path (or paths with `multiple`), or null when the user cancelled.
export function openFileDialog(options: FileDialogOptions = {}): Promise<string | string[] | null> {
  return invoke('host:dialog.open', options);
}

export function saveFileDialog(options: FileDialogOptions = {}): Promise<string | null> {
  return invoke('host:dialog.save', options);
}

// The user's Downloads folder (where save dialogs open by default).
export function downloadsDir(): Promise<string> {
  return invoke<string>('host:path.resolve_directory', { directory: 'download' });
}

export interface WindowOptions {
  label: string;
  url: string;
  title: string;
  width: number;
  height: number;
  resizable?: boolean;
  alwaysOnTop?: boolean;
  center?: boolean;
}

export function createWindow(options: WindowOptions): Promise<unknown> {
  return invoke('host:webview.create_webview_window', options);
}

// Without a label the calling page's own window.
export function closeWindow(label?: string): Promise<unknown> {
  return invoke('host:window.close', label === undefined ? {} : { label });
}

export function focusWindow(label?: string): Promise<unknown> {
  return invoke('host:window.set_focus', label === undefined ? {} : { label });
}

export function windowLabels(): Promise<string[]> {
  return invoke<string[]>('host:window.get_all_windows');
}

// A page that holds what must not be lost (a note being typed) says so: the host then announces a close of its
// window (WINDOW_CLOSE_REQUESTED) and waits a few seconds for `answerClose`, or longer once the page is asking its
// user. At the program's end (`ending`) the page may save but neither stay nor ask.
export const WINDOW_CLOSE_REQUESTED = 'window:close-requested';

export interface CloseRequest {
  ending: boolean;
  // The key presses other than modifiers the window has handed this page so far (some may still be on their way).
  keys?: number;
}

export function guardClose(keeps: boolean): Promise<unknown> {
  return invoke('host:close_guard', { keeps });
}

export function answerClose(answer: 'close' | 'stay' | 'asking'): Promise<unknown> {
  return invoke('host:close_answer', { answer });
}

// Raised by the host in every other window when a window closes, by the user or by the page.
export const WINDOW_DESTROYED = 'window:destroyed';

// Calls `handler` once the window `label` is gone; answers the function that stops listening.
export function onWindowDestroyed(label: string, handler: () => void): Promise<Unlisten> {
  return listen<{ label?: unknown }>(WINDOW_DESTROYED, (e) => {
    if (e.payload && e.payload.label === label) handler();
  });
}
