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

// Turkish month names and English ones (the latter as the page's own CLDR data writes them, in British English too:
// "Sept"), each with the abbreviations people write ("Şub", "Eyl", "Aug").
const englishMonths = (month: 'long' | 'short', locale: string) =>
  Array.from({ length: 12 }, (_, i) =>
    new Intl.DateTimeFormat(locale, { month, timeZone: 'UTC' }).format(Date.UTC(2000, i, 15)).replace(/\.$/, ''),
  );
const ENGLISH = [englishMonths('long', 'en'), englishMonths('short', 'en'), englishMonths('short', 'en-GB')];
const ROMAN_MONTHS = ['I', 'II', 'III', 'IV', 'V', 'VI', 'VII', 'VIII', 'IX', 'X', 'XI', 'XII'];

// Every word a month is written with, in lower case (Turkish letters kept).
function monthWords(month: number): string[] {
  const tr = trLower(MONTHS[month - 1]);
  return [...new Set([tr, tr.slice(0, 3), ...ENGLISH.map((names) => names[month - 1].toLowerCase())])];
}

// Every month word folded as a reader matches it (foldUnmarked) → its month.
export const MONTH_OF_WORD: ReadonlyMap<string, number> = new Map(
  Array.from({ length: 12 }, (_, i) => monthWords(i + 1).map((w) => [foldUnmarked(w), i + 1] as const)).flat(),
);

// The words of dates of every language (the program's `calendar_words`, CLDR's through ICU), for reading a birth
// date written in the words of the papers patients bring: each month word or phrase as the reader folds it → the
// months it names, and the words written with a year ("1958-yil 12-mart"). Not for names: some of them are names too
// ("Maya", "Marta").
export interface CalendarWords {
  months: ReadonlyMap<string, readonly number[]>;
  yearWords: readonly string[];
}

// Without the program's: the Turkish and English months.
export const TURKISH_CALENDAR: CalendarWords = {
  months: new Map([...MONTH_OF_WORD].map(([w, m]) => [w, [m]])),
  yearWords: ['yil', 'yili'],
};

// The program's answer read, the Turkish and English months added; null when it is not one.
export function calendarOf(answer: unknown): CalendarWords | null {
  if (!answer || typeof answer !== 'object') return null;
  const { months, yearWords } = answer as { months?: unknown; yearWords?: unknown };
  if (!months || typeof months !== 'object' || !Array.isArray(yearWords)) return null;
  const out = new Map<string, number[]>([...TURKISH_CALENDAR.months].map(([w, m]) => [w, [...m]]));
  for (const [word, list] of Object.entries(months as Record<string, unknown>)) {
    if (!Array.isArray(list) || !list.every((m) => Number.isInteger(m) && m >= 1 && m <= 12)) return null;
    const known = out.get(word) ?? [];
    out.set(
      word,
      [...new Set([...known, ...(list as number[])])].sort((a, b) => a - b),
    );
  }
  if (!yearWords.every((w) => typeof w === 'string')) return null;
  return { months: out, yearWords: [...new Set([...TURKISH_CALENDAR.yearWords, ...(yearWords as string[])])] };
}

// A Roman numeral in lower case → its month.
export const MONTH_OF_ROMAN: ReadonlyMap<string, number> = new Map(
  ROMAN_MONTHS.map((r, i) => [r.toLowerCase(), i + 1]),
);

// The month a word names (a month name or its abbreviation, in either language, or a Roman numeral), or 0.
function monthOf(word: string): number {
  const w = foldUnmarked(word.replace(/\.$/, ''));
  return MONTH_OF_WORD.get(w) ?? MONTH_OF_ROMAN.get(w) ?? 0;
}

// A two-digit year of a birth date: this century when it has come already, else the last.
function fullYear(y: string, now: Date): number {
  if (y.length === 4) return Number(y);
  const n = Number(y);
  return n <= now.getFullYear() % 100 ? 2000 + n : 1900 + n;
}

// Words the records write beside a day: the weekday, in Turkish or English, whole or shortened.
const WEEKDAYS = [
  'pazartesi',
  'sali',
  'carsamba',
  'persembe',
  'cuma',
  'cumartesi',
  'pazar',
  'pzt',
  'sal',
  'car',
  'crs',
  'per',
  'prs',
  'cum',
  'cmt',
  'paz',
  'monday',
  'tuesday',
  'wednesday',
  'thursday',
  'friday',
  'saturday',
  'sunday',
  'mon',
  'tue',
  'wed',
  'thu',
  'fri',
  'sat',
  'sun',
];
const WEEKDAY = new RegExp(`^(?:${WEEKDAYS.join('|')})\\.?$`);
const TIME = /^\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?$/;

// A stored day without what the records write around it: a weekday, a time (also glued to a compact day,
// "196103070000"), a time zone, an age or note in brackets ("(64)"), a closing mark.
function bareDay(text: string): string {
  let s = text.trim();
  for (let again = true; again;) {
    const before = s;
    s = s
      .replace(/\s*\([^()]*\)$/, '')
      .replace(/[\s.,;]+$/, '')
      .replace(/^(\d{4}-\d{1,2}-\d{1,2})(?:Z|[+-]\d{2}:?\d{2})$/, '$1')
      .replace(/^(\d{8})(?:\d{4}|\d{6})$/, '$1')
      .replace(/[T\s]\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?$/, '')
      .trim();
    const words = s.split(/[\s,]+/);
    const last = foldUnmarked(words[words.length - 1]);
    const first = foldUnmarked(words[0]);
    if (words.length > 1 && (WEEKDAY.test(last) || TIME.test(last)))
      s = s.slice(0, s.lastIndexOf(words[words.length - 1]));
    else if (words.length > 1 && WEEKDAY.test(first))
      s = s.slice(s.indexOf(words[0]) + words[0].length).replace(/^[\s,]+/, '');
    s = s.trim();
    again = s !== before;
  }
  return s;
}

// A birth date as the records may keep it: "1957-04-09" (a time may follow), "1957-4-9", "9.4.1957", "09/04/57",
// "9 Nisan 1957", "Apr 9, 1957", "9.IV.1957", "19570409", "09041957", with a weekday, a time, an age in brackets or
// a closing dot beside it, or "/Date(…)/"; null when it does not read as one day.
export function readBirthDay(text: string, now: Date = new Date()): DayParts | null {
  // a serialised instant, "/Date(-278035200000+0300)/": its day where its offset says (UTC without one)
  const instant = text.trim().match(/^\/Date\((-?\d+)(?:([+-])(\d{2})(\d{2}))?\)\/$/);
  if (instant) {
    const offset = instant[2] ? (instant[2] === '-' ? -1 : 1) * (Number(instant[3]) * 60 + Number(instant[4])) : 0;
    const at = new Date(Number(instant[1]) + offset * 60_000);
    return valid(at.getUTCFullYear(), at.getUTCMonth() + 1, at.getUTCDate());
  }
  const s = bareDay(text);
  let m = s.match(/^(\d{4})\s*[-./\s]\s*(\d{1,2})\s*[-./\s]\s*(\d{1,2})$/);
  if (m) return valid(Number(m[1]), Number(m[2]), Number(m[3]));
  m = s.match(/^(\d{1,2})\s*[-./\s]\s*(\d{1,2})\s*[-./\s]\s*(\d{4}|\d{2})$/);
  if (m) return valid(fullYear(m[3], now), Number(m[2]), Number(m[1]));
  // eight digits: the year first, else (as a Turkish record writes it) the day first
  m = s.match(/^(\d{4})(\d{2})(\d{2})$/);
  if (m && Number(m[1]) > 1800) return valid(Number(m[1]), Number(m[2]), Number(m[3]));
  m = s.match(/^(\d{2})(\d{2})(\d{4})$/);
  if (m) return valid(Number(m[3]), Number(m[2]), Number(m[1]));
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
