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
  trUpper,
} from '../turkish';

// Read in this order ("tsch" before "sch" before "ch", "kh" before "h"). The letters and pairs other alphabets
// write a sound with that Turkish writes with one letter: German "sch", "ü" as "ue"; English and French "sh", "kh",
// "gh", "ou", "j" (Turkish "c": "Jaber", "Cabir"); Russian and Georgian "ts", "dz" and "dž"; Greek "th", "ph";
// and the "y" Turkish writes between an "i" and a vowel ("Demirjian", "Demirciyan"; "Mariam", "Meryem").
const SKELETON: [RegExp, string][] = [
  [/tsch/g, 'c'],
  [/sch/g, 's'],
  [/sh/g, 's'],
  [/zh/g, 'j'],
  [/kh/g, 'h'],
  [/gh/g, 'g'],
  [/ph/g, 'f'],
  [/th/g, 't'],
  [/ch/g, 'c'],
  [/dz/g, 'c'],
  [/ts/g, 'c'],
  // Albanian "xh" is the Turkish "c" ("Hoxha", "Hoca"; "Xhemal", "Cemal")
  [/xh/g, 'c'],
  [/x/g, 'h'],
  [/w/g, 'v'],
  [/q/g, 'k'],
  [/ou/g, 'u'],
  [/ue/g, 'u'],
  [/oe/g, 'o'],
  [/ae/g, 'a'],
  [/ß/g, 'ss'],
  [/j/g, 'c'],
  [/i(?=[aeou])/g, 'iy'],
];
const RESPELLED = /[hszxwqßj]|ou|ue|oe|ae|i[aeou]/;
// Letters and pairs that no word of the language is written with: a word that holds one is a name's.
const FOREIGN = /sch|sh|ch|kh|gh|[xwqß]|ou|ue|oe|ae/;

// A folded word's key.
export function skeleton(folded: string): string {
  if (!RESPELLED.test(folded)) return folded;
  let s = folded;
  for (const [from, to] of SKELETON) s = s.replace(from, to);
  return s;
}

// Whether a folded word is written with letters no word of the language is written with.
export const foreignLetters = (folded: string) => FOREIGN.test(folded);

// "ch" is "ç" in English and Turkish transcriptions, "ş" in French ("Chahine", "Aïcha") and "h" in Greek and
// German ("Christos", "Bach"): a word that holds it has a key for each.
export function readingsOf(folded: string): string[] {
  const key = skeleton(folded);
  if (!/(?<![ts]|ts)ch/.test(folded.replace(/tsch|sch/g, ''))) return [key];
  // (a folded word is in lower case: capitals hold the places of "tsch" and "sch" meanwhile)
  const plain = folded.replaceAll('tsch', 'T').replaceAll('sch', 'S');
  const out = [key];
  for (const other of ['s', 'h']) {
    const read = skeleton(plain.replace(/ch/g, other).replaceAll('T', 'tsch').replaceAll('S', 'sch'));
    if (!out.includes(read)) out.push(read);
  }
  return out;
}

// The Arabic article before a name ("Alhouda", "El-Halabi", "ul-Haq"), as a key begins with it: the name after it
// is a name of its own ("Houda"), and with the article in its other vowels ("Nour El Houda", "Nourelhouda").
const ARTICLE = /^(?:al|el|ul|il)(?=[^aeiouy])/;
export function afterArticle(key: string): string | null {
  return ARTICLE.test(key) && key.length - 2 >= 4 ? key.slice(2) : null;
}
export const ARTICLES = ['al', 'el', 'ul', 'il'];
// The name after the article of a name word as written, in Turkish lower case ("Alhouda" → "huda"), or null.
export function articleRest(written: string): string | null {
  const m = /^(?:al|el|ul|il)(?=[^aeıioöuüy])(\p{L}{4,})$/u.exec(trLower(turkishForm(written)));
  return m ? m[1] : null;
}

// A key read loosely, as the same name sounds in another transcription: consonants said alike are one (k, g and q;
// t and d; p and b; v, f and w; s and z; c and j), a letter doubled is one ("Moussa", "Musa"), and (`vowels` false)
// the vowels and "y" are left out, which reads "Mkrtchyan" as "Mıgırdıçyan", "Hakob" as "Hagop", "Youssef" as
// "Yusuf" and "Mohamed" as "Muhammed" and as the Arabic letters' "mhmd".
const LOOSE: Record<string, string> = { g: 'k', q: 'k', d: 't', b: 'p', f: 'v', w: 'v', z: 's', j: 'c' };
export function looseKey(key: string, vowels: boolean): string {
  let out = '';
  let last = '';
  for (const c of key) {
    const x = LOOSE[c] ?? c;
    if (x === last) continue;
    last = x;
    if (vowels || !'aeiouy'.includes(c)) out += x;
  }
  return out;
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

// The name word with its first letter a capital and the rest in lower case, as the dictionary holds a proper name
// ("Sabri", "Hüseyin"): a word it knows only so is a name, not an ordinary word.
export function capitalised(written: string): string {
  const lower = trLower(written.normalize('NFC'));
  return trUpper(lower.slice(0, 1)) + lower.slice(1);
}

// The name word in Turkish letters where it is written with another alphabet's ("qadir" → "kadir").
export function turkishForm(written: string): string {
  let s = trLower(written.normalize('NFC'));
  for (const [from, to] of [
    [/sch|sh/g, 'ş'],
    [/kh/g, 'h'],
    [/gh/g, 'ğ'],
    [/ph/g, 'f'],
    [/ou/g, 'u'],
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

// A slip (in Turkish lower case) in the spellings a text may hold it in: as it is, and with the letters a folded
// text writes two Turkish letters with read as either (at most five of them in doubt).
export function slipSpellings(slip: string): string[] {
  const folded = foldUnmarked(slip);
  return folded === slip ? spellings(folded) : [slip, ...spellings(folded)];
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

// The name of a language made of a word (Turkish lower case), as the dictionary holds it, with a capital
// ("Arnavutça" of "Arnavut", "Gürcüce" of "Gürcü").
export function languageName(lower: string): string {
  return capitalised(lower + realizeAll([CASE_SUFFIX.equative], soundOf(lower)));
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
    add([capitalised(w), trLower(w)]);
    const turkish = turkishForm(w);
    if (turkish !== trLower(w)) add(formsOf(turkish));
    // a slip in every Turkish spelling of its letters, as a text without them writes a word ("basi" of Basri is
    // "bası", "başı")
    // and in the letters of its key, as a text writes it ("kaer" of Kader is read "kar")
    if (slips)
      for (const slip of slipsOf(trLower(turkish))) {
        add(slipSpellings(slip));
        const key = skeleton(foldUnmarked(slip));
        if (key !== foldUnmarked(slip)) add(spellings(key));
      }
    add(inflectedForms(trLower(turkish)));
    add([languageName(trLower(turkish))]);
    // the key written in Turkish letters, which may be a word ("can" of "Jan")
    const keyed = skeleton(foldUnmarked(w));
    if (keyed !== foldUnmarked(w)) add(spellings(keyed));
    const rest = articleRest(w);
    if (rest !== null) add(formsOf(rest));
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
