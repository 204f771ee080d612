// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  acceptObservation,
  checkpointLabel,
  chosenUnits,
  durationText,
  fieldSummary,
  isHiddenAutomation,
  isVisitRun,
  limitOnBlur,
  limitOnInput,
  mergeOrder,
  observationFilePath,
  pickerUnits,
  recentRuns,
  runDuration,
  unitIds,
  type FieldSpec,
} from './rules';
import { departmentNames, unitDirectory } from './units';

const items = (...ids: string[]) => ids.map((id) => ({ id }));
const ids = (list: { id: string }[]) => list.map((x) => x.id);

describe('list order and hiding', () => {
  it.each([
    ['no stored order keeps the answer', null, ['a', 'b', 'c']],
    ['stored ids first, new ones after in answer order', '["c","a"]', ['c', 'a', 'b']],
    ['an id no longer installed is skipped', '["gone","b"]', ['b', 'a', 'c']],
    ['text that is no JSON is ignored', '["c",', ['a', 'b', 'c']],
    ['JSON that is no list is ignored', '{"c":1}', ['a', 'b', 'c']],
    ['a repeated id counts once', '["b","b","a"]', ['b', 'a', 'c']],
  ])('%s', (_n, stored, expected) => {
    expect(ids(mergeOrder(items('a', 'b', 'c'), stored))).toEqual(expected);
  });

  it.each([
    ['hematoloji-vizit', ['hematoloji-vizit'], true],
    ['hematoloji-vizit-2', ['hematoloji-vizit'], true],
    ['hematoloji-vizitler', ['hematoloji-vizit'], false],
    ['vizit-mock', ['hematoloji-vizit'], false],
  ])('%s hidden by %j: %s', (id, hidden, expected) => {
    expect(isHiddenAutomation(id, hidden)).toBe(expected);
  });
});

describe('visit runs', () => {
  const visitIds = ['hematoloji-vizit', 'vizit-mock'];
  it.each([
    ['a known category decides, even against the id', { category: 'Örnek', automationId: 'hematoloji-vizit' }, false],
    ['category "vizit"', { category: 'vizit', automationId: 'liste' }, true],
    ['no category: a visit automation id followed by "-"', { automationId: 'hematoloji-vizit-gece' }, true],
    ['no category: an id ending in "-vizit"', { automationId: 'gogus-vizit' }, true],
    ['no category: "vizit" as a word in the middle', { automationId: 'a-vizit-b' }, true],
    ['no category: "vizit" followed by other letters', { automationId: 'vizitler-ozeti' }, false],
    ['no category: another automation', { automationId: 'demo-hasta-listesi' }, false],
  ])('%s', (_n, run, expected) => {
    expect(isVisitRun(run, visitIds)).toBe(expected);
  });
});

describe('durations and recent runs', () => {
  it.each([
    [0, '0 sn'],
    [1_499, '1 sn'],
    [59_600, '1 dk'],
    [61_000, '1 dk 1 sn'],
    [3_600_000, '1 sa'],
    [3_660_000, '1 sa 1 dk'],
    [7_199_000, '1 sa 59 dk'],
  ])('%i ms reads "%s"', (ms, text) => {
    expect(durationText(ms)).toBe(text);
  });

  it('gives no duration without both times or with the end before the start', () => {
    expect(runDuration('2026-01-01T10:00:00Z', null)).toBeNull();
    expect(runDuration('2026-01-01T10:00:05Z', '2026-01-01T10:00:00Z')).toBeNull();
    expect(runDuration('2026-01-01T10:00:00Z', '2026-01-01T10:02:00Z')).toBe('2 dk');
  });

  it('keeps five runs of this automation, newest first', () => {
    const runs = [1, 5, 3, 7, 2, 6, 4].map((n) => ({ dir: `d${n}`, automationId: 'x', startedAt: `2026-01-0${n}` }));
    runs.push({ dir: 'other', automationId: 'y', startedAt: '2026-01-09' });
    expect(recentRuns(runs, 'x').map((r) => r.dir)).toEqual(['d7', 'd6', 'd5', 'd4', 'd3']);
  });
});

describe('unit values', () => {
  it.each([
    ['a list of ids', [1529, 968], [1529, 968]],
    ['comma-separated text, non-numbers dropped', '1529, x, 968', [1529, 968]],
    ['"1529, x"', '1529, x', [1529]],
    ['numbers as text in a list', ['24603', 'y'], [24603]],
    ['nothing', undefined, []],
  ])('%s', (_n, value, expected) => {
    expect(unitIds(value)).toEqual(expected);
  });

  it('summarises by name, an unknown id as its number, and "Tümü" for none', () => {
    const f = { type: 'birim-select' };
    expect(fieldSummary(f, [1529, 99999])).toBe('Enfeksiyon Hast. Konsültasyon, 99999');
    expect(fieldSummary(f, [])).toBe('Tümü');
    expect(chosenUnits([1529, 99999]).map((u) => u.id)).toEqual([1529]);
  });

  const sections = [
    { value: 'lab', label: 'Laboratuvar' },
    { value: 'vital', label: 'Vital bulgular' },
  ];
  it.each([
    ['no limit', { type: 'number' }, 0, 'Sınır yok'],
    ['no limit set', { type: 'number' }, undefined, 'Sınır yok'],
    ['a limit', { type: 'number' }, 12, '12'],
    ['no choice is all', { type: 'multi-select', options: sections }, [], 'Tümü'],
    [
      'choices by their labels',
      { type: 'multi-select', options: sections },
      ['lab', 'vital'],
      'Laboratuvar, Vital bulgular',
    ],
    [
      'a choice no longer offered by its value',
      { type: 'multi-select', options: sections },
      ['lab', 'eski'],
      'Laboratuvar, eski',
    ],
    ['a select by its label', { type: 'select', options: [{ value: 'kisa', label: 'Kısa' }] }, 'kisa', 'Kısa'],
    ['yes', { type: 'boolean' }, true, 'Evet'],
    ['no', { type: 'boolean' }, false, 'Hayır'],
    ['an empty text', { type: 'text' }, '', '-'],
    ['a text', { type: 'text' }, 'not', 'not'],
  ])('summarises %s', (_n, f, value, text) => {
    expect(fieldSummary(f as FieldSpec, value)).toBe(text);
  });

  it('finds 1529 by its id, keeps chosen units through a filter and matches names case-insensitively', () => {
    expect(pickerUnits(undefined, [], '1529').map((u) => u.adi)).toEqual(['Enfeksiyon Hast. Konsültasyon']);
    const filtered = pickerUnits('hematoloji', [1529], '');
    expect(filtered.every((u) => /Hematoloji/.test(u.adi) || u.id === 1529)).toBe(true);
    expect(filtered.some((u) => u.id === 1529)).toBe(true);
    expect(pickerUnits(undefined, [], 'GENEL YOĞUN').map((u) => u.id)).toContain(24603);
  });
});

describe('limit control', () => {
  it.each([
    ['', 1],
    ['abc', 1],
    ['0', 1],
    ['-3', 1],
    ['2.5', 1],
    ['7', 7],
  ])('leaving the field with "%s" sets %i', (text, value) => {
    expect(limitOnBlur(text)).toBe(value);
  });

  it('takes a typed whole number of at least 1 at once and nothing else', () => {
    expect(limitOnInput('12')).toBe(12);
    expect(limitOnInput('')).toBeNull();
    expect(limitOnInput('0')).toBeNull();
  });
});

describe('observation output', () => {
  const good = {
    sendDir: 'C:\\gozlem\\gonder',
    dir: 'C:\\gozlem',
    files: ['ozet.md'],
    findings: [],
    screens: [],
    interruptions: [],
    unreadable: {},
  };
  it.each([
    ['the accepted shape', good, true],
    ['no sendDir', { ...good, sendDir: undefined }, false],
    ['dir not a text', { ...good, dir: 5 }, false],
    ['findings not a list', { ...good, findings: {} }, false],
    ['unreadable a list', { ...good, unreadable: [] }, false],
    ['no unreadable', { ...good, unreadable: undefined }, false],
    ['a list', [good], false],
    ['null', null, false],
  ])('%s', (_n, value, ok) => {
    expect(acceptObservation(value) !== null).toBe(ok);
  });

  it('joins file paths with the separator the folder uses', () => {
    expect(observationFilePath(good, 'ozet.md')).toBe('C:\\gozlem\\gonder\\ozet.md');
    expect(observationFilePath({ ...good, sendDir: '/g/s', dir: '/g' }, 'a.json')).toBe('/g/s/a.json');
  });
});

describe('checkpoint labels', () => {
  it.each([
    ['checkpoint', 'Ana koşu'],
    ['checkpoint-prova', 'Prova'],
    ['checkpoint-gece', 'Kayıt: gece'],
  ])('%s reads "%s"', (key, label) => {
    expect(checkpointLabel(key)).toBe(label);
  });
});

describe('hospital directories', () => {
  const tr = new Intl.Collator('tr');
  it('holds 100 units with unique ids in Turkish order, the named ones spelled exactly', () => {
    expect(unitDirectory).toHaveLength(100);
    expect(new Set(unitDirectory.map((u) => u.id)).size).toBe(100);
    const names = unitDirectory.map((u) => u.adi);
    expect([...names].sort(tr.compare)).toEqual(names);
    const byId = new Map(unitDirectory.map((u) => [u.id, u.adi]));
    expect(byId.get(1529)).toBe('Enfeksiyon Hast. Konsültasyon');
    expect(byId.get(24603)).toBe('Genel Yoğun Bakım 2 (D Blok 04 Kat)');
    expect(byId.get(968)).toBe('Çocuk Nefroloji Servisi  (A Blok 10 Kat)');
  });

  it('holds 131 distinct department names in Turkish order', () => {
    expect(departmentNames).toHaveLength(131);
    expect(new Set(departmentNames).size).toBe(131);
    expect([...departmentNames].sort(tr.compare)).toEqual(departmentNames);
    expect(departmentNames).toEqual(
      expect.arrayContaining(['Dahiliye Konsültasyon (Acil)', 'Acil Kritik Yoğun Bakım Ünitesi']),
    );
  });
});
