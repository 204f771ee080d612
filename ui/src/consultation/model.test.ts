import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { storageKeys } from '../core/storageKeys';
import {
  clampInterval,
  clampPanelHeight,
  consultationEventLog,
  consultationStatusSummary,
  intervalProblem,
  intervalText,
  logEvent,
  readPanelSettings,
  resetConsultationModelForTests,
  setBanner,
  trackedUnit,
  visibleEntries,
  waitText,
  waitTone,
  watchdogBanner,
  type ConsultationStoreState,
} from './model';
import { consultation } from './fixtures';

beforeEach(() => resetConsultationModelForTests());
afterEach(() => vi.useRealTimers());

describe('consultationStatusSummary', () => {
  const store = (patch: Partial<ConsultationStoreState>): ConsultationStoreState => ({
    items: [],
    loading: false,
    error: null,
    lastFetchedAt: null,
    ...patch,
  });
  const two = [consultation('a'), consultation('b'), consultation('c', { status: 'accepted' })];
  it.each([
    ['tracking off wins over everything', store({ items: two, lastFetchedAt: 1 }), false, true, 'off', 'Takip kapalı'],
    ['never fetched, no error', store({}), true, true, 'not-started', 'Takip yok'],
    ['never fetched, with an error', store({ error: 'HBYS URL ayarlanmamış' }), true, true, 'error', 'Bağlanamadı'],
    [
      'fetched, two pending (the accepted one not counted)',
      store({ items: two, lastFetchedAt: 1 }),
      true,
      false,
      'known',
      '2 bekleyen',
    ],
    [
      'fetched earlier, nothing pending, session gone',
      store({ items: [], lastFetchedAt: 1 }),
      true,
      false,
      'known',
      'Bağlantı yok',
    ],
    [
      'fetched, nothing pending, connected',
      store({ lastFetchedAt: 1, error: 'x' }),
      true,
      true,
      'known',
      'Bekleyen yok',
    ],
  ])('%s', (_n, s, enabled, connected, kind, text) => {
    const summary = consultationStatusSummary(s, enabled, connected);
    expect(summary.kind).toBe(kind);
    expect(summary.text).toBe(text);
  });
});

describe('bounds', () => {
  it.each([
    [0, 60],
    [Number.NaN, 60],
    ['abc', 60],
    [14.4, 15],
    [14.6, 15],
    [-30, 15],
    [90.5, 91],
    [600, 600],
    [601, 600],
  ])('interval %s → %s s', (given, want) => expect(clampInterval(given)).toBe(want));

  it.each([
    [0, 10, 'En az 15 saniye olmalı.'],
    [0, 15, null],
    [10, 0, null],
    [10, 5, 'En çok 10 dakika olabilir.'],
  ])('interval dialog %s dk %s sn', (m, s, problem) => expect(intervalProblem(m, s)).toBe(problem));

  it.each([
    [45, '45 sn'],
    [60, '1 dk'],
    [135, '2 dk 15 sn'],
  ])('interval text %s', (secs, text) => expect(intervalText(secs)).toBe(text));

  it('keeps a stored panel height within 120..480 and reads a broken value as the defaults', () => {
    expect([clampPanelHeight(50), clampPanelHeight(999), clampPanelHeight(undefined)]).toEqual([120, 480, 200]);
    localStorage.setItem(storageKeys.alarmEventLog, JSON.stringify({ height: 900, showDebug: true }));
    expect(readPanelSettings()).toEqual({ height: 480, showDebug: true });
    localStorage.setItem(storageKeys.alarmEventLog, '{broken');
    expect(readPanelSettings()).toEqual({ height: 200, showDebug: false });
  });

  it.each([
    [29, 'muted', '29 dk'],
    [30, 'warning', '30 dk'],
    [59, 'warning', '59 dk'],
    [60, 'danger', '1 sa'],
    [135, 'danger', '2 sa 15 dk'],
  ])('a wait of %s minutes', (m, tone, text) => {
    expect(waitTone(m)).toBe(tone);
    expect(waitText(m)).toBe(text);
  });

  it('tracks unit 1529 under its directory name', () => {
    expect(trackedUnit()).toEqual({ id: 1529, name: 'Enfeksiyon Hast. Konsültasyon' });
  });
});

describe('event log', () => {
  it('keeps the newest 200 and shows the newest 80, hiding developer lines unless asked', () => {
    for (let i = 0; i < 250; i++) logEvent(`satır ${i}`, 'info', i % 2 ? 'debug' : 'user');
    const entries = consultationEventLog.getState().entries;
    expect(entries).toHaveLength(200);
    expect(entries[0].message).toBe('satır 249');
    expect(entries[0].id).toMatch(/^ev_\d+_[0-9a-z]{4}$/);
    const user = visibleEntries(entries, false);
    expect(user.shown).toHaveLength(80);
    expect(user.shown.every((e) => e.channel === 'user')).toBe(true);
    expect(user.hiddenDebug).toBe(100);
    const all = visibleEntries(entries, true);
    expect(all.shown[0].message).toBe('satır 249');
    expect(all.hiddenDebug).toBe(0);
  });
});

describe('watchdog banner', () => {
  it.each([
    ['success', null],
    ['failed', null],
    ['exhausted', null],
    ['credential', 'credential'],
    ['lost', 'lost'],
    ['doctors_unavailable', 'doctors_unavailable'],
  ] as const)('%s 8 s later → %s', (status, after) => {
    vi.useFakeTimers();
    setBanner(status);
    vi.advanceTimersByTime(7999);
    expect(watchdogBanner.getState().status).toBe(status);
    vi.advanceTimersByTime(1);
    expect(watchdogBanner.getState().status).toBe(after);
  });

  it('a status set before the 8 s are up is not removed by the earlier timer', () => {
    vi.useFakeTimers();
    setBanner('success');
    vi.advanceTimersByTime(5000);
    setBanner('running');
    vi.advanceTimersByTime(10_000);
    expect(watchdogBanner.getState().status).toBe('running');
  });
});
