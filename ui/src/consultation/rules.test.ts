// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  conditionOfType,
  conditionsSummary,
  editableCopy,
  freeEntry,
  moveRule,
  newRule,
  pickerKey,
  repeatCount,
  repeatInterval,
  ruleSummary,
  scheduleHint,
  suggestions,
  type AlarmRule,
  type Condition,
} from './rules';

const names = [
  'Acil Servis',
  'Dahiliye Konsültasyon (Acil)',
  'Kardiyoloji Servisi',
  'Kardiyoloji Servisi 2',
  'Kardiyoloji Yoğun Bakım',
];

describe('rule summaries', () => {
  it.each<[string, Condition[], string]>([
    ['no condition', [], 'Koşul yok'],
    ['a wait', [{ type: 'maxWait', op: 'gte', value: 30 }], 'Bekleme ≥ 30 dk'],
    ['an accumulation', [{ type: 'accumulation', op: 'eq', value: 3 }], 'Birikme = 3'],
    ['units', [{ type: 'department', op: 'notIn', value: ['A', 'B'] }], 'Birim listede değil A/B'],
    ['no units', [{ type: 'department', op: 'in', value: [] }], 'Birim listede —'],
    ['priorities', [{ type: 'priority', op: 'in', value: ['urgent', 'normal'] }], 'Öncelik listede Acil/Normal'],
    ['an unknown operator as written', [{ type: 'maxWait', op: 'between', value: 5 }], 'Bekleme between 5 dk'],
    [
      'all joined',
      [
        { type: 'maxWait', op: 'lt', value: 10 },
        { type: 'priority', op: 'in', value: ['urgent'] },
      ],
      'Bekleme < 10 dk · Öncelik listede Acil',
    ],
  ])('%s', (_n, conditions, want) => expect(conditionsSummary(conditions)).toBe(want));

  it('adds the schedule word', () => {
    const rule = newRule(0, () => 'x');
    expect(ruleSummary(rule)).toBe('Bekleme ≥ 30 dk · her zaman');
    expect(ruleSummary({ ...rule, schedule: { type: 'timeRange', start: '22:00', end: '06:00' } })).toBe(
      'Bekleme ≥ 30 dk · zamanlı',
    );
  });
});

describe('rule model', () => {
  it('makes the n-th new rule with the defaults', () => {
    expect(newRule(2, () => 'id-1')).toEqual({
      id: 'id-1',
      name: 'Bildirim 3',
      enabled: true,
      conditions: [{ type: 'maxWait', op: 'gte', value: 30 }],
      sound: 'klasik-alarm',
      volume: 70,
      playMode: 'once',
      periodicIntervalSec: 3,
      periodicCount: 5,
      showOverlay: true,
      color: '#4f8ef7',
      schedule: { type: 'always' },
    });
  });

  it.each([
    ['maxWait', { type: 'maxWait', op: 'gte', value: 30 }],
    ['accumulation', { type: 'accumulation', op: 'gte', value: 3 }],
    ['department', { type: 'department', op: 'in', value: [] }],
    ['priority', { type: 'priority', op: 'in', value: ['urgent'] }],
  ])('switching a condition to %s starts from its default', (type, want) =>
    expect(conditionOfType(type)).toEqual(want),
  );

  it.each([
    [
      { type: 'after', start: '22:00' },
      { type: 'timeRange', start: '22:00', end: '00:00' },
    ],
    [
      { type: 'before', end: '07:30' },
      { type: 'timeRange', start: '00:00', end: '07:30' },
    ],
    [{ type: 'always' }, { type: 'always' }],
  ])('an older schedule %j opens as %j, the given rule untouched', (schedule, want) => {
    const rule = { ...newRule(0, () => 'x'), schedule } as AlarmRule;
    expect(editableCopy(rule).schedule).toEqual(want);
    expect(rule.schedule).toEqual(schedule);
  });

  it.each([
    [{ type: 'always' }, 'Kural saat kısıtı olmadan her zaman aktif.'],
    [{ type: 'timeRange', start: '08:00', end: '08:00' }, 'Aynı saat — kural her zaman aktif sayılır.'],
    [
      { type: 'timeRange', start: '22:00', end: '06:00' },
      'Başlangıç bitişten geç ise gece vardiyası (ör. 22:00 → 06:00).',
    ],
  ] as const)('schedule hint %j', (schedule, hint) => expect(scheduleHint(schedule)).toBe(hint));

  it.each([
    ['abc', 3, 0],
    ['', 3, 0],
    ['0.2', 0.5, 0],
    ['2.5', 2.5, 2],
    ['-4', 0.5, 0],
  ])('repeat fields read %j as interval %s and count %s', (text, interval, count) => {
    expect(repeatInterval(text)).toBe(interval);
    expect(repeatCount(text)).toBe(count);
  });

  it('dragging the third rule onto the first makes it the first and shifts the others down', () => {
    const rules = ['a', 'b', 'c', 'd'].map((id) => newRule(0, () => id));
    expect(moveRule(rules, 2, 0).map((r) => r.id)).toEqual(['c', 'a', 'b', 'd']);
    expect(moveRule(rules, 0, 3).map((r) => r.id)).toEqual(['b', 'c', 'd', 'a']);
  });
});

describe('unit-name picker', () => {
  it('offers the first 50 names without text and at most 100 matches with it, ignoring case', () => {
    const many = Array.from({ length: 150 }, (_, i) => `Servis ${i}`);
    expect(suggestions('', many)).toHaveLength(50);
    expect(suggestions('servis', many)).toHaveLength(100);
    expect(suggestions('KARDİYOLOJİ YOĞUN', names)).toEqual(['Kardiyoloji Yoğun Bakım']);
  });

  it('offers no free entry for a listed name typed in other letter case', () => {
    expect(freeEntry('acil servis', names)).toBeNull();
    expect(freeEntry('  Göğüs Cerrahisi ', names)).toBe('Göğüs Cerrahisi');
    expect(freeEntry('   ', names)).toBeNull();
  });

  it.each([
    ['Enter adds a free entry', 'Enter', 'Nöroloji', [], { kind: 'add', name: 'Nöroloji' }],
    [
      'Enter prefers the free entry over a single partial match',
      'Enter',
      'dahiliye',
      [],
      { kind: 'add', name: 'dahiliye' },
    ],
    [
      'Enter toggles the only suggestion of a listed name',
      'Enter',
      'acil servis',
      [],
      { kind: 'toggle', name: 'Acil Servis' },
    ],
    ['Enter on a listed name with several matches does nothing', 'Enter', 'kardiyoloji servisi', [], { kind: 'none' }],
    ['Backspace in an empty field removes the last chip', 'Backspace', '', ['Acil Servis'], { kind: 'removeLast' }],
    ['Backspace while typing edits the text', 'Backspace', 'ab', ['Acil Servis'], { kind: 'none' }],
    ['Backspace with no chips', 'Backspace', '', [], { kind: 'none' }],
    ['Escape closes', 'Escape', 'x', [], { kind: 'close' }],
  ])('%s', (_n, key, query, chosen, want) => expect(pickerKey(key, query, chosen, names)).toEqual(want));
});
