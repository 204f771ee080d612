// The words the page does not read by itself, as the program reads them (`fold_words`, on ICU's Unicode data): a
// word holding a letter of another script, a look-alike letter, a letter outside the plain Latin ones or a character
// nobody sees, and any text laid out by a bidirectional control. The page reads plain Latin letters, with or without
// their marks, itself; for the rest it asks the program once per export with every such word of the texts it is
// about to mask, and keeps the answers for as long as it runs (a word reads the same in every export).
//
// An answer gives the word's code points piece by piece with what each piece reads as (a letter alone where a word
// is read letter by letter, the whole word where it is transliterated), whether it was read from another script (no
// word of the Turkish language), and its other readings as a whole (the romanisations of its script's languages).
// Each code point of such a word is asked alone too: a character the text writes as an entity or an escape is read
// as the program reads it alone.

export interface FoldedWord {
  pieces: readonly (readonly [number, string])[];
  otherScript: boolean;
  readings: readonly string[];
}

export type FoldAnswer = Readonly<Record<string, FoldedWord>>;

const answered = new Map<string, FoldedWord>();
// a code point asked alone → its reading
const charReadings = new Map<string, string>();
const listeners: (() => void)[] = [];

export function foldedWord(run: string): FoldedWord | undefined {
  return answered.get(run);
}

export function foldedChar(c: string): string | undefined {
  return charReadings.get(c);
}

export const hasFoldings = () => answered.size > 0;

// Called whenever answers arrive (the reader's caches of single characters are then stale).
export function onFoldingsLearned(listener: () => void): void {
  listeners.push(listener);
}

// Whether each UTF-16 unit is one the page reads itself: 0 not yet known, 1 yes, 2 no. Plain: ASCII, a Latin letter
// that decomposes into an ASCII letter and marks ("ş", "Ö", "ǅ"), the combining marks those are made with, and the
// dotless "ı". Anything else the program reads.
const PLAIN_UNIT = new Uint8Array(0x10000);
function plainUnit(unit: number): boolean {
  if (unit < 0x80) return true;
  let known = PLAIN_UNIT[unit];
  if (known === 0) {
    const c = String.fromCharCode(unit);
    const plain =
      unit === 0x131 ||
      (unit >= 0x300 && unit <= 0x36f) ||
      (!(unit >= 0xd800 && unit <= 0xdfff) && /^[A-Za-z][\u0300-\u036f]+$/.test(c.normalize('NFD')));
    known = plain ? 1 : 2;
    PLAIN_UNIT[unit] = known;
  }
  return known === 1;
}

// Texts with no unit beyond Latin-1's and Latin Extended-A's letters: nothing to ask (most of a Turkish report).
// eslint-disable-next-line no-control-regex
const MAYBE_ODD = /[^\x00-\xac\xae-\u017f]/;
// Text under a bidirectional control, up to its end (or the line's): read as it shows.
const BIDI_SPAN = /[\u202a-\u202e\u2066-\u2068][^\u202c\u2069\n]*[\u202c\u2069]?/gu;
// A word: letters, marks, digits and characters nobody sees.
const RUN = /[\p{L}\p{M}\p{Nd}\p{Cf}\p{Default_Ignorable_Code_Point}]+/gu;
// Longer runs (a script written without spaces, a long line under a control) are read in parts of this many units.
const LONGEST_RUN = 120;
const LONGEST_SPAN = 300;

export interface OddRun {
  start: number;
  end: number;
}

// The runs of a text the program reads, in order.
export function oddRuns(text: string): OddRun[] {
  if (!MAYBE_ODD.test(text)) return [];
  const out: OddRun[] = [];
  const spans: OddRun[] = [];
  if (/[\u202a-\u202e\u2066-\u2068]/.test(text))
    for (const m of text.matchAll(BIDI_SPAN))
      spans.push({ start: m.index, end: m.index + Math.min(m[0].length, LONGEST_SPAN) });
  let s = 0;
  for (const m of text.matchAll(RUN)) {
    let start = m.index;
    const end = start + m[0].length;
    while (s < spans.length && spans[s].end <= start) s++;
    if (s < spans.length && spans[s].start < end) {
      // a run that meets a span goes with it
      const span = spans[s];
      if (out.length === 0 || out[out.length - 1].start !== span.start) out.push({ ...span });
      if (end <= span.end) continue;
      start = span.end;
    }
    let odd = false;
    for (let i = start; i < end && !odd; i++) odd = !plainUnit(text.charCodeAt(i));
    if (!odd) continue;
    for (let at = start; at < end;) {
      let to = Math.min(end, at + LONGEST_RUN);
      // never between the halves of a surrogate pair
      if (to < end && text.charCodeAt(to - 1) >= 0xd800 && text.charCodeAt(to - 1) <= 0xdbff) to++;
      out.push({ start: at, end: to });
      at = to;
    }
  }
  return out;
}

// The words of a text the program is to read, and each of their code points the page does not read itself alone.
export function collectOddWords(text: string, into: Set<string>): void {
  for (const { start, end } of oddRuns(text)) {
    const run = text.slice(start, end);
    into.add(run);
    for (const c of run) if (c.length > 1 || !plainUnit(c.charCodeAt(0))) into.add(c);
  }
}

const wellFormed = (v: unknown): v is FoldedWord => {
  if (!v || typeof v !== 'object') return false;
  const w = v as Record<string, unknown>;
  return (
    Array.isArray(w.pieces) &&
    w.pieces.every(
      (p) => Array.isArray(p) && p.length === 2 && Number.isInteger(p[0]) && p[0] > 0 && typeof p[1] === 'string',
    ) &&
    typeof w.otherScript === 'boolean' &&
    Array.isArray(w.readings) &&
    w.readings.every((r) => typeof r === 'string')
  );
};

// Keeps the program's answer to the words it was asked.
export function learnFoldings(answer: FoldAnswer): void {
  let learned = false;
  for (const [word, folded] of Object.entries(answer)) {
    if (!wellFormed(folded)) throw new Error('Yazı çevirisinin yanıtı okunamadı.');
    answered.set(word, folded);
    if ([...word].length === 1) charReadings.set(word, folded.pieces.map((p) => p[1]).join(''));
    learned = true;
  }
  if (learned) for (const listener of listeners) listener();
}

// At most this many words (and bytes of words) in one question, as the program takes them.
const QUESTION_WORDS = 20_000;
const QUESTION_BYTES = 4 * 1024 * 1024;
const WORD_BYTES = 1024;
const bytesOf = (s: string) => new TextEncoder().encode(s).length;

// Asks the program (`ask` runs `fold_words`) about the words it has not answered yet, in as few questions as its
// limits allow (one for any report of a ward). A failure rejects: without the program's reading a name written in
// another script would be left in the file.
export async function askFoldings(words: Iterable<string>, ask: (words: string[]) => Promise<unknown>): Promise<void> {
  const fresh = [...new Set(words)].filter((w) => !answered.has(w) && bytesOf(w) <= WORD_BYTES);
  for (let at = 0; at < fresh.length;) {
    const batch: string[] = [];
    let bytes = 0;
    while (at < fresh.length && batch.length < QUESTION_WORDS && bytes + bytesOf(fresh[at]) <= QUESTION_BYTES) {
      bytes += bytesOf(fresh[at]);
      batch.push(fresh[at++]);
    }
    const answer = await ask(batch);
    if (!answer || typeof answer !== 'object' || Array.isArray(answer))
      throw new Error('Yazı çevirisinin yanıtı okunamadı.');
    learnFoldings(answer as FoldAnswer);
  }
}
