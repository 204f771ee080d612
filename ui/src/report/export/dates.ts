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
const ENGLISH_MONTHS = [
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
const ROMAN_MONTHS = ['I', 'II', 'III', 'IV', 'V', 'VI', 'VII', 'VIII', 'IX', 'X', 'XI', 'XII'];

// Every word a month is written with, in lower case (Turkish letters kept).
function monthWords(month: number): string[] {
  const tr = trLower(MONTHS[month - 1]);
  const en = ENGLISH_MONTHS[month - 1].toLowerCase();
  const words = [tr, tr.slice(0, 3), en, en.slice(0, 3)];
  if (month === 9) words.push('sept');
  return [...new Set(words)];
}

// Every month word folded as a reader matches it (foldUnmarked) → its month.
export const MONTH_OF_WORD: ReadonlyMap<string, number> = new Map(
  Array.from({ length: 12 }, (_, i) => monthWords(i + 1).map((w) => [foldUnmarked(w), i + 1] as const)).flat(),
);
// The months in the words of the papers patients bring, for reading a birth date: French, German, Russian (in the
// Latin letters otherScripts.ts reads Cyrillic with, and as Latin transcriptions write them; the day's month
// in the genitive, "23 июля" is "23 iyulya") and Arabic (the Levantine names and the Egyptian ones, as Latin
// transcriptions write them, and the Levantine ones as otherScripts.ts reads the Arabic letters). Not for names:
// some of them are names too ("Maya", "Marta").
// prettier-ignore
const FOREIGN_MONTHS: string[][] = [
  ['janvier', 'janv', 'januar', 'janner', 'yanvar', 'yanvarya', 'janvarja', 'yanayir', 'yanayer'],
  ['fevrier', 'fevr', 'fev', 'februar', 'fevral', 'fevralya', 'fevralja', 'shubat', 'subat', 'sbat', 'fibrayir', 'fabrayir'],
  ['mars', 'marz', 'maerz', 'marta', 'adhar', 'azar', 'maris'],
  ['avril', 'avr', 'aprel', 'aprelya', 'aprelja', 'abril', 'ibril'],
  ['mai', 'maya', 'maja', 'ayyar', 'ayar', 'mayu', 'mayo'],
  ['juin', 'juni', 'iyun', 'iyunya', 'ijunja', 'iyunia', 'yunyu', 'yunya', 'yunyo'],
  ['juillet', 'juil', 'juli', 'iyul', 'iyulya', 'ijulja', 'iyulia', 'tammuz', 'tmuz', 'yulyu', 'yulya', 'yulyo'],
  ['aout', 'avgust', 'avgusta', 'ab', 'aghustus', 'ughustus', 'agustus', 'ugustus'],
  ['septembre', 'sentyabr', 'sentyabrya', 'sentjabrja', 'aylul', 'ailul', 'sibtambir', 'sabtambir', 'sebtember'],
  ['octobre', 'okt', 'oktyabr', 'oktyabrya', 'oktjabrja', 'uktubar', 'oktobar', 'oktober'],
  ['novembre', 'noyabr', 'noyabrya', 'nojabrja', 'nufambir', 'nuvambir', 'novambir', 'nofember'],
  ['decembre', 'dezember', 'dez', 'dekabr', 'dekabrya', 'dekabrja', 'disambir', 'desember'],
];
export const BIRTH_MONTH_OF_WORD: ReadonlyMap<string, number> = new Map([
  ...MONTH_OF_WORD,
  ...FOREIGN_MONTHS.flatMap((words, i) => words.map((w) => [foldUnmarked(w), i + 1] as const)),
]);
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
