// The inbox of workflows sent to the signed-in user, one per main window: its entries, how many are new (not in
// the seen set kept under `helvo:inbox-seen`), and the operations that install a package from it or from the
// catalogue. The sidebar badge reads the unseen count through `inboxStatus`, which this store keeps up to date.

import { cloudRequest } from '../cloud/client';
import { pageLog } from '../core/pageLog';
import { createStore } from '../core/store';
import { AUTOMATIONS_CHANGED, storageKeys } from '../core/storageKeys';
import { inboxStatus } from '../frame/statusSources';
import { emit } from '../host';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { entryKey, type CatalogItem, type InboxEntry, type InstallState } from './rules';

export const TEXT_INBOX_FAILED = "Gelen kutusu alınamadı — bağlantınızı kontrol edip Yenile'ye basın.";
export const INBOX_REFRESH_MS = 5 * 60_000;

export interface InboxState {
  items: InboxEntry[];
  unseenCount: number;
  loaded: boolean;
  error: string | null;
}

const initial: InboxState = { items: [], unseenCount: 0, loaded: false, error: null };
const store = createStore<InboxState>(initial);
store.subscribe((s) => inboxStatus.setState({ unseenCount: s.unseenCount }));

function readSeen(): Set<string> {
  try {
    const v = JSON.parse(localStorage.getItem(storageKeys.inboxSeen) ?? '[]');
    return new Set(Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
  } catch {
    return new Set();
  }
}

function writeSeen(seen: Set<string>): void {
  try {
    localStorage.setItem(storageKeys.inboxSeen, JSON.stringify([...seen]));
  } catch {
    // storage full or refused: the count is only a hint
  }
}

function readItems(answer: unknown): InboxEntry[] {
  const items = answer && typeof answer === 'object' ? (answer as { items?: unknown }).items : null;
  if (!Array.isArray(items)) return [];
  return items.filter(
    (e): e is InboxEntry =>
      Boolean(e) && typeof e === 'object' && typeof e.id === 'string' && typeof e.version === 'string',
  );
}

// Counts the inbox's emptyings: a list asked for before the last one (the previous user's) is dropped.
let generation = 0;

async function refresh(): Promise<void> {
  const asked = generation;
  try {
    const items = readItems(await cloudRequest('marketplace.list'));
    if (asked !== generation) return;
    const seen = readSeen();
    store.setState({
      items,
      unseenCount: items.filter((e) => !seen.has(entryKey(e))).length,
      loaded: true,
      error: null,
    });
  } catch (err) {
    if (asked !== generation) return;
    console.error('inbox reload failed:', err);
    store.setState({ error: TEXT_INBOX_FAILED, loaded: true });
  }
}

function markAllSeen(): void {
  const seen = readSeen();
  for (const e of store.getState().items) seen.add(entryKey(e));
  writeSeen(seen);
  store.setState({ unseenCount: 0 });
}

function clear(): void {
  generation += 1;
  store.setState(initial);
  installStates.setState({ byKey: {} });
}

// Install states by "<id>@<version>", kept with the window so that a page drawn again (the engine restarts after
// an install) still shows what happened.
export const installStates = createStore<{ byKey: Record<string, InstallState> }>({ byKey: {} });

function setInstallState(key: string, state: InstallState): void {
  installStates.setState((s) => ({ byKey: { ...s.byKey, [key]: state } }));
}

// Installs an inbox entry, keeping its state; answers whether it was installed.
export async function installEntry(e: InboxEntry): Promise<boolean> {
  const key = entryKey(e);
  setInstallState(key, { kind: 'installing' });
  try {
    await installFromMarketplace(e.id, e.version);
    setInstallState(key, { kind: 'done' });
    return true;
  } catch (err) {
    setInstallState(key, { kind: 'error', error: errorText(err) });
    return false;
  }
}

export const inboxStore = {
  getState: store.getState,
  subscribe: store.subscribe,
  refresh,
  markAllSeen,
  clear,
};

export async function installFromMarketplace(id: string, version: string): Promise<void> {
  pageLog.info('edinim', `indir+kur başlıyor: ${id}@${version}`);
  const artifact = await cloudRequest('marketplace.download', undefined, { pathParams: { id, version } });
  await invokeCommand('marketplace_install', { automationId: id, artifact });
  await emit(AUTOMATIONS_CHANGED).catch(() => undefined);
  pageLog.info('edinim', `kuruldu: ${id}@${version}`);
}

export async function acquireCatalogItem(item: Pick<CatalogItem, 'id'>): Promise<void> {
  pageLog.info('edinim', `edinim başlıyor: ${item.id}`);
  const answer = await cloudRequest<{ packageId?: unknown; version?: unknown }>('catalog.acquire', undefined, {
    pathParams: { id: item.id },
  });
  if (answer && typeof answer.packageId === 'string' && typeof answer.version === 'string') {
    await installFromMarketplace(answer.packageId, answer.version);
  }
}

// The main window's inbox life: read at sign-in and every five minutes while somebody is signed in, emptied at
// sign-out and before another user's inbox is read.
export function startInboxPolling(
  account: {
    getState(): { user: { id: string } | null };
    subscribe(l: (s: { user: { id: string } | null }) => void): () => void;
  },
  every = INBOX_REFRESH_MS,
): () => void {
  let timer: ReturnType<typeof setInterval> | null = null;
  let userId: string | null = null;
  const follow = (id: string | null) => {
    if (id === userId) return;
    userId = id;
    if (timer !== null) clearInterval(timer);
    timer = null;
    clear();
    if (id === null) return;
    void refresh();
    timer = setInterval(() => void refresh(), every);
  };
  follow(account.getState().user?.id ?? null);
  const end = account.subscribe((s) => follow(s.user?.id ?? null));
  return () => {
    end();
    if (timer !== null) clearInterval(timer);
  };
}
