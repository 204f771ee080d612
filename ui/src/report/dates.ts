// Dates as the HBYS and the laboratories write them: "YYYY-MM-DD" or "YYYY/MM/DD" (then optionally "T" or a space
// and HH:MM), or day first: "D.M.YYYY", "D/M/YYYY", "D-M-YYYY", the year also in two digits ("14.03.25"), then
// optionally a space and H:MM. Every report part reads and shows dates through these functions.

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

const ISO = /^(\d{4})([-/])(\d{1,2})\2(\d{1,2})(?:(?:T| +)(\d{1,2}):(\d{2})(?::(\d{2}))?)?(?![\d:])/;
// one separator throughout the date; a two-digit year is this century's ("14.03.25" is 2025)
const DAY_FIRST = /^(\d{1,2})([./-])(\d{1,2})\2(\d{4}|\d{2})(?:(?:T| +)(\d{1,2})[:.](\d{2})(?::(\d{2}))?)?(?![\d:])/;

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

function readDate(value: string): ParsedDate | null {
  const s = value.trim();
  let m = ISO.exec(s);
  let year: number, month: number, day: number;
  if (m) {
    [year, month, day] = [Number(m[1]), Number(m[3]), Number(m[4])];
  } else {
    m = DAY_FIRST.exec(s);
    if (!m) return null;
    [day, month, year] = [Number(m[1]), Number(m[3]), Number(m[4])];
    if (m[4].length === 2) year += 2000;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return null;
  const time =
    m[5] !== undefined
      ? { hour: Number(m[5]), minute: Number(m[6]), second: m[7] !== undefined ? Number(m[7]) : 0 }
      : null;
  if (time && (time.hour > 23 || time.minute > 59 || time.second > 59)) return null;
  return { year, month, day, time };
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
