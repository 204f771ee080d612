// Finds patients' birth dates in a folded text (readerText) in every form a reader reads a date: the day, month and
// year in any order and with any separator, with or without leading zeros, a two- or four-digit year (also "'61"),
// the month as a number, in the words or abbreviations of any language (CLDR's, `CalendarWords`: Turkish, English,
// Ukrainian "березня", Somali "Maarso", Armenian "մարտի" …) or as a Roman numeral, and without separators (DDMMYYYY,
// MMDDYYYY, YYYYMMDD, DDMMYY, YYMMDD); the English ordinal ("the 3rd of March 1958") and the Central Asian order,
// the year with its word first ("1958-yil 3-mart").
//
// In a patient's section of the report a date is that patient's birth date in any of those forms, another patient's
// only where a birth label marks it ("Doğum tarihi:", "doğumlu"): a newborn's birth day is the day of another
// patient's admission or imaging too. Outside every section (the report's header, the file's name) a date is any
// patient's birth date but for the days the report itself writes (its run's, its export's).
//
// A four-digit year makes the numbers beside it a date however they are written: any marks between them
// ("07.03/1961", "07:03:1961"), a line break inside ("7 Mart⏎1961"; never a table cell's edge, which the page's text
// writes as a blank line), a unit-like word after ("07.03.1961 g"). A two-digit year reads as a date only the way a
// date is written: within one line (a day and month in one cell never take the next cell's number for their year),
// with one mark between its three numbers ("7.3.61", "07_03_1961", "07,03,1961"), not a decimal and a number beside
// it ("Hb 7.3 61"), nor a day and month before a time ("12.03 01:15"), nor a quantity with its unit ("7-11-85 mg",
// "07.03.61 mmol"; a birth label before it makes it a date: "Doğum: 7.3.61 gr"). A part of a birth date (its year,
// month and year, or day and month) is a birth date where a birth label marks it ("doğ. 61", "Doğum tarihi: 7
// Mart", "1961 doğumlu"), unless a year stands beside a day and month ("Doğum 7 Mart 2025": a date of its own) or a
// unit after numbers ("d. 61 mg").
//
// A day or year written in words, Turkish or English ("dokuz Nisan bin dokuz yüz elli yedi", "yirmibir Mart 61",
// "April ninth, nineteen fifty-seven", "elli yedi doğumlu"), is read as its number.
//
// The text is read once for anything that reads as a date; each one is read as the days it may mean and compared
// with the birth days. (One expression per patient and form, tried at every character, cost seconds on a long
// report.)

import { MONTH_OF_ROMAN, TURKISH_CALENDAR, type CalendarWords, type DayParts } from './dates';
import type { Found } from './names';

const NUM = "'?\\d{1,4}";
// space within a line
const H = '[^\\S\\n]';
// a line break, with the space around it (two in a row part a table's cells)
const BREAK = `${H}*\\n${H}*`;
// The marks between a date's numbers: a dot, slash, dash or middle dot with spaces or not, an underscore, comma,
// colon, bar or backslash without, or spaces; or a line break after any of them. The marks a two-digit year is
// written with (plain): the same both times, within one line, and no colon, bar or backslash.
const MARK = `((?=[^\\p{L}\\p{N}])(?:${H}*[./\\-\u00b7]+${H}*|[_,:|\\\\]+|${H}+)?(?:\\n${H}*)?)`;
const plainMark = (m: string) => /^(?:[^\S\n]*[./-][^\S\n]*|[_,]|[^\S\n]+)$/.test(m);
const plainMarks = (a: string, b: string) => plainMark(a) && plainMark(b) && (a.trim() || ' ') === (b.trim() || ' ');
const WORD_SEP = `(?:${H}*[./,-]${H}*|${H}*)`;
const ORDINAL = '(?:\\.|st|nd|rd|th)?';
// The year after a month word: on its line, or a four-digit one on the next.
const YEAR_AFTER_WORD = `(?:${WORD_SEP}('?\\d{2,4})|${H}*[.,-]?${BREAK}(\\d{4}))`;
// A label of the birth date may be glued to it ("dt07031961", "dogum07.03.1961").
const GLUED_LABEL = '(?:dt|dogum|dog|dob)';
const HEAD = `(?:(?<![\\p{L}\\p{N}])|(?<=(?<![\\p{L}\\p{N}])${GLUED_LABEL}))(?<!\\d[.,:])`;
const TAIL = '(?!\\d)(?![.,:]\\d)';
// Units a quantity is written with: "7-11-85 mg" is no date.
const UNITS = '(?:mg|mcg|ug|\u00b5g|\u03bcg|ng|pg|g|gr|kg|ml|cc|dl|lt|l|mmol|mol|meq|iu|u|mm|cm|mmhg|x10|%)';
const UNIT_AFTER = new RegExp(`^${H}*${UNITS}(?![\\p{L}\\p{N}])`, 'u');

interface Reading {
  day: number;
  month: number;
  // four digits, or two
  year: string;
}

const isYear = (s: string) => /^(?:\d{4}|'?\d{2})$/.test(s);
const num = (s: string) => Number(s.replace("'", ''));
const reading = (day: number, month: number, year: string): Reading => ({ day, month, year: year.replace("'", '') });

// A year after or before a month word: a two-digit one with a unit after it only behind a label.
const wordYear = (y: string, unit: boolean, labelled: boolean) => /^\d{4}$/.test(y) || !unit || labelled;

// ---- birth labels

// Before the part: "Doğum tarihi:", "Doğum yılı", "Doğum günü", "doğumlu", "doğ.", "Doğ:", "Doğ.Tar.", "d.",
// "D.T.", "DT:", "DOB", "YOB" (folded); after it: "doğumlu", "doğdu", "doğmuş", "doğ." (behind a suffix of the
// year or "yılında": "1961'de doğdu", "1961 yılında doğmuş", "1961-doğumlu"). A label with a colon may stand in
// the line or table cell before the part ("Doğum tarihi:⏎1961").
const LABEL_BEFORE = `(?<![\\p{L}\\p{N}])(?:dogumlu|dogum(?:${H}+(?:tarihi|tar\\.|t\\.|yili|gunu))?|dog\\.?${H}*tar(?:\\.|ihi)?|dog\\.|dog(?=${H}*:)|d\\.${H}?t\\.?|dt\\.?|d\\.|dob|yob)${H}*(?::${H}*(?:\\n\\n?${H}*)?|[=-]?${H}*)`;
const LABEL_AFTER = `(?:'\\p{L}{1,3})?(?:${H}+yilinda)?(?:${H}+|${H}*-${H}*)(?:dogumlu|dogdu|dogmus|dog\\.)`;
const YEAR = "('?\\d{2}|\\d{4})";

// A month in words: a phrase of a language that names it so (a trie of their words, so that the engine tries few
// alternatives at a place), else one word, read through the calendar's words ("mart", "berezna", "maarso").
function monthPattern(calendar: CalendarWords): string {
  const escape = (w: string) => w.replace(/[\\^$.*+?()[\]{}|/]/g, '\\$&');
  const byFirst = new Map<string, string[]>();
  for (const phrase of calendar.months.keys()) {
    const words = phrase.split(' ');
    if (words.length < 2) continue;
    const rest = words.slice(1).map(escape).join(`${H}+`);
    byFirst.set(words[0], [...(byFirst.get(words[0]) ?? []), rest]);
  }
  const phrases = [...byFirst]
    .sort((a, b) => b[0].length - a[0].length)
    .map(([first, rests]) => `${escape(first)}${H}+(?:${rests.sort((a, b) => b.length - a.length).join('|')})`);
  return `(${phrases.length ? `(?:${phrases.join('|')})|` : ''}\\p{L}{2,})\\.?(?!\\p{L})`;
}

// A form with the days a match of it may mean, and whether the match is a quantity when a unit follows it (given
// whether a birth label stands before it). Each is read on its own: one place may read as more than one ("62 ARALIK
// 21" is no day first, but year first).
interface Form {
  pattern: RegExp;
  read(m: RegExpExecArray, unit: boolean, labelled: boolean): Reading[];
}

interface Patterns {
  forms: Form[];
  // each reads the label with the part (the label's letters lead the search); the part is group 1 (the labels after
  // a part are rare: that search runs only on a text that `holds` one)
  parts: { pattern: RegExp; holds: RegExp | null; read(m: RegExpExecArray): Part | null }[];
}

// A birth label right before a place, and one right after it.
const LABELLED = new RegExp(`${LABEL_BEFORE}$`, 'u');
const LABELLED_AFTER = new RegExp(`^${LABEL_AFTER}`, 'u');
// A year beside a day and month: they are a date of their own ("Doğum 7 Mart 2025").
const YEAR_BESIDE = new RegExp(`^(?:${WORD_SEP}'?\\d{2,4}|${BREAK}\\d{4})(?!\\d)`, 'u');

const patternsByCalendar = new WeakMap<CalendarWords, Patterns>();

function patternsFor(calendar: CalendarWords): Patterns {
  const known = patternsByCalendar.get(calendar);
  if (known) return known;
  const MONTH = monthPattern(calendar);
  const monthsOf = (word: string) => calendar.months.get(word.replace(/\s+/g, ' ')) ?? [];
  // the readings of a day and year with each month a word names
  const withMonths = (word: string, day: string, year: string) => monthsOf(word).map((m) => reading(num(day), m, year));
  const years = [...new Set(calendar.yearWords)]
    .filter((w) => /^\p{L}+$/u.test(w))
    .sort((a, b) => b.length - a.length)
    .join('|');
  const forms: Form[] = [
    {
      // three numbers, or a Roman-numeral month between two
      pattern: new RegExp(
        `${HEAD}(${NUM})${MARK}(${NUM}|i{1,3}|iv|vi{0,3}|ix|xi{0,2})(?!\\p{L})${MARK}(${NUM})${TAIL}`,
        'gu',
      ),
      read: ([, a, first, b, second, c], unit, labelled) => {
        const out: Reading[] = [];
        // a colon, bar or backslash is a date's mark only written twice ("07:03:1961"; "07:03 1961" is a time and a year)
        if (/[:|\\]/.test(first + second) && first !== second) return out;
        const plain = plainMarks(first, second);
        // a two-digit year: written plain, and with a unit after it only behind a label
        const yearOf = (y: string) => /^\d{4}$/.test(y) || (plain && (!unit || labelled));
        const roman = MONTH_OF_ROMAN.get(b);
        if (roman) {
          if (isYear(c) && !a.includes("'") && (plain || /^\d{4}$/.test(c))) out.push(reading(num(a), roman, c));
          if (isYear(a) && !c.includes("'") && (plain || /^\d{4}$/.test(a))) out.push(reading(num(c), roman, a));
          return out;
        }
        if (b.includes("'")) return out;
        if (isYear(c) && !a.includes("'") && yearOf(c))
          out.push(reading(num(a), num(b), c), reading(num(b), num(a), c));
        if (/^\d{4}$|^\d{2}$/.test(a) && !c.includes("'") && yearOf(a))
          out.push(reading(num(c), num(b), a), reading(num(b), num(c), a));
        return out;
      },
    },
    {
      // written together
      pattern: new RegExp(`${HEAD}(\\d{8}|\\d{6})${TAIL}`, 'gu'),
      read: ([, s], unit, labelled) => {
        const part = (from: number, to: number) => num(s.slice(from, to));
        if (s.length === 8)
          return [
            reading(part(0, 2), part(2, 4), s.slice(4)),
            reading(part(2, 4), part(0, 2), s.slice(4)),
            reading(part(6, 8), part(4, 6), s.slice(0, 4)),
          ];
        if (unit && !labelled) return [];
        return [reading(part(0, 2), part(2, 4), s.slice(4)), reading(part(4, 6), part(2, 4), s.slice(0, 2))];
      },
    },
    {
      // the month in words, day first (in English also "3rd of March")
      pattern: new RegExp(`${HEAD}(\\d{1,2})${ORDINAL}(?:${H}+of)?${WORD_SEP}${MONTH}${YEAR_AFTER_WORD}${TAIL}`, 'gu'),
      read: ([, d, month, y, y4], unit, labelled) =>
        wordYear(y ?? y4, unit, labelled) ? withMonths(month, d, y ?? y4) : [],
    },
    {
      // year first
      pattern: new RegExp(`${HEAD}(\\d{4}|\\d{2})${WORD_SEP}${MONTH}${WORD_SEP}(\\d{1,2})${TAIL}`, 'gu'),
      read: ([, y, month, d], unit, labelled) => (wordYear(y, unit, labelled) ? withMonths(month, d, y) : []),
    },
    {
      // month first ("March the 3rd, 1958" too)
      pattern: new RegExp(
        `(?<![\\p{L}\\p{N}])${MONTH}${WORD_SEP}(?:the${H}+)?(\\d{1,2})${ORDINAL}(?:(?:${H}*,${H}*|${H}+|${H}*[./-]${H}*)('?\\d{2,4})|${H}*[.,-]?${BREAK}(\\d{4}))${TAIL}`,
        'gu',
      ),
      read: ([, month, d, y, y4], unit, labelled) =>
        wordYear(y ?? y4, unit, labelled) ? withMonths(month, d, y ?? y4) : [],
    },
  ];
  if (years)
    forms.push({
      // the year and its word first, then the day and the month, as Central Asia writes a date ("1958-yil 3-mart",
      // "1958 ж. 3 наурыз")
      pattern: new RegExp(
        `${HEAD}(\\d{4})${H}*-?${H}*(?:${years})\\.?(?!\\p{L}),?${H}*(\\d{1,2})(?:${H}*-${H}*|${H}+|\\.${H}*)${MONTH}${TAIL}`,
        'gu',
      ),
      read: ([, y, d, month]) => withMonths(month, d, y),
    });
  // The parts a label marks, longest first: a day and a month word, a month word and a year; a month and a
  // four-digit year in numbers, a day and a month in numbers, a year. Those with a word and those in numbers are
  // searched apart: a word that names no month ("57 yılında doğmuş") leaves the numbers to be read.
  const WORD_PART = `(?:(\\d{1,2})${ORDINAL}${WORD_SEP}${MONTH}|${MONTH}${WORD_SEP}${YEAR})(?!\\d)(?![.,/-]\\d)`;
  const NUMBER_PART = `(?:(\\d{1,2})${H}*[./-]${H}*(\\d{4})|(\\d{1,2})${H}*[./]${H}*(\\d{1,2})|${YEAR})(?!\\d)(?![.,/-]\\d)`;
  const readWords = (m: RegExpExecArray): Part | null => {
    const [, , d1, w1, w2, y2] = m;
    // a word that names no month is no part
    if (d1) return monthsOf(w1).length ? { day: num(d1), months: monthsOf(w1) } : null;
    return monthsOf(w2).length ? { months: monthsOf(w2), year: y2.replace("'", '') } : null;
  };
  const readNumbers = (m: RegExpExecArray): Part => {
    const [, , m3, y3, d4, m4, y5] = m;
    if (m3) return { months: [num(m3)], year: y3 };
    if (d4) return { day: num(d4), months: [num(m4)] };
    return { year: y5.replace("'", '') };
  };
  const after = /dogumlu|dogdu|dogmus|dog\./;
  const out: Patterns = {
    forms,
    parts: [
      { pattern: new RegExp(`${LABEL_BEFORE}(${WORD_PART})`, 'dgu'), holds: null, read: readWords },
      { pattern: new RegExp(`${LABEL_BEFORE}(${NUMBER_PART})`, 'dgu'), holds: null, read: readNumbers },
      {
        pattern: new RegExp(`(?<![\\p{L}\\p{N}'])(${WORD_PART})${LABEL_AFTER}`, 'dgu'),
        holds: after,
        read: readWords,
      },
      {
        pattern: new RegExp(`(?<![\\p{L}\\p{N}'])(${NUMBER_PART})${LABEL_AFTER}`, 'dgu'),
        holds: after,
        read: readNumbers,
      },
    ],
  };
  patternsByCalendar.set(calendar, out);
  return out;
}

// ---- a part of a birth date, where a birth label marks it

// A part of a day: any of its day, month (one of them, where a word names two) and year.
interface Part {
  day?: number;
  months?: readonly number[];
  year?: string;
}

// ---- numbers written in words

// Folded as the reader folds (ü as u, ş as s, ı as i).
const NUMBER_WORDS = new Map<string, number>([
  ...(
    [
      ['bir', 1],
      ['iki', 2],
      ['uc', 3],
      ['dort', 4],
      ['bes', 5],
      ['alti', 6],
      ['yedi', 7],
      ['sekiz', 8],
      ['dokuz', 9],
      ['on', 10],
      ['yirmi', 20],
      ['otuz', 30],
      ['kirk', 40],
      ['elli', 50],
      ['altmis', 60],
      ['yetmis', 70],
      ['seksen', 80],
      ['doksan', 90],
      ['yuz', 100],
      ['bin', 1000],
    ] as const
  ).map(([w, n]) => [w, n] as [string, number]),
  ...[
    'one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen',
    'eighteen nineteen',
  ]
    .join(' ')
    .split(' ')
    .map((w, i) => [w, i + 1] as [string, number]),
  ...'twenty thirty forty fifty sixty seventy eighty ninety'
    .split(' ')
    .map((w, i) => [w, 20 + 10 * i] as [string, number]),
  ['hundred', 100],
  ['thousand', 1000],
  // English ordinals of a day
  ...'first second third fourth fifth sixth seventh eighth ninth tenth eleventh twelfth thirteenth fourteenth'
    .split(' ')
    .map((w, i) => [w, i + 1] as [string, number]),
  ...'fifteenth sixteenth seventeenth eighteenth nineteenth twentieth thirtieth'
    .split(' ')
    .map((w, i) => [w, i < 5 ? 15 + i : i === 5 ? 20 : 30] as [string, number]),
]);
const LONGEST_NUMBER_WORD = Math.max(...[...NUMBER_WORDS.keys()].map((w) => w.length));

// A run of letters as number words written together ("yirmibir", "bindokuzyuzelliyedi"), or null.
function numberWordsIn(letters: string): number[] | null {
  const out: number[] = [];
  for (let at = 0; at < letters.length;) {
    let taken = 0;
    for (let n = Math.min(LONGEST_NUMBER_WORD, letters.length - at); n >= 2 && !taken; n--)
      if (NUMBER_WORDS.has(letters.slice(at, at + n))) taken = n;
    if (!taken) return null;
    out.push(NUMBER_WORDS.get(letters.slice(at, at + taken))!);
    at += taken;
  }
  return out;
}

// The value of number words in a row: "bin dokuz yüz elli yedi" 1957, "yirmi bir" 21, and the way a year is said in
// two halves, "nineteen fifty-seven" 1957 ("on dokuz elli yedi" too).
function valueOf(parts: number[]): number {
  const below100 = (xs: number[]) => xs.length > 0 && xs.every((x) => x < 100) && xs.reduce((a, b) => a + b, 0) < 100;
  // a year said in two halves: the first from 10 to 20 or a ten, the second below a hundred
  for (let k = 1; k < parts.length; k++) {
    const [first, second] = [parts.slice(0, k), parts.slice(k)];
    const head = first.reduce((a, b) => a + b, 0);
    if (below100(first) && below100(second) && head >= 10 && head <= 20 && second.some((x) => x >= 10))
      return head * 100 + second.reduce((a, b) => a + b, 0);
  }
  let total = 0;
  let current = 0;
  for (const x of parts) {
    if (x === 1000) {
      total += (current || 1) * 1000;
      current = 0;
    } else if (x === 100) current = (current || 1) * 100;
    else current += x;
  }
  return total + current;
}

// The text with every run of number words written as its digits, and for each character of it the range of the
// text it stands for; null when the text holds none.
function numbersWritten(text: string): { text: string; from: number[]; to: number[] } | null {
  const runs: { start: number; end: number; value: number }[] = [];
  let run: { start: number; end: number; parts: number[] } | null = null;
  const close = () => {
    if (run) runs.push({ start: run.start, end: run.end, value: valueOf(run.parts) });
    run = null;
  };
  for (const m of text.matchAll(/\p{L}+/gu)) {
    const parts = numberWordsIn(m[0]);
    if (!parts) {
      close();
      continue;
    }
    if (run && /^[ \t\u00a0-]{1,2}$/.test(text.slice(run.end, m.index))) {
      run.end = m.index + m[0].length;
      run.parts.push(...parts);
    } else {
      close();
      run = { start: m.index, end: m.index + m[0].length, parts };
    }
  }
  close();
  if (runs.length === 0) return null;
  let out = '';
  const from: number[] = [];
  const to: number[] = [];
  let at = 0;
  for (const r of runs) {
    for (; at < r.start; at++) {
      out += text[at];
      from.push(at);
      to.push(at + 1);
    }
    for (const digit of String(r.value)) {
      out += digit;
      from.push(r.start);
      to.push(r.end);
    }
    at = r.end;
  }
  for (; at < text.length; at++) {
    out += text[at];
    from.push(at);
    to.push(at + 1);
  }
  return { text: out, from, to };
}

// Where a text stands: in the section of the patient of that index, outside every patient's section (null), or
// anywhere (undefined: a text of the records, every patient's birth days counting).
export type Section = number | null | undefined;

export class BirthDateFinder {
  // "month-day" → the years (four digits) of the birth days on it, each with the patients born then
  private readonly days = new Map<string, Map<string, Set<number>>>();
  private readonly list: { day: DayParts; patient: number }[] = [];
  private readonly patterns: Patterns;

  private readonly reportDays: Set<string>;

  constructor(
    private readonly mask: string,
    calendar: CalendarWords = TURKISH_CALENDAR,
    reportDays: DayParts[] = [],
  ) {
    this.patterns = patternsFor(calendar);
    this.reportDays = new Set(reportDays.map((d) => `${d.year}-${d.month}-${d.day}`));
  }

  // A birth day of the patient of that index.
  add(day: DayParts, patient = 0): void {
    const key = `${day.month}-${day.day}`;
    if (!this.days.has(key)) this.days.set(key, new Map());
    const years = this.days.get(key)!;
    const year = String(day.year);
    if (!years.has(year)) years.set(year, new Set());
    years.get(year)!.add(patient);
    this.list.push({ day, patient });
  }

  get empty(): boolean {
    return this.days.size === 0;
  }

  // Whether a reading is a birth day of the section's patient (`section` undefined: of any patient; null: of any,
  // but not one of the report's own days).
  private isBirthDay({ day, month, year }: Reading, section: Section): boolean {
    const years = this.days.get(`${month}-${day}`);
    if (!years || (year.length !== 2 && year.length !== 4)) return false;
    for (const [y, patients] of years) {
      if (year.length === 4 ? y !== year : y.slice(2) !== year) continue;
      if (
        section === null ? !this.reportDays.has(`${y}-${month}-${day}`) : section === undefined || patients.has(section)
      )
        return true;
    }
    return false;
  }

  private isBirthPart({ day, months, year }: Part): boolean {
    return this.list.some(
      ({ day: b }) =>
        (day === undefined || b.day === day) &&
        (months === undefined || months.includes(b.month)) &&
        (year === undefined || String(b.year) === year || (year.length === 2 && String(b.year).slice(2) === year)),
    );
  }

  find(source: string, found: Found[], section?: Section): void {
    if (this.empty) return;
    // numbers in words read as digits; a place found maps back to the words it was read from
    const view = numbersWritten(source);
    const text = view?.text ?? source;
    const place = (start: number, end: number): Found => ({
      start: view ? view.from[start] : start,
      end: view ? view.to[end - 1] : end,
      mask: this.mask,
      whole: true,
    });
    for (const { pattern, read } of this.patterns.forms) {
      pattern.lastIndex = 0;
      let m: RegExpExecArray | null;
      while ((m = pattern.exec(text)) !== null) {
        const end = m.index + m[0].length;
        const unit = UNIT_AFTER.test(text.slice(end, end + 12));
        const labelBefore = LABELLED.test(text.slice(Math.max(0, m.index - 24), m.index));
        const readings = read(m, unit, unit && labelBefore);
        // outside its patient's section a birth day is one only where a label says so
        const labelled = () => labelBefore || LABELLED_AFTER.test(text.slice(end, end + 24));
        if (
          readings.some((r) => this.isBirthDay(r, section)) ||
          (typeof section === 'number' && readings.some((r) => this.isBirthDay(r, undefined)) && labelled())
        ) {
          found.push(place(m.index, end));
          pattern.lastIndex = end;
        } else {
          // a date that is no birth date may hide one that starts inside it ("2026 09.04.1957")
          pattern.lastIndex = m.index + 1;
        }
      }
    }
    for (const { pattern, holds, read } of this.patterns.parts) {
      if (holds && !holds.test(text)) continue;
      pattern.lastIndex = 0;
      let m: RegExpExecArray | null;
      while ((m = pattern.exec(text)) !== null) {
        const [start, end] = m.indices![1];
        const part = read(m);
        if (!part) continue;
        const after = text.slice(end, end + 24);
        // a day and month with a year beside them are read whole, as a date; numbers with a unit are a quantity
        if (part.day !== undefined && part.year === undefined && YEAR_BESIDE.test(after)) continue;
        if (part.year?.length !== 4 && !/\p{L}/u.test(m[1]) && UNIT_AFTER.test(after)) continue;
        if (this.isBirthPart(part)) found.push(place(start, end));
      }
    }
  }
}
