import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { updaterStatus } from '../frame/statusSources';
import { installMockHost, type MockHost } from '../host/mock';
import {
  check,
  dismissBanner,
  feedFrameStatus,
  install,
  postUpdateNotes,
  progressView,
  resetUpdaterForTests,
  updaterStore,
} from './updater';

const PENDING = 'helvo:pending-changelog';
let host: MockHost;

beforeEach(() => {
  host = installMockHost();
  resetUpdaterForTests();
  localStorage.clear();
});
afterEach(() => resetUpdaterForTests());

const offer = (version: string, body: string | null = 'Notlar') => ({ version, body });

describe('check', () => {
  it.each([
    ['an offer', () => host.answer('check_for_update', offer('1.2.0')), { available: offer('1.2.0'), error: null }],
    ['no offer', () => host.answer('check_for_update', null), { available: null, error: null }],
    [
      'a failed call keeps the earlier offer',
      () => host.fail('check_for_update', 'Güncelleyici kurulamadı'),
      { available: offer('1.1.0'), error: 'Güncelleyici kurulamadı' },
    ],
  ])('%s', async (_name, arrange, expected) => {
    host.answer('check_for_update', offer('1.1.0'));
    await check();
    arrange();
    await check();
    const s = updaterStore.getState();
    expect({ available: s.available, error: s.error }).toEqual(expected);
    expect(s.checking).toBe(false);
    expect(s.lastCheckedAt).not.toBeNull();
  });

  it('does nothing while an install runs', async () => {
    host.answer('check_for_update', offer('1.2.0'));
    await check();
    let finish!: (v: unknown) => void;
    host.answer('install_update', () => new Promise((r) => (finish = r)));
    const installing = install();
    await check();
    expect(host.callsOf('check_for_update')).toHaveLength(1);
    finish(null);
    await installing;
  });

  it('keeps a dismissed banner for the same version and brings it back for a new one', async () => {
    feedFrameStatus();
    host.answer('check_for_update', offer('1.2.0'));
    await check();
    dismissBanner();
    expect(updaterStatus.getState().bannerDismissedFor).toBe('1.2.0');
    await check();
    expect(updaterStore.getState().dismissed).toBe(true);
    host.answer('check_for_update', offer('1.2.1'));
    await check();
    expect(updaterStore.getState().dismissed).toBe(false);
    expect(updaterStatus.getState()).toMatchObject({ available: { version: '1.2.1' }, bannerDismissedFor: null });
  });
});

describe('install', () => {
  beforeEach(async () => {
    host.answer('check_for_update', offer('1.2.0', 'Yenilikler'));
    await check();
  });

  it('stores the notes and shows progress while the program downloads', async () => {
    let finish!: (v: unknown) => void;
    host.answer('install_update', () => new Promise((r) => (finish = r)));
    await host.bridge.ready();
    const running = install();
    expect(JSON.parse(localStorage.getItem(PENDING)!)).toEqual({ version: '1.2.0', body: 'Yenilikler' });
    await Promise.resolve();
    host.fire('updater://progress', { downloaded: 5_242_880, total: 10_485_760 });
    expect(updaterStore.getState()).toMatchObject({
      installing: true,
      progress: { downloaded: 5_242_880, total: 10_485_760 },
    });
    finish(undefined);
    await running;
  });

  it('a failed install keeps the offer, shows the error and forgets the notes', async () => {
    host.fail('install_update', 'İmza doğrulanamadı');
    await install();
    expect(updaterStore.getState()).toMatchObject({
      installing: false,
      progress: null,
      error: 'İmza doğrulanamadı',
      available: { version: '1.2.0' },
    });
    expect(localStorage.getItem(PENDING)).toBeNull();
  });

  it('a null answer ends the install, drops the offer and checks again once', async () => {
    host.answer('install_update', null);
    host.answer('check_for_update', null);
    const checksBefore = host.callsOf('check_for_update').length;
    await install();
    expect(updaterStore.getState()).toMatchObject({ installing: false, progress: null, available: null, error: null });
    expect(localStorage.getItem(PENDING)).toBeNull();
    expect(host.callsOf('check_for_update').length).toBe(checksBefore + 1);
  });

  it('subscribes to progress once however often it installs', async () => {
    host.fail('install_update', 'x');
    await install();
    await install();
    expect(host.callsOf('host:event.listen').filter((a) => a.event === 'updater://progress')).toHaveLength(1);
  });
});

describe('progress display', () => {
  it.each([
    [{ downloaded: 5_242_880, total: 10_485_760 }, 'Güncelleme indiriliyor...', '5.0 / 10.0 MB · %50', 50],
    [{ downloaded: 3_145_728, total: null }, 'Güncelleme hazırlanıyor...', '3.0 MB', null],
    [{ downloaded: 1_048_576, total: 0 }, 'Güncelleme hazırlanıyor...', '1.0 MB', null],
    [{ downloaded: 12_000_000, total: 10_485_760 }, 'Güncelleme indiriliyor...', '11.4 / 10.0 MB · %100', 100],
  ])('%o', (progress, title, figures, percent) => {
    expect(progressView(progress)).toEqual({ title, figures, percent });
  });
});

describe('notes after an update', () => {
  const version = (v: string) => () => Promise.resolve(v);
  it.each([
    ['the same version shows them', JSON.stringify({ version: '1.2.0', body: 'B' }), version('1.2.0'), true, true],
    ['another version clears them', JSON.stringify({ version: '1.2.0', body: 'B' }), version('1.1.0'), false, false],
    [
      'an unreadable version clears them',
      JSON.stringify({ version: '1.2.0' }),
      () => Promise.reject('yok'),
      false,
      false,
    ],
    ['unparsable JSON is left alone', '{yarım', version('1.2.0'), false, true],
    ['a version that is no text is left alone', JSON.stringify({ version: 12 }), version('12'), false, true],
  ])('%s', async (_name, stored, readVersion, show, kept) => {
    localStorage.setItem(PENDING, stored);
    const decision = await postUpdateNotes(readVersion);
    expect(decision.show).toBe(show);
    expect(localStorage.getItem(PENDING) !== null).toBe(kept);
  });

  it('shows the stored body or nothing', async () => {
    localStorage.setItem(PENDING, JSON.stringify({ version: '1.2.0', body: null }));
    expect(await postUpdateNotes(version('1.2.0'))).toEqual({ show: true, version: '1.2.0', body: null });
  });
});
