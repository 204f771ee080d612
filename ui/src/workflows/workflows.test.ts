import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createStore } from '../core/store';
import { inboxStatus } from '../frame/statusSources';
import { installMockHost, type MockHost } from '../host/mock';
import { compareVersions, entryButton, inboxSizeText, offeredEntries, type InboxEntry } from './rules';

const cloud = vi.hoisted(() => ({
  answers: new Map<string, unknown>(),
  calls: [] as { name: string; options: unknown }[],
}));
vi.mock('../cloud/client', () => ({
  cloudRequest: async (name: string, _body: unknown, options: unknown) => {
    cloud.calls.push({ name, options });
    const a = cloud.answers.get(name);
    if (a instanceof Error) throw a;
    return a;
  },
}));

const { acquireCatalogItem, inboxStore, installFromMarketplace, startInboxPolling, TEXT_INBOX_FAILED } =
  await import('./inbox');
const { pageLog } = await import('../core/pageLog');

const entry = (id: string, version: string, extra: Partial<InboxEntry> = {}): InboxEntry => ({
  id,
  version,
  name: id,
  ...extra,
});

describe('versions and entries', () => {
  it.each([
    ['2.0.0-beta', '2.0.0', 0],
    ['2.0.0+build.7', '2.0.0', 0],
    ['1.10.0', '1.2.0', 1],
    ['1.2', '1.2.0', 0],
    ['1.2.0', '1.2.1', -1],
    ['x.1', '0.1.0', 0],
    ['3.0.0.9', '3.0.0', 0],
  ])('%s against %s is %d', (a, b, want) => {
    expect(compareVersions(a, b)).toBe(want);
  });

  it('offers what is not installed or installed older, and says how', () => {
    const installed = new Map([
      ['same', '1.2.0'],
      ['older', '1.2.0'],
    ]);
    const items = [
      entry('same', '1.2.0'),
      entry('older', '1.10.0'),
      entry('new', '0.1.0'),
      entry('future', '1.0.0', { minHelvoVersion: '0.9.0' }),
    ];
    expect(offeredEntries(items, installed).map((e) => e.id)).toEqual(['older', 'new', 'future']);
    const button = (e: InboxEntry, kind: 'idle' | 'installing' = 'idle') =>
      entryButton(e, { kind }, installed, '0.8.3');
    expect(button(items[1])).toEqual({ label: 'Güncelle (v1.10.0)', disabled: false });
    expect(button(items[2])).toEqual({ label: 'Yükle', disabled: false });
    expect(button(items[2], 'installing')).toEqual({ label: 'Yükleniyor…', disabled: true });
    expect(button(items[3])).toEqual({
      label: 'Güncelleme gerekli',
      disabled: true,
      title: 'Bu iş akışı Helvo 0.9.0 veya üstünü ister',
      note: "Bu iş akışı Helvo 0.9.0 veya üstünü ister (sizde v0.8.3). Kurmadan önce Helvo'yu güncelleyin.",
    });
    expect(button(entry('ok', '1.0.0', { minHelvoVersion: '0.8.3-rc1' }))).toMatchObject({ label: 'Yükle' });
  });

  it.each([
    [512, '512 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048576, '1.0 MB'],
    [3 * 1048576 + 300000, '3.3 MB'],
  ])('inbox size of %d is %s', (bytes, text) => {
    expect(inboxSizeText(bytes)).toBe(text);
  });
});

describe('inbox', () => {
  let host: MockHost;
  beforeEach(async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.clear();
    cloud.answers.clear();
    cloud.calls.length = 0;
    inboxStore.clear();
    host = installMockHost();
    await host.bridge.ready();
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('counts entries not seen, feeds the badge, and remembers what was seen', async () => {
    localStorage.setItem('helvo:inbox-seen', JSON.stringify(['a@1.0.0']));
    cloud.answers.set('marketplace.list', {
      items: [entry('a', '1.0.0'), entry('a', '1.1.0'), entry('b', '2.0.0'), { id: 3 }],
    });
    await inboxStore.refresh();
    expect(inboxStore.getState()).toMatchObject({ unseenCount: 2, loaded: true, error: null });
    expect(inboxStore.getState().items).toHaveLength(3);
    expect(inboxStatus.getState().unseenCount).toBe(2);

    inboxStore.markAllSeen();
    expect(inboxStatus.getState().unseenCount).toBe(0);
    expect(JSON.parse(localStorage.getItem('helvo:inbox-seen')!).sort()).toEqual(['a@1.0.0', 'a@1.1.0', 'b@2.0.0']);

    cloud.answers.set('marketplace.list', new Error('ağ yok'));
    await inboxStore.refresh();
    expect(inboxStore.getState()).toMatchObject({ error: TEXT_INBOX_FAILED, loaded: true });
    expect(inboxStore.getState().items).toHaveLength(3);
    expect(console.error).toHaveBeenCalledWith('inbox reload failed:', expect.any(Error));
  });

  it('is read at sign-in and every five minutes, and emptied when the user signs out or changes', async () => {
    vi.useFakeTimers();
    cloud.answers.set('marketplace.list', { items: [entry('a', '1.0.0')] });
    const account = createStore<{ user: { id: string } | null }>({ user: null });
    const stop = startInboxPolling(account, 1000);
    const lists = () => cloud.calls.filter((c) => c.name === 'marketplace.list').length;
    expect(lists()).toBe(0);
    account.setState({ user: { id: 'u1' } });
    await vi.advanceTimersByTimeAsync(0);
    expect(lists()).toBe(1);
    expect(inboxStatus.getState().unseenCount).toBe(1);
    await vi.advanceTimersByTimeAsync(2000);
    expect(lists()).toBe(3);
    account.setState({ user: null });
    expect(inboxStore.getState()).toMatchObject({ items: [], unseenCount: 0, loaded: false });
    await vi.advanceTimersByTimeAsync(5000);
    expect(lists()).toBe(3);
    stop();
  });

  it("drops the previous user's list when it answers after the change of user", async () => {
    let answer: (v: unknown) => void = () => undefined;
    cloud.answers.set('marketplace.list', new Promise((r) => (answer = r)));
    const account = createStore<{ user: { id: string } | null }>({ user: { id: 'u1' } });
    const stop = startInboxPolling(account, 60_000);
    account.setState({ user: null });
    answer({ items: [entry('a', '1.0.0')] });
    await new Promise((r) => setTimeout(r, 0));
    expect(inboxStore.getState()).toMatchObject({ items: [], unseenCount: 0, loaded: false });
    expect(inboxStatus.getState().unseenCount).toBe(0);
    stop();
  });

  it('installs a package: download, install, the changed event and the acquisition lines', async () => {
    const info = vi.spyOn(pageLog, 'info');
    const heard: unknown[] = [];
    await host.bridge.listen('helvo:automations-changed', (e) => heard.push(e.event));
    cloud.answers.set('marketplace.download', { artifact: 'imzalı' });
    host.answer('marketplace_install', null);
    await installFromMarketplace('epikriz', '1.2.0');
    expect(cloud.calls).toEqual([
      { name: 'marketplace.download', options: { pathParams: { id: 'epikriz', version: '1.2.0' } } },
    ]);
    expect(host.callsOf('marketplace_install')).toEqual([
      { automationId: 'epikriz', artifact: { artifact: 'imzalı' } },
    ]);
    expect(heard).toEqual(['helvo:automations-changed']);
    expect(info.mock.calls).toEqual([
      ['edinim', 'indir+kur başlıyor: epikriz@1.2.0'],
      ['edinim', 'kuruldu: epikriz@1.2.0'],
    ]);

    host.fail('marketplace_install', 'İmza doğrulanamadı');
    await expect(installFromMarketplace('epikriz', '1.3.0')).rejects.toBe('İmza doğrulanamadı');
    expect(heard).toHaveLength(1);
  });

  it('acquires a catalogue item and installs the package it names', async () => {
    cloud.answers.set('catalog.acquire', { packageId: 'pkg-x', version: '2.0.0' });
    cloud.answers.set('marketplace.download', 'artefakt');
    host.answer('marketplace_install', null);
    await acquireCatalogItem({ id: 'katalog-x' });
    expect(cloud.calls.map((c) => c.name)).toEqual(['catalog.acquire', 'marketplace.download']);
    expect(cloud.calls[0].options).toEqual({ pathParams: { id: 'katalog-x' } });
    expect(host.callsOf('marketplace_install')).toEqual([{ automationId: 'pkg-x', artifact: 'artefakt' }]);

    cloud.calls.length = 0;
    cloud.answers.set('catalog.acquire', { ok: true });
    await acquireCatalogItem({ id: 'talep-ile' });
    expect(cloud.calls.map((c) => c.name)).toEqual(['catalog.acquire']);
  });
});
