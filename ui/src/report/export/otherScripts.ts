// Words of the other scripts a Turkish hospital's papers come in (Cyrillic, Greek, Georgian, Armenian, Arabic and
// Persian), read as a Turkish record writes them in Latin letters, for finding names in them: "Смирнова" is
// "smirnova", "Ελένη" "eleni", "ნინო" "nino", "محمد" "mhmd" (Arabic writes no short vowels; the names matcher
// compares such a word by its consonants). Each letter is read on its own, a few pairs as one sound (Greek "ου",
// Armenian "ու"); the output is in the reader's folding (lower case, no marks: "ş" as "s", "ç" as "c").
//
// Only a word written wholly in one of these scripts is read so: a Latin word with a few look-alike letters of
// another script in it ("Kоrkmaz" with a Cyrillic "о") is a disguised Latin word, which readerText reads by looks.

// prettier-ignore
const CYRILLIC: Record<string, string> = {
  а: 'a', б: 'b', в: 'v', г: 'g', д: 'd', е: 'e', ё: 'yo', ж: 'j', з: 'z', и: 'i', й: 'y', к: 'k', л: 'l', м: 'm',
  н: 'n', о: 'o', п: 'p', р: 'r', с: 's', т: 't', у: 'u', ф: 'f', х: 'h', ц: 'ts', ч: 'c', ш: 's', щ: 'sc', ъ: '',
  ы: 'i', ь: '', э: 'e', ю: 'yu', я: 'ya', і: 'i', ї: 'yi', є: 'ye', ґ: 'g', ђ: 'dj', ј: 'j', љ: 'lj', њ: 'nj',
  ћ: 'c', џ: 'c', ў: 'u', қ: 'k', ғ: 'g', ү: 'u', ұ: 'u', ң: 'n', һ: 'h', ә: 'e', ө: 'o',
};
// (with their accents taken off first: "ά" is "α")
// prettier-ignore
const GREEK: Record<string, string> = {
  α: 'a', β: 'v', γ: 'g', δ: 'd', ε: 'e', ζ: 'z', η: 'i', θ: 't', ι: 'i', κ: 'k', λ: 'l', μ: 'm', ν: 'n', ξ: 'ks',
  ο: 'o', π: 'p', ρ: 'r', σ: 's', ς: 's', τ: 't', υ: 'i', φ: 'f', χ: 'h', ψ: 'ps', ω: 'o',
};
const GREEK_PAIRS: Record<string, string> = { ου: 'u', αι: 'e', ει: 'i', οι: 'i', αυ: 'av', ευ: 'ev', γγ: 'ng' };
// prettier-ignore
const GEORGIAN: Record<string, string> = {
  ა: 'a', ბ: 'b', გ: 'g', დ: 'd', ე: 'e', ვ: 'v', ზ: 'z', თ: 't', ი: 'i', კ: 'k', ლ: 'l', მ: 'm', ნ: 'n', ო: 'o',
  პ: 'p', ჟ: 'j', რ: 'r', ს: 's', ტ: 't', უ: 'u', ფ: 'p', ქ: 'k', ღ: 'g', ყ: 'k', შ: 's', ჩ: 'c', ც: 'ts', ძ: 'dz',
  წ: 'ts', ჭ: 'c', ხ: 'h', ჯ: 'c', ჰ: 'h',
};
// prettier-ignore
const ARMENIAN: Record<string, string> = {
  ա: 'a', բ: 'b', գ: 'g', դ: 'd', ե: 'e', զ: 'z', է: 'e', ը: 'i', թ: 't', ժ: 'j', ի: 'i', լ: 'l', խ: 'h', ծ: 'ts',
  կ: 'k', հ: 'h', ձ: 'dz', ղ: 'g', ճ: 'c', մ: 'm', յ: 'y', ն: 'n', շ: 's', ո: 'o', չ: 'c', պ: 'p', ջ: 'c', ռ: 'r',
  ս: 's', վ: 'v', տ: 't', ր: 'r', ց: 'ts', ւ: 'v', փ: 'p', ք: 'k', օ: 'o', ֆ: 'f', և: 'ev',
};
const ARMENIAN_PAIRS: Record<string, string> = { ու: 'u' };
// Arabic and Persian letters; the long vowels and "w" and "y" as Turkish reads them (و "v" first, else "u"; ي and
// ی "y" first or after a vowel, else "i"), the signs of short vowels and the hamza's seat not at all.
// prettier-ignore
const ARABIC: Record<string, string> = {
  ا: 'a', أ: 'a', إ: 'i', آ: 'a', ٱ: 'a', ء: '', ؤ: '', ئ: '', ب: 'b', ت: 't', ث: 's', ج: 'c', ح: 'h', خ: 'h',
  د: 'd', ذ: 'z', ر: 'r', ز: 'z', س: 's', ش: 's', ص: 's', ض: 'd', ط: 't', ظ: 'z', ع: '', غ: 'g', ف: 'f', ق: 'k',
  ك: 'k', ل: 'l', م: 'm', ن: 'n', ه: 'h', ة: 'a', ى: 'a', ـ: '', پ: 'p', چ: 'c', ژ: 'j', گ: 'g', ک: 'k',
};

type Script = 'cyrillic' | 'greek' | 'georgian' | 'armenian' | 'arabic';

function scriptOf(c: string): Script | null {
  const code = c.codePointAt(0)!;
  if (code >= 0x400 && code <= 0x52f) return 'cyrillic';
  if ((code >= 0x370 && code <= 0x3ff) || (code >= 0x1f00 && code <= 0x1fff)) return 'greek';
  if ((code >= 0x10a0 && code <= 0x10ff) || (code >= 0x1c90 && code <= 0x1cbf)) return 'georgian';
  if (code >= 0x531 && code <= 0x58f) return 'armenian';
  if ((code >= 0x600 && code <= 0x6ff) || (code >= 0x750 && code <= 0x77f)) return 'arabic';
  return null;
}

const base = (c: string) => c.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();

// The reading of each UTF-16 unit of a word wholly in one of these scripts (a pair's reading on its first unit, ''
// on its second), or null for any other word. `lookalike`: whether a letter reads as a Latin one by its looks; a
// word of such letters only is read by its looks.
export function readOtherScript(word: string, lookalike: (c: string) => boolean): string[] | null {
  const units = [...word];
  let script: Script | null = null;
  let looks = true;
  for (const c of units) {
    if (/\p{M}/u.test(c)) continue;
    const s = scriptOf(c);
    if (s === null || (script !== null && s !== script)) return null;
    script = s;
    if (!lookalike(c)) looks = false;
  }
  if (script === null || looks) return null;
  const out: string[] = [];
  const letters = units.map(base);
  for (let i = 0; i < units.length; i++) {
    const c = letters[i];
    const pair = c + (letters[i + 1] ?? '');
    let read: string;
    let both = false;
    if (script === 'greek' && GREEK_PAIRS[pair] !== undefined) [read, both] = [GREEK_PAIRS[pair], true];
    else if (script === 'armenian' && ARMENIAN_PAIRS[pair] !== undefined) [read, both] = [ARMENIAN_PAIRS[pair], true];
    else if (script === 'arabic') read = arabicLetter(letters, i);
    else {
      const table = { cyrillic: CYRILLIC, greek: GREEK, georgian: GEORGIAN, armenian: ARMENIAN }[script];
      read = table[units[i].toLowerCase()] ?? table[c] ?? '';
    }
    // a unit outside the Basic Multilingual Plane takes two places
    for (let k = 0; k < units[i].length; k++) out.push(k === 0 ? read : '');
    if (both) {
      i++;
      for (let k = 0; k < units[i].length; k++) out.push('');
    }
  }
  return out;
}

function arabicLetter(letters: string[], i: number): string {
  const c = letters[i];
  const first = letters.slice(0, i).every((x) => x === '');
  const afterVowel = i > 0 && /^[اوىآأ]$/.test(letters[i - 1]);
  if (c === 'و') return first ? 'v' : 'u';
  if (c === 'ي' || c === 'ی') return first || afterVowel ? 'y' : 'i';
  return ARABIC[c] ?? '';
}

// Arabic-Indic and Persian digits, as the digits they are.
export function digitOf(c: string): string | null {
  const code = c.charCodeAt(0);
  if (code >= 0x660 && code <= 0x669) return String(code - 0x660);
  if (code >= 0x6f0 && code <= 0x6f9) return String(code - 0x6f0);
  return null;
}
