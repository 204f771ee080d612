// The forms a name word takes in a text beside its own spelling, and the words the dictionary is asked about them.
//
// A name word is compared by its key: folded as the reader folds (readerText: case and marks) and with the letters
// other alphabets write a Turkish sound with read as the Turkish letter ("Xelîl" is "Helil", "Welat" "Velat",
// "Qasim" "Kasım", "Shirin" "Şirin", "Chelik" "Çelik", "Mueller" "Müller", "Strauß" "Strauss", "Schmidt"
// "Şmidt"). Dictation slips a word of five letters or more: one letter dropped, doubled, swapped with the next, or
// heard as another that sounds like it ("Mehmt", "Kasapyyan", "Mehemt", "Kasapian").
//
// The dictionary reads Turkish as written, and a folded text has lost which of i and ı, s and ş, c and ç, g and ğ,
// o and ö, u and ü it held: a form is asked in every Turkish spelling of its folded letters, unless it comes from a
// name the records write in Turkish letters (then as written).

import {
  CASE_SUFFIX,
  CASE_SUFFIX_AFTER_POSSESSIVE,
  foldUnmarked,
  isVowel,
  PLURAL,
  POSSESSIVE,
  realizeAll,
  soften,
  soundOf,
  trLower,
} from '../turkish';

// Read in this order ("sch" before "ch").
const SKELETON: [RegExp, string][] = [
  [/sch/g, 's'],
  [/sh/g, 's'],
  [/ch/g, 'c'],
  [/x/g, 'h'],
  [/w/g, 'v'],
  [/q/g, 'k'],
  [/ue/g, 'u'],
  [/oe/g, 'o'],
  [/ae/g, 'a'],
  [/ß/g, 'ss'],
];
const FOREIGN = /sch|sh|ch|[xwqß]|ue|oe|ae/;

// A folded word's key.
export function skeleton(folded: string): string {
  if (!FOREIGN.test(folded)) return folded;
  let s = folded;
  for (const [from, to] of SKELETON) s = s.replace(from, to);
  return s;
}

// The letters a folded text writes two Turkish letters with.
const TURKISH_OF: Record<string, string> = { i: 'ı', s: 'ş', c: 'ç', g: 'ğ', o: 'ö', u: 'ü' };
const MOST_SPELLINGS = 32;

// Every Turkish spelling of a folded word (at most 32: beyond five letters in doubt, the first five).
export function spellings(folded: string): string[] {
  let out = [''];
  let doubts = 0;
  for (const c of folded) {
    const other = TURKISH_OF[c];
    if (other && out.length < MOST_SPELLINGS && ++doubts <= 5) out = out.flatMap((s) => [s + c, s + other]);
    else out = out.map((s) => s + c);
  }
  return out;
}

const TURKISH_LETTERS = /[çğıöşüâîû]/;

// A word as the records write it, in the forms the dictionary is asked: as written (Turkish lower case) when it holds
// a Turkish letter, else in every Turkish spelling of its letters (a record kept without them: "SEKER").
export function formsOf(written: string): string[] {
  const lower = trLower(written.normalize('NFC'));
  return TURKISH_LETTERS.test(lower) ? [lower] : spellings(foldUnmarked(lower));
}

// The name word in Turkish letters where it is written with another alphabet's ("qadir" → "kadir").
export function turkishForm(written: string): string {
  let s = trLower(written.normalize('NFC'));
  for (const [from, to] of [
    [/sch|sh/g, 'ş'],
    [/ch/g, 'ç'],
    [/x/g, 'h'],
    [/w/g, 'v'],
    [/q/g, 'k'],
    [/ue/g, 'ü'],
    [/oe/g, 'ö'],
    [/ae/g, 'a'],
    [/ß/g, 'ss'],
  ] as [RegExp, string][])
    s = s.replace(from, to);
  return s;
}

// Words of five letters or more are slipped in dictation.
export const SLIP_LENGTH = 5;

// The letters heard for one another: any vowel for a vowel, y for i, and the consonants said alike.
const VOWEL_LETTERS = 'aeıioöuü';
const SOUNDS_LIKE: Record<string, string> = {
  ...Object.fromEntries(
    [...VOWEL_LETTERS].map((v) => [v, VOWEL_LETTERS.replace(v, '') + (v === 'i' || v === 'ı' ? 'y' : '')]),
  ),
  y: 'iıj',
  d: 't',
  t: 'd',
  b: 'p',
  p: 'b',
  c: 'çj',
  ç: 'c',
  j: 'cy',
  g: 'ğk',
  ğ: 'gy',
  k: 'gq',
  s: 'şz',
  ş: 's',
  z: 's',
  v: 'fw',
  f: 'v',
  m: 'n',
  n: 'm',
  l: 'r',
  r: 'l',
  h: 'x',
};

// The slips of a word (in Turkish lower case): one letter dropped, doubled, swapped with the next, or heard as one
// that sounds like it.
export function slipsOf(word: string): string[] {
  const c = [...word];
  if (c.length < SLIP_LENGTH) return [];
  const out = new Set<string>();
  const at = (i: number, middle: string[], skip: number) =>
    [...c.slice(0, i), ...middle, ...c.slice(i + skip)].join('');
  for (let i = 0; i < c.length; i++) {
    out.add(at(i, [], 1));
    out.add(at(i, [c[i], c[i]], 1));
    if (i + 1 < c.length && c[i] !== c[i + 1]) out.add(at(i, [c[i + 1], c[i]], 2));
    for (const letter of SOUNDS_LIKE[c[i]] ?? '') out.add(at(i, [letter], 1));
  }
  out.delete(word);
  return [...out];
}

// The two halves a word of five letters or more may be written apart in ("Ber fin"), each of two letters or more.
export function halvesOf(word: string): [string, string][] {
  const c = [...word];
  const out: [string, string][] = [];
  if (c.length < SLIP_LENGTH) return out;
  for (let k = 2; k <= c.length - 2; k++) out.push([c.slice(0, k).join(''), c.slice(k).join('')]);
  return out;
}

// The suffixes a name most often takes glued in a note: a plural, a possessive, a case, and "-ki".
const COMMON_SUFFIXES: string[][] = [
  [PLURAL],
  [POSSESSIVE.third],
  [PLURAL, POSSESSIVE.third],
  ...Object.values(CASE_SUFFIX).flatMap((c) => [[c], [PLURAL, c]]),
  ...Object.values(CASE_SUFFIX_AFTER_POSSESSIVE).map((c) => [POSSESSIVE.third, c]),
  [CASE_SUFFIX.locative, 'ki'],
  [CASE_SUFFIX.genitive, 'ki'],
];

// A word (Turkish lower case) with those suffixes glued, its last p, ç, t or k also softened before a vowel: the
// forms that may be words of their own ("türkçe", "türkü" beside a name Türk).
export function inflectedForms(lower: string): string[] {
  const sound = soundOf(lower);
  const soft = soften(lower);
  return COMMON_SUFFIXES.flatMap((seq) => {
    const text = realizeAll(seq, sound);
    return soft !== lower && isVowel(text[0]) ? [lower + text, soft + text] : [lower + text];
  });
}

// The words the dictionary is asked about one person's name words (as written): each word, its slips, its Turkish
// form, its halves and its common inflected forms; every two of them joined ("Kan" and "Ser" make "kanser"); and the user names of the person
// (initials of the other words glued to a word, before or after: "y" and "Akın" make "yakın").
// `slips`: the name is a patient's or relative's, whose slips of dictation are read (a doctor's are not).
export function nameQuestions(written: string[], into: Set<string>, slips = true): void {
  const words = [...new Set(written.map((w) => w.normalize('NFC')).filter((w) => /^\p{L}{2,}$/u.test(w)))];
  const add = (list: string[]) => list.forEach((w) => into.add(w));
  for (const w of words) {
    add(formsOf(w));
    const turkish = turkishForm(w);
    if (turkish !== trLower(w)) add(formsOf(turkish));
    // a slip as it is: the many of a word are not asked in every spelling
    if (slips) add(slipsOf(trLower(turkish)));
    add(inflectedForms(trLower(turkish)));
    for (const [a, b] of halvesOf(trLower(turkish))) add([...formsOf(a), ...formsOf(b)]);
  }
  const folded = words.map((w) => foldUnmarked(w));
  folded.forEach((a, i) =>
    folded.forEach((b, j) => {
      if (i === j) return;
      add(spellings(a + b));
      // a user name: one or two initials of the other words and the word, either way round
      for (const initials of [b[0], ...folded.filter((_, k) => k !== i && k !== j).map((c) => b[0] + c[0])]) {
        add(spellings(initials + a));
        add(spellings(a + initials));
      }
    }),
  );
}
