// Text rules shared by the report: names matched, Turkish order, and the result-text normalisation (on the case and
// letters of turkish.ts).

import { fold, plainFold, trLower, trUpper } from './turkish';

// How names are matched wherever the report compares them (laboratory tests, cultures, tubes): Turkish case rules,
// with and without the Turkish letters ("KREATİNİN", "Kreatinin", "KREATININ" are one name), trimmed, runs of white
// space as one space.
export function nameKey(name: string): string {
  return plainFold(name).trim().replace(/\s+/g, ' ');
}

export function sentenceCase(s: string): string {
  if (s === '') return s;
  const first = [...s][0];
  return trUpper(first) + trLower(s.slice(first.length));
}

const collator = new Intl.Collator('tr-TR', { sensitivity: 'base', numeric: false });
const numericCollator = new Intl.Collator('tr-TR', { sensitivity: 'base', numeric: true });

// Turkish order, ignoring case and accents.
export function compareTr(a: string, b: string): number {
  return collator.compare(a, b);
}

// Turkish order with runs of digits compared as numbers ("2" before "10").
export function compareTrNumeric(a: string, b: string): number {
  return numericCollator.compare(a, b);
}

const LETTER = /\p{L}/u;

export function isLetter(c: string | undefined): boolean {
  return c !== undefined && LETTER.test(c);
}

// Resistance genes and enzymes: a property of the organism beside them ("ESBL (+) E. coli"), and, named alone, a
// test of its own ("OXA-48 negatif", "KPC (-), NDM (-)", "mecA negatif").
const RESISTANCE_MARKERS = [
  'esbl',
  'gsbl',
  'karbapenemaz',
  'carbapenemase',
  'kpc',
  'oxa',
  'ndm',
  'vim',
  'imp',
  'ampc',
  'betalaktamaz',
  'laktamaz',
  'meca',
  'mecc',
  'vana',
  'vanb',
  'mcr',
];
const RESISTANCE = new Set(RESISTANCE_MARKERS.map((w) => plainFold(w)));

// (a reader asks of every word it reads: a word already folded is looked up as it is)
const FOLDED = /^[a-z0-9-]*$/;
const folded = (word: string) => (FOLDED.test(word) ? word : plainFold(word));

export function isResistanceMarker(word: string): boolean {
  return RESISTANCE.has(folded(word));
}

// Test properties written before "negatif"/"pozitif" (or "(-)"/"(+)") to describe an organism: "Gram negatif
// basil", "koagülaz negatif stafilokok", "ESBL pozitif", "OXA-48 pozitif". There the word is no result.
const ORGANISM_DESCRIPTORS = new Set(
  [
    'gram',
    // "Gr(-) basil"
    'gr',
    'lactose',
    'catalase',
    'koagülaz',
    'coagulase',
    'oksidaz',
    'oxidase',
    'katalaz',
    'laktoz',
    'indol',
    'üreaz',
    'sitrat',
    ...RESISTANCE_MARKERS,
    'pyr',
    'optokin',
    'dnaz',
    'hipurat',
    'eskulin',
  ].map(plainFold),
);

export function isOrganismDescriptor(word: string): boolean {
  return ORGANISM_DESCRIPTORS.has(folded(word));
}

// The word a phrase at `at` of a folded text follows, across spaces, hyphens and a number ("OXA-48 pozitif").
const WORD_BEFORE = /(\p{L}+)[\s-]*(?:\d+[\s-]*)?$/u;

// What a result text is read and shown as, made once from what the laboratory's system sent: markup as text (a line
// break "<br>", a paragraph or a row as a new line, a table's cell as a tab, any other tag dropped; a line break
// inside a sentence, between two lower-case letters, only wraps it: "Üreme<br>yok"), its entities as
// the characters they stand for ("&uuml;", "&#252;", "&#xFC;", "&nbsp;"), letters written whole (a letter with a
// combining mark, as a PDF gives it, is the letter: "u" and U+0308 are "ü"), the soft hyphens and zero-width spaces
// copied from a page dropped, any no-break space a space, and a word hyphenated across a line joined ("ol-\nmadı").
const NAMED_ENTITIES: Record<string, string> = {
  amp: '&',
  lt: '<',
  gt: '>',
  quot: '"',
  apos: "'",
  nbsp: ' ',
  shy: '',
  uuml: 'ü',
  Uuml: 'Ü',
  ouml: 'ö',
  Ouml: 'Ö',
  ccedil: 'ç',
  Ccedil: 'Ç',
  scedil: 'ş',
  Scedil: 'Ş',
  gbreve: 'ğ',
  Gbreve: 'Ğ',
  imath: 'ı',
  inodot: 'ı',
  Idot: 'İ',
  acirc: 'â',
  icirc: 'î',
  ucirc: 'û',
  auml: 'ä',
  eacute: 'é',
  deg: '°',
  plusmn: '±',
  times: '×',
  micro: 'µ',
  le: '≤',
  ge: '≥',
  ndash: '–',
  mdash: '—',
};
const TAG = /<\/?([a-z][a-z0-9]*)(?:\s[^<>]*)?\/?>/gi;
const LINE_TAGS = new Set(['br', 'p', 'div', 'tr', 'li', 'h1', 'h2', 'h3', 'h4', 'table']);
const CELL_TAGS = new Set(['td', 'th']);
const ENTITY = /&(?:#(\d{1,7})|#x([0-9a-f]{1,6})|([a-z][a-z0-9]{1,8}));/gi;

export function readableText(value: string): string {
  let t = value;
  if (t.includes('<')) {
    t = t.replace(TAG, (tag, name: string, at: number, all: string) => {
      const n = name.toLowerCase();
      if (n === 'br' && /\p{L}$/u.test(all.slice(0, at)) && /^\p{Ll}/u.test(all.slice(at + tag.length))) return ' ';
      return LINE_TAGS.has(n) ? '\n' : CELL_TAGS.has(n) ? '\t' : '';
    });
  }
  if (t.includes('&')) {
    t = t.replace(ENTITY, (whole, dec: string | undefined, hex: string | undefined, name: string | undefined) => {
      if (name !== undefined) return NAMED_ENTITIES[name] ?? whole;
      const code = dec !== undefined ? Number(dec) : parseInt(hex!, 16);
      return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    });
  }
  return t
    .replace(/\r\n?/g, '\n')
    .replace(/[\u00ad\u200b-\u200d\u2060\ufeff]/g, '')
    .replace(/[\u00a0\u2007\u202f]/g, ' ')
    .replace(/(\p{Ll})-\n(\p{Ll})/gu, '$1$2')
    .normalize('NFC');
}

// Phrases a result text is written with, longest first (the order in which places are taken).
const RESULT_PHRASES = [
  'üreme saptanmadı',
  'üreme olmadı',
  'tespit edilmedi',
  'tespit edildi',
  'saptanmamış',
  'saptanmadı',
  'üreme oldu',
  'üreme yok',
  'üremedi',
  'negatif',
  'pozitif',
].sort((a, b) => b.length - a.length);

const DESCRIBED = new Set(['negatif', 'pozitif']);
// What stands before a phrase that begins a sentence: nothing, or a sentence's end.
const SENTENCE_START = /(?:^|[.!?\n])\s*$/;

// `normalizeResultText`: the known result phrases that begin the text or a sentence of it, written in sentence case
// ("NEGATIF" → "Negatif", "ÜREME YOK" → "Üreme yok"); inside a sentence the laboratory's words stay as written ("sol
// kol: üreme yok", "E. coli O157:H7 saptanmadı"), and so does an organism's description ("Gram negatif basil"). The
// text is trimmed.
export function normalizeResultText(value: string): string {
  const t = readableText(value).trim();
  if (t === '') return t;
  const low = fold(t);
  const taken: { start: number; end: number; phrase: string }[] = [];
  for (const phrase of RESULT_PHRASES) {
    const p = fold(phrase);
    let from = 0;
    for (;;) {
      const at = low.indexOf(p, from);
      if (at < 0) break;
      const end = at + p.length;
      from = at + 1;
      if (isLetter(low[at - 1]) || isLetter(low[end])) continue;
      if (taken.some((r) => at < r.end && end > r.start)) continue;
      if (DESCRIBED.has(phrase) && isOrganismDescriptor(WORD_BEFORE.exec(low.slice(0, at))?.[1] ?? '')) continue;
      taken.push({ start: at, end, phrase });
      // a phrase inside a sentence is kept as written, but still takes its place
      if (!SENTENCE_START.test(t.slice(0, at))) taken[taken.length - 1].phrase = '';
    }
  }
  if (taken.length === 0) return t;
  taken.sort((a, b) => a.start - b.start);
  let out = '';
  let pos = 0;
  for (const r of taken) {
    out += t.slice(pos, r.start) + (r.phrase ? sentenceCase(r.phrase) : t.slice(r.start, r.end));
    pos = r.end;
  }
  return out + t.slice(pos);
}
