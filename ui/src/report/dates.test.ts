// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  MONTHS,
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
  // what laboratories write between a date and its time
  const THEN = [' ', '  ', ', ', ',', ' - ', ' – ', ' -', '- ', ' –'];
  for (const then of THEN) {
    DAY_FIRST.push([`15.03.2026${then}09:00`, 202603150900]);
    DAY_FIRST.push([`15/03/2026${then}9.05`, 202603150905]);
    DAY_FIRST.push([`2026-03-15${then}09:00`, 202603150900]);
  }

  // A month by its name: each month in full and by its first three letters (with or without a dot), as written, in
  // capitals and without the Turkish letters, with a time after each of the separators or none.
  const PLAIN: Record<string, string> = {
    ş: 's',
    Ş: 'S',
    ğ: 'g',
    Ğ: 'G',
    ı: 'i',
    İ: 'I',
    ü: 'u',
    Ü: 'U',
    ö: 'o',
    Ö: 'O',
    ç: 'c',
    Ç: 'C',
  };
  const NAMED: [string, number][] = [];
  MONTHS.forEach((name, i) => {
    const month = (i + 1) * 1_000_000;
    const forms = [
      name,
      name.toLocaleUpperCase('tr-TR'),
      name.replace(/./g, (c) => PLAIN[c] ?? c),
      name.slice(0, 3),
      `${name.slice(0, 3)}.`,
    ];
    for (const form of forms) {
      NAMED.push([`5 ${form} 2026`, 202600050000 + month]);
      for (const then of THEN) NAMED.push([`15 ${form} 2026${then}08:30`, 202600150830 + month]);
      if (!form.endsWith('.'))
        for (const sep of ['.', '-', '/']) NAMED.push([`15${sep}${form}${sep}2026 08:30`, 202600150830 + month]);
    }
  });
  // The day of the week before or after the date, in each writing, is passed over.
  const WEEKDAYS = ['Pazartesi', 'Salı', 'Çarşamba', 'Perşembe', 'Cuma', 'Cumartesi', 'Pazar'];
  const WEEKDAY: [string, number][] = [];
  for (const day of WEEKDAYS)
    for (const w of [day, day.toLocaleUpperCase('tr-TR'), day.replace(/./g, (c) => PLAIN[c] ?? c)]) {
      WEEKDAY.push([`${w}, 15 Mart 2026`, 202603150000]);
      WEEKDAY.push([`${w} 15.03.2026 08:00`, 202603150800]);
      WEEKDAY.push([`15 Mart 2026 ${w} 08:00`, 202603150800]);
      WEEKDAY.push([`15 Mart 2026, ${w}, 08:00`, 202603150800]);
      WEEKDAY.push([`15.03.2026 ${w}`, 202603150000]);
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
    ...NAMED,
    ...WEEKDAY,
    ['Pazar', 0],
    ['15 Mart Pazar 2026', 0],
    ['15 Mart', 0],
    ['15 Mart 26', 0],
    ['32 Mart 2026', 0],
    ['15 Martta 2026', 0],
    ['15 Ma 2026', 0],
    ['15 Mart 2026 25:00', 0],
  ])('the minute of %j', (input, minute) => expect(minuteKey(input)).toBe(minute));

  // A moment written with its offset from UTC is read on this computer's clock, as the other dates are written:
  // written with the clock's own offset it is the time as written, and every other writing of the same moment (UTC,
  // east and west of it, with seconds and their fractions) is that same minute.
  const two = (n: number) => String(n).padStart(2, '0');
  const offsetText = (minutes: number, colon = ':') =>
    `${minutes < 0 ? '-' : '+'}${two(Math.floor(Math.abs(minutes) / 60))}${colon}${two(Math.abs(minutes) % 60)}`;
  const writings = (ms: number): string[] =>
    [0, 180, -300, 330, 60].flatMap((east) => {
      const d = new Date(ms + east * 60_000);
      const at = `${d.getUTCFullYear()}-${two(d.getUTCMonth() + 1)}-${two(d.getUTCDate())}T${two(d.getUTCHours())}:${two(d.getUTCMinutes())}`;
      return east === 0
        ? [`${at}:00Z`, `${at}:00.000Z`, `${at}z`.replace('T', ' ')]
        : [`${at}:00${offsetText(east)}`, `${at}:00.123${offsetText(east, '')}`];
    });
  it.each([Date.UTC(2026, 2, 15, 22, 30), Date.UTC(2026, 6, 1, 0, 5), Date.UTC(2025, 11, 31, 23, 45)])(
    'a moment written with its offset (%d) is read on the clock of this computer',
    (ms) => {
      const local = new Date(ms);
      const clock = `${local.getFullYear()}-${two(local.getMonth() + 1)}-${two(local.getDate())}T${two(local.getHours())}:${two(local.getMinutes())}`;
      const minute = minuteKey(clock);
      expect(minuteKey(`${clock}${offsetText(-local.getTimezoneOffset())}`)).toBe(minute);
      for (const written of writings(ms)) expect([written, minuteKey(written)]).toEqual([written, minute]);
    },
  );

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
    // shown as it reads: entities as letters, markup as lines, letters written whole, copied marks dropped
    ['&Uuml;reme olmad&#305;', 'Üreme olmadı'],
    ['Mantar saptanmad&#x131;<br/>Bakteri &uuml;redi', 'Mantar saptanmadı\nBakteri üredi'],
    ['<p>Aerob: &lt;10^3 cfu/ml</p>', 'Aerob: <10^3 cfu/ml'],
    ['U\u0308reme go\u0308ru\u0308lmedi', 'Üreme görülmedi'],
    ['Üre\u00adme\u00a0ol-\nmadı\u200b', 'Üreme olmadı'],
    ['Üreme<br>yok', 'Üreme yok'],
    // an ampersand or a "<" that is no markup stays
    ['Salmonella & Shigella: <10^3', 'Salmonella & Shigella: <10^3'],
  ])('%j → %j', (input, out) => expect(normalizeResultText(input)).toBe(out));
});
