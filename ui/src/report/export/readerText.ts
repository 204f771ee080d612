// A text as a reader reads it, for finding identities: every spelling that looks the same to a person is one text
// here. Compatibility forms are decomposed and their marks dropped (ş, ş written as s and a cedilla, and s are one),
// Turkish and plain case folded alike (I, İ, ı and i are one), every dash is one hyphen and every apostrophe one, HTML
// entities written as text read as the characters they stand for (a Markdown viewer shows them so), and
// percent-escapes are read as their characters: everywhere in a value that is an address, and in running text
// wherever they do not read as a percentage ("%40 FiO2"). What the page does not read itself the program reads
// (folding.ts, on ICU's data): words of other scripts in Latin letters, look-alike letters as the Latin ones they
// look like, letters outside the plain Latin ones as their ASCII letters, characters nobody sees as nothing, text
// under a bidirectional control in the order it shows, digits of other scripts as 0-9.
//
// Each character of the folded text knows the range of the original it stands for, so a place found in the folded
// text is a place in the original.

import { fold } from '../turkish';
import { foldedChar, foldedWord, hasFoldings, oddRuns, onFoldingsLearned, type FoldedWord } from './folding';

const APOSTROPHES = new Set([
  '\u2018',
  '\u2019',
  '\u201a',
  '\u201b',
  '\u02b9',
  '\u02bc',
  '\u02bb',
  '\u02bd',
  '\u02c8',
  '\u02ca',
  '\u00b4',
  '\u2032',
  '\u2035',
  '\ua78c',
  '\uff07',
  '\u055a',
  '\u05f3',
  '\u1fbd',
  '\u1fbf',
]);
const DASH = /^[\p{Pd}\u2212]$/u;

const folds = new Map<string, string>();

// One code point as it is matched; '' for what nobody sees (as the program read it, where it was asked).
export function foldPoint(c: string): string {
  const code = c.charCodeAt(0);
  if (code < 0x80) return code >= 65 && code <= 90 ? String.fromCharCode(code + 32) : c;
  let f = folds.get(c);
  if (f === undefined) {
    const program = foldedChar(c);
    // a Braille blank is no white space to the text's rules but shows as one
    if (c === '\u2800') f = ' ';
    else if (DASH.test(c)) f = '-';
    else if (APOSTROPHES.has(c)) f = "'";
    else if (program !== undefined) f = program;
    else f = fold(c.normalize('NFKD').replace(/\p{M}/gu, '')).replace(/[\p{Pd}\u2212]/gu, '-');
    folds.set(c, f);
  }
  return f;
}

// The folding of each UTF-16 unit met so far: 0 not yet known, -1 nothing, -2 more than one unit, else the
// folded unit plus one.
const FOLDED_UNIT = new Int32Array(0x10000);
// Whether each UTF-16 unit is a capital letter: 0 not yet known, 1 no, 2 yes.
const CAPITAL_UNIT = new Uint8Array(0x10000);
const isCapitalUnit = (unit: number) => {
  if (CAPITAL_UNIT[unit] === 0) CAPITAL_UNIT[unit] = /\p{Lu}/u.test(String.fromCharCode(unit)) ? 2 : 1;
  return CAPITAL_UNIT[unit] === 2;
};
// what the program reads a character as changes what the page read it as before it was asked
onFoldingsLearned(() => {
  folds.clear();
  FOLDED_UNIT.fill(0);
});

export interface ReaderText {
  text: string;
  // For each character of `text`: the original range [from, to) it stands for.
  from: Int32Array;
  to: Int32Array;
}

// Runs without white space that read as addresses: every percent-escape in them is read (a name or an e-mail
// address written into a link).
function isAddress(run: string): boolean {
  return run.includes('://') || /^(?:mailto:|www\.)/i.test(run) || (run.includes('?') && run.includes('='));
}

const UTF8 = new TextDecoder('utf-8', { fatal: true });

// The percent-escaped UTF-8 sequence at `i` (one code point) and its length, or null.
function percentAt(s: string, i: number): { c: string; length: number } | null {
  const byte = (at: number) => {
    if (s[at] !== '%') return -1;
    const h = s.slice(at + 1, at + 3);
    return /^[0-9a-f]{2}$/i.test(h) ? parseInt(h, 16) : -1;
  };
  const first = byte(i);
  if (first < 0) return null;
  const count = first < 0x80 ? 1 : first >= 0xf0 && first < 0xf8 ? 4 : first >= 0xe0 ? 3 : first >= 0xc0 ? 2 : 0;
  if (count === 0) return null;
  const bytes = [first];
  for (let k = 1; k < count; k++) {
    const b = byte(i + 3 * k);
    if (b < 0x80 || b >= 0xc0) return null;
    bytes.push(b);
  }
  try {
    const c = UTF8.decode(new Uint8Array(bytes));
    return [...c].length === 1 ? { c, length: 3 * count } : null;
  } catch {
    return null;
  }
}

// In running text "%40" standing as a word of its own ("%40 FiO2", "(%95)", "%20-%30") is a percentage (Turkish
// writes the sign first), not an escaped "@"; right after a letter, a digit, a dot or another escape it is an
// escape ("Z.%20-%20A.").
function isPercentage(s: string, i: number): boolean {
  if (!/^%\d\d/.test(s.slice(i, i + 3))) return false;
  const before = i > 0 ? s[i - 1] : ' ';
  const after = s[i + 3] ?? ' ';
  return /[\s([{"'“«:=~<>+±/-]/u.test(before) && !/[\p{L}\p{N}%]/u.test(after);
}

// HTML entities by name: the ones a text about people may hold (letters of Turkish and its neighbours, spaces,
// quotes and apostrophes, the marks of markup).
// prettier-ignore
const ENTITIES: Record<string, string> = {
  amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0', ensp: ' ', emsp: ' ', thinsp: ' ', shy: '\u00ad',
  zwj: '\u200d', zwnj: '\u200c', lrm: '\u200e', rlm: '\u200f', lsquo: '\u2018', rsquo: '\u2019', sbquo: '\u201a',
  ldquo: '\u201c', rdquo: '\u201d', bdquo: '\u201e', laquo: '\u00ab', raquo: '\u00bb', acute: '\u00b4',
  prime: '\u2032', ndash: '\u2013', mdash: '\u2014', minus: '\u2212', hyphen: '-', dash: '\u2010', period: '.',
  comma: ',', colon: ':', semi: ';', lowbar: '_', ast: '*', grave: '`', verbar: '|', vert: '|', sol: '/',
  bsol: '\\', lpar: '(', rpar: ')', lsqb: '[', rsqb: ']', lbrack: '[', rbrack: ']', lcub: '{', rcub: '}',
  Hat: '^', num: '#', commat: '@', percnt: '%', plus: '+', equals: '=', excl: '!', quest: '?', middot: '\u00b7',
  ccedil: 'ç', Ccedil: 'Ç', ouml: 'ö', Ouml: 'Ö', uuml: 'ü', Uuml: 'Ü', scedil: 'ş', Scedil: 'Ş', gbreve: 'ğ',
  Gbreve: 'Ğ', imath: 'ı', inodot: 'ı', Idot: 'İ', iuml: 'ï', Iuml: 'Ï', euml: 'ë', Euml: 'Ë', auml: 'ä',
  Auml: 'Ä', acirc: 'â', Acirc: 'Â', icirc: 'î', Icirc: 'Î', ucirc: 'û', Ucirc: 'Û', ocirc: 'ô', Ocirc: 'Ô',
  ecirc: 'ê', Ecirc: 'Ê', aacute: 'á', Aacute: 'Á', eacute: 'é', Eacute: 'É', iacute: 'í', Iacute: 'Í',
  oacute: 'ó', Oacute: 'Ó', uacute: 'ú', Uacute: 'Ú', agrave: 'à', Agrave: 'À', egrave: 'è', Egrave: 'È',
  igrave: 'ì', ograve: 'ò', ugrave: 'ù', atilde: 'ã', otilde: 'õ', ntilde: 'ñ', Ntilde: 'Ñ', aring: 'å',
  oslash: 'ø', Oslash: 'Ø', szlig: 'ß', yuml: 'ÿ', yacute: 'ý', ccaron: 'č', Ccaron: 'Č', scaron: 'š',
  Scaron: 'Š', zcaron: 'ž', Zcaron: 'Ž',
};

// The entity written at `i` ("&ouml;", "&#246;", "&#xF6;") and its length, or null.
function entityAt(s: string, i: number): { c: string; length: number } | null {
  const m = /^&(?:#(\d{1,7})|#[xX]([0-9a-fA-F]{1,6})|([A-Za-z][A-Za-z0-9]{1,31}));/.exec(s.slice(i, i + 40));
  if (!m) return null;
  let c: string | undefined;
  if (m[3] !== undefined) c = ENTITIES[m[3]];
  else {
    const code = m[1] !== undefined ? Number(m[1]) : parseInt(m[2], 16);
    if (code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff)) c = String.fromCodePoint(code);
  }
  return c === undefined ? null : { c, length: m[0].length };
}

// Folded text read into one buffer, piece after piece (a page's many text nodes read as one text without a buffer
// of their own each): the folded units and, for each, the range of its own piece it stands for, and whether it was
// written as a capital letter (the case a reader still sees: a name written with a capital in a sentence).
export class ReaderBuffer {
  private codes: Uint16Array;
  from: Int32Array;
  to: Int32Array;
  capital: Uint8Array;
  // whether each unit was read from a word of another script (folding.ts): no word of the language
  otherScript: Uint8Array;
  // the other readings of a word the program read as a whole, by the folded position its reading begins at (the
  // romanisations of its script's languages: "hryhoriy" beside "grigorij")
  readings = new Map<number, readonly string[]>();
  // whether each unit was read from a dotless "ı" (folded as "i"): the text writes the word in Turkish letters
  dotless: Uint8Array;
  length = 0;
  // the piece being read
  private source: string | null = null;

  constructor(capacity = 64) {
    this.codes = new Uint16Array(capacity);
    this.from = new Int32Array(capacity);
    this.to = new Int32Array(capacity);
    this.capital = new Uint8Array(capacity);
    this.otherScript = new Uint8Array(capacity);
    this.dotless = new Uint8Array(capacity);
  }

  private push(code: number, from: number, to: number, capital = false, otherScript = false): void {
    if (this.length === this.codes.length) {
      const cap = this.codes.length * 2;
      const codes = new Uint16Array(cap);
      codes.set(this.codes);
      this.codes = codes;
      const f = new Int32Array(cap);
      f.set(this.from);
      this.from = f;
      const t = new Int32Array(cap);
      t.set(this.to);
      this.to = t;
      const c = new Uint8Array(cap);
      c.set(this.capital);
      this.capital = c;
      const o = new Uint8Array(cap);
      o.set(this.otherScript);
      this.otherScript = o;
      const d = new Uint8Array(cap);
      d.set(this.dotless);
      this.dotless = d;
    }
    this.dotless[this.length] = from >= 0 && this.source?.charCodeAt(from) === 0x131 ? 1 : 0;
    this.capital[this.length] = capital ? 1 : 0;
    this.otherScript[this.length] = otherScript ? 1 : 0;
    this.codes[this.length] = code;
    this.from[this.length] = from;
    this.to[this.length++] = to;
  }

  // The words of `source` the program has read: the unit each begins at → its end and reading.
  private static programRuns(source: string): Map<number, { end: number; word: FoldedWord }> | null {
    if (!hasFoldings()) return null;
    let out: Map<number, { end: number; word: FoldedWord }> | null = null;
    for (const { start, end } of oddRuns(source)) {
      const word = foldedWord(source.slice(start, end));
      if (!word) continue;
      out ??= new Map();
      out.set(start, { end, word });
    }
    return out;
  }

  // A word the program has read, piece by piece: each piece's reading stands for the units of its code points (a
  // word read as a whole, for all of the word). Written with a capital where its first letter is one; a word in
  // capitals is read as capitals throughout.
  private pushRun(source: string, start: number, end: number, word: FoldedWord): void {
    const letters = source.slice(start, end).match(/\p{L}/gu) ?? [];
    const capitals = letters.length > 1 && letters.every((c) => /\p{Lu}/u.test(c) || !/\p{Ll}/u.test(c));
    const firstCapital = letters.length > 0 && /\p{Lu}/u.test(letters[0]!);
    if (word.readings.length) this.readings.set(this.length, word.readings);
    let at = start;
    for (const [count, reading] of word.pieces) {
      let to = at;
      for (let n = 0; n < count && to < end; n++) to += (source.codePointAt(to) ?? 0) > 0xffff ? 2 : 1;
      const whole = word.pieces.length === 1;
      const [from, until] = whole ? [start, end] : [at, to];
      for (let k = 0; k < reading.length; k++) {
        const capital = whole ? capitals || (k === 0 && firstCapital) : isCapitalUnit(source.charCodeAt(at));
        this.push(reading.charCodeAt(k), from, until, capital, word.otherScript);
      }
      at = to;
    }
  }

  // Text read as it stands, standing for nothing of a piece (what joins the pieces).
  appendRaw(text: string): void {
    this.source = null;
    for (let i = 0; i < text.length; i++) this.push(text.charCodeAt(i), -1, -1);
  }

  // `decode`: 'all' reads every percent-escape (an attribute value), 'addresses' those of addresses and those that
  // do not read as a percentage (running text), 'none' none (HTML entities are read in every case).
  append(source: string, decode: 'all' | 'addresses' | 'none' = 'addresses'): void {
    this.source = source;
    const ranges: [number, number][] = [];
    const escapes = decode !== 'none' && source.includes('%');
    if (decode === 'all') ranges.push([0, source.length]);
    else if (escapes)
      for (const m of source.matchAll(/\S+/g)) if (isAddress(m[0])) ranges.push([m.index, m.index + m[0].length]);
    const entities = source.includes('&');
    const runs = ReaderBuffer.programRuns(source);
    let r = 0;
    for (let i = 0; i < source.length;) {
      const unit = source.charCodeAt(i);
      const run = runs?.get(i);
      if (run) {
        this.pushRun(source, i, run.end, run.word);
        i = run.end;
        continue;
      }
      // plain ASCII other than the starts of escapes and entities: its lower case
      if (unit < 0x80 && unit !== 37 && unit !== 38) {
        this.push(unit >= 65 && unit <= 90 ? unit + 32 : unit, i, i + 1, unit >= 65 && unit <= 90);
        i++;
        continue;
      }
      // a letter of the Basic Multilingual Plane whose folding is known: from the table
      if (unit !== 37 && unit !== 38 && (unit < 0xd800 || unit > 0xdfff)) {
        let f = FOLDED_UNIT[unit];
        if (f === 0) {
          const folded = foldPoint(String.fromCharCode(unit));
          f = folded.length === 1 ? folded.charCodeAt(0) + 1 : folded === '' ? -1 : -2;
          FOLDED_UNIT[unit] = f;
        }
        if (f !== -2) {
          if (f > 0) this.push(f - 1, i, i + 1, unit >= 0xc0 && isCapitalUnit(unit));
          i++;
          continue;
        }
      }
      let escaped: { c: string; length: number } | null = null;
      if (unit === 37 && escapes) {
        while (r < ranges.length && ranges[r][1] <= i) r++;
        const inAddress = r < ranges.length && ranges[r][0] <= i;
        if (inAddress || !isPercentage(source, i)) escaped = percentAt(source, i);
      } else if (unit === 38 && entities) escaped = entityAt(source, i);
      const code = source.codePointAt(i)!;
      const c = escaped?.c ?? String.fromCodePoint(code);
      const length = escaped?.length ?? (code > 0xffff ? 2 : 1);
      const f = foldPoint(c);
      const capital = /\p{Lu}/u.test(c);
      for (let k = 0; k < f.length; k++) this.push(f.charCodeAt(k), i, i + length, capital);
      i += length;
    }
  }

  text(from = 0, to = this.length): string {
    let out = '';
    for (let k = from; k < to; k += 8192) out += String.fromCharCode(...this.codes.subarray(k, Math.min(to, k + 8192)));
    return out;
  }
}

export function readerText(source: string, decode: 'all' | 'addresses' | 'none' = 'addresses'): ReaderText {
  const buffer = new ReaderBuffer(source.length + 16);
  buffer.append(source, decode);
  const n = buffer.length;
  return { text: buffer.text(), from: buffer.from.subarray(0, n), to: buffer.to.subarray(0, n) };
}

// Where a place that ends at `end` of the original really ends: the marks and unseen characters that follow its last
// character belong to it.
export function endWithUnseen(source: string, end: number): number {
  while (end < source.length) {
    const code = source.codePointAt(end)!;
    const c = String.fromCodePoint(code);
    if (foldPoint(c) !== '') break;
    end += c.length;
  }
  return end;
}
