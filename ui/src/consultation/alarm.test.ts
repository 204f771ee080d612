import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetUserScopeForTests, serveUserForTests, settleProgramUser, startUserScope } from '../account/userScope';
import { installMockHost, type MockHost } from '../host/mock';
import { accountStore, resetAccountForTests } from '../account/accountStore';
import {
  alarmActions,
  alarmStore,
  minutesLeft,
  notificationBody,
  overlayAlarms,
  resetAlarmForTests,
  startAlarmSource,
  TEXT_RULES_OTHER_USER,
  triggerSummary,
  type ActiveAlarm,
} from './alarm';
import { consultation } from './fixtures';
import { createAlarmPlayer } from './player';
import { newRule } from './rules';
import { resolveSounds, soundCatalogue } from './sounds';

const alarm = (ruleId: string, triggeredAt: string, consultationIds: string[] = []): ActiveAlarm => ({
  ruleId,
  ruleName: `Kural ${ruleId}`,
  triggeredAt,
  consultationIds,
});

const decode = (b64: string) =>
  JSON.parse(new TextDecoder().decode(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))));

describe('cloud notification', () => {
  let host: MockHost;
  beforeEach(async () => {
    host = installMockHost();
    resetAlarmForTests();
    resetUserScopeForTests();
    serveUserForTests('u-ayse');
    host.answer('alarm_get_state', { active: [], snoozed: [] });
    host.answer('alarm_get_rules', { rules: [] });
    await host.bridge.ready();
  });

  it('sends one notification per new triggeredAt of a rule, none for a repeated one', async () => {
    const sent: any[] = [];
    await startAlarmSource({ consultations: () => [], notify: async (body) => void sent.push(body) });
    const fire = (active: ActiveAlarm[]) => host.fire('alarm:state', { active, snoozed: [] });
    fire([alarm('a', 't1')]);
    fire([alarm('a', 't1')]); // the same trigger again
    fire([alarm('a', 't1'), alarm('b', 't1')]); // a second rule
    fire([alarm('a', 't2'), alarm('b', 't1')]); // a re-trigger of the first
    fire([]);
    fire([alarm('a', 't2')]); // seen before it went away: counts as new again
    await vi.waitFor(() => expect(sent).toHaveLength(4));
    expect(sent.map((b) => [decode(b.encryptedPayload).ruleId, decode(b.encryptedPayload).triggeredAt])).toEqual([
      ['a', 't1'],
      ['b', 't1'],
      ['a', 't2'],
      ['a', 't2'],
    ]);
    expect(alarmStore.getState().state.active).toHaveLength(1);
  });

  it('logs a failed dispatch and a failed first load to the console, nothing more', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    host.fail('alarm_get_rules', 'kapalı');
    await startAlarmSource({ consultations: () => [], notify: () => Promise.reject(new Error('ağ yok')) });
    expect(warn).toHaveBeenCalledWith('[alarm] ilk yükleme başarısız', 'kapalı');
    host.fire('alarm:state', { active: [alarm('a', 't1')], snoozed: [] });
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('[alarm] cloud dispatch fail:', expect.any(Error)));
  });

  it('encodes the four members as UTF-8 Base64 and summarises the matching consultations', () => {
    const items = [
      consultation('k1', { department: 'Nöroloji', priority: 'urgent', ageMinutes: 75 }),
      consultation('k2', { department: 'Kardiyoloji', priority: 'normal', ageMinutes: 20 }),
      consultation('k3', { department: 'Nöroloji', priority: 'urgent', ageMinutes: 5 }),
      consultation('other', { department: 'Üroloji', ageMinutes: 500 }),
    ];
    const a = { ...alarm('r1', '2026-12-14T22:00:00Z', ['k1', 'k2', 'k3', 'gone']), ruleName: 'Acil — 30 dk' };
    const body = notificationBody(a, items);
    expect(body.kind).toBe('alarm.consultation');
    expect(body.sendMail).toBe(true);
    expect(decode(body.encryptedPayload)).toEqual({
      ruleId: 'r1',
      ruleName: 'Acil — 30 dk',
      triggeredAt: '2026-12-14T22:00:00Z',
      consultationIds: ['k1', 'k2', 'k3', 'gone'],
    });
    expect(Object.keys(decode(body.encryptedPayload))).toEqual([
      'ruleId',
      'ruleName',
      'triggeredAt',
      'consultationIds',
    ]);
    expect(body.triggerMeta).toEqual({
      ruleName: 'Acil — 30 dk',
      consultationCount: 3,
      departments: ['Kardiyoloji', 'Nöroloji'],
      priorityCounts: { urgent: 2, normal: 1 },
      maxWaitMinutes: 75,
    });
  });

  it('leaves out the summary members that have nothing to say', () => {
    expect(triggerSummary(alarm('r', 't', ['none']), [])).toEqual({ ruleName: 'Kural r', consultationCount: 0 });
    const zero = [consultation('k', { department: '', priority: 'urgent', ageMinutes: 0 })];
    expect(triggerSummary(alarm('r', 't', ['k']), zero)).toEqual({
      ruleName: 'Kural r',
      consultationCount: 1,
      priorityCounts: { urgent: 1 },
    });
  });
});

describe("the signed-in user's rules", () => {
  let host: MockHost;
  const ayseRule = newRule(0);
  const set = () => host.callsOf('alarm_set_rules');

  beforeEach(async () => {
    host = installMockHost();
    resetAlarmForTests();
    resetAccountForTests();
    resetUserScopeForTests();
    host.answer('set_current_user', null);
    host.answer('alarm_set_rules', null);
    host.answer('alarm_get_state', { active: [alarm('a', 't1')], snoozed: [] });
    host.answer('alarm_get_rules', { rules: [ayseRule] });
    await host.bridge.ready();
    startUserScope();
    accountStore.setState({
      isInitializing: false,
      user: { id: 'u-ayse', email: 'a@x', firstName: 'A', lastName: 'D' },
    });
    await settleProgramUser();
    await startAlarmSource({ consultations: () => [], notify: async () => undefined });
  });

  it('saves for the user they were loaded for; the next user sees none of them and saves into their own', async () => {
    expect(alarmStore.getState().rules).toEqual([ayseRule]);
    await alarmActions.updateRules([{ ...ayseRule, enabled: false }]);
    expect(set()).toEqual([{ rules: { rules: [{ ...ayseRule, enabled: false }] }, userId: 'u-ayse' }]);

    host.answer('alarm_get_state', { active: [], snoozed: [] });
    host.answer('alarm_get_rules', { rules: [] });
    accountStore.setState({ user: { id: 'u-mehmet', email: 'm@x', firstName: 'M', lastName: 'K' } });
    // emptied at once, before the program has moved; what the program still reports of the previous user is not
    // the next one's, and a save of the previous user's list on the way is refused by the page itself
    expect(alarmStore.getState()).toEqual({ state: { active: [], snoozed: [] }, rules: [] });
    host.fire('alarm:state', { active: [alarm('a', 't9')], snoozed: [] });
    expect(alarmStore.getState().state.active).toEqual([]);
    const refused = alarmActions.updateRules([ayseRule]);
    await expect(refused).rejects.toBe(TEXT_RULES_OTHER_USER);
    expect(set()).toHaveLength(1);
    await settleProgramUser();
    await vi.waitFor(() => expect(host.callsOf('alarm_get_rules')).toHaveLength(2));
    const mehmetRule = { ...newRule(0), id: 'r-m' };
    await alarmActions.updateRules([mehmetRule]);
    expect(set().slice(1)).toEqual([{ rules: { rules: [mehmetRule] }, userId: 'u-mehmet' }]);
  });

  it("a save the program refuses reads the program's list again", async () => {
    host.fail('alarm_set_rules', TEXT_RULES_OTHER_USER);
    await expect(alarmActions.updateRules([])).rejects.toBe(TEXT_RULES_OTHER_USER);
    await vi.waitFor(() => expect(host.callsOf('alarm_get_rules')).toHaveLength(2));
    expect(alarmStore.getState().rules).toEqual([ayseRule]);
  });
});

describe('overlay and snoozed list', () => {
  it('shows the active alarms whose rule opens the overlay, a missing rule counting as yes', () => {
    const quiet = { ...newRule(0, () => 'quiet'), showOverlay: false };
    const loud = newRule(1, () => 'loud');
    const state = { active: [alarm('quiet', 't'), alarm('loud', 't'), alarm('gone', 't')], snoozed: [] };
    expect(overlayAlarms(state, [quiet, loud]).map((a) => a.ruleId)).toEqual(['loud', 'gone']);
  });

  it.each([
    [90_000, 2],
    [60_000, 1],
    [1, 1],
    [0, 0],
    [-120_000, 0],
  ])('a snooze ending in %s ms shows %s minutes left', (ms, want) => {
    const now = Date.parse('2026-12-14T22:00:00Z');
    expect(minutesLeft(new Date(now + ms).toISOString(), now)).toBe(want);
  });
});

describe('sound catalogue', () => {
  it('resolves all 25 sounds to built addresses in catalogue order', () => {
    expect(soundCatalogue).toHaveLength(25);
    expect(soundCatalogue.filter((s) => s.category === 'urgent')).toHaveLength(5);
    expect(soundCatalogue[0]).toMatchObject({ id: 'klasik-alarm', name: 'Klasik Alarm' });
    expect(soundCatalogue.every((s) => s.url.includes(s.id) && s.url.endsWith('.mp3'))).toBe(true);
  });

  it('fails with the missing path when a file is not there', () => {
    expect(() => resolveSounds({})).toThrow('[alarm-sounds] missing asset: ./assets/sounds/urgent/klasik-alarm.mp3');
  });
});

describe('useAlarmSound player', () => {
  class FakeAudio {
    static made: FakeAudio[] = [];
    volume = 1;
    currentTime = 5;
    paused = true;
    onended: (() => void) | null = null;
    constructor(public src: string) {
      FakeAudio.made.push(this);
    }
    play() {
      this.paused = false;
      return Promise.resolve();
    }
    pause() {
      this.paused = true;
    }
  }
  const player = () => createAlarmPlayer((url) => new FakeAudio(url) as unknown as HTMLAudioElement);
  const request = (patch = {}) => ({
    soundId: 'tek-bip',
    volume: 40,
    playMode: 'periodic',
    periodicIntervalSec: 2,
    ...patch,
  });

  beforeEach(() => {
    FakeAudio.made = [];
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  it('plays five times with count 5, then stays quiet', () => {
    const p = player();
    p.play(request({ periodicCount: 5 }));
    vi.advanceTimersByTime(60_000);
    expect(FakeAudio.made).toHaveLength(5);
    expect(FakeAudio.made[0].volume).toBe(0.4);
    expect(FakeAudio.made.slice(0, 4).every((a) => a.paused)).toBe(true);
  });

  it('repeats until stopped with count 0, and a stop pauses, rewinds and ends the timer', () => {
    const p = player();
    p.play(request({ periodicCount: 0 }));
    vi.advanceTimersByTime(20_000);
    expect(FakeAudio.made).toHaveLength(11);
    expect(p.isPlaying()).toBe(true);
    p.stop();
    const last = FakeAudio.made.at(-1)!;
    expect([last.paused, last.currentTime, p.isPlaying()]).toEqual([true, 0, false]);
    vi.advanceTimersByTime(20_000);
    expect(FakeAudio.made).toHaveLength(11);
  });

  it.each([
    ['once plays once', { playMode: 'once' }, 1, null],
    ['silent plays nothing', { playMode: 'silent' }, 0, null],
    ['an unknown sound plays nothing', { soundId: 'yok' }, 0, '[useAlarmSound] sound not found: yok'],
  ])('%s', (_n, patch, plays, line) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    player().play(request(patch));
    vi.advanceTimersByTime(10_000);
    expect(FakeAudio.made).toHaveLength(plays);
    if (line) expect(warn).toHaveBeenCalledWith(line);
    warn.mockRestore();
  });

  it('limits volume to 0..1 and the interval to at least 0.5 s', () => {
    const p = player();
    p.play(request({ volume: 250, periodicIntervalSec: 0.1, periodicCount: 0 }));
    vi.advanceTimersByTime(1000);
    expect(FakeAudio.made).toHaveLength(3);
    expect(FakeAudio.made[0].volume).toBe(1);
  });

  it('a refused start is logged, leaves the player not playing and marked failed until a start succeeds or it stops', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    let refuse = true;
    const p = createAlarmPlayer(
      (url) =>
        ({
          ...new FakeAudio(url),
          pause() {},
          play: () => (refuse ? Promise.reject(new Error('NotAllowedError')) : Promise.resolve()),
        }) as any,
    );
    p.play(request({ playMode: 'periodic', periodicIntervalSec: 1, periodicCount: 0 }));
    await vi.waitFor(() => expect(p.failed()).toBe(true));
    expect(p.isPlaying()).toBe(false);
    expect(warn).toHaveBeenCalledWith('[useAlarmSound] playback failed:', expect.any(Error));
    vi.advanceTimersByTime(1000); // a repeat refused as well
    await vi.waitFor(() => expect(warn).toHaveBeenCalledTimes(2));
    expect(p.failed()).toBe(true);
    refuse = false; // the output device came back
    vi.advanceTimersByTime(1000);
    await vi.waitFor(() => expect(p.failed()).toBe(false));

    refuse = true;
    p.play(request({ playMode: 'once' }));
    await vi.waitFor(() => expect(p.failed()).toBe(true));
    p.stop();
    expect(p.failed()).toBe(false);
    warn.mockRestore();
  });
});
