// The suffixes that may follow a word that names a person (plural, possessive, case, the "-ki" of belonging, the
// copula, "-gil" of a family), written by the page's model of Turkish sounds (../turkish.ts), with the word's last p,
// ç, t or k also softened before a vowel (as one writes "Işığın" for "Işık'ın" when the apostrophe is left out).
// Names that end in "-al", "-ol" or "-ul" from other languages take the front vowels ("Kemal'e"); both are allowed
// there.
//
// Everything is answered in the reader's folding (readerText: ı and i, ö and o, ü and u, ş and s, ç and c, ğ and g
// alike), so it can be matched against folded text; a suffix sequence found after one word can be written again
// after another ("Korkmaz'ın" → "Anonim Hasta'nın").

import {
  CASE_SUFFIX,
  CASE_SUFFIX_AFTER_POSSESSIVE,
  COPULA_SUFFIX,
  PLURAL,
  POSSESSIVE,
  type NounCase,
  isVowel,
  realizeAll,
  soften,
  soundOf,
  trLower,
} from '../turkish';
import { foldPoint } from './readerText';

// A suffix in the archiphonemes of ../turkish.ts.
type Morpheme = string;

const CASES = Object.keys(CASE_SUFFIX) as NounCase[];
const COPULAS: Morpheme[] = Object.values(COPULA_SUFFIX);
// what "-ki" may take after it
const AFTER_KI: Morpheme[][] = [
  [PLURAL],
  ...(['accusative', 'dative', 'locative', 'genitive'] as const).map((c) => [CASE_SUFFIX_AFTER_POSSESSIVE[c]]),
];

// Every sequence of morphemes a name may take, in the order Turkish puts them.
function sequences(): Morpheme[][] {
  const out: Morpheme[][] = [];
  const heads: Morpheme[][] = [[], ['gil'], ['gil', PLURAL], [PLURAL]];
  for (const head of heads) {
    for (const poss of [null, ...Object.values(POSSESSIVE)]) {
      const withPoss = poss ? [...head, poss] : head;
      // a name takes the first or second person's possessive only as the last suffix ("Ali" with "-n" and "-miş"
      // is "alınmış", a word of the language, never a name inflected)
      if (poss && poss !== POSSESSIVE.third) {
        out.push(withPoss);
        continue;
      }
      const cases = poss === POSSESSIVE.third ? CASE_SUFFIX_AFTER_POSSESSIVE : CASE_SUFFIX;
      for (const c of [null, ...CASES]) {
        const withCase = c ? [...withPoss, cases[c]] : withPoss;
        const tails: Morpheme[][] = [[]];
        // "-ki" after a locative or genitive ("Korkmaz'daki", "Korkmaz'ınki"), then a plural or case of its own
        if (c === 'locative' || c === 'genitive') tails.push(['ki'], ...AFTER_KI.map((t) => ['ki', ...t]));
        for (const tail of tails) {
          const body = [...withCase, ...tail];
          out.push(body);
          if (tail.length === 0) for (const cop of COPULAS) out.push([...body, cop]);
        }
      }
    }
  }
  return out.filter((s) => s.length > 0);
}

const SEQUENCES = sequences();

const foldWord = (s: string) => [...s].map(foldPoint).join('');

export interface Suffixes {
  // folded suffix → the morphemes it is made of
  bySuffix: Map<string, Morpheme[]>;
}

const cache = new Map<string, Suffixes>();

// The suffixes a word may take, folded. `word` is the word as written (Turkish letters, any case).
export function suffixesOf(word: string): Suffixes {
  const w = trLower(word);
  const frontForeign = /[aou]l$/.test(w);
  const key = `${soundOf(w).vowel}${w[w.length - 1]}${frontForeign ? '+' : ''}`;
  let hit = cache.get(key);
  if (hit) return hit;
  const bySuffix = new Map<string, Morpheme[]>();
  const sounds = [soundOf(w), ...(frontForeign ? [soundOf(w, true)] : [])];
  // the last letter softened on its own: the g an "nk" softens to is ğ in the reader's folding
  const last = w.slice(-1);
  const soft = soften(last);
  for (const sound of sounds) {
    for (const seq of SEQUENCES) {
      const text = realizeAll(seq, sound);
      const f = foldWord(text);
      if (!bySuffix.has(f)) bySuffix.set(f, seq);
      // a final p, ç, t, k softened before a vowel, the stem's last letter written again with the suffix
      if (soft !== last && isVowel(text[0])) {
        const softened = foldWord(soft + text);
        if (!bySuffix.has(`~${softened}`)) bySuffix.set(`~${softened}`, seq);
      }
    }
  }
  hit = { bySuffix };
  cache.set(key, hit);
  return hit;
}

// Whether `folded` is the folded word `stem` with suffixes after it (without an apostrophe); answers the suffix
// (folded) or null. `stemWritten` is the stem as written in the records (its harmony).
export function inflection(folded: string, stem: string, stemWritten: string): string | null {
  if (folded.length <= stem.length) return null;
  const { bySuffix } = suffixesOf(stemWritten);
  if (folded.startsWith(stem)) {
    const rest = folded.slice(stem.length);
    if (bySuffix.has(rest)) return rest;
  }
  // softened: the stem's last letter changed ("isig" + "in")
  const cut = stem.slice(0, -1);
  if (folded.startsWith(cut) && bySuffix.has(`~${folded.slice(cut.length)}`)) return folded.slice(cut.length + 1);
  return null;
}

// The same suffixes written after another word (the mask's last word): "ın" after "Korkmaz" is "nın" after
// "Hasta". Answers null when the letters are no suffix sequence of the first word.
export function reinflect(suffix: string, afterWord: string, onto: string): string | null {
  const seq = suffixesOf(afterWord).bySuffix.get(suffix);
  if (!seq) return null;
  return realizeAll(OF_A_NAME.get(seq.join(' ')) ?? seq, soundOf(trLower(onto)));
}

// A name takes no possessive of the first or second person in a note: a lone "-n" after a name that ends in a vowel
// ("Koca'n kızı") is a genitive written short, and is written again as one ("Anonim Hasta'nın").
const OF_A_NAME = new Map<string, Morpheme[]>([[POSSESSIVE.second, [CASE_SUFFIX.genitive]]]);

// Any suffix sequence of any word that ends like `onto`'s kind, for text after an apostrophe whose harmony is off
// ("Kemal'a"): tries the sounds in turn.
export function reinflectLoose(suffix: string, afterWord: string, onto: string): string | null {
  const direct = reinflect(suffix, afterWord, onto);
  if (direct !== null) return direct;
  for (const probe of ['kaya', 'kemal', 'demir', 'ali', 'oğuz', 'öz', 'umut', 'ürün']) {
    const r = reinflect(suffix, probe, onto);
    if (r !== null) return r;
  }
  return null;
}
