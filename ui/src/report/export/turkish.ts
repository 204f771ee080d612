// How Turkish inflects a word that names a person: the suffixes that may follow it (plural, possessive, case, the
// "-ki" of belonging, the copula, "-gil" of a family), each written by vowel harmony (two-way a/e, four-way ı/i/u/ü)
// after the word's last vowel, with the buffer letters y, n and s after a vowel, d/t and c/ç as the sound before
// asks, and the word's last p, ç, t or k softened before a vowel (as one writes "Işığın" for "Işık'ın" when the
// apostrophe is left out). Names that end in "-al", "-ol" or "-ul" from other languages take the front vowels
// ("Kemal'e"); both are allowed there.
//
// Everything is answered in the reader's folding (readerText: ı and i, ö and o, ü and u, ş and s, ç and c, ğ and g
// alike), so it can be matched against folded text; a suffix sequence found after one word can be written again
// after another ("Korkmaz'ın" → "Anonim Hasta'nın").

import { foldPoint } from './readerText';

const VOWELS = 'aeıioöuü';
const BACK = 'aıou';
const VOICELESS = 'fstkçşhp';
// softened before a vowel
const SOFT: Record<string, string> = { p: 'b', ç: 'c', t: 'd', k: 'ğ' };

// A suffix in archiphonemes: A two-way vowel, I four-way vowel, D d/t, C c/ç, and letters in brackets written only
// after a vowel ("(y)") or only after a consonant ("(I)").
type Morpheme = string;

const PLURAL: Morpheme = 'lAr';
const POSSESSIVE: Morpheme[] = ['(I)m', '(I)n', '(s)I', '(I)mIz', '(I)nIz'];
const CASE: Morpheme[] = ['(y)I', '(y)A', 'DA', 'DAn', '(n)In', '(y)lA', 'CA'];
// after a third-person possessive, the case takes an n ("annesine", "Korkmaz'ın kızını")
const CASE_AFTER_S: Morpheme[] = ['nI', 'nA', 'nDA', 'nDAn', 'nIn', '(y)lA', 'nCA'];
const COPULA: Morpheme[] = ['(y)DI', '(y)mIş', 'DIr', '(y)sA'];

// Every sequence of morphemes a name may take, in the order Turkish puts them.
function sequences(): Morpheme[][] {
  const out: Morpheme[][] = [];
  const heads: Morpheme[][] = [[], ['gil'], ['gil', PLURAL], [PLURAL]];
  for (const head of heads) {
    for (const poss of [null, ...POSSESSIVE]) {
      const withPoss = poss ? [...head, poss] : head;
      const cases = poss === '(s)I' ? CASE_AFTER_S : CASE;
      for (const c of [null, ...cases]) {
        const withCase = c ? [...withPoss, c] : withPoss;
        const tails: Morpheme[][] = [[]];
        // "-ki" after a locative or genitive ("Korkmaz'daki", "Korkmaz'ınki"), then a plural or case of its own
        if (c && /DA$|In$/.test(c)) {
          tails.push(['ki'], ['ki', PLURAL], ['ki', 'nI'], ['ki', 'nA'], ['ki', 'nDA'], ['ki', 'nIn']);
        }
        for (const tail of tails) {
          const body = [...withCase, ...tail];
          out.push(body);
          if (tail.length === 0) for (const cop of COPULA) out.push([...body, cop]);
        }
      }
    }
  }
  return out.filter((s) => s.length > 0);
}

const SEQUENCES = sequences();

interface Sound {
  vowel: string; // the last vowel written
  last: string; // the last letter written
}

function soundOf(word: string, frontForeign: boolean): Sound {
  let vowel = 'e';
  for (const c of word) if (VOWELS.includes(c)) vowel = c;
  if (frontForeign) vowel = vowel === 'o' || vowel === 'u' ? 'ü' : 'e';
  return { vowel, last: word[word.length - 1] ?? '' };
}

// Writes one morpheme after a sound; answers the letters and the sound after them.
function realize(m: Morpheme, s: Sound): { text: string; sound: Sound } {
  let text = '';
  let { vowel, last } = s;
  const isVowel = (c: string) => VOWELS.includes(c);
  for (let i = 0; i < m.length; i++) {
    const c = m[i];
    if (c === '(') {
      const close = m.indexOf(')', i);
      const inner = m.slice(i + 1, close);
      i = close;
      // (y), (n), (s) after a vowel; (I) after a consonant
      const afterVowel = inner !== 'I';
      if (isVowel(last) !== afterVowel) continue;
      const r = realize(inner, { vowel, last });
      text += r.text;
      ({ vowel, last } = r.sound);
      continue;
    }
    let out = c;
    if (c === 'A') out = BACK.includes(vowel) ? 'a' : 'e';
    else if (c === 'I')
      out = 'aı'.includes(vowel) ? 'ı' : 'ei'.includes(vowel) ? 'i' : 'ou'.includes(vowel) ? 'u' : 'ü';
    else if (c === 'D') out = VOICELESS.includes(last) ? 't' : 'd';
    else if (c === 'C') out = VOICELESS.includes(last) ? 'ç' : 'c';
    text += out;
    if (isVowel(out)) vowel = out;
    last = out;
  }
  return { text, sound: { vowel, last } };
}

function realizeAll(seq: Morpheme[], s: Sound): string {
  let text = '';
  let sound = s;
  for (const m of seq) {
    const r = realize(m, sound);
    text += r.text;
    sound = r.sound;
  }
  return text;
}

const foldWord = (s: string) => [...s].map(foldPoint).join('');

export interface Suffixes {
  // folded suffix → the morphemes it is made of
  bySuffix: Map<string, Morpheme[]>;
}

const cache = new Map<string, Suffixes>();

// The suffixes a word may take, folded. `word` is the word as written (Turkish letters, any case).
export function suffixesOf(word: string): Suffixes {
  const w = word.toLocaleLowerCase('tr-TR');
  const frontForeign = /[aou]l$/.test(w);
  const key = `${soundOf(w, false).vowel}${w[w.length - 1]}${frontForeign ? '+' : ''}`;
  let hit = cache.get(key);
  if (hit) return hit;
  const bySuffix = new Map<string, Morpheme[]>();
  const sounds = [soundOf(w, false), ...(frontForeign ? [soundOf(w, true)] : [])];
  const last = w[w.length - 1];
  for (const sound of sounds) {
    for (const seq of SEQUENCES) {
      const text = realizeAll(seq, sound);
      const f = foldWord(text);
      if (!bySuffix.has(f)) bySuffix.set(f, seq);
      // a final p, ç, t, k softened before a vowel, the stem's last letter written again with the suffix
      const soft = SOFT[last];
      if (soft && VOWELS.includes(text[0])) {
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
  return realizeAll(seq, soundOf(onto.toLocaleLowerCase('tr-TR'), false));
}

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
