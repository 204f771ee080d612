// A small model of how Turkish inflects the verbs and predicates a laboratory writes its results with: vowel
// harmony (two-way "a/e", four-way "ı/i/u/ü"), the buffer letter "y" between vowels, "d" hardening to "t" after a
// voiceless consonant, and the narrowing of a final "a/e" before "-yor". The result reader builds its word forms
// from it, so every tense and person of a verb is known by its stem alone.

const VOWELS = 'aeıioöuü';
const BACK = 'aıou';
const ROUNDED = 'oöuü';
const VOICELESS = 'çfhkpsşt';

function lastVowel(word: string): string {
  for (let i = word.length - 1; i >= 0; i--) if (VOWELS.includes(word[i])) return word[i];
  return 'e';
}

const isVowel = (c: string | undefined) => c !== undefined && VOWELS.includes(c);

// Attaches a suffix written with archiphonemes: A (a/e), I (ı/i/u/ü), D (d/t), a leading buffer consonant "(y)",
// "(n)", "(s)" (only after a vowel) and a leading "(I)" (only after a consonant). Each letter harmonises with the word
// built so far.
export function attach(word: string, suffix: string): string {
  let out = word;
  let s = suffix;
  const buffer = /^\(([yns])\)/.exec(s);
  if (buffer) {
    s = s.slice(3);
    if (isVowel(out.at(-1))) out += buffer[1];
  } else if (s.startsWith('(I)')) {
    s = s.slice(3);
    if (!isVowel(out.at(-1))) s = `I${s}`;
  }
  for (const c of s) {
    const v = lastVowel(out);
    if (c === 'A') out += BACK.includes(v) ? 'a' : 'e';
    else if (c === 'I') out += BACK.includes(v) ? (ROUNDED.includes(v) ? 'u' : 'ı') : ROUNDED.includes(v) ? 'ü' : 'i';
    else if (c === 'D') out += VOICELESS.includes(out.at(-1) ?? '') ? 't' : 'd';
    else out += c;
  }
  return out;
}

// "-(I)yor": a final "a/e" of what it follows narrows to the four-way vowel ("söyle" → "söylüyor", "-me" → "-miyor").
function progressive(word: string): string {
  if (/[ae]$/.test(word)) {
    const base = word.slice(0, -1);
    return attach(base, 'I') + 'yor';
  }
  return attach(word, 'Iyor');
}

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

// The inflected form of a verb stem (a stem of several words inflects its last one: "izole edil").
export function inflect(stem: string, polarity: Polarity, tense: Tense): string {
  let w = stem;
  if (polarity === 'negative') w = attach(w, 'mA');
  if (polarity === 'impotential') w = attach(w, '(y)AmA');
  switch (tense) {
    case 'past':
      return attach(w, 'DI');
    case 'evidential':
      return attach(w, 'mIş');
    case 'perfect':
      return attach(attach(w, 'mIş'), 'DIr');
    case 'pluperfect':
      return attach(attach(w, 'mIş'), 'DI');
    case 'formal':
      return attach(attach(w, 'mAktA'), 'DIr');
    case 'continuous':
      return attach(w, 'mAktA');
    case 'progressive':
      return progressive(w);
    case 'participle':
      return attach(w, '(y)An');
  }
}

// A clause made a noun, to be the object of another verb: "üreme olmadığı gözlendi" (that there was no growth was
// observed), "üremediğinden" (because it did not grow), "üreme olmaması" (there being no growth). The factive "-DIk"
// (its "k" softening to "ğ" before the possessive) and the verbal noun "-mA", each with the possessive of the third
// person and the case endings after its buffer "n".
export const NOMINALS = ['factive', 'verbal'] as const;
export type Nominal = (typeof NOMINALS)[number];
export const CASES = ['bare', 'accusative', 'dative', 'locative', 'ablative'] as const;
export type Case = (typeof CASES)[number];
const CASE_ENDING: Record<Case, string> = {
  bare: '',
  accusative: 'nI',
  dative: 'nA',
  locative: 'ndA',
  ablative: 'ndAn',
};

export function nominalize(stem: string, polarity: Polarity, nominal: Nominal, grammaticalCase: Case): string {
  let w = stem;
  if (polarity === 'negative') w = attach(w, 'mA');
  if (polarity === 'impotential') w = attach(w, '(y)AmA');
  w = attach(w, nominal === 'factive' ? 'DIğI' : 'mAsI');
  return attach(w, CASE_ENDING[grammaticalCase]);
}

// A nominal predicate with its copulas: "yok", "yoktur", "yoktu", "yokmuş".
export const COPULAS = ['bare', 'present', 'past', 'evidential'] as const;
export type Copula = (typeof COPULAS)[number];

export function predicate(word: string, copula: Copula): string {
  if (copula === 'present') return attach(word, 'DIr');
  if (copula === 'past') return attach(word, '(y)DI');
  if (copula === 'evidential') return attach(word, '(y)mIş');
  return word;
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
