// Alarm rules as the page builds them: the rule and its defaults, the condition table with the default each type
// starts from, the summaries of the rules list, the editor's reading of older schedules, list moves, and the
// unit-name picker's suggestion and key rules. The program evaluates the rules (it receives the whole set after
// every change); nothing here talks to it.

import { departmentNames } from '../automations/units';
import { DEFAULT_SOUND } from './sounds';

export type ConditionType = 'maxWait' | 'accumulation' | 'department' | 'priority';

export interface Condition {
  type: ConditionType | string;
  op: string;
  value: unknown;
}

export type Schedule =
  | { type: 'always' }
  | { type: 'timeRange'; start: string; end: string }
  | { type: 'after'; start: string }
  | { type: 'before'; end: string };

export interface AlarmRule {
  id: string;
  name: string;
  enabled: boolean;
  conditions: Condition[];
  sound: string;
  volume: number;
  playMode: string;
  periodicIntervalSec: number;
  periodicCount: number;
  showOverlay: boolean;
  color: string;
  schedule: Schedule;
}

export interface AlarmRuleSet {
  rules: AlarmRule[];
}

export const conditionTypes: readonly {
  type: ConditionType;
  label: string;
  unit?: string;
  ops: readonly string[];
  initial: () => Condition;
}[] = [
  {
    type: 'maxWait',
    label: 'Bekleme',
    unit: 'dk',
    ops: ['gte', 'gt', 'lte', 'lt'],
    initial: () => ({ type: 'maxWait', op: 'gte', value: 30 }),
  },
  {
    type: 'accumulation',
    label: 'Birikme',
    unit: 'adet',
    ops: ['gte', 'gt', 'eq', 'lte', 'lt'],
    initial: () => ({ type: 'accumulation', op: 'gte', value: 3 }),
  },
  {
    type: 'department',
    label: 'Birim',
    ops: ['in', 'notIn', 'eq', 'neq'],
    initial: () => ({ type: 'department', op: 'in', value: [] }),
  },
  { type: 'priority', label: 'Öncelik', ops: [], initial: () => ({ type: 'priority', op: 'in', value: ['urgent'] }) },
];

export const opSymbols: Record<string, string> = {
  gt: '>',
  gte: '≥',
  lt: '<',
  lte: '≤',
  eq: '=',
  neq: '≠',
  in: 'listede',
  notIn: 'listede değil',
};

export const opSymbol = (op: string) => opSymbols[op] ?? op;

// Choosing a type replaces the condition by that type's default.
export function conditionOfType(type: string): Condition {
  return (conditionTypes.find((t) => t.type === type) ?? conditionTypes[0]).initial();
}

function newRuleId(): string {
  const c = globalThis.crypto as Crypto | undefined;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  return `r_${Date.now()}`;
}

export function newRule(existing: number, makeId: () => string = newRuleId): AlarmRule {
  return {
    id: makeId(),
    name: `Bildirim ${existing + 1}`,
    enabled: true,
    conditions: [conditionOfType('maxWait')],
    sound: DEFAULT_SOUND,
    volume: 70,
    playMode: 'once',
    periodicIntervalSec: 3,
    periodicCount: 5,
    showOverlay: true,
    color: '#4f8ef7',
    schedule: { type: 'always' },
  };
}

const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

export function conditionSummary(c: Condition): string {
  const op = opSymbol(c.op);
  switch (c.type) {
    case 'maxWait':
      return `Bekleme ${op} ${c.value} dk`;
    case 'accumulation':
      return `Birikme ${op} ${c.value}`;
    case 'department': {
      const names = list(c.value).map(String);
      return `Birim ${op} ${names.length ? names.join('/') : '—'}`;
    }
    case 'priority':
      return `Öncelik ${op} ${list(c.value)
        .map((v) => (v === 'urgent' ? 'Acil' : 'Normal'))
        .join('/')}`;
    default:
      return `${c.type} ${op} ${String(c.value)}`;
  }
}

export function conditionsSummary(conditions: readonly Condition[]): string {
  return conditions.length === 0 ? 'Koşul yok' : conditions.map(conditionSummary).join(' · ');
}

export function ruleSummary(rule: AlarmRule): string {
  return `${conditionsSummary(rule.conditions ?? [])} · ${rule.schedule?.type === 'always' ? 'her zaman' : 'zamanlı'}`;
}

// The editor's copy of a rule: older "after"/"before" schedules read as time ranges.
export function editableCopy(rule: AlarmRule): AlarmRule {
  const copy: AlarmRule = structuredClone(rule);
  const s = copy.schedule as Schedule | undefined;
  if (!s) copy.schedule = { type: 'always' };
  else if (s.type === 'after') copy.schedule = { type: 'timeRange', start: s.start ?? '00:00', end: '00:00' };
  else if (s.type === 'before') copy.schedule = { type: 'timeRange', start: '00:00', end: s.end ?? '00:00' };
  return copy;
}

export function scheduleHint(schedule: Schedule): string {
  if (schedule.type !== 'timeRange') return 'Kural saat kısıtı olmadan her zaman aktif.';
  if (schedule.start === schedule.end) return 'Aynı saat — kural her zaman aktif sayılır.';
  return 'Başlangıç bitişten geç ise gece vardiyası (ör. 22:00 → 06:00).';
}

export function canSave(rule: AlarmRule): boolean {
  return rule.name.trim() !== '' && rule.conditions.length > 0;
}

// The editor's number rules.
export function conditionNumber(text: string): number {
  const n = Number(text);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

export function repeatInterval(text: string): number {
  const n = Number(text);
  if (text.trim() === '' || !Number.isFinite(n)) return 3;
  return Math.max(0.5, n);
}

export function repeatCount(text: string): number {
  const n = Number(text);
  if (text.trim() === '' || !Number.isFinite(n)) return 0;
  return Math.max(0, Math.floor(n));
}

// ---- the list

export function saveRule(rules: readonly AlarmRule[], rule: AlarmRule): AlarmRule[] {
  const at = rules.findIndex((r) => r.id === rule.id);
  if (at < 0) return [...rules, rule];
  const next = [...rules];
  next[at] = rule;
  return next;
}

// Dropping a dragged rule onto another row puts it at that row's position.
export function moveRule(rules: readonly AlarmRule[], from: number, to: number): AlarmRule[] {
  if (from === to || from < 0 || to < 0 || from >= rules.length || to >= rules.length) return [...rules];
  const next = [...rules];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  return next;
}

// ---- unit-name picker

const fold = (s: string) => s.toLocaleLowerCase('tr-TR');

export function suggestions(query: string, names: readonly string[] = departmentNames): string[] {
  const q = fold(query.trim());
  if (!q) return names.slice(0, 50);
  const out: string[] = [];
  for (const n of names) {
    if (fold(n).includes(q)) out.push(n);
    if (out.length === 100) break;
  }
  return out;
}

// The free entry offered for a typed name that is no listed name (ignoring case); null when none.
export function freeEntry(query: string, names: readonly string[] = departmentNames): string | null {
  const t = query.trim();
  if (!t) return null;
  const q = fold(t);
  return names.some((n) => fold(n) === q) ? null : t;
}

export type PickerKeyResult =
  | { kind: 'add'; name: string }
  | { kind: 'toggle'; name: string }
  | { kind: 'removeLast' }
  | { kind: 'close' }
  | { kind: 'none' };

export function pickerKey(
  key: string,
  query: string,
  chosen: readonly string[],
  names: readonly string[] = departmentNames,
): PickerKeyResult {
  if (key === 'Enter') {
    const free = freeEntry(query, names);
    if (free !== null) return { kind: 'add', name: free };
    const s = suggestions(query, names);
    return s.length === 1 ? { kind: 'toggle', name: s[0] } : { kind: 'none' };
  }
  if (key === 'Backspace') return query === '' && chosen.length > 0 ? { kind: 'removeLast' } : { kind: 'none' };
  if (key === 'Escape') return { kind: 'close' };
  return { kind: 'none' };
}

export function toggleName(chosen: readonly string[], name: string): string[] {
  return chosen.includes(name) ? chosen.filter((n) => n !== name) : [...chosen, name];
}
