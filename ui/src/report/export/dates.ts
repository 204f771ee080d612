// Dates for the export: a birth date read from the records in any form they store it, the words and numerals a
// month is written with, and today's date and time for the file's footer.

import { MONTHS } from '../dates';
import { foldUnmarked, trLower } from '../turkish';

export interface DayParts {
  year: number;
  month: number;
  day: number;
}

function valid(year: number, month: number, day: number): DayParts | null {
  if (month < 1 || month > 12 || day < 1) return null;
  const days = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return day <= days ? { year, month, day } : null;
}

// Turkish month names and English ones, each with the abbreviations people write ("Şub", "Eyl", "Sept", "Aug").
export const ENGLISH_MONTHS = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];
export const ROMAN_MONTHS = ['I', 'II', 'III', 'IV', 'V', 'VI', 'VII', 'VIII', 'IX', 'X', 'XI', 'XII'];

// Every word a month is written with, in lower case (Turkish letters kept).
export function monthWords(month: number): string[] {
  const tr = trLower(MONTHS[month - 1]);
  const en = ENGLISH_MONTHS[month - 1].toLowerCase();
  const words = [tr, tr.slice(0, 3), en, en.slice(0, 3)];
  if (month === 9) words.push('sept');
  return [...new Set(words)];
}

// The month a word names (a month name or its abbreviation, in either language, or a Roman numeral), or 0.
export function monthOf(word: string): number {
  const w = foldUnmarked(word.replace(/\.$/, ''));
  for (let m = 1; m <= 12; m++) {
    if (monthWords(m).some((x) => foldUnmarked(x) === w)) return m;
    if (ROMAN_MONTHS[m - 1].toLowerCase() === w) return m;
  }
  return 0;
}

// A two-digit year of a birth date: this century when it has come already, else the last.
function fullYear(y: string, now: Date): number {
  if (y.length === 4) return Number(y);
  const n = Number(y);
  return n <= now.getFullYear() % 100 ? 2000 + n : 1900 + n;
}

// A birth date as the records may keep it: "1957-04-09" (a time may follow), "1957-4-9", "9.4.1957", "09/04/57",
// "9 Nisan 1957", "Apr 9, 1957", "9.IV.1957", "19570409"; null when it does not read as one day.
export function readBirthDay(text: string, now: Date = new Date()): DayParts | null {
  const s = text
    .trim()
    .replace(/[T\s]\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?$/, '')
    .trim();
  let m = s.match(/^(\d{4})\s*[-./\s]\s*(\d{1,2})\s*[-./\s]\s*(\d{1,2})$/);
  if (m) return valid(Number(m[1]), Number(m[2]), Number(m[3]));
  m = s.match(/^(\d{1,2})\s*[-./\s]\s*(\d{1,2})\s*[-./\s]\s*(\d{4}|\d{2})$/);
  if (m) return valid(fullYear(m[3], now), Number(m[2]), Number(m[1]));
  m = s.match(/^(\d{4})(\d{2})(\d{2})$/);
  if (m) return valid(Number(m[1]), Number(m[2]), Number(m[3]));
  // a month in words or Roman numerals, day first or month first
  m = s.match(/^(\d{1,2})\.?\s*[-./\s]?\s*([\p{L}]+\.?)\s*[-./,\s]?\s*'?(\d{4}|\d{2})$/u);
  if (m && monthOf(m[2])) return valid(fullYear(m[3], now), monthOf(m[2]), Number(m[1]));
  m = s.match(/^([\p{L}]+\.?)\s*(\d{1,2})(?:\s*,\s*|\s+)'?(\d{4}|\d{2})$/u);
  if (m && monthOf(m[1])) return valid(fullYear(m[3], now), monthOf(m[1]), Number(m[2]));
  m = s.match(/^(\d{4})\s*[-./\s]?\s*([\p{L}]+\.?)\s*[-./\s]?\s*(\d{1,2})$/u);
  if (m && monthOf(m[2])) return valid(Number(m[1]), monthOf(m[2]), Number(m[3]));
  return null;
}

const two = (n: number) => String(n).padStart(2, '0');

// Today's date and time in Turkish form: "14.12.2026 17:46".
export function dateTimeNowText(now: Date): string {
  return `${two(now.getDate())}.${two(now.getMonth() + 1)}.${now.getFullYear()} ${two(now.getHours())}:${two(now.getMinutes())}`;
}
