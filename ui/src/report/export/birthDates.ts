// Finds patients' birth dates in a folded text (readerText) in every form a reader reads a date: the day, month and
// year in any order and with any separator, with or without leading zeros, a two- or four-digit year (also "'61"),
// the month as a number, in Turkish or English words or abbreviations or as a Roman numeral, and without
// separators (DDMMYYYY, MMDDYYYY, YYYYMMDD, DDMMYY, YYMMDD). A date is read within one line: a table's cells are
// joined by line breaks, and a day and month in one cell never take the next cell's number for their year. Numbers
// read as a date only the way a date is written: one mark between its three numbers ("7.3.61"), not a decimal and a
// number beside it ("Hb 7.3 61"), nor a day and month before a time ("12.03 01:15") or a quantity with its unit
// ("7-11-85 mg").
//
// The text is read once for anything that reads as a date; each one is read as the days it may mean and compared
// with the birth days. (One expression per patient and form, tried at every character, cost seconds on a long
// report.)

import { foldUnmarked } from '../turkish';
import { monthWords, ROMAN_MONTHS, type DayParts } from './dates';
import type { Found } from './names';

// month word (folded) → month
const MONTH_OF = new Map<string, number>();
for (let m = 1; m <= 12; m++) for (const w of monthWords(m)) MONTH_OF.set(foldUnmarked(w), m);
const ROMAN_OF = new Map(ROMAN_MONTHS.map((r, i) => [r.toLowerCase(), i + 1]));

const WORDS = [...MONTH_OF.keys()].sort((a, b) => b.length - a.length).join('|');
const NUM = "'?\\d{1,4}";
// space within a line (a line break or a value's end is never inside a date)
const H = '[^\\S\\n]';
// The mark between a date's numbers: a dot, slash or dash with spaces or not, or spaces; a date writes the same mark
// both times (sameMark).
const MARK = `(${H}*[./-]${H}*|${H}+)`;
const sameMark = (a: string, b: string) => (a.trim() || ' ') === (b.trim() || ' ');
const WORD_SEP = `(?:${H}*[./,-]${H}*|${H}*)`;
const ORDINAL = '(?:\\.|st|nd|rd|th)?';
const MONTH = `(${WORDS})\\.?(?!\\p{L})`;
const HEAD = '(?<![\\p{L}\\p{N}])(?<!\\d[.,:])';
// Units a quantity is written with: "7-11-85 mg" is no date.
const UNITS = '(?:mg|mcg|ug|\u00b5g|\u03bcg|ng|pg|g|gr|kg|ml|cc|dl|lt|l|mmol|mol|meq|iu|u|mm|cm|mmhg|x10|%)';
const TAIL = `(?!\\d)(?![.,:]\\d)(?!${H}*${UNITS}(?![\\p{L}\\p{N}]))`;

interface Reading {
  day: number;
  month: number;
  // four digits, or two
  year: string;
}

const isYear = (s: string) => /^(?:\d{4}|'?\d{2})$/.test(s);
const num = (s: string) => Number(s.replace("'", ''));
const reading = (day: number, month: number, year: string): Reading => ({ day, month, year: year.replace("'", '') });

// Each form with the days a match of it may mean. Each is read on its own: one place may read as more than one
// ("62 ARALIK 21" is no day first, but year first).
const FORMS: { pattern: RegExp; read(m: RegExpExecArray): Reading[] }[] = [
  {
    // three numbers, or a Roman-numeral month between two
    pattern: new RegExp(
      `${HEAD}(${NUM})${MARK}(${NUM}|i{1,3}|iv|vi{0,3}|ix|xi{0,2})(?!\\p{L})${MARK}(${NUM})${TAIL}`,
      'gu',
    ),
    read: ([, a, first, b, second, c]) => {
      const out: Reading[] = [];
      if (!sameMark(first, second)) return out;
      const roman = ROMAN_OF.get(b);
      if (roman) {
        if (isYear(c) && !a.includes("'")) out.push(reading(num(a), roman, c));
        if (isYear(a) && !c.includes("'")) out.push(reading(num(c), roman, a));
        return out;
      }
      if (b.includes("'")) return out;
      if (isYear(c) && !a.includes("'")) out.push(reading(num(a), num(b), c), reading(num(b), num(a), c));
      if (/^\d{4}$|^\d{2}$/.test(a) && !c.includes("'"))
        out.push(reading(num(c), num(b), a), reading(num(b), num(c), a));
      return out;
    },
  },
  {
    // written together
    pattern: new RegExp(`${HEAD}(\\d{8}|\\d{6})${TAIL}`, 'gu'),
    read: ([, s]) => {
      const part = (from: number, to: number) => num(s.slice(from, to));
      if (s.length === 8)
        return [
          reading(part(0, 2), part(2, 4), s.slice(4)),
          reading(part(2, 4), part(0, 2), s.slice(4)),
          reading(part(6, 8), part(4, 6), s.slice(0, 4)),
        ];
      return [reading(part(0, 2), part(2, 4), s.slice(4)), reading(part(4, 6), part(2, 4), s.slice(0, 2))];
    },
  },
  {
    // the month in words, day first
    pattern: new RegExp(`${HEAD}(\\d{1,2})${ORDINAL}${WORD_SEP}${MONTH}${WORD_SEP}('?\\d{2,4})${TAIL}`, 'gu'),
    read: ([, d, month, y]) => [reading(num(d), MONTH_OF.get(month)!, y)],
  },
  {
    // year first
    pattern: new RegExp(`${HEAD}(\\d{4}|\\d{2})${WORD_SEP}${MONTH}${WORD_SEP}(\\d{1,2})${TAIL}`, 'gu'),
    read: ([, y, month, d]) => [reading(num(d), MONTH_OF.get(month)!, y)],
  },
  {
    // month first
    pattern: new RegExp(
      `(?<![\\p{L}\\p{N}])${MONTH}${WORD_SEP}(\\d{1,2})${ORDINAL}(?:${H}*,${H}*|${H}+|${H}*[./-]${H}*)('?\\d{2,4})${TAIL}`,
      'gu',
    ),
    read: ([, month, d, y]) => [reading(num(d), MONTH_OF.get(month)!, y)],
  },
];

export class BirthDateFinder {
  // "month-day" → the years (four digits) of the birth days on it
  private readonly days = new Map<string, Set<string>>();

  constructor(private readonly mask: string) {}

  add(day: DayParts): void {
    const key = `${day.month}-${day.day}`;
    if (!this.days.has(key)) this.days.set(key, new Set());
    this.days.get(key)!.add(String(day.year));
  }

  get empty(): boolean {
    return this.days.size === 0;
  }

  private isBirthDay({ day, month, year }: Reading): boolean {
    const years = this.days.get(`${month}-${day}`);
    if (!years || (year.length !== 2 && year.length !== 4)) return false;
    for (const y of years) if (year.length === 4 ? y === year : y.slice(2) === year) return true;
    return false;
  }

  find(text: string, found: Found[]): void {
    if (this.empty) return;
    for (const { pattern, read } of FORMS) {
      pattern.lastIndex = 0;
      let m: RegExpExecArray | null;
      while ((m = pattern.exec(text)) !== null) {
        if (read(m).some((r) => this.isBirthDay(r))) {
          found.push({ start: m.index, end: m.index + m[0].length, mask: this.mask, whole: true });
          pattern.lastIndex = m.index + m[0].length;
        } else {
          // a date that is no birth date may hide one that starts inside it ("2026 09.04.1957")
          pattern.lastIndex = m.index + 1;
        }
      }
    }
  }
}
