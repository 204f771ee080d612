// A text as a reader reads it, for finding identities: every spelling that looks the same to a person is one text
// here. Compatibility forms are decomposed and their marks dropped (ş, ş written as s and a cedilla, and s are one),
// Turkish and plain case folded alike (I, İ, ı and i are one), every dash is one hyphen and every apostrophe one,
// characters nobody sees (soft hyphens, zero-width characters, direction marks) are gone, and, where the text is an
// address, percent-escapes are read as the characters they stand for.
//
// Each character of the folded text knows the range of the original it stands for, so a place found in the folded
// text is a place in the original.

const APOSTROPHES = new Set(['\u2018', '\u2019', '\u201a', '\u201b', '\u02bc', '\u02bb', '\u00b4', '\u2032', '\uff07']);
const UNSEEN = /^[\p{M}\p{Cf}]+$/u;
const DASH = /^[\p{Pd}\u2212]$/u;

const folds = new Map<string, string>();

// One code point as it is matched; '' for what nobody sees.
export function foldPoint(c: string): string {
  const code = c.charCodeAt(0);
  if (code < 0x80) return code >= 65 && code <= 90 ? String.fromCharCode(code + 32) : c;
  let f = folds.get(c);
  if (f === undefined) {
    if (UNSEEN.test(c)) f = '';
    else if (DASH.test(c)) f = '-';
    else if (APOSTROPHES.has(c)) f = "'";
    else {
      f = c
        .normalize('NFKD')
        .replace(/[\p{M}\p{Cf}]/gu, '')
        .toLocaleLowerCase('tr-TR')
        .replace(/ı/g, 'i')
        .replace(/[\p{Pd}\u2212]/gu, '-');
    }
    folds.set(c, f);
  }
  return f;
}

export interface ReaderText {
  text: string;
  // For each character of `text`: the original range [from, to) it stands for.
  from: Int32Array;
  to: Int32Array;
}

// Runs without white space that read as addresses: their percent-escapes are decoded (a name or an e-mail address
// written into a link). Elsewhere "%40" is a percentage, not an "@".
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

// `decode`: 'all' reads every percent-escape (an attribute value), 'addresses' only those inside addresses (running
// text), 'none' none.
export function readerText(source: string, decode: 'all' | 'addresses' | 'none' = 'addresses'): ReaderText {
  const ranges: [number, number][] = [];
  if (decode === 'all') ranges.push([0, source.length]);
  else if (decode === 'addresses' && source.includes('%'))
    for (const m of source.matchAll(/\S+/g)) if (isAddress(m[0])) ranges.push([m.index, m.index + m[0].length]);
  let r = 0;
  const out: string[] = [];
  const from: number[] = [];
  const to: number[] = [];
  for (let i = 0; i < source.length;) {
    while (r < ranges.length && ranges[r][1] <= i) r++;
    const inAddress = r < ranges.length && ranges[r][0] <= i;
    const escaped = inAddress && source[i] === '%' ? percentAt(source, i) : null;
    const code = source.codePointAt(i)!;
    const c = escaped?.c ?? String.fromCodePoint(code);
    const length = escaped?.length ?? (code > 0xffff ? 2 : 1);
    const f = foldPoint(c);
    for (let k = 0; k < f.length; k++) {
      out.push(f[k]);
      from.push(i);
      to.push(i + length);
    }
    i += length;
  }
  return { text: out.join(''), from: Int32Array.from(from), to: Int32Array.from(to) };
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
