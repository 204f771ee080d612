// Masks the identities of a report's patients in the texts of an export (the exported page's text and attribute
// values, the notes backup). Each patient gives patterns per identity field; every place any pattern finds is
// replaced by that field's mask. The patterns look for the ways a report or a doctor actually writes an identity,
// not only the stored value:
//
// - names: every name the report shows for the patient (the patient index's and the meta's), under Turkish and
//   plain-letter folding (AYŞE, Ayse and ayşe are one), in either order (the surname first, with or without a
//   comma), as whole words only (a doctor "Ata" leaves "Ataköy" alone);
// - numbers (national id, phone, protocol and file numbers): their digits with spaces, dots, dashes, slashes or
//   brackets between them, a phone also behind +90, 0090 or 0; never a run that another digit continues;
// - the birth date in every numeric order and separator, with or without leading zeros, with a two- or
//   four-digit year, and with the month in words;
// - e-mail addresses in any case; doctors also behind any run of titles (Prof., Doç., Dr., Uzm., Op.).
//
// Matching runs on a folded copy of the text that has one character per character of the original, so the places
// found there are the places to replace. Places that overlap are masked as one.

import { MONTHS } from '../dates';
import { fold } from '../text';
import { parseDay, type DayParts } from './dates';
import { textOf, type ExportPatient } from './types';

export const MASKS = {
  name: 'Anonim Hasta',
  nationalId: '***********',
  birthDate: '****-**-**',
  doctor: 'Anonim Hekim',
  protocolNo: '****',
  phone: '*** *** ** **',
  email: 'anonim@***',
} as const;

export type IdentityField = keyof typeof MASKS;

const FIELDS = Object.keys(MASKS) as IdentityField[];

// Every value the patient's records hold for a field, trimmed, without empty ones.
export type Identity = Record<IdentityField, string[]>;

// The meta keys of each field; every key present counts, not only the first.
const KEYS: Record<Exclude<IdentityField, 'name'>, string[]> = {
  nationalId: ['tckimlik', 'tc', 'tcKimlik'],
  birthDate: ['dogumTarihi', 'dogum_tarihi', 'dogum'],
  doctor: ['doktor', 'hekim'],
  protocolNo: ['protokolNo', 'protokol_no', 'dosyaNo'],
  phone: ['telefon', 'phone'],
  email: ['email'],
};

// Shorter values are too likely to stand for something else.
const MIN: Record<IdentityField, number> = {
  name: 3,
  nationalId: 8,
  birthDate: 4,
  doctor: 3,
  protocolNo: 4,
  phone: 7,
  email: 5,
};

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
  for (const [field, keys] of Object.entries(KEYS) as [Exclude<IdentityField, 'name'>, string[]][]) {
    id[field] = collect(keys.map((k) => meta[k]));
  }
  return id;
}

// Keeps the texts of a page apart while they are matched as one (maskTexts); no pattern crosses it, so no value
// may hold it.
const BARRIER = '\u0000';

// ---- folding

const foldedChars = new Map<string, string>();

// One character: its fold (Turkish lower case, dotless i as i), then without its accents (ş→s, ğ→g, ü→u, ö→o,
// ç→c, â→a) when it is a letter with marks.
function foldChar(c: string): string {
  let f = foldedChars.get(c);
  if (f === undefined) {
    f = fold(c);
    const parts = f.normalize('NFD');
    if (parts.length > 1 && /^\p{L}\p{M}+$/u.test(parts)) f = parts[0];
    if (f.length !== c.length) f = c;
    foldedChars.set(c, f);
  }
  return f;
}

// The text folded for matching: as long as the text, so a place in it is the same place in the text.
export function identityFold(text: string): string {
  let out = '';
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    // plain letters, digits and punctuation, and surrogate halves, stay or only lose their case
    if (code < 0x80) out += code >= 65 && code <= 90 ? String.fromCharCode(code + 32) : text[i];
    else if (code >= 0xd800 && code <= 0xdfff) out += text[i];
    else out += foldChar(text[i]);
  }
  return out;
}

// ---- patterns (over folded text)

const escape = (s: string) => s.replace(/[\\^$.*+?()[\]{}|/]/g, '\\$&');

const WORD = '\\p{L}\\p{M}\\p{N}_';
const WORD_START = `(?<![${WORD}])`;
const WORD_END = `(?![${WORD}])`;
// A digit run is whole when no digit stands next to it, directly or across one joining mark ("12.03.2026" holds
// no "2026" of its own; "47,11" is one number).
const DIGITS_START = '(?<!\\d|\\d[.,/-])';
const DIGITS_END = '(?![.,/-]?\\d)';
// What may stand between the digits of a number as people write it. (A bounded count would be spelt out by the
// expression engine for every digit of every patient, which made building the expressions cost more than running
// them.)
const DIGIT_GAP = '[\\s.\\-/()]*';

const TITLES = ['prof', 'doc', 'dr', 'uzm', 'op'];
const TITLE_RUN = `(?:(?:${TITLES.join('|')})(?:\\.\\s*|\\s+))*`;
const LEADING_TITLES = new RegExp(`^${TITLE_RUN}`);

function nameTokens(value: string): string[] {
  return identityFold(value)
    .split(/[\s,]+/)
    .filter((t) => t !== '');
}

// Between the words of a name: white space, or a comma ("Işıkçı, Ayşegül").
const NAME_GAP = '(?:\\s*,\\s*|\\s+)';

// The name as written and with its surname first ("Işıkçı Ayşegül").
function nameOrders(tokens: string[]): string {
  const t = tokens.map(escape);
  const forward = t.join(NAME_GAP);
  if (t.length < 2) return forward;
  return `${forward}|${[t[t.length - 1], ...t.slice(0, -1)].join(NAME_GAP)}`;
}

// A pattern is a body inside a frame: the frame's head and tail decide where the body may stand (whole words,
// whole digit runs, ...). Bodies of one frame are matched as one alternation, so the frame is checked once per
// place and not once per patient.
type Frame = 'word' | 'doctor' | 'digits' | 'phone' | 'email';

const FRAMES: Record<Frame, { head: string; tail: string }> = {
  word: { head: WORD_START, tail: WORD_END },
  doctor: { head: `${WORD_START}${TITLE_RUN}`, tail: WORD_END },
  digits: { head: DIGITS_START, tail: DIGITS_END },
  // a phone may be written behind its country code or trunk zero, or in brackets
  phone: { head: `${DIGITS_START}(?:(?:(?:(?:\\+|00)\\s*)?90|\\(\\s*0|0|\\()${DIGIT_GAP})?`, tail: DIGITS_END },
  email: { head: '(?<![\\p{L}\\p{N}._%+-])', tail: '(?![\\p{L}\\p{N}_-]|\\.[\\p{L}\\p{N}])' },
};

interface Piece {
  frame: Frame;
  body: string;
}

function namePieces(value: string): Piece[] {
  if ([...value].length < MIN.name) return [];
  const tokens = nameTokens(value);
  return tokens.length ? [{ frame: 'word', body: nameOrders(tokens) }] : [];
}

function doctorPieces(value: string): Piece[] {
  const bare = identityFold(value).replace(LEADING_TITLES, '').trim();
  if ([...bare].length < MIN.doctor) return [];
  const tokens = nameTokens(bare);
  return tokens.length ? [{ frame: 'doctor', body: nameOrders(tokens) }] : [];
}

const spaced = (digits: string) => [...digits].join(DIGIT_GAP);

// A value made of digits and separators only is matched by its digits; anything else as written.
function isNumberLike(value: string): boolean {
  return /^[\d\s.\-/()+]+$/.test(value) && /\d/.test(value);
}

function literalPieces(value: string, min: number): Piece[] {
  return [...value].length < min ? [] : [{ frame: 'word', body: escape(identityFold(value)) }];
}

function numberPieces(value: string, field: 'nationalId' | 'protocolNo'): Piece[] {
  if (!isNumberLike(value)) return literalPieces(value, MIN[field]);
  const digits = value.replace(/\D/g, '');
  return digits.length < MIN[field] ? [] : [{ frame: 'digits', body: spaced(digits) }];
}

function phonePieces(value: string): Piece[] {
  if (!isNumberLike(value)) return literalPieces(value, MIN.phone);
  let digits = value.replace(/\D/g, '');
  // the number without its country code or trunk zero; the text may write either
  if (digits.length === 12 && digits.startsWith('90')) digits = digits.slice(2);
  else if (digits.length === 14 && digits.startsWith('0090')) digits = digits.slice(4);
  else if (digits.length === 11 && digits.startsWith('0')) digits = digits.slice(1);
  return digits.length < MIN.phone ? [] : [{ frame: 'phone', body: spaced(digits) }];
}

function emailPieces(value: string): Piece[] {
  return value.length < MIN.email ? [] : [{ frame: 'email', body: escape(identityFold(value)) }];
}

// A birth date as the records keep it: YYYY-MM-DD (a time may follow) or day first, D.M.YYYY, D/M/YYYY or
// D-M-YYYY.
export function birthDay(value: string): DayParts | null {
  const s = value.trim();
  const dayFirst = s.match(/^(\d{1,2})[./-](\d{1,2})[./-](\d{4})(?=$|[\sT])/);
  return parseDay(
    dayFirst ? `${dayFirst[1]}.${dayFirst[2]}.${dayFirst[3]}` : s.replace(/^(\d{4}-\d{2}-\d{2}).*$/, '$1'),
  );
}

const FOLDED_MONTHS = MONTHS.map((m) => identityFold(m));

function birthDatePieces(value: string): Piece[] {
  // the text as stored, whatever its form
  const pieces = literalPieces(value, MIN.birthDate);
  const day = birthDay(value);
  if (day) {
    const num = (n: number) => (n < 10 ? `0?${n}` : `${n}`);
    const two = (n: number) => String(n).padStart(2, '0');
    const d = num(day.day);
    const m = num(day.month);
    const year = String(day.year);
    const y = `(?:${year.slice(0, 2)})?${year.slice(2)}`;
    const sep = '(?:\\s*[./-]\\s*|\\s+)';
    const forms = [
      [d, m, y],
      [m, d, y],
      [y, m, d],
      [y, d, m],
    ].map((order) => order.join(sep));
    // without separators only in full width (09041957, 19570409); the month in words (9 Nisan 1957)
    forms.push(`${two(day.day)}${two(day.month)}${year}`, `${year}${two(day.month)}${two(day.day)}`);
    forms.push(`${d}\\.?\\s*${FOLDED_MONTHS[day.month - 1]}\\s+${y}`);
    pieces.push({ frame: 'digits', body: forms.join('|') });
  }
  return pieces;
}

const BUILD: Record<IdentityField, (value: string) => Piece[]> = {
  name: namePieces,
  nationalId: (v) => numberPieces(v, 'nationalId'),
  birthDate: birthDatePieces,
  doctor: doctorPieces,
  protocolNo: (v) => numberPieces(v, 'protocolNo'),
  phone: phonePieces,
  email: emailPieces,
};

export interface IdentityMatcher {
  // One expression per field for all patients; empty when no patient has that field.
  fields: { field: IdentityField; mask: string; pattern: RegExp }[];
}

export function identityMatcher(patients: ExportPatient[]): IdentityMatcher {
  // field → frame → body → the length of the longest value that gave it
  const bodies = new Map<IdentityField, Map<Frame, Map<string, number>>>(FIELDS.map((f) => [f, new Map()]));
  for (const p of patients) {
    const id = identityOf(p);
    for (const field of FIELDS) {
      for (const value of id[field]) {
        for (const { frame, body } of BUILD[field](value)) {
          const frames = bodies.get(field)!;
          if (!frames.has(frame)) frames.set(frame, new Map());
          const weights = frames.get(frame)!;
          weights.set(body, Math.max(value.length, weights.get(body) ?? 0));
        }
      }
    }
  }
  const fields: IdentityMatcher['fields'] = [];
  for (const field of FIELDS) {
    const alternatives = [...bodies.get(field)!].map(([frame, weights]) => {
      // Where two values match at one place the first alternative wins: the longer value goes first, so that
      // "Işıkçı Ayşegül Kübra" is taken whole and not as "Işıkçı Ayşegül" and a word.
      const list = [...weights].sort((a, b) => b[1] - a[1]).map(([body]) => body);
      return `${FRAMES[frame].head}(?:${list.join('|')})${FRAMES[frame].tail}`;
    });
    if (alternatives.length)
      fields.push({ field, mask: MASKS[field], pattern: new RegExp(alternatives.join('|'), 'gu') });
  }
  return { fields };
}

interface Place {
  start: number;
  end: number;
  mask: string;
}

// The places to mask in a folded text: every match of every field, those that overlap joined into one place that
// takes the mask of its longest match.
function placesIn(folded: string, matcher: IdentityMatcher): Place[] {
  const found: (Place & { length: number })[] = [];
  for (const { mask, pattern } of matcher.fields) {
    pattern.lastIndex = 0;
    let m: RegExpExecArray | null;
    while ((m = pattern.exec(folded)) !== null) {
      found.push({ start: m.index, end: m.index + m[0].length, mask, length: m[0].length });
      // a match may hide another that starts inside it (two patients' names overlapping)
      pattern.lastIndex = m.index + 1;
    }
  }
  found.sort((a, b) => a.start - b.start || b.length - a.length);
  const places: Place[] = [];
  let longest = 0;
  for (const f of found) {
    const last = places[places.length - 1];
    if (last && f.start < last.end) {
      if (f.length > longest) {
        last.mask = f.mask;
        longest = f.length;
      }
      last.end = Math.max(last.end, f.end);
    } else {
      places.push({ start: f.start, end: f.end, mask: f.mask });
      longest = f.length;
    }
  }
  return places;
}

// Masks many texts at once (the text and attribute values of a page): they are matched as one folded text, kept
// apart by a character no pattern crosses, so the cost is one pass per field whatever their number.
export function maskTexts(texts: string[], matcher: IdentityMatcher): string[] {
  if (matcher.fields.length === 0 || texts.length === 0) return texts;
  const starts: number[] = [];
  let at = 0;
  for (const t of texts) {
    starts.push(at);
    at += t.length + 1;
  }
  const places = placesIn(identityFold(texts.join(BARRIER)), matcher);
  if (places.length === 0) return texts;
  const out = texts.slice();
  let p = 0;
  texts.forEach((text, i) => {
    const base = starts[i];
    const limit = base + text.length;
    if (p >= places.length || places[p].start >= limit) return;
    let result = '';
    let from = 0;
    while (p < places.length && places[p].start < limit) {
      const place = places[p++];
      result += text.slice(from, place.start - base) + place.mask;
      from = place.end - base;
    }
    out[i] = result + text.slice(from);
  });
  return out;
}

export function anonymizeText(text: string, patients: ExportPatient[]): string {
  return maskTexts([text], identityMatcher(patients))[0];
}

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
]);

function isStructural(attr: Attr): boolean {
  const name = attr.name.toLowerCase();
  if (STRUCTURAL_ATTRIBUTES.has(name)) return true;
  // links inside the page ("#hasta-h2") and pictures carried in the page (data:); any other address may hold an
  // identity (mailto:)
  if (name === 'href' || name === 'xlink:href') return attr.value.startsWith('#');
  return name === 'src' && attr.value.startsWith('data:');
}

// Masks the identities in a rendered tree: the text of its text nodes and the values of its attributes, never a
// tag or an attribute name, so what a value holds can neither end an attribute nor become markup when the tree is
// written out. Adjacent text nodes are joined first, so a name React wrote in pieces is one text.
export function maskTree(root: Element, patients: ExportPatient[]): void {
  const matcher = identityMatcher(patients);
  if (matcher.fields.length === 0) return;
  root.normalize();
  const doc = root.ownerDocument;
  const texts: Text[] = [];
  const attrs: Attr[] = [];
  const walker = doc.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let node: Node | null = walker.currentNode; node; node = walker.nextNode()) {
    if (node.nodeType === Node.TEXT_NODE) texts.push(node as Text);
    else {
      const list = (node as Element).attributes;
      for (let i = 0; i < list.length; i++) if (!isStructural(list[i])) attrs.push(list[i]);
    }
  }
  const values = [...texts.map((t) => t.data), ...attrs.map((a) => a.value)];
  const masked = maskTexts(values, matcher);
  texts.forEach((t, i) => {
    if (masked[i] !== t.data) t.data = masked[i];
  });
  attrs.forEach((a, i) => {
    const v = masked[texts.length + i];
    if (v !== a.value) a.value = v;
  });
}
