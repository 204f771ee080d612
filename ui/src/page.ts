// The first screen of the window: it proves the bridge both ways. On load it subscribes to an event, tells the
// program it is ready (events wait until then), calls one of the program's commands and shows the answer, then
// raises an event of its own through the program and shows it when it comes back.

export type Unlisten = () => void;

export interface HostEvent {
  event: string;
  payload: unknown;
}

export interface HostBridge {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (e: HostEvent) => void): Promise<Unlisten>;
  emit(event: string, payload?: unknown): Promise<unknown>;
  ready(): Promise<unknown>;
}

export const PAGE_EVENT = 'page:loaded';

function line(root: HTMLElement, id: string, label: string, text: string): void {
  let row = root.querySelector<HTMLElement>(`[data-row="${id}"]`);
  if (!row) {
    row = root.ownerDocument.createElement('p');
    row.dataset.row = id;
    root.appendChild(row);
  }
  row.textContent = `${label}: ${text}`;
}

function errorText(err: unknown): string {
  if (typeof err === 'string') return err;
  if (err instanceof Error) return err.message;
  return JSON.stringify(err);
}

export async function startPage(root: HTMLElement, bridge: HostBridge | undefined, command: string): Promise<void> {
  const doc = root.ownerDocument;
  const title = doc.createElement('h1');
  title.textContent = 'Helvo';
  root.appendChild(title);

  if (!bridge) {
    line(root, 'bridge', 'Köprü', 'program bağlantısı yok (sayfa pencerenin dışında açılmış)');
    return;
  }

  const started = performance.now();
  await bridge.listen(PAGE_EVENT, (e) => line(root, 'event', `Olay ${e.event}`, JSON.stringify(e.payload)));
  await bridge.ready();

  try {
    const version = await bridge.invoke('host:app.version');
    line(root, 'version', 'Sürüm', String(version));
  } catch (err) {
    line(root, 'version', 'Sürüm', `okunamadı — ${errorText(err)}`);
  }

  try {
    const answer = await bridge.invoke(command);
    const ms = Math.round(performance.now() - started);
    line(root, 'command', `Komut ${command}`, `${JSON.stringify(answer)} (${ms} ms)`);
  } catch (err) {
    line(root, 'command', `Komut ${command}`, `hata — ${errorText(err)}`);
  }

  try {
    await bridge.emit(PAGE_EVENT, { at: new Date().toISOString() });
  } catch (err) {
    line(root, 'event', `Olay ${PAGE_EVENT}`, `gönderilemedi — ${errorText(err)}`);
  }
}
