// How Turkish is written: its case and its letters, how a word is written with its suffixes, and the suffixes a noun
// takes. The one model the page reads and builds its words from (the texts it matches, the verbs a laboratory writes
// its results with, below; the suffixes after a person's name, in export/turkish.ts).
//
// A suffix is written in archiphonemes, each letter made by what precedes it: "A" the two-way vowel (a/e) and "I"
// the four-way one (ı/i/u/ü), in harmony with the last vowel; "D" (d/t) and "C" (c/ç), hard after a voiceless
// consonant; a leading buffer "(y)", "(n)" or "(s)" written only after a vowel, "(I)" only after a consonant.

// ---- case and letters

// Turkish case: I and ı, İ and i are the pairs ("ILIK" is "ılık", "İZOLE" is "izole").
export function trLower(s: string): string {
  return s.toLocaleLowerCase('tr-TR');
}

export function trUpper(s: string): string {
  return s.toLocaleUpperCase('tr-TR');
}

// Lower case for matching: Turkish rules, then dotless "ı" read as "i", so that texts typed in upper case without the
// Turkish letters ("NEGATIF", "SAPTANMADI") still match. One character in, one character out, so positions found in
// the folded text are positions in the original.
export function fold(s: string): string {
  const lower = s.toLocaleLowerCase('tr-TR');
  if (lower.length === s.length) return lower.includes('ı') ? lower.replace(/ı/g, 'i') : lower;
  let out = '';
  for (const c of s) {
    let l = c.toLocaleLowerCase('tr-TR');
    if (l.length !== c.length) l = c;
    out += l === 'ı' ? 'i' : l;
  }
  return out;
}

// The folded text with the Turkish letters written as their plain Latin ones ("ÜREME OLMAMIŞTIR", "Ureme
// olmamistir" and "üreme olmamıştır" all read "ureme olmamistir"): how texts typed on keyboards without them are
// matched. One character in, one character out, as `fold`.
const PLAIN: Record<string, string> = { ü: 'u', ö: 'o', ş: 's', ç: 'c', ğ: 'g', â: 'a', î: 'i', û: 'u' };

export function plainFold(s: string): string {
  return fold(s).replace(/[üöşçğâîû]/g, (c) => PLAIN[c]);
}

// The folded text with the marks of every letter dropped, as a reader of names and dates matches them: the Turkish
// letters as their plain ones, and so any other accented letter, and a letter written with a combining mark as the
// letter written whole ("Ş", "S" with a cedilla, "S"). Decomposition may change the length.
export function foldUnmarked(s: string): string {
  return fold(s.normalize('NFKD').replace(/\p{M}/gu, ''));
}

// ---- sounds and suffixes

const VOWELS = 'aeıioöuü';
const BACK = 'aıou';
const ROUNDED = 'oöuü';
const VOICELESS = 'çfhkpsşt';
// A foreign word whose last syllable is said with a soft "l" takes the front vowels ("Kemal'e", "alkolü").
const FRONTED: Record<string, string> = { a: 'e', ı: 'i', o: 'ö', u: 'ü' };
// A final p, ç, t or k written soft before a vowel ("kitabı", "ağacı", "yurdu", "köpeği"); after n a k becomes g
// ("rengi").
const SOFT: Record<string, string> = { p: 'b', ç: 'c', t: 'd', k: 'ğ' };

export const isVowel = (c: string | undefined): boolean => c !== undefined && c.length === 1 && VOWELS.includes(c);
const isVoiceless = (c: string) => c.length === 1 && VOICELESS.includes(c);

// What a suffix harmonises with: the last vowel before it (e where there is none) and the last letter.
export interface Sound {
  readonly vowel: string;
  readonly last: string;
}

// The sound at the end of a word written in lower case; `fronted`: its last syllable takes the front vowels.
export function soundOf(word: string, fronted = false): Sound {
  let vowel = 'e';
  for (let i = word.length - 1; i >= 0; i--) {
    if (isVowel(word[i])) {
      vowel = word[i];
      break;
    }
  }
  if (fronted) vowel = FRONTED[vowel] ?? vowel;
  return { vowel, last: word.at(-1) ?? '' };
}

// The letters of one suffix after a sound, and the sound after them.
function realize(suffix: string, after: Sound): { text: string; sound: Sound } {
  let { vowel, last } = after;
  let text = '';
  for (let i = 0; i < suffix.length; i++) {
    let c = suffix[i];
    if (c === '(') {
      c = suffix[i + 1];
      i += 2;
      if (isVowel(last) === (c === 'I')) continue;
    }
    if (c === 'A') c = BACK.includes(vowel) ? 'a' : 'e';
    else if (c === 'I')
      c = BACK.includes(vowel) ? (ROUNDED.includes(vowel) ? 'u' : 'ı') : ROUNDED.includes(vowel) ? 'ü' : 'i';
    else if (c === 'D') c = isVoiceless(last) ? 't' : 'd';
    else if (c === 'C') c = isVoiceless(last) ? 'ç' : 'c';
    text += c;
    if (isVowel(c)) vowel = c;
    last = c;
  }
  return { text, sound: { vowel, last } };
}

// The letters of suffixes one after another after a sound.
export function realizeAll(suffixes: readonly string[], after: Sound): string {
  let text = '';
  let sound = after;
  for (const suffix of suffixes) {
    const r = realize(suffix, sound);
    text += r.text;
    sound = r.sound;
  }
  return text;
}

// A word's last p, ç, t or k softened; any other word as it is.
export function soften(word: string): string {
  const last = word.at(-1) ?? '';
  const soft = SOFT[last];
  if (soft === undefined) return word;
  return word.slice(0, -1) + (last === 'k' && word.at(-2) === 'n' ? 'g' : soft);
}

// A word (lower case) with a suffix after it. "-(I)yor" narrows a final a/e of what it follows to the four-way vowel
// ("söyle" → "söylüyor", "-mA" → "-mIyor"). `softens`: the word's last p, ç, t or k softens before a vowel, as it
// does in most words of more than one syllable ("kitabı", but "topu") and always in a suffix ("-DIk": "olduğu").
export function attach(word: string, suffix: string, softens = false): string {
  const stem = suffix.startsWith('(I)yor') && /[ae]$/.test(word) ? word.slice(0, -1) : word;
  const { text } = realize(suffix, soundOf(stem));
  return (softens && isVowel(text[0]) ? soften(stem) : stem) + text;
}

// ---- the suffixes of a noun, in the order they follow it

export const PLURAL = 'lAr';
export const POSSESSIVE = {
  first: '(I)m',
  second: '(I)n',
  third: '(s)I',
  firstPlural: '(I)mIz',
  secondPlural: '(I)nIz',
} as const;
export const CASE_SUFFIX = {
  accusative: '(y)I',
  dative: '(y)A',
  locative: 'DA',
  ablative: 'DAn',
  genitive: '(n)In',
  instrumental: '(y)lA',
  equative: 'CA',
} as const;
export type NounCase = keyof typeof CASE_SUFFIX;
// After the possessive of the third person (and after "-ki") a case takes an n: "annesine", "olmadığından",
// "Korkmaz'dakini".
export const CASE_SUFFIX_AFTER_POSSESSIVE: Record<NounCase, string> = {
  accusative: 'nI',
  dative: 'nA',
  locative: 'nDA',
  ablative: 'nDAn',
  genitive: 'nIn',
  instrumental: '(y)lA',
  equative: 'nCA',
};
// The copula after a noun or an adjective: "yoktu", "yokmuş", "yoktur", "yoksa".
export const COPULA_SUFFIX = { past: '(y)DI', evidential: '(y)mIş', present: 'DIr', conditional: '(y)sA' } as const;

// ---- the verbs of a result
// The result reader builds its word forms from these, so every tense and person of a verb is known by its stem alone.

// The tenses a result is written in: "üredi", "üremiş", "üremiştir", "üremişti", "üremektedir", "üremekte",
// "ürüyor", and the participle "üreyen" ("üreyen mikroorganizma").
export const TENSES = [
  'past',
  'evidential',
  'perfect',
  'pluperfect',
  'formal',
  'continuous',
  'progressive',
  'participle',
] as const;
export type Tense = (typeof TENSES)[number];

// positive, negative ("-mA-": "üremedi"), or impotential ("-(y)AmA-", could not: "izole edilemedi").
export type Polarity = 'positive' | 'negative' | 'impotential';
export const POLARITIES: Polarity[] = ['positive', 'negative', 'impotential'];

// The suffixes of a verb's polarity, written before those of its tense.
export const POLARITY_SUFFIX: Record<Polarity, string | null> = {
  positive: null,
  negative: 'mA',
  impotential: '(y)AmA',
};
// The suffixes of each tense, in order: "-mIş" then "-DIr" ("üremiştir"), "-mAktA" then "-DIr" ("üremektedir").
export const TENSE_SUFFIXES: Record<Tense, readonly string[]> = {
  past: ['DI'],
  evidential: ['mIş'],
  perfect: ['mIş', 'DIr'],
  pluperfect: ['mIş', 'DI'],
  formal: ['mAktA', 'DIr'],
  continuous: ['mAktA'],
  progressive: ['(I)yor'],
  participle: ['(y)An'],
};

// A stem with the suffix of its polarity.
function polar(stem: string, polarity: Polarity): string {
  const suffix = POLARITY_SUFFIX[polarity];
  return suffix === null ? stem : attach(stem, suffix);
}

// The inflected form of a verb stem (a stem of several words inflects its last one: "izole edil").
export function inflect(stem: string, polarity: Polarity, tense: Tense): string {
  let w = polar(stem, polarity);
  for (const suffix of TENSE_SUFFIXES[tense]) w = attach(w, suffix);
  return w;
}

// A clause made a noun, to be the object of another verb: "üreme olmadığı gözlendi" (that there was no growth was
// observed), "üremediğinden" (because it did not grow), "üreme olmaması" (there being no growth). The factive "-DIk"
// (its "k" softening before the possessive) and the verbal noun "-mA", each with the possessive of the third person
// and a case after it.
export const NOMINALS = ['factive', 'verbal'] as const;
export type Nominal = (typeof NOMINALS)[number];
export const CASES = ['bare', 'accusative', 'dative', 'locative', 'ablative'] as const;
export type Case = (typeof CASES)[number];

export function nominalize(stem: string, polarity: Polarity, nominal: Nominal, grammaticalCase: Case): string {
  let w = polar(stem, polarity);
  w = attach(attach(w, nominal === 'factive' ? 'DIk' : 'mA'), POSSESSIVE.third, true);
  return grammaticalCase === 'bare' ? w : attach(w, CASE_SUFFIX_AFTER_POSSESSIVE[grammaticalCase]);
}

// A nominal predicate with its copulas: "yok", "yoktur", "yoktu", "yokmuş".
export const COPULAS = ['bare', 'present', 'past', 'evidential'] as const;
export type Copula = (typeof COPULAS)[number];

export function predicate(word: string, copula: Copula): string {
  return copula === 'bare' ? word : attach(word, COPULA_SUFFIX[copula]);
}

// The aorist, the tense of what holds in general and of what can or cannot be said: "söylenir", "söylenmez",
// "söylenemez" (it cannot be said), "denilemez", "olur". After a vowel "-r"; a stem of one syllable takes "-Ar" (but
// those that take "-Ir": "olur", "verir", "bulur", "gelir", "görür", "alır", "kalır"), a longer one "-Ir"; the
// negative "-mAz", the impotential "-(y)AmAz".
const AORIST_I = new Set(['ol', 'ver', 'bul', 'gel', 'gör', 'al', 'kal', 'san', 'vur', 'öl', 'bil']);

export function aorist(stem: string, polarity: Polarity): string {
  if (polarity === 'negative') return attach(stem, 'mAz');
  if (polarity === 'impotential') return attach(stem, '(y)AmAz');
  const last = stem.split(' ').at(-1) ?? stem;
  if (isVowel(last.at(-1))) return stem + 'r';
  const syllables = [...last].filter((c) => isVowel(c)).length;
  return attach(stem, syllables === 1 && !AORIST_I.has(last) ? 'Ar' : 'Ir');
}

// The future, of what the laboratory is still to do ("bekletilecek", "izlenecektir": will be kept, will be watched),
// and the polite imperative it asks with ("bekleyiniz").
export function future(stem: string, formal = false): string {
  const w = attach(stem, '(y)AcAk');
  return formal ? attach(w, 'DIr') : w;
}

export function imperative(stem: string): string {
  return attach(stem, '(y)InIz');
}

// The converb that joins a clause to the next, its subject the same: "üreme olmayıp kültür sonlandırıldı" (there being
// no growth, the culture was ended), "saptanmayıp".
export function converb(stem: string, polarity: Polarity): string {
  return attach(polar(stem, polarity), '(y)Ip');
}
