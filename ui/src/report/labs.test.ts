// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  classifyValue,
  cutHistoryAtGap,
  findPanelTest,
  mergeLabResults,
  splitChips,
  swabLabel,
  swabStatus,
} from './labs';
import type { LabResult } from './types';

const lab = (over: Partial<LabResult>): LabResult => ({ tetkikAdi: 'CRP', sonuc: '1', tarih: '2026-03-12', ...over });

describe('mergeLabResults', () => {
  it('a single result keeps its whole history, minus its own repeat, newest first', () => {
    const [m] = mergeLabResults([
      lab({
        sonuc: '5',
        tarih: '2026-03-12 08:00',
        onceki: [
          { sonuc: '3', tarih: '2026-03-01' },
          { sonuc: '5', tarih: '2026-03-12 08:00' },
          { sonuc: '4', tarih: '2026-03-10' },
          { sonuc: '9', tarih: '' },
        ],
      }),
    ]);
    expect(m.history.map((h) => h.sonuc)).toEqual(['4', '3', '9']);
  });

  it('a group takes the newest as current and builds a history from the rest', () => {
    const [m] = mergeLabResults([
      lab({ sonuc: '2', tarih: '2026-03-10 06:00', onceki: [{ sonuc: '1', tarih: '2026-03-09 06:00' }] }),
      lab({
        sonuc: '3',
        tarih: '2026-03-11 06:00',
        onceki: [
          { sonuc: '3', tarih: '2026-03-11 06:00' }, // equal to the current: dropped
          { sonuc: 'x', tarih: '2026-03-10 06:00' }, // same minute as the other member: first kept
          { sonuc: 'y', tarih: 'bilinmiyor' }, // no date: dropped
        ],
      }),
    ]);
    expect(m.sonuc).toBe('3');
    expect(m.history).toEqual([
      { sonuc: 'x', tarih: '2026-03-10 06:00' },
      { sonuc: '1', tarih: '2026-03-09 06:00' },
    ]);
  });

  it('a group keeps at most ten history entries; tubes keep groups apart', () => {
    const many = Array.from({ length: 14 }, (_, i) =>
      lab({ sonuc: String(i), tarih: `2026-03-${String(i + 1).padStart(2, '0')}` }),
    );
    const merged = mergeLabResults([...many, lab({ tup: 'Serum', sonuc: '99' })]);
    expect(merged).toHaveLength(2);
    expect(merged[0].sonuc).toBe('13');
    expect(merged[0].history).toHaveLength(10);
    expect(merged[0].history[0].sonuc).toBe('12');
    expect(merged[1].history).toEqual([]);
  });
});

describe('panel lookup', () => {
  it.each([
    ['exact name wins over a prefixed one', ['CRP, serum', ' crp '], ' crp '],
    ['prefixed with comma when no exact', ['CRP, serum', 'CRPX'], 'CRP, serum'],
    ['prefixed with space', ['CRP (hs)'], 'CRP (hs)'],
    ['another test sharing the start is not it', ['CRPX'], undefined],
  ])('%s', (_, names, found) => {
    expect(
      findPanelTest(
        names.map((n) => ({ tetkikAdi: n })),
        'CRP',
      )?.tetkikAdi,
    ).toBe(found);
  });
});

describe('reference classification', () => {
  it.each([
    ['12,5', '0-5', 'high'],
    ['12,5', '< 10', 'high'],
    ['12,5', '≤12,5', 'normal'],
    ['12,5', '> 20', 'low'],
    ['12,5', '≥ 3', 'normal'],
    ['12,5', 'bkz. rapor', 'normal'],
    ['2', '3,5 – 5,0', 'low'],
    ['4', '3.5—5', 'normal'],
    ['5.1', '3.5 - 5', 'high'],
    ['NEGATIF', '0-5', 'normal'],
    ['<0,1', '0-5', 'normal'],
    ['7', undefined, 'normal'],
  ])('%j against %j is %s', (value, range, cls) => expect(classifyValue(value, range)).toBe(cls));
});

describe('history cut at a long gap', () => {
  const h = (...dates: string[]) => dates.map((tarih) => ({ sonuc: '1', tarih }));
  it.each([
    ['no gap above ten days', '2026-03-12', ['2026-03-10', '2026-03-08', '2026-03-06', '2026-03-01'], 4],
    ['eleven days to the first entry drops it', '2026-03-12', ['2026-03-01'], 0],
    ['cut between entries', '2026-03-30', ['2026-03-28', '2026-03-10'], 1],
    ['undated entries never cut', '2026-03-12', ['?', '2026-03-05', ''], 3],
    [
      'undated current: the walk starts at the first dated entry',
      'bilinmiyor',
      ['2026-01-01', '2025-12-30', '2025-11-01'],
      2,
    ],
  ])('%s', (_, current, dates, kept) => expect(cutHistoryAtGap(current, h(...dates))).toHaveLength(kept));
});

describe('screening', () => {
  it.each([
    ['SARS-CoV-2 Ag: negatif', ['SARS-CoV-2 Ag: negatif']],
    ['Influenza A negatif, Influenza B pozitif', ['Influenza A negatif', 'Influenza B pozitif']],
    ['A; B;;C', ['A', 'B', 'C']],
    ['RSV/Adeno', ['RSV', 'Adeno']],
    ['1,5', ['1,5']],
  ])('chips of %j', (value, chips) => expect(splitChips(value)).toEqual(chips));

  it.each([
    ['Üreme yok', 'negative'],
    ['ÜREME  OLMADI', 'negative'],
    ['VRE saptanmadı', 'negative'],
    ['Negative', 'negative'],
    ['Üreme oldu: E. faecium', 'positive'],
    ['VRE (+)', 'positive'],
    ['POZITIF', 'positive'],
    ['Çalışılıyor', 'undecided'],
    ['', 'undecided'],
  ])('swab %j is %s', (result, status) => expect(swabStatus(result)).toBe(status));

  it.each([
    ['VRE-Rektal Sürüntü Kültürü', 'VRE'],
    ['CRE-REKTAL SÜRÜNTÜ KÜLTÜRÜ ', 'CRE'],
    ['Rektal sürüntü', 'Rektal sürüntü'],
  ])('swab label of %j', (name, label) => expect(swabLabel(name)).toBe(label));
});
