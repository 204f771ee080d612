// Dates as the HBYS and the laboratories write them: "YYYY-MM-DD" or "YYYY/MM/DD" (then optionally "T" or a space
// and HH:MM, seconds and their fractions, and the offset from UTC: "Z", "+03:00"), or day first: "D.M.YYYY",
// "D/M/YYYY", "D-M-YYYY", the year also in two digits ("14.03.25"), or "D <month> YYYY" with the month's Turkish name
// or its first three letters in any case, with or without the Turkish letters ("15 Mart 2026", "15 ŞUB 2026"), then
// optionally H:MM after a space, a comma or a dash ("15.03.2026, 09:00", "15.03.2026 - 09:00", "15.03.2026 -09:00");
// the month's name also between dots or dashes ("15.Mart.2026", "15-Mar-2026"); the day of the week before or after
// the date is passed over ("Pazar, 15 Mart 2026", "15 Mart 2026 Pazar 08:00"). Every report part reads and shows
// dates through these functions.

import { foldUnmarked } from './turkish';

export const MONTHS = [
  'Ocak',
  'Şubat',
  'Mart',
  'Nisan',
  'Mayıs',
  'Haziran',
  'Temmuz',
  'Ağustos',
  'Eylül',
  'Ekim',
  'Kasım',
  'Aralık',
];

export interface ParsedDate {
  year: number;
  month: number;
  day: number;
  time: { hour: number; minute: number; second: number } | null;
}

// what stands between a date and its time
const THEN = String.raw`(?:T|\s*,\s*|\s+[-–]\s*|\s*[-–]\s+|\s+)`;
const ISO = new RegExp(
  String.raw`^(\d{4})([-/])(\d{1,2})\2(\d{1,2})(?:${THEN}(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?(Z|[+-]\d{2}(?::?\d{2})?)?)?(?![\d:])`,
  'i',
);
// one separator throughout the date; a two-digit year is this century's ("14.03.25" is 2025)
const DAY_FIRST = new RegExp(
  String.raw`^(\d{1,2})([./-])(\d{1,2})\2(\d{4}|\d{2})(?:${THEN}(\d{1,2})[:.](\d{2})(?::(\d{2}))?)?(?![\d:])`,
);
// the month by its name, read in the folded text without marks
const MONTH_KEYS = MONTHS.map((m) => foldUnmarked(m));
const NAMED = new RegExp(
  String.raw`^(\d{1,2})(?:\.?\s+|[./-])(\p{L}+)(?:\.?\s+|[./-])(\d{4})(?:${THEN}(\d{1,2})[:.](\d{2})(?::(\d{2}))?)?(?![\d:])`,
  'u',
);

function monthOf(word: string): number {
  const i = MONTH_KEYS.findIndex((m) => word === m || (word.length === 3 && m.startsWith(word)));
  return i + 1;
}

// A long history repeats the same few thousand date texts in every test: each is read once.
const parsed = new Map<string, ParsedDate | null>();
const PARSED_MAX = 50_000;

export function parseDate(value: string | null | undefined): ParsedDate | null {
  if (typeof value !== 'string') return null;
  const hit = parsed.get(value);
  if (hit !== undefined) return hit;
  const d = readDate(value);
  if (parsed.size >= PARSED_MAX) parsed.clear();
  parsed.set(value, d);
  return d;
}

// the days of the week, as written with or without the Turkish letters, in any case
const WEEKDAY = String.raw`(?:pazartes[iİı]|pazar|sal[ıiI]|[çc]ar[şs]amba|per[şs]embe|cumartes[iİı]|cuma)(?!\p{L})`;
const WEEKDAY_BEFORE = new RegExp(String.raw`^\s*${WEEKDAY}\s*,?\s*(?=\d)`, 'iu');
const WEEKDAY_AFTER = new RegExp(String.raw`(?<=\d)\s*,?\s*${WEEKDAY}\s*,?`, 'iu');

function readDate(value: string): ParsedDate | null {
  const s = value.trim().replace(WEEKDAY_BEFORE, '').replace(WEEKDAY_AFTER, ' ').trim();
  let year: number, month: number, day: number;
  let time: string[];
  let m = ISO.exec(s);
  let zone: string | undefined;
  if (m) {
    [year, month, day] = [Number(m[1]), Number(m[3]), Number(m[4])];
    time = m.slice(5, 8);
    zone = m[8];
  } else if ((m = DAY_FIRST.exec(s))) {
    [day, month, year] = [Number(m[1]), Number(m[3]), Number(m[4])];
    if (m[4].length === 2) year += 2000;
    time = m.slice(5, 8);
  } else if ((m = NAMED.exec(foldUnmarked(s)))) {
    [day, month, year] = [Number(m[1]), monthOf(m[2]), Number(m[3])];
    time = m.slice(4, 7);
  } else {
    return null;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return null;
  const t =
    time[0] !== undefined
      ? { hour: Number(time[0]), minute: Number(time[1]), second: time[2] !== undefined ? Number(time[2]) : 0 }
      : null;
  if (t && (t.hour > 23 || t.minute > 59 || t.second > 59)) return null;
  if (t && zone) return local(Date.UTC(year, month - 1, day, t.hour, t.minute, t.second) - offsetOf(zone));
  return { year, month, day, time: t };
}

// "Z", "+03:00", "+0300", "+03", "-05:30" in milliseconds east of UTC
function offsetOf(zone: string): number {
  if (zone.toUpperCase() === 'Z') return 0;
  const digits = zone.slice(1).replace(':', '');
  const minutes = Number(digits.slice(0, 2)) * 60 + Number(digits.slice(2) || 0);
  return (zone[0] === '-' ? -1 : 1) * minutes * 60_000;
}

// A moment written with its offset from UTC, on the clock of this computer, as every other date is written.
function local(ms: number): ParsedDate {
  const d = new Date(ms);
  return {
    year: d.getFullYear(),
    month: d.getMonth() + 1,
    day: d.getDate(),
    time: { hour: d.getHours(), minute: d.getMinutes(), second: d.getSeconds() },
  };
}

const two = (n: number) => String(n).padStart(2, '0');

// "<day> <month name> <year>"; "—" for an empty text; a text that is no date is shown as it is.
export function formatLongDate(value: string | null | undefined): string {
  if (!value || value.trim() === '') return '—';
  const d = parseDate(value);
  if (!d) return value;
  return `${d.day} ${MONTHS[d.month - 1]} ${d.year}`;
}

export function formatLongDateTime(value: string | null | undefined): string {
  if (!value || value.trim() === '') return '—';
  const d = parseDate(value);
  if (!d) return value;
  const date = `${d.day} ${MONTHS[d.month - 1]} ${d.year}`;
  return d.time ? `${date}, ${two(d.time.hour)}:${two(d.time.minute)}` : date;
}

export function formatNumericDate(value: string | null | undefined): string {
  if (!value || value.trim() === '') return '—';
  const d = parseDate(value);
  if (!d) return value;
  return `${two(d.day)}.${two(d.month)}.${d.year}`;
}

// "<day> <month name>"; empty for an empty text; the first five characters of a text that is no date.
export function formatShortDate(value: string | null | undefined): string {
  if (!value || value.trim() === '') return '';
  const d = parseDate(value);
  if (!d) return value.slice(0, 5);
  return `${d.day} ${MONTHS[d.month - 1]}`;
}

// YYYYMMDD as a number; 0 for a text that is no date.
export function dayKey(value: string | null | undefined): number {
  const d = parseDate(value);
  return d ? d.year * 10000 + d.month * 100 + d.day : 0;
}

// YYYYMMDDHHMM as a number (00:00 without a time); 0 for a text that is no date.
export function minuteKey(value: string | null | undefined): number {
  const d = parseDate(value);
  if (!d) return 0;
  return (d.year * 10000 + d.month * 100 + d.day) * 10000 + (d.time ? d.time.hour * 100 + d.time.minute : 0);
}

// The moment of a date text, read as UTC, in milliseconds; null for a text that is no date.
export function utcTime(value: string | null | undefined): number | null {
  const d = parseDate(value);
  if (!d) return null;
  const t = d.time ?? { hour: 0, minute: 0, second: 0 };
  return Date.UTC(d.year, d.month - 1, d.day, t.hour, t.minute, t.second);
}

// Whole days since the epoch, for gap tests; null for a text that is no date.
export function dayNumber(value: string | null | undefined): number | null {
  const d = parseDate(value);
  return d ? Math.round(Date.UTC(d.year, d.month - 1, d.day) / 86_400_000) : null;
}
