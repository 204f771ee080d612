// The page's alarm state and actions: the state the program reports (`alarm:state` and the answers of the alarm
// commands), the rule set, one cloud notification per new trigger of a rule, and the overlay's and snoozed list's
// small rules. Started once with the consultation screen; the state and the rules are the signed-in user's.

import { scopeReady, userScoped } from '../account/userScope';
import { invokeCommand } from '../core/invokeCommand';
import { createStore } from '../core/store';
import { cloudRequest } from '../cloud/client';
import { listen, type Unlisten } from '../host';
import type { Consultation } from './model';
import type { AlarmRule, AlarmRuleSet } from './rules';

export interface ActiveAlarm {
  ruleId: string;
  ruleName: string;
  triggeredAt: string;
  consultationIds: string[];
}

export interface SnoozedAlarm extends ActiveAlarm {
  snoozeUntil: string;
}

export interface AlarmState {
  active: ActiveAlarm[];
  snoozed: SnoozedAlarm[];
}

export const alarmStore = createStore<{ state: AlarmState; rules: AlarmRule[] }>({
  state: { active: [], snoozed: [] },
  rules: [],
});

// Whether the alarm's sound could not be played (the player of the consultation screen writes it; the overlay and
// the screen's status row show it).
export const alarmSoundStore = createStore<{ failed: boolean }>({ failed: false });

export function readAlarmState(value: unknown): AlarmState {
  const v = (value ?? {}) as Partial<AlarmState>;
  return { active: Array.isArray(v.active) ? v.active : [], snoozed: Array.isArray(v.snoozed) ? v.snoozed : [] };
}

export type AlarmPhase = 'active' | 'snoozed' | 'idle';

export function alarmPhase(state: AlarmState): AlarmPhase {
  if (state.active.length > 0) return 'active';
  if (state.snoozed.length > 0) return 'snoozed';
  return 'idle';
}

// ---- cloud notification

function base64Utf8(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let bin = '';
  for (const b of bytes) bin += String.fromCharCode(b);
  return btoa(bin);
}

export function triggerSummary(alarm: ActiveAlarm, items: readonly Consultation[]): Record<string, unknown> {
  const ids = new Set(alarm.consultationIds);
  const mine = items.filter((c) => ids.has(c.id));
  const summary: Record<string, unknown> = { ruleName: alarm.ruleName, consultationCount: mine.length };
  const departments = [
    ...new Set(mine.map((c) => c.department).filter((d) => typeof d === 'string' && d !== '')),
  ].sort();
  if (departments.length > 0) summary.departments = departments;
  const urgent = mine.filter((c) => c.priority === 'urgent').length;
  const normal = mine.filter((c) => c.priority === 'normal').length;
  if (urgent > 0 || normal > 0) {
    const counts: Record<string, number> = {};
    if (urgent > 0) counts.urgent = urgent;
    if (normal > 0) counts.normal = normal;
    summary.priorityCounts = counts;
  }
  const maxWait = mine.reduce((m, c) => Math.max(m, Number(c.ageMinutes) || 0), 0);
  if (maxWait > 0) summary.maxWaitMinutes = maxWait;
  return summary;
}

export function notificationBody(alarm: ActiveAlarm, items: readonly Consultation[]) {
  const text = JSON.stringify({
    ruleId: alarm.ruleId,
    ruleName: alarm.ruleName,
    triggeredAt: alarm.triggeredAt,
    consultationIds: alarm.consultationIds,
  });
  return {
    kind: 'alarm.consultation',
    encryptedPayload: base64Utf8(text),
    sendMail: true,
    triggerMeta: triggerSummary(alarm, items),
  };
}

// The alarms of `state` whose trigger is new against `lastSeen`, and the map that replaces it.
export function newTriggers(state: AlarmState, lastSeen: ReadonlyMap<string, string>) {
  const fresh = state.active.filter((a) => lastSeen.get(a.ruleId) !== a.triggeredAt);
  const next = new Map(state.active.map((a) => [a.ruleId, a.triggeredAt] as const));
  return { fresh, next };
}

// ---- the source

export interface AlarmSourceDeps {
  consultations: () => readonly Consultation[];
  notify?: (body: ReturnType<typeof notificationBody>) => Promise<unknown>;
}

export const TEXT_RULES_OTHER_USER = 'Bildirim kuralları başka bir kullanıcı için açılmıştı; değişiklik kaydedilmedi.';

let lastSeen = new Map<string, string>();
let stopListening: Unlisten | null = null;
// The user the rule set in the store was loaded for; a save names this user (null while none is loaded).
let rulesFor: string | null = null;

const setState = (value: unknown) => alarmStore.setState({ state: readAlarmState(value) });

function forget(): void {
  loading = Promise.resolve();
  lastSeen = new Map();
  rulesFor = null;
  alarmStore.setState({ state: { active: [], snoozed: [] }, rules: [] });
  alarmSoundStore.setState({ failed: false });
}

let loading: Promise<void> = Promise.resolve();

// The signed-in user's alarm state and rules, read together.
function loadFor(userId: string): Promise<void> {
  loading = readFor(userId);
  return loading;
}

async function readFor(userId: string): Promise<void> {
  try {
    const [state, rules] = await Promise.all([
      invokeCommand('alarm_get_state'),
      invokeCommand<AlarmRuleSet>('alarm_get_rules'),
    ]);
    if (!scopeReady(userId)) return; // another user by now
    setState(state);
    rulesFor = userId;
    alarmStore.setState({ rules: Array.isArray(rules?.rules) ? rules.rules : [] });
  } catch (err) {
    console.warn('[alarm] ilk yükleme başarısız', err);
  }
}

// Started once with the consultation screen; from then on the state and the rules follow the signed-in user.
export async function startAlarmSource(deps: AlarmSourceDeps): Promise<void> {
  if (stopListening) return;
  const notify = deps.notify ?? ((body) => cloudRequest('notifications.create', body));
  stopListening = () => undefined;
  const end = await listen<unknown>('alarm:state', (e) => {
    // An alarm of the user who signed out (sent before the program heard of the change) is not the next one's.
    if (!scopeReady()) return;
    const state = readAlarmState(e.payload);
    alarmStore.setState({ state });
    const { fresh, next } = newTriggers(state, lastSeen);
    lastSeen = next;
    for (const alarm of fresh) {
      void Promise.resolve()
        .then(() => notify(notificationBody(alarm, deps.consultations())))
        .catch((err) => console.warn('[alarm] cloud dispatch fail:', err));
    }
  });
  const unscope = userScoped({ name: 'alarm', reset: forget, load: loadFor });
  stopListening = () => {
    end();
    unscope();
  };
  await loading;
}

export const alarmActions = {
  async dismiss(ruleId: string) {
    setState(await invokeCommand('alarm_dismiss', { ruleId }));
  },
  async dismissAll() {
    setState(await invokeCommand('alarm_dismiss_all'));
  },
  async snooze(ruleId: string, minutes: number) {
    setState(await invokeCommand('alarm_snooze', { ruleId, minutes }));
  },
  async cancelSnooze(ruleId: string) {
    setState(await invokeCommand('alarm_cancel_snooze', { ruleId }));
  },
  // Saves the whole set for the user it was loaded for; the program refuses it as well once another user is
  // current. A refused save reads the program's set again, so the screen shows what the file holds.
  async updateRules(rules: AlarmRule[]) {
    const owner = rulesFor;
    if (owner === null || !scopeReady(owner)) throw TEXT_RULES_OTHER_USER;
    try {
      await invokeCommand('alarm_set_rules', { rules: { rules }, userId: owner });
    } catch (err) {
      if (scopeReady(owner)) void loadFor(owner);
      throw err;
    }
    if (rulesFor === owner) alarmStore.setState({ rules });
  },
};

// ---- overlay and snoozed list

// The active alarms the overlay shows: those whose rule opens the overlay (a missing rule counts as yes).
export function overlayAlarms(state: AlarmState, rules: readonly AlarmRule[]): ActiveAlarm[] {
  return state.active.filter((a) => rules.find((r) => r.id === a.ruleId)?.showOverlay !== false);
}

// Minutes left of a snooze, rounded up, never below 0.
export function minutesLeft(snoozeUntil: string, now: number = Date.now()): number {
  const ms = new Date(snoozeUntil).getTime() - now;
  if (!Number.isFinite(ms)) return 0;
  return Math.max(0, Math.ceil(ms / 60000));
}

export function resetAlarmForTests(): void {
  stopListening?.();
  stopListening = null;
  forget();
}
