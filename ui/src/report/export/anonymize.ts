// Masks the identities of a report's patients in the texts of an export (the exported page's text and attribute
// values, the notes backup, the file name and the page's title). One model of each person's identity is built from
// the records, and every place where a reader would recognise it is replaced by that field's mask. Matching runs on
// the text as a reader reads it (readerText: case, Turkish letters, decomposed letters, look-alike letters of other
// scripts, dashes, apostrophes, unseen characters, HTML entities and percent-escapes folded alike), over the running
// text of a page rather than piece by piece, so a name split by markup or a paragraph break is still one name.
//
// - names: as Turkish clinical text names a person (names.ts): every word of a patient's name, and of the names of
//   relatives the record holds, wherever it stands, unless the dictionary knows it as an ordinary word and no mark
//   makes it a name; two or more of a person's name words or initials in any order and with any separator between
//   them, joined, inflected, spaced apart, slipped, in another alphabet's letters or as a user name. A doctor's name
//   word alone only where Turkish marks it as a name (an apostrophe suffix, an honorific, title, label or word of
//   address); a doctor's titles before the name are masked with it. A suffix after a name stays, in the mask's
//   harmony.
// - numbers (national ids, phones, protocol and file numbers): each number of a field by its digits with any
//   separators, group marks or emphasis marks between them; a national id also as a decimal ("…146.0", "…146,00")
//   and with the letters O and l for 0 and 1; a phone by its national number behind any country code or trunk
//   zero ("+44 7700 900123", "0044 7700 900123" and "07700 900123" alike); a number kept with letters ("PRT-12345")
//   by its letters and digits in any spacing, and by its digits alone when there are five or more, or after its
//   label ("Protokol: 4410" of "PRT 4410"). A value of several numbers ("P-48210/2025") is masked whole, and each of
//   its numbers alone only from five digits on, so that its year does not make every year of the report a
//   patient's number. A number is never found inside a longer one.
// - the birth date in every form a reader reads: any numeric order and separator, with or without leading zeros,
//   a two- or four-digit year (also "'61"), the month in Turkish or English words or abbreviations or as a Roman
//   numeral, the day or year in words, day, month or year first, and written without separators (DDMMYYYY,
//   YYYYMMDD, DDMMYY, YYMMDD).
// - e-mail addresses: the records', and any whose local part holds a name, whole.
// - whoever's they are, a passport, insurance (SGK), file or national id number after its label, and an address
//   after its label ("Adres: …", to the end of its line).
//
// A text of the exported page stands in a patient's section or outside every one (the report's header, the file's
// name): in a patient's section a date is that patient's birth date, another patient's only where a birth label
// marks it; outside them any patient's but the report's own days; and a word shared by the section's patient and a
// relative is the patient's there.
//
// Places that overlap are masked as one, with the mask of the longest.

import { mark, MARKS } from '../exportMarks';
import { CUT_ATTRIBUTE, cutText } from '../sections';
import { BirthDateFinder, type Section } from './birthDates';
import { readBirthDay, TURKISH_CALENDAR, type CalendarWords, type DayParts } from './dates';
import { NO_DICTIONARY, type Lexicon } from './lexicon';
import { nameQuestions } from './nameForms';
import { isKinWord, isNameLabel, NameMatcher, TITLES, type Found } from './names';
import { throwIfCancelled } from './progress';
import { pacer, STEP_MS, type Steps } from './steps';
import { endWithUnseen, ReaderBuffer, readerText } from './readerText';
import { textOf, type ExportPatient } from './types';

export const MASKS = {
  name: 'Anonim Hasta',
  nationalId: '***********',
  birthDate: '****-**-**',
  doctor: 'Anonim Hekim',
  protocolNo: '****',
  phone: '*** *** ** **',
  email: 'anonim@***',
  relative: 'Anonim Yakın',
} as const;

// Masks of what a label names whoever's it is: a document's number, an address.
export const LABELLED_MASKS = { document: '****', address: 'Anonim Adres' } as const;

export type { Section };

export type IdentityField = keyof typeof MASKS;

// Every value the patient's records hold for a field, trimmed, without empty ones.
export type Identity = Record<IdentityField, string[]>;

// The meta keys of each field; every key present counts, not only the first.
const KEYS: Record<Exclude<IdentityField, 'name' | 'relative'>, string[]> = {
  nationalId: ['tckimlik', 'tc', 'tcKimlik'],
  birthDate: ['dogumTarihi', 'dogum_tarihi', 'dogum'],
  doctor: ['doktor', 'hekim'],
  protocolNo: ['protokolNo', 'protokol_no', 'dosyaNo'],
  phone: ['telefon', 'phone'],
  email: ['email'],
};
// The names of relatives a record may hold: a mother's, father's, spouse's, companion's, guardian's; each a text, or
// a list of texts or of records with a name.
const RELATIVE_KEYS = [
  ...['anneAdi', 'anne_adi', 'anne', 'babaAdi', 'baba_adi', 'baba', 'esAdi', 'es_adi', 'yakinAdi', 'yakin_adi'],
  ...['yakini', 'yakin', 'yakinlar', 'refakatci', 'refakatciAdi', 'refakatci_adi', 'veliAdi', 'veli_adi', 'vasi'],
];
const RELATIVE_NAME_KEYS = ['ad', 'adi', 'adSoyad', 'adiSoyadi', 'name'];

// Shorter values are too likely to stand for something else.
const MIN: Record<IdentityField, number> = {
  name: 3,
  nationalId: 8,
  birthDate: 4,
  doctor: 3,
  protocolNo: 4,
  phone: 7,
  email: 5,
  relative: 3,
};

// A number of this many digits is one of the records' numbers wherever it stands; a shorter one only after its label
// or standing alone as the whole value ("2025 yılı" is a year).
const ALONE_DIGITS = 5;

// Keeps separate values apart while they are matched as one text; nothing found crosses it, so no value may hold it.
const BARRIER = '\u0000';

// On an element that holds the report's own wording (its heading, the patient list's label): its text is still
// masked, but read apart from the blocks around it, so that a word of it ("2 hasta", "Hastalar") is never taken for a
// label or a name together with its neighbour.
const MASK_APART_ATTRIBUTE = MARKS.maskApart;
export const MASK_APART_PROPS = mark('maskApart');

export function identityOf(patient: ExportPatient): Identity {
  const meta = (patient.meta ?? {}) as Record<string, unknown>;
  const collect = (values: unknown[]) => {
    const out: string[] = [];
    for (const v of values) {
      const t = textOf(v)?.replaceAll(BARRIER, ' ').trim();
      if (t && !out.includes(t)) out.push(t);
    }
    return out;
  };
  const id = { name: collect([meta.ad, patient.name]) } as Identity;
  for (const [field, keys] of Object.entries(KEYS) as [Exclude<IdentityField, 'name' | 'relative'>, string[]][]) {
    id[field] = collect(keys.map((k) => meta[k]));
  }
  const relatives = RELATIVE_KEYS.flatMap((k) => (Array.isArray(meta[k]) ? meta[k] : [meta[k]]) as unknown[]);
  // A relative's field holds the name, often with the kin word and a phone ("Oğlu Ahmet Kaya 0532 111 22 33",
  // "Bahar Demir (eşi)"): the name without them, and the phone as one of the patient's (it reaches the family).
  const names: unknown[] = [];
  for (const r of relatives) {
    const named = r && typeof r === 'object' ? (r as Record<string, unknown>) : null;
    const value = textOf(named ? RELATIVE_NAME_KEYS.map((k) => named[k]).find((v) => textOf(v)) : r);
    if (named) for (const k of RELATIVE_PHONE_KEYS) id.phone.push(...collect([named[k]]));
    if (!value) continue;
    const phones = value.match(PHONE_IN_TEXT) ?? [];
    id.phone.push(...phones.map((v) => v.trim()));
    names.push(relativeName(value.replace(PHONE_IN_TEXT, ' ')));
  }
  id.relative = collect(names);
  id.phone = collect(id.phone);
  return id;
}

// A phone written in a relative's field: seven digits or more, in groups.
const PHONE_IN_TEXT = /\+?\(?\d[\d\s().-]{5,}\d/g;
const RELATIVE_PHONE_KEYS = ['tel', 'telefon', 'phone', 'gsm', 'cep'];

// A relative's name without the words of kin beside it ("Kızı Gönül", "Bahar Demir (eşi)") or the label of the name
// before a colon ("Kızlık soyadı: Yılmaz").
function relativeName(value: string): string {
  return value
    .replace(/(?<![\p{L}\p{M}])([\p{L}\p{M}]+(?:\s+[\p{L}\p{M}]+){0,3})\s*:/gu, (all, label: string) =>
      label.split(/\s+/).every((w) => isNameLabel(fold(w)) || isKinWord(fold(w))) ? ' ' : all,
    )
    .replace(/\(([^()]*)\)/g, (all, inner: string) =>
      inner.split(/\s+/).every((w) => !w || isKinWord(fold(w))) ? ' ' : all,
    )
    .split(/\s+/)
    .filter((w) => !isKinWord(fold(w).replace(/[^\p{L}]/gu, '')))
    .join(' ')
    .trim();
}

// The words the dictionary is asked about the names of the patients' records (nameForms.ts), once for an export.
export function dictionaryQuestions(patients: ExportPatient[]): string[] {
  const out = new Set<string>();
  for (const p of patients) questionsOf(p, out);
  return [...out];
}

// The same for a long report, the window answering between steps.
export async function dictionaryQuestionsInSteps(patients: ExportPatient[], steps: Steps): Promise<string[]> {
  const out = new Set<string>();
  const pace = pacer(steps);
  for (const p of patients) {
    questionsOf(p, out);
    await pace();
  }
  return [...out];
}

function questionsOf(patient: ExportPatient, into: Set<string>): void {
  const wordsOf = (values: string[]) => values.flatMap((v) => v.normalize('NFC').match(/[\p{L}\p{M}]+/gu) ?? []);
  const id = identityOf(patient);
  for (const values of [id.name, ...id.relative.map((r) => [r])]) nameQuestions(wordsOf(values), into);
  for (const doctor of id.doctor) nameQuestions(wordsOf([doctor]), into, false);
}

const fold = (s: string) => readerText(s, 'none').text;

// ---- numbers, dates and e-mail addresses, by expressions over the folded text

const escape = (s: string) => s.replace(/[\\^$.*+?()[\]{}|/]/g, '\\$&');

const WORD = '\\p{L}\\p{N}';
// What may stand between the digits of a number as people write it: spaces, dots, dashes, slashes, brackets; in a
// long number also group commas and apostrophes and the emphasis marks of a note ("100**000**00146"). (A bounded
// count would be spelt out by the expression engine for every digit of every patient, which made building the
// expressions cost more than running them.)
const DIGIT_GAP = '[\\s.\\-/()_]*';
const LONG_DIGIT_GAP = "[\\s.\\-/()_,'*~`]*";
// Between the letters and the digits of a number kept with letters ("PRT-12345", "PRT 12345", "PRT12345").
const PREFIX_GAP = '[\\s.\\-_#:/]*';
const NUMBER_TAIL = '(?!\\d)(?![.,]\\d)';

// A body inside a frame: the frame's head and tail decide where the body may stand. Bodies of one frame are matched
// as one alternation, so the frame is checked once per place and not once per patient.
type Frame = 'word' | 'wordHead' | 'wordTail' | 'number' | 'labelled' | 'whole' | 'phone' | 'email' | 'bare';

// A shorter number is no part of a date or a range ("12.03.2026" holds no "2026" of its own).
const SHORT_HEAD = '(?<!\\d)(?<!\\d[.,/-])';
const SHORT_TAIL = '(?!\\d)(?![.,/-]\\d)';
// The label of a record's number, before it ("Protokol no: 1250", "Dosya 2025", "Kayıt #1250").
const NUMBER_LABEL =
  '(?<![\\p{L}\\p{N}])(?:protokol|prot|dosya|kayit|basvuru|hasta|protocol|file|record)\\.?(?:\\s*(?:no|numarasi|numara|nosu|num)\\.?)?|(?<![\\p{L}\\p{N}])(?:no|numarasi|nosu)\\.?';

const FRAMES: Record<Frame, { head: string; tail: string }> = {
  word: { head: `(?<![${WORD}])`, tail: `(?![${WORD}])` },
  // a value that begins (or ends) with a letter or digit and ends (or begins) with a mark
  wordHead: { head: `(?<![${WORD}])`, tail: '' },
  wordTail: { head: '', tail: `(?![${WORD}])` },
  // A number of five digits or more: no digit next to it, nor a decimal mark between it and one ("47,11"); another
  // number may follow after a slash ("10000000146/55555").
  number: { head: '(?<!\\d)(?<!\\d[.,])', tail: NUMBER_TAIL },
  // A shorter one (a year could be one) only after its label, or as the whole of a value, a line, a table cell or a
  // field of a list ("Ataköy · 1234") or of an address ("?protokol=1234").
  labelled: { head: `(?<=(?:${NUMBER_LABEL})[\\s:#=*_|-]{0,4})${SHORT_HEAD}`, tail: SHORT_TAIL },
  whole: {
    head: `(?<=(?:^|[\\n${BARRIER}·•|=])[\\s|*_~\`"'([]*)${SHORT_HEAD}`,
    tail: `${SHORT_TAIL}(?=[\\s|*_~\`"').\\]]*(?:$|[\\n${BARRIER}·•|&#]))`,
  },
  // A phone may be written behind any country code ("+44", "0044", and "+90 (0)"), behind its trunk zero, or in
  // brackets.
  phone: {
    head: `(?<!\\d)(?<!\\d[.,])(?:(?:(?:(?:\\+|00)\\s*\\d{1,3}|90)(?:${DIGIT_GAP}\\(\\s*0\\s*\\))?|\\(\\s*0|0|\\()${DIGIT_GAP})?`,
    tail: NUMBER_TAIL,
  },
  email: { head: '(?<![\\p{L}\\p{N}._%+-])', tail: '(?![\\p{L}\\p{N}_-]|\\.[\\p{L}\\p{N}])' },
  // bodies that say themselves where they may stand
  bare: { head: '', tail: '' },
};

interface Piece {
  frame: Frame;
  body: string;
}

// The digits of a number with whatever may stand between them; `write` gives each digit's expression.
const spaced = (digits: string, write: (digit: string) => string = (d) => d) =>
  [...digits].map(write).join(digits.length >= ALONE_DIGITS ? LONG_DIGIT_GAP : DIGIT_GAP);

// A national id as the records may keep it: with its label ("T.C. 100 000 001 46", "10000000146 (TC)"), as a
// spreadsheet writes a number ("10000000146.0", "1.0000000146E10"); else as it stands.
function readNationalId(value: string): string {
  const s = value
    .normalize('NFKC')
    .replace(/\(?\s*\b(?:t\.\s*c\.|(?:tckn|tc)\b)(?:\s*kimlik\b)?(?:\s*no\b)?\.?\s*\)?\s*:?/giu, ' ')
    .trim();
  if (/^\d(?:\.\d+)?e\+?\d+$|^\d+\.0+$/i.test(s)) {
    const n = Number(s);
    if (Number.isSafeInteger(n)) return String(n);
  }
  return /^\d[\d\s.-]*\d$/.test(s) ? s : value;
}

// The numbers of one field, each on its own ("0532 111 22 33 / 0216 444 55 66").
function numbersOf(value: string): string[] {
  return value
    .split(/\s*(?:[/;|,]|\bve\b|\bveya\b)\s*/)
    .map((s) => s.trim())
    .filter((s) => s !== '');
}

// A long number as a spreadsheet, a form or a hand copying it may write it: with the letters O and l (or I) for 0
// and 1 (never where that letter goes on a word: "hello234" holds no 10234).
const LOOKALIKE_DIGIT: Record<string, string> = { '0': '[0o]', '1': '[1li]' };
function lookalikeDigits(digits: string): string {
  const body = spaced(digits, (d) => LOOKALIKE_DIGIT[d] ?? d);
  const head = LOOKALIKE_DIGIT[digits[0]] ? '(?<!\\p{L})' : '';
  const tail = LOOKALIKE_DIGIT[digits[digits.length - 1]] ? '(?!\\p{L})' : '';
  return `${head}${body}${tail}`;
}
// A national id also as a decimal ("10000000146.0", "10.000.000.146,00").
const DECIMAL_ZEROS = '(?:[.,]0{1,3})?';
const nationalIdDigits = (digits: string): Piece[] =>
  digits.length >= ALONE_DIGITS
    ? [{ frame: 'number', body: `${lookalikeDigits(digits)}${DECIMAL_ZEROS}` }]
    : plainNumber(digits);

// A value as written: a whole word where it begins or ends with a letter or digit, anywhere where it begins or ends
// with a mark ("pl-room\">" before "2/1").
function literalPieces(value: string, min: number): Piece[] {
  if ([...value].length < min) return [];
  const f = fold(value);
  const chars = [...f];
  const edge = /[\p{L}\p{N}]/u;
  const head = edge.test(chars[0]);
  const tail = edge.test(chars[chars.length - 1]);
  // the frame stands once for all values of a field, not in each value (it makes the expression slow to build)
  const frame: Frame = head && tail ? 'word' : head ? 'wordHead' : tail ? 'wordTail' : 'bare';
  return [{ frame, body: escape(f) }];
}

// A number as digits only, as letters and digits, or neither (matched as written). A value of several numbers is
// also matched whole, and each of them alone only when it is long enough to be nothing else.
// `digitsPiece` is given the digits and the number as written (its "+" or "00" says a country code begins it).
function numberPieces(value: string, min: number, digitsPiece: (digits: string, written: string) => Piece[]): Piece[] {
  const parts = numbersOf(value);
  const pieces: Piece[] = parts.length > 1 ? literalPieces(value, min) : [];
  const alone = parts.length === 1 ? min : Math.max(min, ALONE_DIGITS);
  for (const part of parts) {
    if (/^[\d\s.\-/()+]+$/.test(part) && /\d/.test(part)) {
      const digits = part.replace(/\D/g, '');
      if (digits.length >= alone) pieces.push(...digitsPiece(digits, part));
      continue;
    }
    const kept = fold(part).match(/^(\p{L}+)[\s.\-_#:/]*(\d[\d\s.-]*)$/u);
    if (kept) {
      const digits = kept[2].replace(/\D/g, '');
      if (kept[1].length + digits.length < min) continue;
      pieces.push({ frame: 'word', body: `${escape(kept[1])}${PREFIX_GAP}${lookalikeDigits(digits)}` });
      // its digits alone: from five on anywhere, a shorter number after its label ("Protokol: 4410" of "PRT 4410")
      if (digits.length >= ALONE_DIGITS) pieces.push({ frame: 'number', body: lookalikeDigits(digits) });
      else if (digits.length >= 3) pieces.push({ frame: 'labelled', body: spaced(digits) });
      continue;
    }
    if (parts.length === 1) pieces.push(...literalPieces(part, min));
  }
  return pieces;
}

const plainNumber = (digits: string): Piece[] =>
  digits.length >= ALONE_DIGITS
    ? [{ frame: 'number', body: lookalikeDigits(digits) }]
    : [
        { frame: 'labelled', body: spaced(digits) },
        { frame: 'whole', body: spaced(digits) },
      ];

// The country codes of two digits (the international numbering plan); 1 and 7 have one, every other three.
const TWO_DIGIT_COUNTRIES = new Set(
  [20, 27, 30, 31, 32, 33, 34, 36, 39, 40, 41, 43, 44, 45, 46, 47, 48, 49, 51, 52, 53, 54, 55, 56, 57, 58]
    .concat([60, 61, 62, 63, 64, 65, 66, 81, 82, 84, 86, 90, 91, 92, 93, 94, 95, 98])
    .map(String),
);
const countryCodeLength = (digits: string) =>
  digits[0] === '1' || digits[0] === '7' ? 1 : TWO_DIGIT_COUNTRIES.has(digits.slice(0, 2)) ? 2 : 3;

function phoneDigits(digits: string, written: string): Piece[] {
  // The national number, without its country code or trunk zero: the text may write it behind either. A number
  // written with "+" or "00" begins with its country code ("+44 (0)7700 900123"); one without, Turkish unless it
  // has a trunk zero ("07700 900123").
  if (/^\s*(?:\+|00)/.test(written)) {
    const international = digits.replace(/^00/, '');
    digits = international.slice(countryCodeLength(international)).replace(/^0/, '');
  } else if (digits.length === 12 && digits.startsWith('90')) digits = digits.slice(2);
  else if (digits.startsWith('0')) digits = digits.slice(1);
  return digits.length < MIN.phone ? [] : [{ frame: 'phone', body: lookalikeDigits(digits) }];
}

function emailPieces(value: string): Piece[] {
  return value.length < MIN.email ? [] : [{ frame: 'email', body: escape(fold(value)) }];
}

// A birth date as the records write it; its other forms are found by reading the dates of the text
// (birthDates.ts).
const birthDatePieces = (value: string): Piece[] => literalPieces(value, MIN.birthDate);

// A name also as it is written in the records, whatever it holds besides name words.
const TITLE_RUN = new RegExp(`^(?:(?:${[...TITLES].join('|')})(?:\\.\\s*|\\s+))+`);

// (A name of words only is the name matcher's, which keeps a word of it that is an ordinary word where it is one;
// one that holds more, "pl-room\">", is also found as written.)
const namePieces = (v: string, min: number) => (/^[\p{L}\p{M}\s.'’-]*$/u.test(v) ? [] : literalPieces(v, min));

const BUILD: Record<IdentityField, (value: string) => Piece[]> = {
  name: (v) => namePieces(v, MIN.name),
  doctor: (v) => [...literalPieces(v, MIN.doctor), ...literalPieces(fold(v).replace(TITLE_RUN, ''), MIN.doctor)],
  nationalId: (v) => numberPieces(readNationalId(v), MIN.nationalId, nationalIdDigits),
  birthDate: birthDatePieces,
  protocolNo: (v) => numberPieces(v, MIN.protocolNo, plainNumber),
  phone: (v) => numberPieces(v, MIN.phone, phoneDigits),
  email: emailPieces,
  relative: (v) => namePieces(v, MIN.relative),
};
const PATTERN_FIELDS = Object.keys(BUILD) as (keyof typeof BUILD)[];

export interface MatcherOptions {
  // the month words of every language (the program's); without them the Turkish and English ones
  calendar?: CalendarWords;
  // the days the report itself writes (its run's, its export's): outside every patient's section they name nobody
  reportDays?: DayParts[];
}

export interface IdentityMatcher {
  names: NameMatcher;
  dates: BirthDateFinder;
  // One expression per field for all patients; none for a field no patient has.
  fields: { mask: string; pattern: RegExp }[];
}

// `lexicon`: the dictionary's answers to `dictionaryQuestions(patients)`; without them no name word is an ordinary
// word, and every one is masked wherever it stands.
export function identityMatcher(
  patients: ExportPatient[],
  lexicon: Lexicon = NO_DICTIONARY,
  options: MatcherOptions = {},
): IdentityMatcher {
  const build = buildMatcher(patients, lexicon, options);
  for (let step = build.next(); ; step = build.next()) if (step.done) return step.value;
}

// The same for a long report, a few patients at a time, the window answering between the steps.
export async function identityMatcherInSteps(
  patients: ExportPatient[],
  steps: Steps,
  lexicon: Lexicon = NO_DICTIONARY,
  options: MatcherOptions = {},
): Promise<IdentityMatcher> {
  const build = buildMatcher(patients, lexicon, options);
  const pace = pacer(steps);
  for (let step = build.next(); ; step = build.next()) {
    if (step.done) {
      // The engine compiles an expression when it first runs on a text of each kind (only Latin-1 letters, or
      // others too), and again once a long one makes it worth compiling to machine code: a ward's expressions take
      // a good while, so each is run once on each kind here, in a step of its own.
      for (const { pattern } of step.value.fields) {
        for (const sample of WARM_SAMPLES) {
          pattern.lastIndex = 0;
          pattern.test(sample);
          await pace();
        }
      }
      return step.value;
    }
    await pace();
  }
}

const WARM_SAMPLES = ['-'.repeat(1200), 'ı'.repeat(1200)];

// Builds the matcher, pausing after each patient.
function* buildMatcher(
  patients: ExportPatient[],
  lexicon: Lexicon,
  { calendar = TURKISH_CALENDAR, reportDays = [] }: MatcherOptions,
): Generator<void, IdentityMatcher> {
  const names = new NameMatcher({ patient: MASKS.name, doctor: MASKS.doctor, relative: MASKS.relative }, lexicon);
  const dates = new BirthDateFinder(MASKS.birthDate, calendar, reportDays);
  // field → frame → body → the length of the longest value that gave it
  const bodies = new Map<IdentityField, Map<Frame, Map<string, number>>>(PATTERN_FIELDS.map((f) => [f, new Map()]));
  for (const [index, p] of patients.entries()) {
    const id = identityOf(p);
    names.add(id.name, 'patient', MIN.name, fold, index);
    for (const relative of id.relative) names.add([relative], 'relative', MIN.relative, fold, index);
    for (const doctor of id.doctor) names.add([doctor], 'doctor', MIN.doctor, fold, index);
    for (const value of id.birthDate) {
      const day = readBirthDay(value);
      if (day) dates.add(day, index);
    }
    for (const field of PATTERN_FIELDS) {
      for (const value of id[field]) {
        for (const { frame, body } of BUILD[field](value)) {
          const frames = bodies.get(field)!;
          if (!frames.has(frame)) frames.set(frame, new Map());
          const weights = frames.get(frame)!;
          weights.set(body, Math.max(value.length, weights.get(body) ?? 0));
        }
      }
    }
    yield;
  }
  const fields: IdentityMatcher['fields'] = [];
  for (const field of PATTERN_FIELDS) {
    const alternatives = [...bodies.get(field)!].map(([frame, weights]) => {
      // Where two values match at one place the first alternative wins: the longer value goes first.
      const list = [...weights].sort((a, b) => b[1] - a[1]).map(([body]) => body);
      return `${FRAMES[frame].head}(?:${list.join('|')})${FRAMES[frame].tail}`;
    });
    if (alternatives.length) fields.push({ mask: MASKS[field], pattern: new RegExp(alternatives.join('|'), 'gu') });
  }
  return { names, dates, fields };
}

const matcherIsEmpty = (m: IdentityMatcher) => m.names.empty && m.dates.empty && m.fields.length === 0;

// A number a label names as a person's document, whoever's it is: a passport's, an insurance (SGK) number, a file
// number, a national id ("Pasaport no: U12345678", "SGK: 12345678901", "Dosya no: 2024/1187"); never a date.
const DOCUMENT_NUMBER = new RegExp(
  '(?<![\\p{L}\\p{N}])(?:(pasaport|passport|sgk|sigorta|sicil|ehliyet|ikamet)(?:\\s*(?:no|numarasi|num|nosu))?|(?:dosya|file)\\s*(?:no|numarasi|nosu|num)|(?:dosya|file)(?=\\s*:)|(t\\.?\\s?c\\.?|tckn)(?:\\s*kimlik)?(?:\\s*no)?|kimlik\\s*(?:no|numarasi))\\.?\\s*[:#=]?\\s*(?:\\n\\s*)?' +
    '([a-z]{0,3}[\\s.-]?\\d[\\d\\s./-]{2,}\\d|[a-z]{1,3}\\d{5,})(?![\\p{L}\\p{N}])',
  'gu',
);
const DATE_SHAPE = /^\d{1,2}\s*[./-]\s*\d{1,2}\s*[./-]\s*\d{2,4}$/;
// An address after its label, to the end of its line, its field or its table cell ("Adres: Atatürk Mah. 12. Sok.
// No: 5 Keçiören/Ankara").
const ADDRESS =
  // eslint-disable-next-line no-control-regex
  /(?<![\p{L}\p{N}])(?:ev\s+|is\s+|acik\s+)?(?:adres|adresi|address|ikametgah|ikametgahi)\s*:[^\S\n]*([^\n\u0000|]*[\p{L}\p{N}])/gu;

function labelledPlaces(folded: string, found: Found[]): void {
  if (/pasaport|passport|sgk|sigorta|sicil|ehliyet|ikamet|dosya|file|t\.?\s?c|tckn|kimlik/.test(folded))
    for (const m of folded.matchAll(DOCUMENT_NUMBER)) {
      const value = m[3];
      if (DATE_SHAPE.test(value.trim())) continue;
      const start = m.index + m[0].length - value.length;
      found.push({
        start,
        end: start + value.length,
        mask: m[2] ? MASKS.nationalId : LABELLED_MASKS.document,
        whole: true,
      });
    }
  if (/adres|address|ikametgah/.test(folded))
    for (const m of folded.matchAll(ADDRESS)) {
      const start = m.index + m[0].length - m[1].length;
      found.push({ start, end: start + m[1].length, mask: LABELLED_MASKS.address, whole: true });
    }
}

// The places to mask in a folded text: every match of every field, those that overlap joined into one place that
// takes the mask of its longest match.
// `capital`: whether the folded text's unit at a place was written as a capital letter.
// `otherScript`: whether it was read from a word of another script; `dotless`: whether from a dotless "ı";
// `readingsAt`: the other readings of a word the program read as a whole, by the place its reading begins.
// `section`: where the text stands (birthDates.ts).
function placesIn(
  folded: string,
  matcher: IdentityMatcher,
  capital: (at: number) => boolean,
  otherScript: (at: number) => boolean,
  dotless: (at: number) => boolean,
  readingsAt: (at: number) => readonly string[] | undefined,
  section: Section,
): Found[] {
  const found: Found[] = [];
  matcher.names.find(folded, found, { capital, otherScript, dotless, readingsAt, section });
  emailsOfNames(folded, found, matcher.names);
  matcher.dates.find(folded, found, section);
  labelledPlaces(folded, found);
  for (const { mask, pattern } of matcher.fields) {
    pattern.lastIndex = 0;
    let m: RegExpExecArray | null;
    while ((m = pattern.exec(folded)) !== null) {
      // a bracket the value does not close is the text's own ("aradı (0533 210 44 08)"), kept with the text
      const open = m[0].startsWith('(') && !m[0].includes(')') ? 1 : 0;
      found.push({ start: m.index + open, end: m.index + m[0].length, mask, whole: true });
      // a match may hide another that starts inside it (two patients' numbers overlapping)
      pattern.lastIndex = m.index + 1;
    }
  }
  found.sort((a, b) => a.start - b.start || b.end - a.end);
  // a suffix after a name goes with the mask the name takes, where two persons read the name ("Yağmur'a" of a patient
  // and of a relative: "Anonim Yakın'a", never "Anonim Yakın'ya")
  const suffixes = found.filter((f) => f.after !== undefined);
  const places = merged(found.filter((f) => f.after === undefined));
  const again = new Map<number, Found>();
  for (const f of suffixes) {
    if (places.some((p) => p.start < f.end && f.start < p.end)) continue;
    const name = [...places].reverse().find((p) => p.end <= f.start);
    const other = again.get(f.start);
    if (!other || (other.after !== name?.mask && f.after === name?.mask)) again.set(f.start, f);
  }
  return [...places, ...again.values()].sort((a, b) => a.start - b.start);
}

// Overlapping places merged into one: the mask of a whole value before a part's, then the longest's.
function merged(found: Found[]): Found[] {
  const places: Found[] = [];
  // the match whose mask the last place takes: a whole value before a part, then the longest, then the name of the
  // section's patient before a relative's and a relative's before another's
  let best: Found | null = null;
  const better = (f: Found, than: Found) =>
    f.whole !== than.whole
      ? f.whole
      : f.end - f.start !== than.end - than.start
        ? f.end - f.start > than.end - than.start
        : (f.rank ?? 0) > (than.rank ?? 0);
  for (const f of found) {
    const last = places[places.length - 1];
    if (last && f.start < last.end) {
      if (better(f, best!)) {
        last.mask = f.mask;
        best = f;
      }
      last.end = Math.max(last.end, f.end);
    } else {
      places.push({ ...f });
      best = f;
    }
  }
  return places;
}

// An e-mail address whose local part holds a name found, or a name word of a patient or relative of three letters or
// more, whatever it is besides (in an address no word is used as a word: "demir1979@…"), is masked whole
// ("berfin.hepguler84@posta.test").
const EMAIL = /(?<![\p{L}\p{N}._%+-])[\p{L}\p{N}._%+-]+@[\p{L}\p{N}-]+(?:\.[\p{L}\p{N}-]+)+/gu;
function emailsOfNames(folded: string, found: Found[], names: NameMatcher): void {
  if (!folded.includes('@')) return;
  const count = found.length;
  for (const m of folded.matchAll(EMAIL)) {
    const at = m.index + m[0].indexOf('@');
    if (names.holdsNameWord(folded.slice(m.index, at))) {
      found.push({ start: m.index, end: m.index + m[0].length, mask: MASKS.email, whole: true });
      continue;
    }
    for (let k = 0; k < count; k++) {
      if (found[k].start >= m.index && found[k].start < at) {
        found.push({ start: m.index, end: m.index + m[0].length, mask: MASKS.email, whole: true });
        break;
      }
    }
  }
}

// ---- masking texts read as one

// A piece of text to mask, read after `joint` ('' inside a run of text, a line break between blocks of a page,
// BARRIER between separate values). `decode`: how its percent-escapes are read (readerText).
export interface TextPart {
  text: string;
  joint: string;
  decode: 'all' | 'addresses';
}

interface Edit {
  start: number;
  end: number;
  insert: string;
}

// An address that runs up to a place: its scheme or "www." and no space after it.
const ADDRESS_BEFORE = /(?:\b[a-z][a-z0-9+.-]*:\/\/|\bmailto:|\bwww\.)[^\s<>()[\]"]*$/i;

// The pieces of a place [start, end) of a folded text, cut at its line breaks: from the first letter or digit of
// each line after the first, to the last letter, digit or dot of each line before the last; lines with neither are
// left out.
function blocksOf(folded: string, start: number, end: number): [number, number][] {
  const inner = folded.slice(start, end);
  if (!/[\n]/.test(inner)) return [[start, end]];
  const out: [number, number][] = [];
  let at = start;
  for (const line of inner.split('\n')) {
    let s = at;
    let e = at + line.length;
    at = e + 1;
    if (s !== start) while (s < e && !/[\p{L}\p{N}]/u.test(folded[s])) s++;
    if (e !== end) while (e > s && !/[\p{L}\p{N}.]/u.test(folded[e - 1])) e--;
    if (s < e && /[\p{L}\p{N}]/u.test(folded.slice(s, e))) out.push([s, e]);
  }
  return out;
}

// A mask in place of text that held the closing (or opening) marks of an emphasis opened before it (or closed after
// it), in text written as Markdown: the marks kept around the mask ("**Zeynep** Korkmaz" → "**Anonim Hasta**").
function keepEmphasis(text: string, start: number, end: number, mask: string): string {
  const covered = text.slice(start, end);
  if (!/[*_~]/.test(covered)) return mask;
  let out = mask;
  for (const [run] of covered.matchAll(/[*_~]+/g)) {
    const opened = text.slice(Math.max(0, start - run.length), start) === run;
    const closed = text.slice(end, end + run.length) === run;
    if (opened && !closed) out = `${out}${run}`;
    else if (closed && !opened) out = `${run}${out}`;
  }
  return out;
}

// Masks parts read as one text: a name that runs from one part into the next is found and masked whole (within a
// line, its mask in the first part and the rest of it taken out of the others; over lines, a mask in each line).
// `section`: where the parts stand (a patient's section of the page, outside every one, or anywhere). Answers the
// parts' new texts.
export function maskParts(parts: TextPart[], matcher: IdentityMatcher, section?: Section): string[] {
  if (parts.length === 0 || matcherIsEmpty(matcher)) return parts.map((p) => p.text);
  // the parts read into one text, each after its joint
  const buffer = new ReaderBuffer(parts.reduce((n, p) => n + p.text.length + p.joint.length, 16));
  const partStart: number[] = [];
  const partEnd: number[] = [];
  for (const part of parts) {
    buffer.appendRaw(part.joint);
    partStart.push(buffer.length);
    buffer.append(part.text, part.decode);
    partEnd.push(buffer.length);
  }
  const folded = buffer.text();
  const places = placesIn(
    folded,
    matcher,
    (at) => buffer.capital[at] === 1,
    (at) => buffer.otherScript[at] === 1,
    (at) => buffer.dotless[at] === 1,
    (at) => buffer.readings.get(at),
    section,
  );
  if (places.length === 0) return parts.map((p) => p.text);

  // the part a folded position lies in (or the last one before it, when it lies in a joint)
  const partAt = (pos: number) => {
    let lo = 0;
    let hi = parts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (partStart[mid] <= pos) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  };
  const inPart = (k: number, pos: number) => pos >= partStart[k] && pos < partEnd[k];
  const edits: Edit[][] = parts.map(() => []);
  const mark = (s: number, e: number, mask: string) => {
    // a place never begins or ends in a joint
    while (s < e && !inPart(partAt(s), s)) s++;
    while (e > s && !inPart(partAt(e - 1), e - 1)) e--;
    if (s >= e) return;
    const first = partAt(s);
    const last = partAt(e - 1);
    const from = buffer.from[s];
    const to = endWithUnseen(parts[last].text, buffer.to[e - 1]);
    for (let k = first; k <= last; k++) {
      const start = k === first ? from : 0;
      const end = k === last ? to : parts[k].text.length;
      let insert = '';
      if (k === first) {
        // inside an address the mask is written as the address writes its text, and never with a space, which
        // would end the address ("[Anonim Hasta](https://x.test/?ad=Anonim%20Hasta)")
        const covered = parts[k].text.slice(start, end);
        if (/%[0-9a-f]{2}/i.test(covered)) insert = encodeURIComponent(mask);
        else if (ADDRESS_BEFORE.test(parts[k].text.slice(Math.max(0, start - 300), start)))
          insert = mask.replaceAll(' ', '%20');
        else insert = keepEmphasis(parts[k].text, start, end, mask);
      }
      edits[k].push({ start, end, insert });
    }
  };
  for (const place of places) {
    // A place that runs over lines or blocks ("<h2>Zeynep Korkmaz</h2><p>Korkmaz'ın …") leaves each of them
    // readable: a mask in each that held a part of it, the marks around it and a suffix kept where they stand.
    const lines = blocksOf(folded, place.start, place.end);
    lines.forEach(([s, e], n) => {
      const mask = n === lines.length - 1 ? place.mask : place.mask.replace(/['`].*$/, '');
      mark(s, e, mask);
    });
  }
  return parts.map((part, k) => {
    const list = edits[k];
    if (list.length === 0) return part.text;
    list.sort((a, b) => a.start - b.start);
    let out = '';
    let at = 0;
    for (const e of list) {
      if (e.start < at) continue;
      out += part.text.slice(at, e.start) + e.insert;
      at = e.end;
    }
    return out + part.text.slice(at);
  });
}

// Masks separate texts at once (each matched on its own, in one pass).
export function maskTexts(texts: string[], matcher: IdentityMatcher, section?: Section): string[] {
  return maskParts(
    texts.map((text) => ({ text, joint: BARRIER, decode: 'addresses' })),
    matcher,
    section,
  );
}

export function anonymizeText(text: string, patients: ExportPatient[], lexicon?: Lexicon): string {
  return maskTexts([text], identityMatcher(patients, lexicon))[0];
}

// ---- a rendered tree

// Attributes whose values are the page's own structure and geometry (class names, ids and in-page links, SVG
// coordinates and paths): no identity is ever written there, and masking a number that happens to read like one
// would break the page.
const STRUCTURAL_ATTRIBUTES = new Set([
  'class',
  'id',
  'for',
  'style',
  'role',
  'type',
  'd',
  'x',
  'y',
  'x1',
  'x2',
  'y1',
  'y2',
  'cx',
  'cy',
  'r',
  'rx',
  'ry',
  'width',
  'height',
  'viewbox',
  'points',
  'transform',
  'fill',
  'stroke',
  'stroke-width',
  'stroke-dasharray',
  'text-anchor',
  'clip-path',
  'pointerevents',
  'pointer-events',
  'preserveaspectratio',
  'colspan',
  'rowspan',
  'tabindex',
  'data-cut',
]);

function isStructural(attr: Attr): boolean {
  const name = attr.name.toLowerCase();
  if (STRUCTURAL_ATTRIBUTES.has(name)) return true;
  // links inside the page ("#hasta-h2") and pictures carried in the page (data:); any other address may hold an
  // identity (mailto:)
  if (name === 'href' || name === 'xlink:href') return attr.value.startsWith('#');
  return name === 'src' && attr.value.startsWith('data:');
}

// Elements that flow inside a line of text: a name written across them reads as one word or phrase. Every other
// element starts a block of its own (read after a line break).
const INLINE = new Set([
  'a',
  'abbr',
  'b',
  'bdi',
  'bdo',
  'cite',
  'code',
  'data',
  'del',
  'dfn',
  'em',
  'font',
  'i',
  'ins',
  'kbd',
  'mark',
  'q',
  's',
  'samp',
  'small',
  'span',
  'strong',
  'sub',
  'sup',
  'time',
  'tspan',
  'u',
  'var',
]);
const SKIPPED = new Set(['script', 'style', 'template']);
const CELLS = new Set(['td', 'th', 'tr']);

// Masks the identities in a rendered tree (texts cut short for the screen are masked whole, then cut again): the
// text of its text nodes, read as the page reads (inline elements joined, blocks apart), and the values of its
// attributes, each on its own (escaped addresses read); never a tag or an attribute name, so what a value holds can
// neither end an attribute nor become markup when the tree is written out.
export function maskTree(root: Element, patients: ExportPatient[], lexicon?: Lexicon, calendar?: CalendarWords): void {
  const matcher = identityMatcher(patients, lexicon, { calendar });
  if (!matcherIsEmpty(matcher)) maskSubtree(root, matcher, new Set(), undefined);
}

// A step masks parts for about `STEP_MS`, and then says how many are done.
export interface MaskSteps extends Steps {
  onProgress?(done: number, total: number): void;
}

// The same for a long tree (its matcher read beforehand, as identityMatcherInSteps does), a part at a time (`parts`:
// the patients' sections, in the order of the patients, each read on its own as that patient's; then the rest of the
// tree, which stands outside every patient's section), letting the window do its own work between steps of a few
// parts.
export async function maskTreeInSteps(
  root: Element,
  matcher: IdentityMatcher,
  parts: Element[],
  steps: MaskSteps,
): Promise<void> {
  if (matcherIsEmpty(matcher)) return;
  await steps.between();
  const skip = new Set(parts);
  let since = steps.now();
  for (let i = 0; i < parts.length; i++) {
    throwIfCancelled(steps.signal);
    maskSubtree(parts[i], matcher, new Set(), i);
    if (steps.now() - since >= STEP_MS || i === parts.length - 1) {
      steps.onProgress?.(i + 1, parts.length);
      await steps.between();
      since = steps.now();
    }
  }
  throwIfCancelled(steps.signal);
  maskSubtree(root, matcher, skip, null);
}

// The texts of a tree that masking reads: its text nodes and the values of its attributes that are no structure.
export function* textsOfTree(root: Element): Generator<string> {
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let node: Node | null = walker.currentNode; node; node = walker.nextNode()) {
    if (node.nodeType === Node.TEXT_NODE) yield (node as Text).data;
    else for (const a of (node as Element).attributes) if (!isStructural(a)) yield a.value;
  }
}

// Masks a tree but the elements in `skip` (masked on their own); `section`: where the tree stands.
function maskSubtree(root: Element, matcher: IdentityMatcher, skip: Set<Element>, section: Section): void {
  const inSkipped = (el: Element) => {
    for (let e: Element | null = el; e && e !== root; e = e.parentElement) if (skip.has(e)) return true;
    return false;
  };
  const cut = [...root.querySelectorAll(`[${CUT_ATTRIBUTE}]`)].filter((el) => !skip.size || !inSkipped(el));
  for (const el of cut) el.textContent = el.getAttribute('title') ?? el.textContent;

  const texts: Text[] = [];
  const parts: TextPart[] = [];
  const attrs: Attr[] = [];
  let joint = '';
  const walk = (node: Node) => {
    if (node.nodeType === Node.TEXT_NODE) {
      const t = node as Text;
      if (t.data === '') return;
      // Two numbers side by side in separate elements ("48,2" and "12 Mart" of a lab cell) are two numbers.
      const before = parts.length ? parts[parts.length - 1].text : '';
      if (joint === '' && /\d$/.test(before) && /^\d/.test(t.data)) joint = ' ';
      texts.push(t);
      parts.push({ text: t.data, joint, decode: 'addresses' });
      joint = '';
      return;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    const el = node as Element;
    if (skip.has(el)) {
      joint = '\n';
      return;
    }
    const tag = el.localName.toLowerCase();
    if (SKIPPED.has(tag)) return;
    for (const a of el.attributes) if (!isStructural(a)) attrs.push(a);
    const apart = el.hasAttribute(MASK_APART_ATTRIBUTE);
    const block = !INLINE.has(tag);
    // a table's cells are parted by a blank line (a date never runs from one cell into the next)
    const edge = CELLS.has(tag) ? '\n\n' : '\n';
    const part = () => {
      if (apart) joint = BARRIER;
      else if (block && joint !== '\n\n') joint = edge;
    };
    part();
    for (let c = el.firstChild; c; c = c.nextSibling) walk(c);
    part();
  };
  walk(root);
  const textCount = parts.length;
  for (const a of attrs) parts.push({ text: a.value, joint: BARRIER, decode: 'all' });

  const masked = maskParts(parts, matcher, section);
  texts.forEach((t, i) => {
    if (masked[i] !== t.data) t.data = masked[i];
  });
  attrs.forEach((a, i) => {
    const v = masked[textCount + i];
    if (v !== a.value) a.value = v;
  });
  for (const el of cut) el.textContent = cutText(el.textContent ?? '', Number(el.getAttribute(CUT_ATTRIBUTE)) || 40);
}
