// How Turkish clinical text names a person, as a reader recognises it: the finder of people's names in a folded text
// (readerText). Used by the identity model (anonymize.ts).
//
// A person is the set of their name words (as the records write them). In a text a name word may stand:
// - as written, inflected ("Korkmazın", "Korkmaz'a", "Korkmazlar", "Korkmazgillerden"; turkish.ts), joined to
//   another of the person's words ("Zeynepaslı"), split in two ("Kara oğlu" for "Karaoğlu"), its letters spaced
//   apart ("K o r k m a z"), or as a user name: initials glued to a word of five letters or more ("zkorkmaz"), or
//   to a shorter one with digits after it ("yakin12"); never a user name that is an ordinary word ("kasım");
// - as an initial with its dot ("Z.", "Z.A."), before or after the person's other words; letters with dots that
//   write a route of dosing ("i.v.", "p.o.") are no initials.
// Words of one person standing together (apart by white space or any mark a reader reads through: , . _ - + / |
// ; ^ brackets, quotes, emphasis marks; markup written as text, a Markdown link's target or an HTML tag, is read
// as if it were not there) form a name when they hold two of the person's words, or one and an initial, or one
// that Turkish marks as a name: a suffix after an apostrophe (also set apart by a space: "Korkmaz 'ın"), an
// honorific before ("Sn.", "Bn.", "Hn.", "Hanım", "Sayın"; "Hn." only with its dot), a label
// before ("Soyadı:"), an honorific or a word of address after, itself inflected ("Zeynep hanıma", "Korkmaz
// Bey'in", "Zeynep Teyzenin"). Weaker marks count only for a name word that is no ordinary word: a suffix glued
// without an apostrophe to a word of four letters or more ("Korkmazın"), "Hasta" or "Hastamız" before, a word of
// the family after ("Korkmaz ailesine"; "hala", still, and "beyin", the brain, are such weak marks too). A person
// known by one word alone is found wherever that word stands. One word of a patient's name in the
// capitalised words right after a colleague's title ("Dr.", "Uzm. Dr."; "Hem." only with its dot) is a colleague's;
// the patient's full name there is still the patient's. A month word in a date ("3 Nisan'da", "Kasım ayında",
// "Eylül'de") is the date's. In a Markdown link's address a name word of a person the running text names
// is theirs ("[Zeynep](…?ad=Zeynep) Korkmaz").
//
// What is left, on purpose: one name word alone and unmarked (a surname is often a word: "Demir"), a name word
// that is an ordinary word with only a weak mark, unless a capital inside a sentence writes it as a proper noun
// ("serum demirin", "Ateş hala", "Hasta demir düzeyi"; but "Hasta Demir"), a suffix glued to
// a name word of three letters or less ("Nurun": "canı" is a word), and a word joined of short name words that
// stands alone, whatever marks it ("Dr. Nurcan" beside a patient "Nur Can"): such a word is usually another
// person's name. A joined word that is another known person's name word is never a join.

import { foldUnmarked } from '../turkish';
import { MONTH_OF_WORD } from './dates';
import { inflection, reinflect, reinflectLoose, suffixesOf } from './turkish';

export interface Found {
  start: number;
  end: number;
  mask: string;
  // it holds a whole value of the records (a whole name, a number), and so says more surely whose it is than a
  // part of another person's name that it overlaps
  whole: boolean;
}

// Titles of a doctor (masked with the name), and the honorifics written before a name.
export const TITLES = new Set(['prof', 'doc', 'dr', 'uzm', 'op', 'yrd', 'ogr', 'ars', 'gor', 'dt', 'hem']);
// The titles that stand directly before a colleague's name: a doctor's ("Dr.", "Uzm. Dr.", "Doç.", "Prof."), a
// lecturer's ("Arş. Gör.") and a nurse's ("Hem.", "Hemş."). "Op." (an operation), "Uzm." (an expert's opinion) or
// "Dt." alone are words of a note as often, and name no colleague.
const COLLEAGUE_TITLES = new Set(['dr', 'doc', 'prof', 'gor', 'hem', 'hems']);
const BEFORE = new Set([
  'sn',
  'say',
  'sayin',
  'bay',
  'bayan',
  'bn',
  'bsn',
  'mr',
  'mrs',
  'ms',
  'haci',
  'hn',
  'hnm',
  'hanim',
  ...TITLES,
]);
// Abbreviations that are also words ("hem" both, "say" count, "op" the operation): a title only with their dot.
const DOTTED = new Set(['hem', 'say', 'op', 'hn', 'hnm']);
// Words before a name that call the person the patient, without a colon ("Hasta Korkmaz ajite", "Bebek Korkmaz").
const PATIENT_WORDS = new Set(['hasta', 'hastamiz', 'hastanin', 'hastada', 'bebek']);
// Words a newborn's record writes with the name ("BEBEK ZEYNEP KORKMAZ", "Zeynep Korkmaz Bebeği"): they say whose
// baby it is, and are no name words.
const NEWBORN = new Set(['bebek', 'bebegi', 'bebesi']);
// Dosing routes and the like, written as letters with dots ("i.v.", "p.o."): never a person's initials.
const ROUTES = new Set(['iv', 'im', 'sc', 'po', 'id', 'sl', 'pr', 'ip', 'it', 'io', 'sk', 'ia', 'vs', 'no', 'dr']);

// Name words that are also ordinary Turkish words (a surname or given name is often one): such a word counts as a
// name only with a strong mark (two of the person's words, an initial, an apostrophe suffix, an honorific or
// title), never inflected without an apostrophe, after "Hasta" or before a word of kin. Words a user name or an
// inflection would otherwise read into ("yakın" as Y. Akın); the months are such words too (MONTH_WORDS: "kasım" as
// K. Asım).
const ORDINARY = new Set(
  [
    'demir',
    'ateş',
    'şeker',
    'yıldız',
    'kaya',
    'taş',
    'deniz',
    'güneş',
    'bahar',
    'yağmur',
    'bulut',
    'toprak',
    'ırmak',
    'umut',
    'ümit',
    'barış',
    'sevgi',
    'kılıç',
    'çelik',
    'arslan',
    'aslan',
    'kurt',
    'kuş',
    'doğan',
    'kara',
    'ışık',
    'aydın',
    'başaran',
    'polat',
    'savaş',
    'yücel',
    'özgür',
    'erkek',
    'kahraman',
    'şahin',
    'kartal',
    'tekin',
    'oral',
    'moral',
    'yakın',
    'sakin',
    'kısık',
    'demin',
    'alım',
    'emin',
    'akın',
    'ılık',
    'sıcak',
    'soğuk',
    'acar',
    'akar',
    'bal',
    'dal',
    'gök',
    'yeşil',
    'altın',
    'gümüş',
    'bakır',
    'kalay',
    'elmas',
    'inci',
    'zeki',
    'nazik',
    'güler',
    'sağlam',
    'temiz',
    'bilgi',
    'bilgin',
    'kandemir',
    'yatık',
    'uçar',
    // words of a clinical note that are also given names or surnames: a spouse, life, a holiday, daytime, a
    // sweet, the language, fasting, right, a flower, fate, beautiful, yellow, a wish, virtue, home, a baby
    'koca',
    'hayat',
    'hayati',
    'yaşam',
    'bayram',
    'gündüz',
    'tatlı',
    'türk',
    'oruç',
    'doğru',
    'çiçek',
    'kader',
    'güzel',
    'sarı',
    'dilek',
    'erdem',
    'yurt',
    'nimet',
    'özlem',
    'zafer',
    'sevinç',
    'huzur',
    'bebek',
  ].map(foldUnmarked),
);
// Words a letter before them qualifies ("D vitamini", "A planı", "B grubu", "C blok"), folded: with such a word
// after it, a letter is no initial.
const QUALIFIED = new Map(
  [
    'vitamin',
    'plan',
    'grup',
    'tip',
    'blok',
    'kat',
    'oda',
    'servis',
    'kol',
    'bölüm',
    'şık',
    'sınıf',
    'evre',
    'bant',
  ].map((w) => [foldUnmarked(w), w]),
);
// also inflected, its last p, ç, t or k softened before the suffix ("grubu", "bloğu")
const qualified = (word: string) =>
  QUALIFIED.has(word) ||
  [...QUALIFIED].some(([f, written]) => word.startsWith(f.slice(0, -1)) && inflection(word, f, written) !== null);
// the month words of both languages and their abbreviations
const MONTH_WORDS = new Set(MONTH_OF_WORD.keys());
const isOrdinary = (word: string) =>
  ORDINARY.has(word) || MONTH_WORDS.has(word) || LABELS.has(word) || PATIENT_WORDS.has(word) || foldedAfter.has(word);
// Honorifics and words of address written after a name (they take suffixes: "hanıma", "Bey'in", "teyzenin").
const AFTER_WORDS = [
  'hanım',
  'hanımefendi',
  'bey',
  'beyefendi',
  'efendi',
  'teyze',
  'amca',
  'nine',
  'dede',
  'abla',
  'abi',
  'ağabey',
  'ağa',
  'hoca',
  'hala',
  'dayı',
  'enişte',
  'yenge',
  'bacı',
  'anne',
  'baba',
  'aile',
];
// Words of kin that say "of the family" rather than address a person: after a name word that is also an ordinary
// word they are read as the ordinary phrase ("Şeker annesinde", diabetes in the mother), and they mark only a name
// word as written, never one read into an inflected word ("alım hala" is no Ali's).
const KIN_WORDS = new Set(['anne', 'baba', 'aile'].map(foldUnmarked));
// "hala" is also "still" ("Ateş hala 38,5"): uninflected it is a weak mark, as a word of kin.
const ONLY_INFLECTED = new Set(['hala'].map(foldUnmarked));
// Ordinary words that read as an honorific with a suffix ("beyin", the brain): a weak mark, as a word of kin.
const NOT_AFTER = new Set(['beyin', 'beyni', 'beyne', 'beynin', 'beyinde', 'beyinden'].map(foldUnmarked));
const AFTER_ABBREVIATIONS = new Set(['hn', 'hnm', 'hnf']);
// Words that label the name after them ("Hasta adı:", "Adı Soyadı:", "Soyadı:").
const LABELS = new Set([
  'ad',
  'adi',
  'soyad',
  'soyadi',
  'adsoyad',
  'isim',
  'ismi',
  'soyisim',
  'soyismi',
  'hasta',
  'yakini',
  'refakatci',
  'name',
  'surname',
  'patient',
]);

// Between the words of one name: marks a reader reads through, a Markdown hard break ("\\" at a line's end), and
// any run of spaces (a column padded with them), as one.
const NAME_GAP = /^[\s,._+*~`/\\|;:^()[\]{}<>"“”„«»‹›=&·•-]{1,8}$/;
const nameGap = (gap: string) => NAME_GAP.test(gap.replace(/[ \t]{2,}/g, ' '));
// Between an honorific or title and the name ("Sn. Korkmaz", "Doç.Dr.Tan", "Sayın (Korkmaz)").
const BEFORE_GAP = /^[.\s*_~`|]{1,6}[(["“«]{0,2}[*_~`]*$/;
// Between a name and the honorific after it ("Korkmaz Hanım", "(Zeynep) Hanım").
const AFTER_GAP = /^[*_~`]*[)\]"”»]?[\s*_~`,|-]{1,6}$/;
// Between a label and the name ("Soyadı: Korkmaz", "| Adı | Zeynep |", "Adı: (Zeynep)").
const LABEL_GAP = /^[\s*_~`]*[:=|][\s*_~`|]*[(["“«]{0,2}[*_~`]*$/;
// Between "Hasta" and the name it calls the patient ("Hasta Korkmaz", "Hastamız (Korkmaz)").
const PATIENT_GAP = /^[\s*_~`|]{1,6}[(["“«]{0,2}[*_~`]*$/;
// Between the letters of a word spaced apart.
const SPACED_GAP = /^[\s.\-_*·/]$/;
// Between the two halves of a word written apart ("Kara oğlu", "**Kara** oğlu").
const SPLIT_GAP = /^[*_~]*[\s-]{1,2}[*_~]*$/;
// Between a name and a suffix after an apostrophe (or a backtick standing for one), emphasis closed before it.
const SUFFIX_GAP = /^[*_~]*['`]$/;
// Between an initial written without its dot and the name word beside it.
const BARE_INITIAL_GAP = /^(?:[ \t]+|[._])$/;
// After an initial: its dot.
const INITIAL_GAP = /^\.[\s*_~`]{0,5}$/;

// Markup written as text, which a reader of the rendered page does not read: a Markdown link's target and an HTML
// tag. Names are read through it, and what it holds is read on its own.
const HIDDEN = /\]\([^()\s]{1,2000}\)|<\/?[a-z][a-z0-9-]*(?:\s[^<>]{0,500})?\/?>/g;

interface Person {
  mask: string;
  // the mask's last word, which takes the suffixes of a name it replaces
  maskWord: string;
  // folded name word → as the records write it
  words: Map<string, string>;
  initials: Set<string>;
  doctor: boolean;
}

// What a token of text is of a person.
interface Role {
  kind: 'word' | 'inflected' | 'joined' | 'user' | 'initial';
  // how many of the person's name words it holds
  count: number;
  // a join of short words only ("nurcan"), which alone is rather another person's name
  short?: boolean;
  // the name word that ends it, as written, and the suffix glued to it (folded)
  stem?: string;
  suffix?: string;
  // a user name of a word shorter than five letters counts only with its digits ("nak57", "yakin12")
  needsDigits?: boolean;
  // a name word with its last letter softened ("Ahmed"): one only before a suffix that begins with a vowel
  softened?: boolean;
  // a user name with the initials after the word ("zeynepk57"), never read into letters spaced apart
  initialsAfter?: boolean;
}

interface Token {
  start: number;
  end: number;
  word: string;
  // the suffix written after an apostrophe ("Korkmaz'ın"): its range and letters
  suffix?: { start: number; end: number; word: string };
}

// A word whose last letter may be a p, ç, t or k softened before a suffix (in the reader's folding), written hard;
// null for any other word.
const HARD: Record<string, string> = { b: 'p', c: 'c', d: 't', g: 'k' };
function hardened(head: string): string | null {
  const last = head[head.length - 1];
  if (!(last in HARD) || head.length < 3) return null;
  // ç and c are one letter in the reader's folding: a softened ç is no change
  return last === 'c' ? null : head.slice(0, -1) + HARD[last];
}
const isVowel = (c: string | undefined) => c !== undefined && 'aeiou'.includes(c);

const foldedAfter = new Map(AFTER_WORDS.map((w) => [foldUnmarked(w), w]));

// What a word after a name is: none, a word of kin (a weak mark), or an honorific or word of address.
type After = 'none' | 'kin' | 'address';
const afterWords = new Map<string, After>();

// An honorific or word of address after a name, with or without suffixes.
function afterWordOf(word: string): After {
  let hit = afterWords.get(word);
  if (hit === undefined) {
    let base: string | null = null;
    if (AFTER_ABBREVIATIONS.has(word)) base = word;
    else if (foldedAfter.has(word)) base = word;
    else
      for (const [f, written] of foldedAfter)
        if (base === null && word.startsWith(f) && inflection(word, f, written) !== null) base = f;
    // a word that is also an ordinary one ("hala", "beyin") is a weak mark, as a word of kin
    const weak = base !== null && (KIN_WORDS.has(base) || ONLY_INFLECTED.has(word) || NOT_AFTER.has(word));
    hit = base === null ? 'none' : weak ? 'kin' : 'address';
    if (afterWords.size > 10_000) afterWords.clear();
    afterWords.set(word, hit);
  }
  return hit;
}

// A suffix written after an apostrophe set apart by a space ("Korkmaz 'ın", "Korkmaz' ın"): only letters that are
// a suffix sequence of the word before.
const SPACED_SUFFIX_GAP = /^[*_~]*(?:\s['`]\s?|['`]\s)$/;
const isSuffixOf = (suffix: string, word: string) => suffixesOf(word).bySuffix.has(suffix);

// How a letter is said, for the harmony of a suffix after an initial ("Z.'nin": "ze").
const letterName = (c: string) => (/[aeiou]/.test(c) ? c : c === 'k' ? 'ka' : `${c}e`);

// Whether token k is a month word in a date: beside a day number or a year, with a suffix of time after an
// apostrophe ("Nisan'da", "Kasım'dan beri"), or before "ayı" ("Kasım ayında").
function inDate(text: string, tokens: Token[], k: number): boolean {
  const t = tokens[k];
  if (t.word.length < 3 || !MONTH_WORDS.has(t.word)) return false;
  if (/\d[.\s]{0,2}$/.test(text.slice(Math.max(0, t.start - 3), t.start))) return true;
  const end = t.suffix ? t.suffix.end : t.end;
  if (/^[\s,.]{1,2}'?\d{2,4}(?!\d)/.test(text.slice(end, end + 8))) return true;
  if (t.suffix && /^[dt][ae]/.test(t.suffix.word)) return true;
  const next = tokens[k + 1];
  return (
    next !== undefined &&
    /^\s+$/.test(text.slice(end, next.start)) &&
    /^ay(?:i|in|ina|inda|indan|inin)?$/.test(next.word)
  );
}

// A token's roles without those of a softened name word that no suffix beginning with a vowel follows.
function softenedOnly(roles: Map<number, Role> | null, t: Token): Map<number, Role> | null {
  if (!roles || isVowel(t.suffix?.word[0]) || ![...roles.values()].some((r) => r.softened)) return roles;
  const out = new Map([...roles].filter(([, r]) => !r.softened));
  return out.size ? out : null;
}

export class NameMatcher {
  private readonly persons: Person[] = [];
  private readonly byWord = new Map<string, number[]>();
  // the first two letters of every name word: a word that holds one begins with one of them
  private readonly heads = new Set<string>();
  private readonly roles = new Map<string, Map<number, Role> | null>();
  // the name words of the persons added, as keys
  private readonly known = new Set<string>();
  // the beginnings of name words of five letters or more, where a word written in two halves may be cut
  private readonly prefixes = new Set<string>();

  // `masks`: what stands for a patient's name and for a doctor's
  constructor(private readonly masks: { patient: string; doctor: string }) {}

  // `values`: the person's names as the records write them (folded by `fold`).
  add(values: string[], doctor: boolean, min: number, fold: (s: string) => string): void {
    const words = new Map<string, string>();
    for (const v of values) {
      for (const [w] of v.normalize('NFC').matchAll(/[\p{L}\p{M}]+/gu)) {
        const f = fold(w);
        if (f.length < 2 || !/^\p{L}+$/u.test(f) || words.has(f)) continue;
        if (doctor ? TITLES.has(f) : NEWBORN.has(f)) continue;
        words.set(f, w);
      }
    }
    // One name word stands alone only when it is the person's whole name, and is long enough not to be anything
    // else; it is then found without a mark.
    if (words.size === 0 || (words.size === 1 && [...words.keys()][0].length < min)) return;
    // two people of one name are one person here (every place found once)
    const key = `${doctor ? 'd' : 'p'}:${[...words.keys()].sort().join(' ')}`;
    if (this.known.has(key)) return;
    this.known.add(key);
    const index = this.persons.length;
    const mask = doctor ? this.masks.doctor : this.masks.patient;
    this.persons.push({
      mask,
      maskWord: mask.split(' ').pop()!,
      words,
      initials: new Set([...words.keys()].map((w) => w[0])),
      doctor,
    });
    for (const w of words.keys()) {
      const list = this.byWord.get(w);
      if (list) list.push(index);
      else this.byWord.set(w, [index]);
      this.heads.add(w.slice(0, 2));
      if (w.length >= 5) for (let k = 2; k < w.length - 1; k++) this.prefixes.add(w.slice(0, k));
    }
    this.roles.clear();
  }

  get empty(): boolean {
    return this.persons.length === 0;
  }

  // How `word` (letters of the folded text) is a part of person p's name: made of the person's name words, joined
  // and the last one inflected; best first: most words.
  private made(word: string, p: number, depth: number): Role | null {
    const words = this.persons[p].words;
    const written = words.get(word);
    if (written !== undefined) return { kind: 'word', count: 1, stem: written, short: word.length <= 3 };
    let best: Role | null = null;
    for (let k = 2; k < word.length; k++) {
      // the name word as written, or with its last p, ç, t or k softened before a suffix ("Ahmedin", "Burağa")
      let head = word.slice(0, k);
      let stem = words.get(head);
      if (stem === undefined && k >= 3) {
        const hard = hardened(head);
        stem = hard === null ? undefined : words.get(hard);
        if (stem === undefined || !isVowel(word[k])) continue;
        head = hard!;
      }
      if (stem === undefined) continue;
      // the stem inflected; a stem of two letters takes no suffix without an apostrophe ("Akın" is a name, not Ak's)
      if (k >= 3 && !best) {
        const suffix = inflection(word, head, stem);
        if (suffix !== null) best = { kind: 'inflected', count: 1, stem, suffix, short: k <= 3 };
      }
      if (depth > 0 && word.length - k >= 2 && head === word.slice(0, k)) {
        const rest = this.made(word.slice(k), p, depth - 1);
        if (rest && (!best || rest.count + 1 > best.count)) {
          best = {
            kind: 'joined',
            count: rest.count + 1,
            stem: rest.stem,
            suffix: rest.suffix,
            short: k <= 3 && rest.short === true,
          };
        }
      }
    }
    return best;
  }

  // The persons a word belongs to and how.
  private roleOf(word: string): Map<number, Role> | null {
    let hit = this.roles.get(word);
    if (hit !== undefined) return hit;
    const out = new Map<number, Role>();
    if (word.length === 1) {
      this.persons.forEach((person, p) => {
        if (person.initials.has(word)) out.set(p, { kind: 'initial', count: 0 });
      });
    } else {
      // a word that is some person's name word is that word, never a join or user name of another's
      const someones = this.byWord.get(word);
      const hard = someones ? null : hardened(word);
      if (someones) for (const p of someones) out.set(p, this.made(word, p, 0)!);
      else if (hard !== null && this.byWord.has(hard))
        for (const p of this.byWord.get(hard)!)
          out.set(p, { kind: 'word', count: 1, stem: this.persons[p].words.get(hard), softened: true });
      else if (this.heads.has(word.slice(0, 2))) {
        const tried = new Set<number>();
        for (let k = 2; k < word.length; k++) {
          const hard = hardened(word.slice(0, k));
          const stems = [...(this.byWord.get(word.slice(0, k)) ?? []), ...(hard ? (this.byWord.get(hard) ?? []) : [])];
          for (const p of stems) {
            if (tried.has(p)) continue;
            tried.add(p);
            const role = this.made(word, p, 2);
            if (role) out.set(p, role);
          }
        }
      }
      // user names: one or two initials of the person's other words glued to a name word
      if (!someones) {
        for (const n of [1, 2]) {
          const rest = word.slice(n);
          // a glued word that is an ordinary word is that word ("kasım", "demir", "yakın")
          if (rest.length < 3 || isOrdinary(word)) continue;
          for (const p of this.byWord.get(rest) ?? []) {
            if (out.has(p)) continue;
            const person = this.persons[p];
            const others = new Set([...person.words.keys()].filter((w) => w !== rest).map((w) => w[0]));
            if ([...word.slice(0, n)].every((c) => others.has(c)))
              out.set(p, { kind: 'user', count: 2, stem: person.words.get(rest), needsDigits: rest.length < 5 });
          }
          // the initials after the word, with digits after them ("zeynepk57")
          const head = word.slice(0, -n);
          if (head.length < 3) continue;
          for (const p of this.byWord.get(head) ?? []) {
            if (out.has(p)) continue;
            const person = this.persons[p];
            const others = new Set([...person.words.keys()].filter((w) => w !== head).map((w) => w[0]));
            if ([...word.slice(-n)].every((c) => others.has(c)))
              out.set(p, {
                kind: 'user',
                count: 2,
                stem: person.words.get(head),
                needsDigits: true,
                initialsAfter: true,
              });
          }
        }
      }
    }
    hit = out.size ? out : null;
    this.roles.set(word, hit);
    return hit;
  }

  // Whether `suffix` is a suffix sequence of a name word `word` (folded).
  private suffixOfName(suffix: string, word: string): boolean {
    const roles = this.roleOf(word);
    if (!roles) return false;
    for (const r of roles.values()) if (r.kind === 'word' && isSuffixOf(suffix, r.stem!)) return true;
    return false;
  }

  // `capital`: whether the folded text's unit at a place was written as a capital letter (none, unless told).
  find(text: string, found: Found[], capital: (at: number) => boolean = () => false): void {
    if (this.empty) return;
    const hidden: [number, number][] = [];
    if (text.includes('](') || text.includes('<'))
      for (const m of text.matchAll(HIDDEN)) hidden.push([m.index, m.index + m[0].length]);
    let h = 0;
    // the hidden range a position lies in, for positions met in order
    const inHidden = (pos: number) => {
      while (h < hidden.length && hidden[h][1] <= pos) h++;
      return h < hidden.length && hidden[h][0] <= pos ? h : -1;
    };
    const groups = new Map<number, Token[]>([[-1, []]]);
    for (const m of text.matchAll(/\p{L}+/gu)) {
      const t: Token = { start: m.index, end: m.index + m[0].length, word: m[0] };
      const group = hidden.length ? inHidden(t.start) : -1;
      if (!groups.has(group)) groups.set(group, []);
      const list = groups.get(group)!;
      const last = list[list.length - 1];
      // a suffix after an apostrophe (or a backtick standing for one) belongs to the word before it, also where
      // markup stands between them ("<b>Korkmaz</b>'ın", "**Korkmaz**'ın")
      const between = last ? t.start - last.end : 0;
      if (
        last &&
        !last.suffix &&
        between >= 1 &&
        (between === 1
          ? text[last.end] === "'" || text[last.end] === '`'
          : (between < 40 && SUFFIX_GAP.test(NameMatcher.gapOf(text, last.end, t.start, hidden))) ||
            (between < 40 &&
              SPACED_SUFFIX_GAP.test(NameMatcher.gapOf(text, last.end, t.start, hidden)) &&
              this.suffixOfName(t.word, last.word)) ||
            // after an initial's dot ("Korkmaz Z.'nin")
            (last.word.length === 1 && text.slice(last.end, t.start) === ".'"))
      ) {
        last.suffix = { start: t.start, end: t.end, word: t.word };
        continue;
      }
      list.push(t);
    }
    // the running text first: the persons it names are read in its links' addresses
    const named = new Set<number>();
    this.findIn(text, groups.get(-1)!, hidden, found, named, false, capital);
    for (const [group, tokens] of groups) {
      // a Markdown link's address; what an HTML tag written as text holds is read on its own
      if (group !== -1)
        this.findIn(text, tokens, hidden, found, named, text.startsWith('](', hidden[group][0]), capital);
    }
  }

  // The text between two places with the hidden markup taken out.
  private static gapOf(text: string, from: number, to: number, hidden: [number, number][]): string {
    if (!hidden.length) return text.slice(from, to);
    let out = '';
    let at = from;
    for (let k = NameMatcher.firstEndingAfter(hidden, from); k < hidden.length && hidden[k][0] < to; k++) {
      const [s, e] = hidden[k];
      out += text.slice(at, Math.max(at, s));
      at = Math.max(at, e);
    }
    return out + text.slice(at, Math.max(at, to));
  }

  // The first of the ordered ranges that ends after `pos`.
  private static firstEndingAfter(ranges: [number, number][], pos: number): number {
    let lo = 0;
    let hi = ranges.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (ranges[mid][1] <= pos) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  // Reads tokens as a reader does: letters spaced apart as one word, a word written in two halves as one.
  private merged(text: string, tokens: Token[], hidden: [number, number][]): Token[] {
    const gap = (a: Token, b: Token) => NameMatcher.gapOf(text, a.end, b.start, hidden);
    const out: Token[] = [];
    for (let i = 0; i < tokens.length; i++) {
      const t = tokens[i];
      if (t.word.length === 1 && !t.suffix) {
        let j = i;
        while (
          j + 1 < tokens.length &&
          tokens[j + 1].word.length === 1 &&
          !tokens[j].suffix &&
          SPACED_GAP.test(gap(tokens[j], tokens[j + 1]))
        )
          j++;
        // a last letter with its dot, after letters spaced by something else, is an initial ("N u r A.")
        if (j > i && text[tokens[j].end] === '.' && gap(tokens[j - 1], tokens[j]) !== '.') j--;
        // two letters with dots are initials ("A.K."), not a word
        if (j === i + 1 && !/\s/.test(gap(t, tokens[j]))) j = i;
        // the longest run of them that reads as a name word
        for (; j > i; j--) {
          const word = tokens
            .slice(i, j + 1)
            .map((x) => x.word)
            .join('');
          const roles = this.roleOf(word);
          if (roles && [...roles.values()].some((r) => !r.initialsAfter)) break;
        }
        if (j > i) {
          const word = tokens
            .slice(i, j + 1)
            .map((x) => x.word)
            .join('');
          out.push({ start: t.start, end: tokens[j].end, word, suffix: tokens[j].suffix });
          i = j;
          continue;
        }
      }
      const next = tokens[i + 1];
      if (next && !t.suffix && this.prefixes.has(t.word) && SPLIT_GAP.test(gap(t, next))) {
        const roles = this.roleOf(t.word + next.word);
        const single =
          roles &&
          [...roles.values()].some((r) => (r.kind === 'word' || r.kind === 'inflected') && r.stem!.length >= 5);
        if (single) {
          const apart = [...roles!.keys()].every((p) => this.roleOf(t.word)?.has(p) && this.roleOf(next.word)?.has(p));
          if (!apart) {
            out.push({ start: t.start, end: next.end, word: t.word + next.word, suffix: next.suffix });
            i++;
            continue;
          }
        }
      }
      out.push(t);
    }
    return out;
  }

  // `named`: the persons named in the running text, which collects them; `address`: the tokens are a link's address,
  // where a word of a person named in the running text is theirs.
  private findIn(
    text: string,
    raw: Token[],
    hidden: [number, number][],
    found: Found[],
    named: Set<number>,
    address: boolean,
    capitalAt: (at: number) => boolean,
  ): void {
    const tokens = this.merged(text, raw, hidden);
    const gap = (a: number, b: number) => NameMatcher.gapOf(text, tokens[a].end, tokens[b].start, hidden);
    // letters with dots that write a route of dosing ("i.v.", "p.o."): no initials
    const dotted = (a: number, b: number) =>
      tokens[a].word.length === 1 &&
      tokens[b].word.length === 1 &&
      text[tokens[a].end] === '.' &&
      tokens[a].end + 1 === tokens[b].start &&
      ROUTES.has(tokens[a].word + tokens[b].word);
    const route = (k: number) => (k > 0 && dotted(k - 1, k)) || (k + 1 < tokens.length && dotted(k, k + 1));
    const initialBefore = (k: number) =>
      k > 0 && tokens[k - 1].word.length === 1 && !route(k - 1) && INITIAL_GAP.test(gap(k - 1, k));
    // an initial is one only with its dot, or between the carets of an HL7 name ("KORKMAZ^ZEYNEP^A"); a month word
    // in a date is the date's
    const roles = tokens.map((t, k) =>
      (t.word.length === 1 && ((text[t.end] !== '.' && text[t.start - 1] !== '^') || route(k))) ||
      inDate(text, tokens, k)
        ? null
        : softenedOnly(this.roleOf(t.word), t),
    );
    const capital = (k: number) => capitalAt(tokens[k].start);
    // An initial without its dot beside a name word of the person that is no ordinary word, apart by spaces or by
    // one dot or underscore ("AHMET Y", "A Yılmaz", "YILMAZ.A" and "Yilmaz_A_" in a file name): an initial of
    // another of the person's words. Only a letter that is a word of its own, never one glued to digits ("B12"),
    // one before a word it qualifies ("D vitamini", "A planı"), or, before the name, one after a word it may
    // qualify ("Hepatit A", "Tip A", "Yatak A"): there it begins a line, an item or a field, or follows a word that
    // calls a name ("Hasta A Yılmaz").
    const plainSpace = (a: number, b: number) => /^[ \t\u00a0]+$/.test(gap(a, b));
    const qualifier = (k: number) =>
      /\d/.test(text[tokens[k].start - 1] ?? '') ||
      /\d/.test(text[tokens[k].end] ?? '') ||
      (k + 1 < tokens.length && !tokens[k].suffix && plainSpace(k, k + 1) && qualified(tokens[k + 1].word));
    const beginsName = (k: number) =>
      k === 0 || !plainSpace(k - 1, k) || [LABELS, PATIENT_WORDS, BEFORE].some((set) => set.has(tokens[k - 1].word));
    for (let k = 0; k < tokens.length; k++) {
      const letter = tokens[k].word;
      if (letter.length !== 1 || roles[k] || route(k) || qualifier(k)) continue;
      const bare = new Map<number, Role>();
      for (const n of [k - 1, k + 1]) {
        if (n < 0 || n >= tokens.length || (n > k && !beginsName(k))) continue;
        const [a, b] = n < k ? [n, k] : [k, n];
        if (tokens[a].suffix || !BARE_INITIAL_GAP.test(gap(a, b))) continue;
        for (const [p, r] of roles[n] ?? []) {
          if (r.kind !== 'word' || isOrdinary(tokens[n].word)) continue;
          if ([...this.persons[p].words].some(([f, w]) => w !== r.stem && f[0] === letter))
            bare.set(p, { kind: 'initial', count: 0 });
        }
      }
      if (bare.size) roles[k] = bare;
    }
    const linked = (a: number) => a + 1 < tokens.length && !tokens[a].suffix && nameGap(gap(a, a + 1));
    // an abbreviation that is also a word ("hem", both) is a title only with its dot
    const titleBefore = (k: number, set: Set<string>) =>
      k > 0 &&
      set.has(tokens[k - 1].word) &&
      BEFORE_GAP.test(gap(k - 1, k)) &&
      (!DOTTED.has(tokens[k - 1].word) || text[tokens[k - 1].end] === '.');
    // A mark that says the words i..j are a name. `plainWords`: their name words are no ordinary words, and so a weak
    // mark (a suffix glued without an apostrophe, "Hasta" before, a word of kin after) says so too.
    const marked = (i: number, j: number, run: Role[], plainWords: boolean) => {
      const plain = plainWords && run.every((r) => r.kind === 'word' || r.kind === 'initial');
      for (let k = i; k <= j; k++) if (tokens[k].suffix) return true;
      if (titleBefore(i, BEFORE)) return true;
      if (i > 0) {
        const before = tokens[i - 1].word;
        const g = gap(i - 1, i);
        if (LABELS.has(before) && LABEL_GAP.test(g)) return true;
        if (plain && PATIENT_WORDS.has(before) && PATIENT_GAP.test(g)) return true;
      }
      // any initial before a name word marks it ("E. Korkmaz")
      if (initialBefore(i)) return true;
      const after = j + 1 < tokens.length && AFTER_GAP.test(gap(j, j + 1)) ? afterWordOf(tokens[j + 1].word) : 'none';
      if (after === 'address' || (plain && after === 'kin')) return true;
      // a suffix glued to a name word of four letters or more ("Korkmazın", "Korkmazlara")
      const last = run[run.length - 1];
      return plainWords && last.kind === 'inflected' && last.stem!.length >= 4 && !isOrdinary(tokens[j].word);
    };
    // Words of a list of things ("Ferritin, demir, şeker normal"): a run of ordinary words apart by commas, with
    // another item of the list beside it.
    const listMark = (a: number) => a >= 0 && a + 1 < tokens.length && /^\s*[,;]\s*$/.test(gap(a, a + 1));
    const inList = (i: number, j: number) => {
      let apart = false;
      for (let k = i; k < j; k++) if (listMark(k)) apart = true;
      return apart && (listMark(i - 1) || listMark(j));
    };
    // A colleague's name after a title ("Dr. Deniz Aydın", "Uzm. Dr. Ahmet Kaya'ya"): the capitalised word after
    // the title and the capitalised name words beside it, up to three, the last one the one a suffix ends; a
    // lowercase word ends it ("dr. yok Ahmet'e"). One word of a patient's there is a colleague's name; a patient's
    // full name is the patient's, whatever stands before it.
    const doctorName = new Uint8Array(tokens.length);
    for (let k = 1; k < tokens.length; k++) {
      if (!titleBefore(k, COLLEAGUE_TITLES) || TITLES.has(tokens[k].word) || !capital(k)) continue;
      doctorName[k] = 1;
      for (let n = k; n < k + 2 && !tokens[n].suffix && n + 1 < tokens.length; n++) {
        if (!roles[n + 1] || !capital(n + 1) || !/^\s{1,3}$/.test(gap(n, n + 1))) break;
        doctorName[n + 1] = 1;
      }
    }
    // An ordinary word written as a proper noun: with a capital inside a sentence ("Sabah Bayramın oğlu", "Hasta
    // Kaya taburcu"), not at its start nor in a text of capitals. Then it is a name word as any other, which a weak
    // mark (a suffix glued, "Hasta" before, a word of kin after) marks too.
    const allCapitals = (k: number) => tokens[k].end - tokens[k].start > 1 && capitalAt(tokens[k].start + 1);
    const properNoun = (k: number) =>
      k > 0 && capital(k) && !allCapitals(k) && !allCapitals(k - 1) && /^[ \t\u00a0]+$/.test(gap(k - 1, k));
    // Where a name found from token i on begins: with the initials before it, and for a doctor the titles.
    const startOf = (i: number, doctor: boolean) => {
      let k = i;
      while (k > 0 && (initialBefore(k) || (doctor && titleBefore(k, TITLES)))) k--;
      return tokens[k].start;
    };
    for (let i = 0; i < tokens.length; i++) {
      const own = roles[i];
      if (!own) continue;
      for (const p of own.keys()) {
        // only where a run of the person's words begins
        if (i > 0 && linked(i - 1) && roles[i - 1]?.has(p)) continue;
        let j = i;
        while (linked(j) && roles[j + 1]?.has(p)) j++;
        const person = this.persons[p];
        const run = roles.slice(i, j + 1).map((r) => r!.get(p)!);
        let full = 0;
        let initials = 0;
        run.forEach((r, d) => {
          if (r.kind === 'initial') initials++;
          // a user name of a short word without its digits counts for nothing
          else if (r.needsDigits && !/\d/.test(text[tokens[i + d].end] ?? '')) return;
          // a join of short words counts as one word unless more of the person stands beside it
          else full += r.kind === 'joined' && r.short && run.length === 1 ? 1 : r.count;
        });
        if (full === 0) continue;
        // one word of a patient's name after a colleague's title is the colleague's
        if (
          !person.doctor &&
          full < 2 &&
          initials === 0 &&
          (doctorName[i] || (i > 0 && doctorName[i - 1] && initialBefore(i)))
        )
          continue;
        // a join of short words alone is rather another person's name, whatever marks it ("Dr. Nurcan")
        if (run.length === 1 && run[0].kind === 'joined' && run[0].short) continue;
        const plain = run.every(
          (r, d) => r.kind === 'initial' || !isOrdinary(foldUnmarked(r.stem!)) || properNoun(i + d),
        );
        // ordinary words in a list of things, unmarked, are those things
        if (
          run.length >= 2 &&
          run.every((r) => r.kind === 'word' && isOrdinary(foldUnmarked(r.stem!))) &&
          inList(i, j) &&
          !marked(i, j, run, false)
        )
          continue;
        const ok =
          person.words.size === 1
            ? run.some((r) => r.kind === 'word') || marked(i, j, run, plain)
            : full >= 2 ||
              initials > 0 ||
              marked(i, j, run, plain) ||
              // in an address beside a link's text that names the person ("[Zeynep](…?ad=Zeynep) Korkmaz")
              (address && named.has(p) && run.some((r) => r.kind === 'word'));
        if (!ok) continue;
        named.add(p);
        const last = run[run.length - 1];
        let end = tokens[j].end;
        let mask = person.mask;
        if (last.kind === 'user') {
          // its digits, also after markup that wraps the name ("<b>zkorkmaz</b>57")
          let at = end;
          const k = NameMatcher.firstEndingAfter(hidden, at);
          if (k < hidden.length && hidden[k][0] === at) at = hidden[k][1];
          if (/\d/.test(text[at] ?? '')) for (end = at; /\d/.test(text[end] ?? '');) end++;
        }
        // an initial's dot goes with it
        if (last.kind === 'initial' && text[end] === '.') end++;
        // a suffix glued to the name goes with it, written again after the mask ("Korkmaza" → "Anonim Hasta'ya")
        if (last.suffix !== undefined && last.stem) {
          mask = `${mask}'${reinflect(last.suffix, last.stem, person.maskWord) ?? last.suffix}`;
        }
        let start = startOf(i, person.doctor);
        // a bracket opened or closed inside the name is closed or opened with it ("Korkmaz (Zeynep)"); not a link's
        const inner = text.slice(start, end);
        if (!/\]\(|[<>]/.test(inner)) {
          const opens = (inner.match(/[([]/g) ?? []).length;
          const closes = (inner.match(/[)\]]/g) ?? []).length;
          if (opens > closes && /[)\]]/.test(text[end] ?? '')) end++;
          else if (closes > opens && /[([]/.test(text[start - 1] ?? '')) start--;
        }
        this.place(start, end, mask, full >= person.words.size, hidden, found);
        // a suffix after an apostrophe stays, in the mask's harmony ("Korkmaz'ın" → "Anonim Hasta'nın"; after an
        // initial, as the letter is said: "Z.'nin")
        const sfx = tokens[j].suffix;
        const said = last.kind === 'initial' ? letterName(tokens[j].word) : last.stem;
        if (sfx && said && last.suffix === undefined) {
          const again = reinflectLoose(sfx.word, said, person.maskWord);
          if (again !== null && again !== sfx.word)
            found.push({ start: sfx.start, end: sfx.end, mask: again, whole: false });
        }
      }
    }
  }

  // A place to mask; markup hidden inside it stays where it is (the mask goes before it, the rest of the name after
  // it is taken out): "[Zeynep](…) Korkmaz" → "[Anonim Hasta](…)".
  private place(start: number, end: number, mask: string, whole: boolean, hidden: [number, number][], found: Found[]) {
    let at = start;
    let text = mask;
    for (let k = NameMatcher.firstEndingAfter(hidden, start); k < hidden.length && hidden[k][0] < end; k++) {
      const [s, e] = hidden[k];
      if (s < at || e > end) continue;
      if (s > at) found.push({ start: at, end: s, mask: text, whole });
      text = '';
      at = e;
    }
    if (end > at) found.push({ start: at, end, mask: text, whole });
  }
}
