// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  dayKey,
  formatLongDate,
  formatLongDateTime,
  formatNumericDate,
  formatShortDate,
  minuteKey,
  utcTime,
} from './dates';
import { normalizeResultText } from './text';

describe('date display forms', () => {
  it.each([
    // input, long, long+time, numeric, short
    ['2026-03-12', '12 Mart 2026', '12 Mart 2026', '12.03.2026', '12 Mart'],
    ['2026-03-12T08:05', '12 Mart 2026', '12 Mart 2026, 08:05', '12.03.2026', '12 Mart'],
    ['2026-12-01 23:59', '1 Aralık 2026', '1 Aralık 2026, 23:59', '01.12.2026', '1 Aralık'],
    ['5.2.2026', '5 Şubat 2026', '5 Şubat 2026', '05.02.2026', '5 Şubat'],
    ['05.08.2026 7:30', '5 Ağustos 2026', '5 Ağustos 2026, 07:30', '05.08.2026', '5 Ağustos'],
    ['', '—', '—', '—', ''],
    ['dün akşam', 'dün akşam', 'dün akşam', 'dün akşam', 'dün a'],
    ['2026-13-01', '2026-13-01', '2026-13-01', '2026-13-01', '2026-'],
  ])('%j', (input, long, longTime, numeric, short) => {
    expect(formatLongDate(input)).toBe(long);
    expect(formatLongDateTime(input)).toBe(longTime);
    expect(formatNumericDate(input)).toBe(numeric);
    expect(formatShortDate(input)).toBe(short);
  });

  it.each([
    ['2026-03-12', 20260312, 202603120000],
    ['12.3.2026 9:07', 20260312, 202603120907],
    ['2026-03-12T14:30:59', 20260312, 202603121430],
    ['yok', 0, 0],
    ['', 0, 0],
  ])('sort keys of %j', (input, day, minute) => {
    expect(dayKey(input)).toBe(day);
    expect(minuteKey(input)).toBe(minute);
  });

  // The day-first forms laboratories write: each separator, the year in four or two digits, with and without a
  // time (with seconds, after "T"); one separator throughout, and nothing after the numbers read as more digits.
  const DAY_FIRST: [string, number][] = [];
  for (const sep of ['.', '/', '-']) {
    for (const year of ['2025', '25']) {
      DAY_FIRST.push([`14${sep}03${sep}${year}`, 202503140000]);
      DAY_FIRST.push([`4${sep}3${sep}${year} 9:05`, 202503040905]);
      DAY_FIRST.push([`14${sep}03${sep}${year} 09:00:30`, 202503140900]);
      DAY_FIRST.push([`14${sep}03${sep}${year}T23:59`, 202503142359]);
    }
  }
  it.each([
    ...DAY_FIRST,
    ['2025/03/14 09:00', 202503140900],
    ['2025-3-4', 202503040000],
    ['14.03/2025', 0],
    ['14.03.202', 0],
    ['14.03.2025 25:00', 0],
    ['31/13/2025', 0],
    ['1.250', 0],
  ])('the minute of %j', (input, minute) => expect(minuteKey(input)).toBe(minute));

  it('reads times as UTC, seconds included', () => {
    expect(utcTime('2026-03-12T14:30:15')).toBe(Date.UTC(2026, 2, 12, 14, 30, 15));
    expect(utcTime('1.1.2026')).toBe(Date.UTC(2026, 0, 1));
    expect(utcTime('?')).toBeNull();
  });
});

describe('normalizeResultText', () => {
  it.each([
    ['NEGATIF', 'Negatif'],
    ['  negatif  ', 'Negatif'],
    ['ÜREME SAPTANMADI', 'Üreme saptanmadı'],
    // inside a sentence the laboratory's words stay as written; a sentence's start takes its capital
    ['48 saatte üreme olmadı.', '48 saatte üreme olmadı.'],
    ['Sağ kol: S. aureus, sol kol: üreme yok', 'Sağ kol: S. aureus, sol kol: üreme yok'],
    ['E. coli O157:H7 saptanmadı', 'E. coli O157:H7 saptanmadı'],
    ['Sol kol: ÜREME YOK', 'Sol kol: ÜREME YOK'],
    ['Kültür steril. NEGATIF', 'Kültür steril. Negatif'],
    ['Aerob: E. coli üredi\nüreme yok (anaerob)', 'Aerob: E. coli üredi\nÜreme yok (anaerob)'],
    ['Pozitif (E. coli)', 'Pozitif (E. coli)'],
    // the longest phrase takes the place; "saptanmadı" inside it is not counted again
    ['üreme saptanmadı, tespit edilmedi', 'Üreme saptanmadı, tespit edilmedi'],
    ['ÜREME SAPTANMADI, NEGATIF', 'Üreme saptanmadı, NEGATIF'],
    // a phrase inside a longer word is not a place
    ['seronegatifdir', 'seronegatifdir'],
    ['negatifliği', 'negatifliği'],
    ['12,5', '12,5'],
    ['', ''],
  ])('%j → %j', (input, out) => expect(normalizeResultText(input)).toBe(out));
});
