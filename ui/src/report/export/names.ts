// How Turkish clinical text names a person, as a reader recognises it: the finder of people's names in a folded text
// (readerText). Used by the identity model (anonymize.ts).
//
// A person is the set of their name words (as the records write them): a patient, a relative the record names, a
// doctor. In a text a name word may stand:
// - as written, inflected with its suffix glued, after an apostrophe or a hyphen ("Korkmazın", "Korkmaz'a",
//   "Kasapyan-lar", "Korkmazgillerden"; turkish.ts), joined to another of the person's words ("Zeynepaslı"), split
//   in two by a space or hyphen ("Ber fin", "Kara oğlu"), its letters spaced apart ("K o r k m a z"), written with
//   another alphabet's letters ("Xelil", "Shirin", "Mueller"; nameForms.ts), slipped in dictation (a letter dropped,
//   doubled or swapped in a word of five letters or more: "Mehmt"), or as a user name: initials glued to a word
//   of five letters or more ("zkorkmaz"), or to a shorter one with digits after it ("yakin12"), or joined to
//   another of the person's words in camel case ("DenizYildiz");
// - as an initial with its dot ("Z.", "Z.A."), before or after the person's other words; letters with dots that
//   write a route of dosing ("i.v.", "p.o.") are no initials.
//
// A name word with an apostrophe after its first letter ("O'Brien", "N'Diaye") is one word, with the apostrophe or
// without; the apostrophe after the letter opens no suffix.
//
// A patient's or relative's name word is masked wherever it stands, alone as well, unless it is an ordinary word of
// the language used as a word. Whether it is one the dictionary says (lexicon.ts), never a list of ours: a name word
// it knows only as a proper name ("Sabri") is none, though another spelling of its letters is a word ("sabrı": only
// a text that writes that spelling, "Sabrı kalmamış", reads so); a name word it knows as a word of its own
// ("sevgi", "tekin", "kaya"), or a form of another word it knows (a slip that makes "oran", a join that makes
// "kanser", a user name that makes "yakın", two halves that are words: "hep güler"), is read as that word unless a
// mark makes it a name:
// - a capital inside a sentence ("Hasta Tekin taburcu"; not at its start, nor in a text of capitals; never a
//   month or a weekday, which are words);
// - a suffix after an apostrophe or a hyphen, also set apart by a space ("Tekin'in", "Tekin 'in", "Tekin-in");
// - another name word beside it: two of the person's words together are always the name, also where they read as
//   a weekday and a time of day ("Cuma Sabah"; but words of a list of things apart by commas are those things:
//   "Ferritin, demir, şeker normal", "Hasta sakin, tok."), and one of anybody's that is no ordinary word marks its
//   neighbour ("Dilan tekin");
// - for a newborn's record named for its family ("Yağmur Kuru Bebeği"), a word of a baby after it ("Kuru bebeği",
//   "KURU BB"; not "bebek" before a noun it qualifies: "Kuru bebek cildi");
// - an honorific or form of address before it, of the languages the hospital hears (Turkish "Sn.", "Sayın",
//   "Hanım"; Kurdish "Kak", "Birêz"; Arabic "Seyyid", "Ebu"; English "Mr", "Mrs"; French "Mme", "M."; German
//   "Herr", "Frau"), or one after it, itself inflected ("Zeynep hanıma", "Korkmaz Bey'in", "Aram Axa");
// - a label before it ("Soyadı:", "Nom:"), a word of kin before it ("kızı Sevgi aradı"), "adlı" or "isimli" after it
//   ("Sevgi adlı hasta"; not before the noun of a thing: "Damla adlı göz ilacı"), an initial beside it.
// A name word the dictionary knows only as another word inflected ("akar", "kalır", "korkmaz": verbs; "rahimi") is
// that word as it stands, in lower case or opening a sentence ("Burnu akar", "Korkmaz ve sakin bekledi"); with a
// capital inside a sentence, or opening one where the dictionary holds it as a proper name too ("Dursun ajite"), or
// alone on its line as a value ("- Rahimi"), it is the name, and the weak marks below make it one too. A slip read
// with a suffix glued ("karın" beside a Kader, "kırıcı" beside a Kılıç) is a word the dictionary was never asked, and
// so a name only where a mark says so; a name with a suffix glued that the dictionary reads as another word ("arası"
// beside an Aras) is that word. Only a name's last word takes a suffix ("Baharda çiçek" is no name), and a name takes
// a first or second person's possessive only as its last suffix ("alınmış" is no Ali's).
// Weaker marks count only for a word that is no ordinary word (and so, for a patient's, say nothing more): a suffix
// glued without an apostrophe, "Hasta" before, a word of the family after ("Korkmaz ailesine"). A doctor's name
// word alone is a colleague's only where such a mark says so. One word of a patient's name in the capitalised words
// right after a colleague's title ("Dr.", "Uzm. Dr."; "Hem." only with its dot) is a colleague's; the patient's full
// name there is still the patient's. A month word in a date ("3 Nisan'da", "Kasım ayında", "Eylül'de") is the
// date's. In a Markdown link's address a name word of a person the running text names is theirs.
//
// What is left, on purpose: a word joined of short name words that stands alone ("Dr. Nurcan" beside a patient "Nur
// Can"): such a word is another person's name; a name word of two letters alone; and an ordinary word at the start
// of a sentence, which no mark makes a name ("Demir düşük").

import { foldUnmarked, trLower } from '../turkish';
import type { Section } from './birthDates';
import { foldedWord } from './folding';
import { MONTH_OF_WORD } from './dates';
import { NO_DICTIONARY, type Lexicon } from './lexicon';
import {
  afterArticle,
  ARTICLES,
  articleRest,
  foreignLetters,
  capitalised,
  formsOf,
  inflectedForms,
  looseKey,
  readingsOf,
  skeleton,
  SLIP_LENGTH,
  slipSpellings,
  slipsOf,
  spellings,
  languageName,
  turkishForm,
} from './nameForms';
import { inflection, reinflect, reinflectLoose, suffixesOf } from './turkish';

export interface Found {
  start: number;
  end: number;
  mask: string;
  // it holds a whole value of the records (a whole name, a number), and so says more surely whose it is than a
  // part of another person's name that it overlaps
  whole: boolean;
  // a suffix written again after a name's mask: the mask it is written for
  after?: string;
  // how surely the name is the one the text's section means (2 the section's patient's, 1 a relative's of the
  // patient, 0 another's): of two persons read at one place, the surer one's mask is taken
  rank?: number;
}

// Titles of a doctor (masked with the name), and the honorifics written before a name.
export const TITLES = new Set(['prof', 'doc', 'dr', 'uzm', 'op', 'yrd', 'ogr', 'ars', 'gor', 'dt', 'hem']);
// The titles that stand directly before a colleague's name: a doctor's ("Dr.", "Uzm. Dr.", "Doç.", "Prof."), a
// lecturer's ("Arş. Gör.") and a nurse's ("Hem.", "Hemş."). "Op." (an operation), "Uzm." (an expert's opinion) or
// "Dt." alone are words of a note as often, and name no colleague.
const COLLEAGUE_TITLES = new Set(['dr', 'doc', 'prof', 'gor', 'hem', 'hems']);
// Honorifics and forms of address before a name, folded: Turkish ("Sayın", "Bay"; "Hanım" and "Bey" stand after
// the name, and the word after them goes on with the sentence: "Ayşe Hanım sağ kolunu…"); Kurdish ("Kak", "Mam",
// "Xal", "Birêz", "Apê"); Arabic ("Seyyid", "Şeyh", "Hacı", "Ebu", "Ümmü", "Molla"); English; French ("M.", "Mme",
// "Mlle"); German ("Herr", "Frau", "Hr.", "Fr."); Armenian ("Baron", "Digin", "Oriord"); Greek ("Kyria", "Kirios").
const BEFORE = new Set([
  ...['sn', 'say', 'sayin', 'bay', 'bayan', 'bn', 'bsn', 'haci'],
  ...['kak', 'kek', 'mam', 'xal', 'xale', 'birez', 'ape', 'apo', 'pirik'],
  ...['sayyid', 'sayyida', 'seyyid', 'seyyide', 'seyit', 'sheikh', 'seyh', 'haji', 'hajji', 'ebu', 'abu', 'umm'],
  ...['ummu', 'molla', 'mulla', 'ustaz', 'ustad', 'sidi'],
  ...['mr', 'mrs', 'ms', 'miss', 'mx', 'mister', 'madam'],
  ...['m', 'mme', 'mlle', 'monsieur', 'madame', 'mademoiselle'],
  ...['herr', 'frau', 'fraulein', 'frl', 'hr', 'fr'],
  ...['baron', 'digin', 'oriord', 'oriort'],
  ...['kyria', 'kyrios', 'kiria', 'kirios'],
  ...TITLES,
]);
// Abbreviations that are also words ("hem" both, "say" count, "op" the operation, "m" a metre): a title only with
// their dot.
const DOTTED = new Set(['hem', 'say', 'op', 'm', 'hr', 'fr']);
// A newborn's word after the name of the family it is named for, folded, with its suffixes ("bebeğinin"), and its
// abbreviation.
const BABY_AFTER = /^(?:bebek|bebeg(?:i|in|inin|ine|ini|inde|inden)|bebes(?:i|inin|ine|ini)|bb)$/;
// Words before a name that call the person the patient, without a colon ("Hasta Korkmaz ajite", "Bebek Korkmaz").
const PATIENT_WORDS = new Set(['hasta', 'hastamiz', 'hastanin', 'hastada', 'bebek']);
// Words a newborn's record writes with the name ("BEBEK ZEYNEP KORKMAZ", "Zeynep Korkmaz Bebeği"): they say whose
// baby it is, and are no name words.
const NEWBORN = new Set(['bebek', 'bebegi', 'bebesi']);
// Dosing routes and the like, written as letters with dots ("i.v.", "p.o."): never a person's initials.
const ROUTES = new Set(['iv', 'im', 'sc', 'po', 'id', 'sl', 'pr', 'ip', 'it', 'io', 'sk', 'ia', 'vs', 'no', 'dr']);
// Words of kin before a name, folded ("kızı Dilan aradı", "eşi Sevgi Hanım"; Kurdish "keça", "kurê"; English).
const KIN_BEFORE = new Set([
  ...['kizi', 'oglu', 'esi', 'karisi', 'kocasi', 'annesi', 'babasi', 'kardesi', 'kizkardesi', 'ablasi', 'abisi'],
  ...['agabeyi', 'torunu', 'gelini', 'damadi', 'yegeni', 'amcasi', 'dayisi', 'halasi', 'teyzesi', 'kuzeni'],
  ...['ninesi', 'dedesi', 'anneannesi', 'babaannesi', 'refakatcisi', 'yakini', 'vasisi'],
  ...['keca', 'kure', 'jina', 'mere'],
  ...['wife', 'husband', 'daughter', 'mother', 'father', 'brother', 'sister'],
]);
// Words of kin as a record's field of a relative writes them beside the name ("Bahar Demir (eşi)", "Oğlu Ahmet
// Kaya", "Kızı Gönül"), folded: no name words of the relative.
const KIN_NOUNS = new Set([
  ...KIN_BEFORE,
  ...['es', 'kiz', 'ogul', 'kari', 'koca', 'anne', 'baba', 'kardes', 'abla', 'abi', 'agabey', 'torun', 'gelin'],
  ...['damat', 'yegen', 'amca', 'dayi', 'hala', 'teyze', 'kuzen', 'nine', 'dede', 'anneanne', 'babaanne'],
  ...['refakatci', 'yakin', 'yakini', 'vasi', 'veli', 'velisi', 'enistesi', 'eniste', 'yenge', 'yengesi'],
]);
export const isKinWord = (folded: string) => KIN_NOUNS.has(folded);

// Words after a name that say it is one ("Sevgi adlı hasta", "Tekin isimli refakatçi").
const NAMED_AFTER = new Set(['adli', 'adinda', 'adindaki', 'isimli', 'isminde', 'ismindeki']);

// The nouns of things a ward names with "adlı" or "isimli" (a drug, its form, a test, a device, a programme), folded,
// with their suffixes: what such a word names is no person.
const THING_NOUNS =
  /^(?:ilac|krem|merhem|pomad|damla|surup|tablet|kapsul|ampul|flakon|preparat|urun|test|tetkik|cihaz|alet|program|protokol|solusyon|sprey|mama|diyet|sendrom|hastalik|bakteri|virus)/;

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
// Months and weekdays in full, of both languages: words, whatever case they are written in ("Cuma günü", "Kasım
// ayında"), also where they are a person's name.
const CALENDAR = new Set(
  [
    ...['ocak', 'şubat', 'mart', 'nisan', 'mayıs', 'haziran', 'temmuz', 'ağustos', 'eylül', 'ekim', 'kasım', 'aralık'],
    ...['january', 'february', 'march', 'april', 'june', 'july', 'august', 'september', 'october', 'november'],
    ...['december', 'pazartesi', 'salı', 'çarşamba', 'perşembe', 'cuma', 'cumartesi', 'pazar'],
    ...['monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday', 'sunday'],
  ].map(foldUnmarked),
);
// Words of the wording around names (labels, honorifics, words of address): never read as a user name.
const isWording = (word: string) =>
  MONTH_WORDS.has(word) || CALENDAR.has(word) || LABELS.has(word) || PATIENT_WORDS.has(word) || foldedAfter.has(word);
// Honorifics and words of address written after a name (they take suffixes: "hanıma", "Bey'in", "teyzenin"); Kurdish
// and Arabic ones too ("Xanim", "Axa", "Paşa").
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
  'hatun',
  'paşa',
  'xanim',
  'xatun',
  'axa',
  'xalo',
  'mamo',
  // a trade's or rank's title a given name takes after it ("Temel Usta", "Hasan Reis")
  'usta',
  'reis',
  'kaptan',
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
// The possessive of the third person glued to a word, folded ("Bayramı", "Kuzusu").
const POSSESSED = new Set(['i', 'u', 'si', 'su']);
// The shortest abbreviations of "Hanım" and "Bey" after a name ("Yıldız H.", "Umut By.", "Kaya B."): one only as a
// capital with its dot, as a letter alone is an initial or a word of another language otherwise.
const SHORT_AFTER = new Set(['h', 'b', 'by']);
// Those that address the name after them only where they open a line or clause.
const AFTER_FIRST = new Set([...AFTER_ABBREVIATIONS, 'hanim', 'hanimefendi', 'beyefendi', 'xanim', 'xatun']);
// Words that label the name after them ("Hasta adı:", "Adı Soyadı:", "Soyadı:"; Kurdish "Nav:", French "Nom:",
// German "Vorname:").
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
  'ziyaretci',
  'arayan',
  'gorusulen',
  'name',
  'surname',
  'patient',
  'nav',
  'nave',
  'pasnav',
  'nom',
  'prenom',
  'vorname',
  'nachname',
  'familienname',
]);

// Whether a word (folded) labels a name in a record's field ("Kızlık soyadı:", "Anne adı:").
export const isNameLabel = (folded: string) => LABELS.has(folded) || NAME_OF.has(folded) || PERSON_OWNERS.has(folded);

// Labels that name the name of what the word before them says ("Hasta adı", "İlaç adı"), and the words of a
// person that own a name, folded.
const NAME_OF = new Set(['ad', 'adi', 'isim', 'ismi', 'isimi', 'name', 'nom', 'nav', 'nave']);
const PERSON_OWNERS = new Set([
  ...['hasta', 'hastanin', 'hastamizin', 'anne', 'annenin', 'annesi', 'annesinin', 'baba', 'babanin', 'babasi'],
  ...['babasinin', 'es', 'esin', 'esinin', 'esi', 'yakin', 'yakini', 'yakininin', 'refakatci', 'refakatcinin'],
  ...['veli', 'velinin', 'velisi', 'vasi', 'vasinin', 'vasisi', 'bebek', 'bebegin', 'cocuk', 'cocugun', 'kisi'],
  ...['kisinin', 'hekim', 'hekimin', 'doktor', 'doktorun', 'hemsire', 'hemsirenin', 'kizlik', 'ilk', 'ikinci'],
  ...['patient', 'first', 'last', 'given', 'family', 'middle', 'maiden', 'full'],
]);

// Between the words of one name: marks a reader reads through, a Markdown hard break ("\\" at a line's end), any
// run of spaces (a column padded with them), as one, and nothing (a word in camel case).
const NAME_GAP = /^[\s,._+*~`/\\|;:^()[\]{}<>"“”„«»‹›=&·•-]{1,8}$|^$/;
const nameGap = (gap: string) => NAME_GAP.test(gap.replace(/[ \t]{2,}/g, ' '));
// Within one run of text: nothing (a word in camel case), spaces on one line, emphasis marks, a hyphen or caret
// joining two words ("Hans-Peter", "KORKMAZ^ZEYNEP").
const CLOSE_GAP = /^(?:[ \t\u00a0*_~`]*|[*_~`]*[-^_][*_~`]*)$/;
// Between an honorific or title and the name ("Sn. Korkmaz", "Doç.Dr.Tan", "Sayın (Korkmaz)").
const BEFORE_GAP = /^[.\s*_~`|]{1,6}[(["“«]{0,2}[*_~`]*$/;
// Between a name and the honorific after it ("Korkmaz Hanım", "(Zeynep) Hanım").
const AFTER_GAP = /^[*_~`]*[)\]"”»]?[\s*_~`,|-]{1,6}$/;
// Between a label and the name ("Soyadı: Korkmaz", "| Adı | Zeynep |", "Adı: (Zeynep)", "Ziyaretçi - Zehra").
const LABEL_GAP = /^[\s*_~`]*(?:[:=|]|\s[-–—])[\s*_~`|]*[(["“«]{0,2}[*_~`]*$/;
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

// Whose a name is: it chooses the mask, and whether one word of it alone is the person's.
export type PersonKind = 'patient' | 'relative' | 'doctor';

interface Person {
  mask: string;
  // the mask's last word, which takes the suffixes of a name it replaces
  maskWord: string;
  // name word's key (nameForms.ts) → as the records write it
  words: Map<string, string>;
  // the keys of the name words that are ordinary words of the language, as a text in Turkish letters writes them
  ordinary: Set<string>;
  // the keys of the name words the dictionary knows only as another word inflected ("akar", "korkmaz"): ordinary
  // words as they stand, never with a suffix glued
  inflectedWord: Set<string>;
  // those the dictionary also holds as a proper name ("Dursun"): with a capital they are the name
  properToo: Set<string>;
  // the keys of the name words another language's letters write, whose key is an ordinary word ("Jan", key "can"):
  // a text that writes the key's letters writes the word
  respelled: Set<string>;
  // a newborn named for its family ("Yağmur Kuru Bebeği"): a name word of it before a word of a baby is the name
  newborn: boolean;
  // the keys of the name words the dictionary holds as proper names only, written with no dotless "ı" ("Sabri")
  proper: Set<string>;
  // the other keys a name word is read with (other readings of its letters, the name after its article) → its key
  aliases: Map<string, string>;
  initials: Set<string>;
  kind: PersonKind;
  doctor: boolean;
  // the indexes of the patients (in the report's order) the person is, and of those the person is a relative of
  patients: Set<number>;
  relativeOf: Set<number>;
}

// What a token of text is of a person.
interface Role {
  kind: 'word' | 'inflected' | 'joined' | 'user' | 'initial' | 'article';
  // how many of the person's name words it holds
  count: number;
  // a join of short words only ("nurcan"), which alone is rather another person's name
  short?: boolean;
  // the name word that ends it, as written, and the suffix glued to it (folded)
  stem?: string;
  suffix?: string;
  // the keys of the name words it is made of, run together (without the suffix)
  keys?: string;
  // a user name of a word shorter than five letters counts only with its digits ("nak57", "yakin12")
  needsDigits?: boolean;
  // a name word with its last letter softened ("Ahmed"): one only before a suffix that begins with a vowel
  softened?: boolean;
  // a user name with the initials after the word ("zeynepk57"), never read into letters spaced apart
  initialsAfter?: boolean;
  // the token read so is an ordinary word of the language (the dictionary's): a name only where a mark says so
  ordinary?: boolean;
  // read through a slip of dictation of a name word
  slip?: boolean;
  // a name word the dictionary knows only as another word inflected ("korkmaz", "akar"), as written: an ordinary
  // word that the weak marks still make a name ("Korkmaz ailesine", "HASTAMIZ KORKMAZ")
  inflectedWord?: boolean;
  // read through the loose key only (another transcription of the name): a name only where a mark says so
  loose?: boolean;
  // a user name that a slip reads too ("korkmazz57", "korkmazz"): the slip's reading where no digits follow
  fallback?: Role;
  // a name word with an honorific glued to it ("FatmaHanım", "Alibey"): marked as a name
  titled?: boolean;
}

interface Token {
  start: number;
  end: number;
  word: string;
  // the suffix written after an apostrophe or a hyphen ("Korkmaz'ın", "Kasapyan-lar"): its range and letters
  suffix?: { start: number; end: number; word: string };
  // a word written in two halves that are each an ordinary word, apart by a space ("hep güler")
  wordsApart?: boolean;
}

// The Arabic article written apart from the name after it.
const ARTICLE_WORDS = new Set(['al', 'el', 'ul', 'il']);

// Whether a word of consonants is an abbreviation of a name word's key: its first letter, then others of its
// consonants in order ("mhd", "mhmd" of "mohamed").
function abbreviates(short: string, key: string): boolean {
  if (short[0] !== key[0]) return false;
  let at = 1;
  for (const c of key.slice(1)) if (at < short.length && c === short[at]) at++;
  return at === short.length;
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

// Whether token k is a month or weekday in a date: a month beside a day number or a year, or before "ayı"
// ("Kasım ayında"); a weekday before "günü" or a time of day ("Cuma günü", "Pazartesi sabah"); either with a suffix
// of time after an apostrophe ("Nisan'da", "Kasım'dan beri", "Cuma'ya kadar").
const WEEKDAYS = new Set(['pazartesi', 'salı', 'çarşamba', 'perşembe', 'cuma', 'cumartesi', 'pazar'].map(foldUnmarked));
function inDate(text: string, tokens: Token[], k: number): boolean {
  const t = tokens[k];
  const month = t.word.length >= 3 && MONTH_WORDS.has(t.word);
  const weekday = WEEKDAYS.has(t.word);
  if (!month && !weekday) return false;
  const end = t.suffix ? t.suffix.end : t.end;
  const next = tokens[k + 1];
  const nextWord = next !== undefined && /^\s+$/.test(text.slice(end, next.start)) ? next.word : '';
  if (t.suffix && /^[dt][ae]/.test(t.suffix.word)) return true;
  if (t.suffix && /^y?[ae]$/.test(t.suffix.word) && nextWord === 'kadar') return true;
  if (weekday) return /^(?:gunu|gun|sabah|sabahi|aksam|aksami|ogle|gecesi|gece)$/.test(nextWord);
  if (/\d[.\s]{0,2}$/.test(text.slice(Math.max(0, t.start - 3), t.start))) return true;
  if (/^[\s,.]{1,2}'?\d{2,4}(?!\d)/.test(text.slice(end, end + 8))) return true;
  return /^ay(?:i|in|ina|inda|indan|inin)?$/.test(nextWord);
}

// Where a word written in camel case ("DenizYildiz") begins its second word: a capital after small letters, each
// part two letters or more; -1 for any other word.
function camelCut(t: Token, capital: (at: number) => boolean): number {
  const cuts: number[] = [];
  for (let at = t.start + 2; at <= t.end - 2; at++) if (capital(at) && !capital(at - 1)) cuts.push(at);
  return cuts.length === 1 && !capital(t.start + 1) ? cuts[0] : -1;
}

// A token's roles without those of a softened name word that no suffix beginning with a vowel follows; a word of
// five letters or more written so is a slip of dictation ("Ahmed", "Sirvard"), and stays.
function softenedOnly(roles: Map<number, Role> | null, t: Token): Map<number, Role> | null {
  if (!roles || isVowel(t.suffix?.word[0]) || ![...roles.values()].some((r) => r.softened)) return roles;
  const out = new Map([...roles].filter(([, r]) => !r.softened || t.word.length >= SLIP_LENGTH));
  return out.size ? out : null;
}

export class NameMatcher {
  readonly persons: Person[] = [];
  private readonly byWord = new Map<string, number[]>();
  // the slips of dictation of the name words of five letters or more: the slip's key → whose word it is, and
  // whether the slip is an ordinary word ("oran" of Orhan)
  private readonly bySlip = new Map<string, { p: number; key: string; ordinary: boolean }[]>();
  // the first two letters of every name word and slip: a word that holds one begins with one of them
  private readonly heads = new Set<string>();
  // the forms of name words that are no ordinary words which, with a suffix glued, are another word of the
  // language ("türkçe", "türkü" beside a name Türk), folded
  private readonly otherWords = new Set<string>();
  // the names of languages made of name words ("arnavutca"), folded
  readonly languages = new Set<string>();
  private readonly roles = new Map<string, Map<number, Role> | null>();
  // the loose keys of the name words (nameForms.ts), with their vowels and (of words of five letters or more)
  // without: a key → whose word it reads and which
  private readonly byLooseVowels = new Map<string, { p: number; key: string }[]>();
  private readonly byLoose = new Map<string, { p: number; key: string }[]>();
  // the name words of the persons added, as keys
  private readonly known = new Map<string, number>();
  // the beginnings of name words of five letters or more, where a word written in two halves may be cut
  private readonly prefixes = new Set<string>();

  // `masks`: what stands for a patient's name, a relative's and a doctor's; `lexicon`: the dictionary's answers
  // about the forms of the names (nameQuestions), none: no name word is an ordinary word
  // the words of the masks, folded
  readonly maskPhrases: string[][];

  constructor(
    private readonly masks: { patient: string; doctor: string; relative?: string },
    private readonly lexicon: Lexicon = NO_DICTIONARY,
  ) {
    this.maskPhrases = [masks.patient, masks.doctor, masks.relative ?? masks.patient].map((m) =>
      foldUnmarked(m).split(/\s+/),
    );
  }

  private knownAny(words: string[]): boolean {
    return words.some((w) => this.lexicon.known(w));
  }

  // Whether the dictionary reads `form` (a name word `lower` with a suffix) as a word of its own: one it knows, not
  // as the name's letters inflected nor as a shorter word the name begins with ("seline" is "sel" inflected).
  private anotherWord(form: string, lower: string): boolean {
    if (!this.lexicon.known(form)) return false;
    const stems = this.lexicon.stems(form).map(trLower);
    // a shorter word the name begins with reads the name's own inflection only where the name is itself read as
    // that word ("selin" is "sel" with "-in"); of a name no word ("aras"), the form is the other word ("arası")
    const nameIsWord = this.lexicon.known(lower);
    return stems.length === 0 || stems.some((stem) => stem !== lower && (!lower.startsWith(stem) || !nameIsWord));
  }

  // `values`: the person's names as the records write them (folded by `fold`); `patient`: the index of the patient
  // whose record names the person (the patient, or the patient's relative).
  add(values: string[], kind: PersonKind, min: number, fold: (s: string) => string, patient = 0): void {
    const doctor = kind === 'doctor';
    const words = new Map<string, string>();
    let newborn = false;
    for (const v of values) {
      const nfc = v.normalize('NFC');
      // a name word with an apostrophe after its first letter ("O'Brien", "D’Souza") is one word, written with it
      // or without ("OBrien"), as its rest is a word of the name too
      const oneLetter = [...nfc.matchAll(/(?<![\p{L}\p{M}])(\p{L})['’‘`ʼ](\p{L}[\p{L}\p{M}]*)/gu)].map((m) => [
        m[1] + m[2],
      ]);
      for (const [w] of [...oneLetter, ...nfc.matchAll(/[\p{L}\p{M}]+/gu)]) {
        const f = fold(w);
        if (f.length < 2 || !/^\p{L}+$/u.test(f)) continue;
        const key = skeleton(f);
        if (words.has(key)) continue;
        if (!doctor && NEWBORN.has(f)) newborn = true;
        if (doctor ? TITLES.has(f) : NEWBORN.has(f)) continue;
        words.set(key, w);
      }
    }
    // One name word stands alone only when it is the person's whole name, and is long enough not to be anything
    // else; it is then found without a mark.
    if (words.size === 0 || (words.size === 1 && [...words.keys()][0].length < min)) return;
    // two people of one name are one person here (every place found once)
    const key = `${kind[0]}:${[...words.keys()].sort().join(' ')}`;
    const same = this.known.get(key);
    if (same !== undefined) {
      // a newborn named for its mother is hers too ("Yağmur Kuru Bebeği")
      this.persons[same].newborn ||= newborn;
      if (kind === 'patient') this.persons[same].patients.add(patient);
      if (kind === 'relative') this.persons[same].relativeOf.add(patient);
      return;
    }
    this.known.set(key, this.persons.length);
    const index = this.persons.length;
    const mask =
      kind === 'doctor'
        ? this.masks.doctor
        : kind === 'relative'
          ? (this.masks.relative ?? this.masks.patient)
          : this.masks.patient;
    // An ordinary word of its own (the dictionary's headword, not only another word inflected: "selin" is "sel" with
    // "-in"); a name written in another alphabet's letters is one where its Turkish form is a word ("Qadir",
    // "kadir").
    const ordinary = new Set<string>();
    const lex = this.lexicon;
    // A name the dictionary holds as a proper name only ("Sabri", which it does not know in lower case) is a name,
    // though another spelling of its letters is a word ("sabrı").
    const properName = (written: string) =>
      lex.known(capitalised(written)) && !lex.known(trLower(written.normalize('NFC')));
    const isWord = (written: string) =>
      (!properName(written) && formsOf(written).some((w) => lex.headword(w))) ||
      (turkishForm(written) !== trLower(written.normalize('NFC')) && this.knownAny(formsOf(turkishForm(written))));
    for (const [k, written] of words) if (isWord(written)) ordinary.add(k);
    // A name word the dictionary knows only as another word inflected ("akar", "kalır", "korkmaz", "soyadı"): as it
    // stands it is that word, though with a suffix glued ("Korkmazın") it is still the name's.
    const inflectedWord = new Set(
      [...words]
        .filter(([k, w]) => !ordinary.has(k) && !properName(w) && lex.known(trLower(w.normalize('NFC'))))
        .map(([k]) => k),
    );
    // of those, the ones it also holds as a proper name ("Dursun", "Yılmaz"): with a capital, also at the start of a
    // sentence, the name
    const properToo = new Set([...inflectedWord].filter((k) => lex.headword(capitalised(words.get(k)!))));
    const proper = new Set([...words].filter(([, w]) => properName(w) && !trLower(w).includes('ı')).map(([k]) => k));
    const respelled = new Set(
      [...words].filter(([k, w]) => !ordinary.has(k) && k !== fold(w) && this.knownAny(spellings(k))).map(([k]) => k),
    );
    // Each name word's other keys: the other readings of its letters ("Chahine" as "Şahine"; a word of another
    // script as its languages romanise it: "Григорій" as "Hryhoriy"), and after an article the name that follows it,
    // alone and with the article in its other vowels ("Alhouda": "Houda", "Elhouda").
    const aliases = new Map<string, string>();
    for (const [k, written] of words) {
      const romanised = (foldedWord(written)?.readings ?? []).map(skeleton);
      for (const other of [...readingsOf(fold(written)).slice(1), ...romanised]) {
        if (words.has(other)) continue;
        aliases.set(other, k);
        if (ordinary.has(k)) ordinary.add(other);
      }
      const rest = afterArticle(k);
      if (rest === null || doctor) continue;
      for (const a of ARTICLES) if (!words.has(a + rest)) aliases.set(a + rest, k);
      if (words.has(rest)) continue;
      aliases.set(rest, k);
      const restWritten = articleRest(written);
      if (restWritten !== null && isWord(restWritten)) ordinary.add(rest);
    }
    this.persons.push({
      mask,
      maskWord: mask.split(' ').pop()!,
      words,
      ordinary,
      inflectedWord,
      properToo,
      respelled,
      proper,
      newborn,
      aliases,
      initials: new Set([...words].flatMap(([k, w]) => [k[0], fold(w)[0]])),
      kind,
      doctor,
      patients: new Set(kind === 'patient' ? [patient] : []),
      relativeOf: new Set(kind === 'relative' ? [patient] : []),
    });
    for (const [alias] of aliases) {
      const list = this.byWord.get(alias);
      if (list) list.push(index);
      else this.byWord.set(alias, [index]);
      this.heads.add(alias.slice(0, 2));
    }
    // the loose keys of every key, for a text that writes the name in another transcription (not a doctor's)
    if (!doctor)
      for (const k of [...words.keys(), ...aliases.keys()]) {
        const own = aliases.get(k) ?? k;
        const add = (map: Map<string, { p: number; key: string }[]>, loose: string) => {
          const at = map.get(loose) ?? [];
          if (!at.some((e) => e.p === index)) at.push({ p: index, key: own });
          map.set(loose, at);
        };
        add(this.byLooseVowels, looseKey(k, true));
        const consonants = looseKey(k, false);
        if (k.length >= SLIP_LENGTH && consonants.length >= 2) add(this.byLoose, consonants);
      }
    for (const [w, written] of words) {
      if (!ordinary.has(w)) {
        const lower = trLower(turkishForm(written));
        for (const form of inflectedForms(lower)) if (this.anotherWord(form, lower)) this.otherWords.add(fold(form));
        // the name of a language the dictionary holds as a word of its own ("Arnavutça" beside a surname Arnavut),
        // written with a capital wherever it stands
        const language = languageName(lower);
        if (this.lexicon.headword(language)) this.languages.add(fold(language));
      }
      const list = this.byWord.get(w);
      if (list) list.push(index);
      else this.byWord.set(w, [index]);
      this.heads.add(w.slice(0, 2));
      if (w.length >= SLIP_LENGTH) for (let k = 2; k < w.length - 1; k++) this.prefixes.add(w.slice(0, k));
      // slips of dictation, of patients' and relatives' words
      if (doctor) continue;
      for (const slip of slipsOf(trLower(turkishForm(written)))) {
        const s = skeleton(fold(slip));
        if (s === w || s.length < 2) continue;
        // a word of the language in any spelling a text may hold it in ("bası", "başı" of Basri's "basi")
        // (or in the letters of its key, as the text writes it: "kar" of Kader's slip "kaer")
        const ordinary = this.knownAny(slipSpellings(slip)) || this.knownAny(spellings(s));
        const at = this.bySlip.get(s) ?? [];
        const same = at.find((e) => e.p === index && e.key === w);
        // two spellings of one slip (c and ç): a word if either is
        if (same) same.ordinary ||= ordinary;
        else at.push({ p: index, key: w, ordinary });
        this.bySlip.set(s, at);
        this.heads.add(s.slice(0, 2));
      }
    }
    this.roles.clear();
  }

  get empty(): boolean {
    return this.persons.length === 0;
  }

  // Person p's name word at `head` (a key), as written, or (`slips`) slipped.
  private stemAt(
    p: number,
    head: string,
    slips: boolean,
  ): { key: string; written: string; ordinary: boolean; slip?: boolean } | null {
    const person = this.persons[p];
    const key = person.words.has(head) ? head : person.aliases.get(head);
    if (key !== undefined) return { key, written: person.words.get(key)!, ordinary: person.ordinary.has(head) };
    const slip = slips ? this.bySlip.get(head)?.find((e) => e.p === p) : undefined;
    return slip ? { key: slip.key, written: person.words.get(slip.key)!, ordinary: slip.ordinary, slip: true } : null;
  }

  // Whether the token and the next, uninflected and apart by a space, are two name words of one person ("Cuma
  // Sabah"): two name words together are the name, also where they read as a weekday and a time of day.
  pairBegins(text: string, tokens: Token[], k: number): boolean {
    const [t, next] = [tokens[k], tokens[k + 1]];
    if (!next || t.suffix || !/^[ \t\u00a0]+$/.test(text.slice(t.end, next.start))) return false;
    const first = this.roleOf(t.word);
    const second = this.roleOf(next.word);
    if (!first || !second) return false;
    for (const [p, r] of first) {
      const s = second.get(p);
      if (r.kind === 'word' && s?.kind === 'word' && r.keys !== s.keys) return true;
    }
    return false;
  }

  // Whether name words run together make an ordinary word ("kanser" of Kan and Ser): then no join.
  private joinIsWord(keys: string): boolean {
    return this.knownAny(spellings(keys));
  }

  // How `word` (a key of the folded text) is a part of person p's name: made of the person's name words, joined
  // and the last one inflected; best first: most words. Slips of dictation (`slips`) are read only where the name
  // words as written read nothing ("Çiçeğin" is Çiçek's, not the slip "Çiçeg" inflected).
  private made(word: string, p: number, depth: number, slips = false): Role | null {
    const at = this.stemAt(p, word, slips);
    const inflectedWord = at !== null && !at.ordinary && !at.slip && this.persons[p].inflectedWord.has(at.key);
    if (at)
      return {
        kind: 'word',
        count: 1,
        stem: at.written,
        keys: at.key,
        short: word.length <= 3,
        ordinary: at.ordinary || inflectedWord,
        inflectedWord,
        slip: at.slip,
      };
    let best: Role | null = null;
    for (let k = 2; k < word.length; k++) {
      // the name word as written, or with its last p, ç, t or k softened before a suffix ("Ahmedin", "Burağa")
      let head = word.slice(0, k);
      let stem = this.stemAt(p, head, slips);
      if (stem === null && k >= 3) {
        const hard = hardened(head);
        stem = hard === null ? null : this.stemAt(p, hard, slips);
        if (stem === null || !isVowel(word[k])) continue;
        head = hard!;
      }
      if (stem === null) continue;
      // the stem inflected; a stem of two letters takes no suffix without an apostrophe ("Akın" is a name, not Ak's)
      if (k >= 3 && !best) {
        const suffix = inflection(word, head, stem.written);
        if (suffix !== null)
          best = {
            kind: 'inflected',
            count: 1,
            stem: stem.written,
            suffix,
            keys: stem.key,
            short: k <= 3,
            // a name word with a suffix that makes another word of the language ("türkçe") reads as that word; a
            // slip read with a suffix glued is a reading of a word the dictionary was never asked ("karın" is no
            // Kader's), and so a name only where a mark says so
            ordinary: stem.ordinary || stem.slip === true || this.otherWords.has(word),
            slip: stem.slip,
          };
      }
      if (depth > 0 && word.length - k >= 2 && head === word.slice(0, k)) {
        const rest = this.made(word.slice(k), p, depth - 1, slips);
        if (rest && (!best || rest.count + 1 > best.count) && !this.joinIsWord(head + rest.keys)) {
          best = {
            kind: 'joined',
            count: rest.count + 1,
            stem: rest.stem,
            suffix: rest.suffix,
            keys: head + rest.keys,
            short: k <= 3 && rest.short === true,
          };
        }
      }
    }
    return best;
  }

  // The persons a word (folded) belongs to and how.
  roleOf(folded: string): Map<number, Role> | null {
    let hit = this.roles.get(folded);
    if (hit !== undefined) return hit;
    // each reading of the word's letters, the first that is someone's for each person
    const readings = readingsOf(folded);
    const out = this.rolesOf(readings[0]);
    for (const other of readings.slice(1))
      for (const [p, r] of this.rolesOf(other)) if (!out.has(p) && r.kind !== 'user') out.set(p, r);
    // a name after the Arabic article, written as one word ("Elkhatib", "alhtib" of Arabic letters)
    const rest = afterArticle(readings[0]);
    if (rest !== null)
      for (const [p, r] of this.rolesOf(rest)) if (!out.has(p) && r.kind === 'word' && !r.ordinary) out.set(p, r);
    this.looseRoles(folded, readings, out);
    // a word written in the letters of a key that is a word of the language is that word ("can", "canı" beside a
    // patient Jan): another transcription reads only letters the language does not write
    if (readings[0] === folded)
      for (const [p, r] of out) if (r.keys !== undefined && this.persons[p].respelled.has(r.keys)) r.ordinary = true;
    // months and weekdays are words, whoever bears their name; a word written with another alphabet's letters is none
    // (but read loosely it is still another's word unless a mark says whose)
    if (CALENDAR.has(folded)) for (const r of out.values()) r.ordinary = true;
    else if (foreignLetters(folded)) for (const r of out.values()) r.ordinary = r.loose === true;
    hit = out.size ? out : null;
    this.roles.set(folded, hit);
    return hit;
  }

  // The persons whose name another transcription of a word (its keys) writes, but for those in `out`: through the
  // loose keys (nameForms.ts), without vowels where the name word has five letters or more. Such a reading is a
  // name only where a mark says so.
  private looseRoles(folded: string, readings: string[], out: Map<number, Role>): void {
    if (folded.length < 3) return;
    const add = (e: { p: number; key: string }) => {
      if (out.has(e.p)) return;
      const person = this.persons[e.p];
      out.set(e.p, {
        kind: 'word',
        count: 1,
        stem: person.words.get(e.key),
        keys: e.key,
        ordinary: true,
        loose: true,
      });
    };
    for (const key of readings) {
      for (const e of this.byLooseVowels.get(looseKey(key, true)) ?? []) add(e);
      const consonants = looseKey(key, false);
      if (consonants.length >= 2) for (const e of this.byLoose.get(consonants) ?? []) add(e);
      // the name after the Arabic article written as one word with it, in consonants ("alhsn" of الحسن)
      const rest = /^(?:al|el)/.test(key) ? looseKey(key.slice(2), false) : '';
      if (rest.length >= 3) for (const e of this.byLoose.get(rest) ?? []) add(e);
    }
  }

  // The persons a key of a word is a part of the name of, and how.
  private rolesOf(word: string): Map<number, Role> {
    const out = new Map<number, Role>();
    if (word.length === 1) {
      this.persons.forEach((person, p) => {
        if (person.initials.has(word)) out.set(p, { kind: 'initial', count: 0 });
      });
    } else {
      // a word that is some person's name word is that word, never a join, slip or user name of another's
      const someones = this.byWord.get(word);
      const hard = someones ? null : hardened(word);
      if (someones) for (const p of someones) out.set(p, this.made(word, p, 0)!);
      else if (hard !== null && this.byWord.has(hard))
        for (const p of this.byWord.get(hard)!)
          out.set(p, {
            kind: 'word',
            count: 1,
            stem: this.persons[p].words.get(hard),
            keys: hard,
            softened: true,
            ordinary: this.persons[p].ordinary.has(hard),
          });
      else if (this.heads.has(word.slice(0, 2))) {
        // the name words as written first; a person none of whose words reads the token, through their slips (never
        // one with an ordinary word the token begins with: "güzelli" is Güzel's word with an ending, not "Güzell")
        const slipless = (p: number) => [...this.persons[p].ordinary].some((w) => word.startsWith(w));
        for (const slips of [false, true]) {
          const tried = new Set<number>(out.keys());
          if (slips)
            for (const e of this.bySlip.get(word) ?? []) {
              if (tried.has(e.p) || slipless(e.p)) continue;
              tried.add(e.p);
              out.set(e.p, this.made(word, e.p, 0, true)!);
            }
          for (let k = 2; k < word.length; k++) {
            const hard = hardened(word.slice(0, k));
            const stems = slips
              ? (this.bySlip.get(word.slice(0, k)) ?? []).map((e) => e.p)
              : [...(this.byWord.get(word.slice(0, k)) ?? []), ...(hard ? (this.byWord.get(hard) ?? []) : [])];
            for (const p of stems) {
              if (tried.has(p) || (slips && slipless(p))) continue;
              tried.add(p);
              const role = this.made(word, p, 2, slips);
              if (role) out.set(p, role);
            }
          }
        }
      }
      // a name word with an honorific or title glued after it, which may be inflected ("FatmaHanım", "Alibey",
      // "Temelustaya"): the name, marked as one
      if (!someones && word.length >= 5)
        for (let k = 2; k <= word.length - 2; k++) {
          const people = this.byWord.get(word.slice(0, k));
          if (!people || afterWordOf(word.slice(k)) !== 'address') continue;
          for (const p of people) {
            const at = this.stemAt(p, word.slice(0, k), false);
            if (at && out.get(p)?.kind !== 'word')
              out.set(p, { kind: 'word', count: 1, stem: at.written, keys: at.key, titled: true });
          }
        }
      // user names: one or two initials of the person's other words glued to a name word; never a word of the
      // language ("kasım" is no K. Asım, "yakın" no Y. Akın) or of the wording around names
      if (!someones && !isWording(word) && !this.knownAny(spellings(word))) {
        for (const n of [1, 2]) {
          const rest = word.slice(n);
          if (rest.length < 3) continue;
          for (const p of this.byWord.get(rest) ?? []) {
            const slipped = out.get(p);
            if (slipped && !slipped.slip) continue;
            const person = this.persons[p];
            const others = new Set([...person.words.keys()].filter((w) => w !== rest).map((w) => w[0]));
            if ([...word.slice(0, n)].every((c) => others.has(c)))
              out.set(p, {
                kind: 'user',
                count: 2,
                stem: person.words.get(rest),
                needsDigits: rest.length < 5,
                fallback: slipped,
              });
          }
          // the initials after the word, with digits after them ("zeynepk57")
          const head = word.slice(0, -n);
          if (head.length < 3) continue;
          for (const p of this.byWord.get(head) ?? []) {
            const slipped = out.get(p);
            if (slipped && !slipped.slip) continue;
            const person = this.persons[p];
            const others = new Set([...person.words.keys()].filter((w) => w !== head).map((w) => w[0]));
            if ([...word.slice(-n)].every((c) => others.has(c)))
              out.set(p, {
                kind: 'user',
                count: 2,
                stem: person.words.get(head),
                needsDigits: true,
                initialsAfter: true,
                fallback: slipped,
              });
          }
        }
      }
    }
    return out;
  }

  // Whether a text (an e-mail address's local part) holds a name word of a patient or relative of three letters or
  // more as a word of its own, or with the initials of the person's other words glued to it ("demir1979",
  // "s.kaya", "skaya61").
  holdsNameWord(text: string): boolean {
    for (const [w] of text.matchAll(/\p{L}{3,}/gu)) {
      for (const [p, r] of this.roleOf(w) ?? []) {
        if (this.persons[p].doctor || r.loose) continue;
        if (r.kind === 'word' || r.kind === 'user' || (r.kind === 'joined' && !r.short)) return true;
      }
    }
    return false;
  }

  // Whether a name word (as written) cut after `at` letters is two ordinary words ("hep güler").
  private halvesAreWords(written: string, at: number): boolean {
    const c = [...trLower(turkishForm(written))];
    if (at < 2 || at > c.length - 2) return false;
    return this.knownAny(formsOf(c.slice(0, at).join(''))) && this.knownAny(formsOf(c.slice(at).join('')));
  }

  // Whether `suffix` is a suffix sequence of a name word `word` (folded).
  private suffixOfName(suffix: string, word: string): boolean {
    const roles = this.roleOf(word);
    if (!roles) return false;
    for (const r of roles.values()) if (r.kind === 'word' && isSuffixOf(suffix, r.stem!)) return true;
    return false;
  }

  // `options`: what the page knows of the folded text's units besides their letters, and where the text stands.
  find(text: string, found: Found[], options: FindOptions = {}): void {
    const capital = options.capital ?? (() => false);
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
    // the words cut in camel case of which one part only may be a name: a place that ends or begins at the cut
    // takes the whole word
    const cuts: [number, number, number][] = [];
    for (const m of text.matchAll(/\p{L}+/gu)) {
      const t: Token = { start: m.index, end: m.index + m[0].length, word: m[0] };
      const group = hidden.length ? inHidden(t.start) : -1;
      if (!groups.has(group)) groups.set(group, []);
      const list = groups.get(group)!;
      const last = list[list.length - 1];
      // a suffix after an apostrophe (or a backtick standing for one) belongs to the word before it, also where
      // markup stands between them ("<b>Korkmaz</b>'ın", "**Korkmaz**'ın")
      const between = last ? t.start - last.end : 0;
      // a letter before an apostrophe that begins a name word ("O'Brien", "D'Souza", "N'Diaye"): the letter, the
      // apostrophe and the rest are one word, never a word and its suffix
      if (
        last &&
        !last.suffix &&
        between === 1 &&
        last.word.length === 1 &&
        (text[last.end] === "'" || text[last.end] === '`') &&
        this.byWord.has(skeleton(last.word + t.word))
      ) {
        last.end = t.end;
        last.word += t.word;
        continue;
      }
      if (
        last &&
        !last.suffix &&
        between >= 1 &&
        (between === 1
          ? text[last.end] === "'" ||
            text[last.end] === '`' ||
            // after a hyphen only a suffix of the name ("Kasapyan-lar"; "Ayşe-Nur" is two names)
            (text[last.end] === '-' && this.suffixOfName(t.word, last.word))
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
      // a word joined in camel case that reads as nobody's word as a whole ("DenizYildiz", a user or file name) is
      // its words, with nothing between them, where both are one person's; where one is a name word that is no word
      // of the language ("OkaforKlinik", "McDonald") the whole word is masked, never a part of it ("AliExpress"
      // stays whole: "Ali" is a word)
      const inner = this.roleOf(t.word) === null ? camelCut(t, capital) : -1;
      if (inner > 0) {
        const head = this.roleOf(text.slice(t.start, inner));
        const tail = this.roleOf(text.slice(inner, t.end));
        const noWord = (r: Map<number, Role> | null) =>
          [...(r?.values() ?? [])].some((x) => x.kind !== 'initial' && !x.ordinary && !x.loose);
        const one = head !== null && tail !== null && [...head.keys()].some((p) => tail.has(p));
        if (one || noWord(head) || noWord(tail)) {
          if (!one) cuts.push([t.start, inner, t.end]);
          list.push({ start: t.start, end: inner, word: text.slice(t.start, inner) });
          list.push({ start: inner, end: t.end, word: text.slice(inner, t.end) });
          continue;
        }
      }
      list.push(t);
    }
    const from = found.length;
    // the running text first: the persons it names are read in its links' addresses
    const named = new Set<number>();
    this.findIn(text, groups.get(-1)!, hidden, found, named, false, options);
    for (const [group, tokens] of groups) {
      // a Markdown link's address; what an HTML tag written as text holds is read on its own
      if (group !== -1)
        this.findIn(text, tokens, hidden, found, named, text.startsWith('](', hidden[group][0]), options);
    }
    for (const [start, cut, end] of cuts)
      for (let k = from; k < found.length; k++) {
        const f = found[k];
        if (f.end === cut && f.start >= start) found[k] = { ...f, end };
        else if (f.start === cut && f.end <= end) found[k] = { ...f, start };
      }
  }

  // The text between two places with the hidden markup taken out.
  static gapOf(text: string, from: number, to: number, hidden: [number, number][]): string {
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
  static firstEndingAfter(ranges: [number, number][], pos: number): number {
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
  merged(text: string, tokens: Token[], hidden: [number, number][]): Token[] {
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
      const between = next ? gap(t, next) : '';
      if (next && !t.suffix && this.prefixes.has(skeleton(t.word)) && SPLIT_GAP.test(between)) {
        const roles = this.roleOf(t.word + next.word);
        const whole =
          roles &&
          [...roles.values()].filter((r) => (r.kind === 'word' || r.kind === 'inflected') && r.stem!.length >= 5);
        if (whole && whole.length) {
          const apart = [...roles!.keys()].every((p) => this.roleOf(t.word)?.has(p) && this.roleOf(next.word)?.has(p));
          if (!apart) {
            // halves that are words of their own, apart by a space, are those words unless a mark says otherwise
            const wordsApart =
              !between.includes('-') && whole.every((r) => this.halvesAreWords(r.stem!, [...t.word].length));
            out.push({ start: t.start, end: next.end, word: t.word + next.word, suffix: next.suffix, wordsApart });
            i++;
            continue;
          }
        }
      }
      out.push(t);
    }
    return out;
  }

  // Reads one run of text (or a link's address) for names, step by step (NameReading).
  private findIn(
    text: string,
    raw: Token[],
    hidden: [number, number][],
    found: Found[],
    named: Set<number>,
    address: boolean,
    options: FindOptions,
  ): void {
    const reading = new NameReading(this, text, raw, hidden, options);
    reading.readRoles();
    reading.dropWording();
    reading.readShortForms();
    reading.readColleagues();
    reading.findRuns(found, named, address);
  }

  // A place to mask; markup hidden inside it stays where it is (the mask goes before it, the rest of the name after
  // it is taken out): "[Zeynep](…) Korkmaz" → "[Anonim Hasta](…)".
  place(
    start: number,
    end: number,
    mask: string,
    whole: boolean,
    hidden: [number, number][],
    found: Found[],
    rank: number,
  ): void {
    let at = start;
    let text = mask;
    for (let k = NameMatcher.firstEndingAfter(hidden, start); k < hidden.length && hidden[k][0] < end; k++) {
      const [s, e] = hidden[k];
      if (s < at || e > end) continue;
      if (s > at) found.push({ start: at, end: s, mask: text, whole, rank });
      text = '';
      at = e;
    }
    if (end > at) found.push({ start: at, end, mask: text, whole, rank });
  }
}

const keyOf = (r: Role) => (r.kind === 'initial' ? null : (r.keys ?? r.stem ?? null));

// ---- reading one run of text for names

// What the page knows of each unit of a folded text besides its letter (readerText), and where the text stands.
export interface FindOptions {
  // whether the unit was written as a capital letter
  capital?: (at: number) => boolean;
  // whether it was read from a word of another script (no word of the language)
  otherScript?: (at: number) => boolean;
  // whether it was read from a dotless "ı"
  dotless?: (at: number) => boolean;
  // the other readings of a word the program read as a whole, by the place its reading begins
  readingsAt?: (at: number) => readonly string[] | undefined;
  // where the text stands: in a patient's section (its word shared with a relative is the patient's there)
  section?: Section;
}

// Words right after a name that opens a sentence which say the sentence is about a person, folded: what only a
// person does or is ("Umut taburcu edildi", "Zehra geldi", "Deniz uyuyor"), or a time of the day ("Deniz bugün
// daha iyi") unless a change of a quantity follows it ("Ateş gece yükseldi"). A measurement or the head of a
// compound after the name says the sentence is about a thing ("Ateş 38,5", "Kan şekeri 110").
const PERSON_DOES = new Set(
  [
    ...['taburcu', 'sevk', 'yatırıldı', 'geldi', 'gitti', 'aradı', 'istedi', 'söyledi', 'belirtti', 'reddetti'],
    ...['uyudu', 'uyuyor', 'uyandı', 'uyanık', 'yürüdü', 'yürüyor', 'konuştu', 'konuşuyor', 'ağladı', 'ağlıyor'],
    ...['oturdu', 'kalktı', 'bilgilendirildi', 'görüşüldü', 'ziyaret', 'ajite', 'koopere', 'oryante', 'bilinçli'],
    ...['huzursuz', 'şikayetçi', 'memnun', 'opere', 'entübe', 'ekstübe', 'mobilize', 'uykuda', 'yatıyor'],
  ].map(foldUnmarked),
);
const TIME_OF_DAY = new Set(
  ['bugün', 'dün', 'sabah', 'akşam', 'gece', 'öğlen', 'gündüz', 'yarın', 'şimdi'].map(foldUnmarked),
);
const QUANTITY_CHANGES = /^(?:yuksel|dus|art|azal|cikt|normal|yuksek|dusuk|devam|stabil|ayni)/;
// What belongs to a person, folded: a name with the genitive glued before one of these is a person's ("Temizin
// dosyası", "Yılmazın eşi").
const PERSON_POSSESSION =
  /^(?:dosyasi|odasi|yatagi|esi|kizi|oglu|annesi|babasi|yakini|yakinlari|refakatcisi|telefonu|ailesi|ziyaretcisi|kimligi|adresi|onami|cocugu|cocuklari|torunu|kardesi)/;
// The nouns of places a proper noun before them names, folded, with the possessive ("Kayalar mevkii", "Kızılay
// caddesi", "Ulus meydanı").
const PLACE_HEAD =
  /^(?:mevki|cadde|sokag|mahalle|koyu|ilcesi|semti|hastane|bulvar|apartman|sitesi|koprusu|tepesi|parki|meydani|caddesi|yolu)/;
// The genitive a name takes glued ("Temizin", "Kayanın"), folded.
const GENITIVE = /^n?[iu]n$/;
// An age and sex after a person's initials in a ward's list ("D.Y. 54K KOAH", "A.K. 71 E").
const AGE_SEX = /^\.?[ \t]*\d{1,3}[ \t]?(?:k|e|y|yas|yasinda)(?!\p{L})/u;

// One run of text (or a link's address) read for names, step by step: its tokens, the roles each may play for
// each person, the marks that make words a name, and the places they are found at. Made by NameMatcher.find for
// each run of text it reads.
class NameReading {
  readonly tokens: Token[];
  roles: (Map<number, Role> | null)[] = [];
  // the tokens a colleague's title stands before (a patient's single word there is the colleague's)
  private doctorName = new Uint8Array(0);
  private readonly capitalAt: (at: number) => boolean;

  constructor(
    private readonly m: NameMatcher,
    private readonly text: string,
    raw: Token[],
    private readonly hidden: [number, number][],
    private readonly options: FindOptions,
  ) {
    this.tokens = m.merged(text, raw, hidden);
    this.capitalAt = options.capital ?? (() => false);
  }

  // ---- what stands around a token

  gap(a: number, b: number): string {
    return NameMatcher.gapOf(this.text, this.tokens[a].end, this.tokens[b].start, this.hidden);
  }

  capital(k: number): boolean {
    return this.capitalAt(this.tokens[k].start);
  }

  // letters with dots that write a route of dosing ("i.v.", "p.o."): no initials
  private dotted(a: number, b: number): boolean {
    const [x, y] = [this.tokens[a], this.tokens[b]];
    return (
      x.word.length === 1 &&
      y.word.length === 1 &&
      this.text[x.end] === '.' &&
      x.end + 1 === y.start &&
      ROUTES.has(x.word + y.word)
    );
  }

  route(k: number): boolean {
    return (k > 0 && this.dotted(k - 1, k)) || (k + 1 < this.tokens.length && this.dotted(k, k + 1));
  }

  initialBefore(k: number): boolean {
    return k > 0 && this.tokens[k - 1].word.length === 1 && !this.route(k - 1) && INITIAL_GAP.test(this.gap(k - 1, k));
  }

  // (a separate value of the text begins after a barrier, read as a line break)
  private static lineBreaks(s: string): string {
    return s.replaceAll('\u0000', '\n');
  }

  // whether token k opens a sentence, a line or the text
  opensSentence(k: number): boolean {
    return k === 0 || /[.!?:;\n]/.test(NameReading.lineBreaks(this.gap(k - 1, k)));
  }

  private allCapitals(k: number): boolean {
    return this.tokens[k].end - this.tokens[k].start > 1 && this.capitalAt(this.tokens[k].start + 1);
  }

  private plainSpace(a: number, b: number): boolean {
    return /^[ \t\u00a0]+$/.test(this.gap(a, b));
  }

  // what the word at n is as a word after a name
  afterAt(n: number): After {
    if (n >= this.tokens.length) return 'none';
    if (!SHORT_AFTER.has(this.tokens[n].word)) return afterWordOf(this.tokens[n].word);
    return this.capital(n) && this.text[this.tokens[n].end] === '.' ? 'address' : 'none';
  }

  private linked(a: number): boolean {
    return a + 1 < this.tokens.length && !this.tokens[a].suffix && nameGap(this.gap(a, a + 1));
  }

  // an abbreviation that is also a word ("hem", both) is a title only with its dot
  // (a letter is one only on its own: not a route's, "i.m.", nor an initial's, "A.M.")
  private titleBefore(k: number, set: Set<string>): boolean {
    const before = this.tokens[k - 1];
    return (
      k > 0 &&
      set.has(before.word) &&
      BEFORE_GAP.test(this.gap(k - 1, k)) &&
      (!DOTTED.has(before.word) || this.text[before.end] === '.') &&
      (before.word.length > 1 || (!this.route(k - 1) && !this.initialBefore(k - 1)))
    );
  }

  // "Hanım", "Hn." and their like stand after a name; before a capitalised word they address it only where they
  // open the line or clause ("Hanım Gül,"), not after a word they follow as its honorific ("Ayşe Hanım sağ…",
  // "Hasta Hanım sağ kalçasından…").
  private addressOpens(k: number): boolean {
    const h = k - 1;
    const t = this.tokens;
    if (h < 0 || !AFTER_FIRST.has(t[h].word) || !this.capital(k) || !BEFORE_GAP.test(this.gap(h, k))) return false;
    if (AFTER_ABBREVIATIONS.has(t[h].word) && this.text[t[h].end] !== '.') return false;
    return h === 0 || !/^[ \t\u00a0]+$/.test(this.gap(h - 1, h));
  }

  // ---- the steps

  // Step 1: each token's roles: its word's, or (a word the program read as a whole) another reading's; an initial is
  // one only with its dot, or between the carets of an HL7 name ("KORKMAZ^ZEYNEP^A"); a month word in a date is the
  // date's.
  readRoles(): void {
    const { text, tokens, m } = this;
    const otherScriptAt = this.options.otherScript ?? (() => false);
    const dotlessAt = this.options.dotless ?? (() => false);
    this.roles = tokens.map((t, k) => {
      if (
        (t.word.length === 1 && ((text[t.end] !== '.' && text[t.start - 1] !== '^') || this.route(k))) ||
        (inDate(text, tokens, k) && !m.pairBegins(text, tokens, k)) ||
        m.languages.has(t.word)
      )
        return null;
      let read = softenedOnly(m.roleOf(t.word), t);
      // another reading of a word of another script ("Григорій" read "grigorij", and "hryhoriy" as Ukrainian
      // writes it)
      for (const other of read ? [] : (this.options.readingsAt?.(t.start) ?? [])) {
        read = m.roleOf(other);
        if (read) break;
      }
      // a word written in two halves that are words of their own reads as those words ("hep güler"); a word of
      // another script is none of the language
      if (read && t.wordsApart) return new Map([...read].map(([p, r]) => [p, { ...r, ordinary: true }]));
      if (read && otherScriptAt(t.start)) return new Map([...read].map(([p, r]) => [p, { ...r, ordinary: false }]));
      // a word the dictionary knows only inflected as another word is the name with a capital, but at a sentence's
      // start ("Korkmaz ve sakin"), unless the dictionary holds it as a proper name too ("Dursun ajite")
      if (read && this.capitalAt(t.start) && [...read.values()].some((r) => r.inflectedWord))
        return new Map(
          [...read].map(([p, r]) => [
            p,
            r.inflectedWord && (m.persons[p].properToo.has(r.keys!) || !this.opensSentence(k))
              ? { ...r, ordinary: false }
              : r,
          ]),
        );
      // a proper name the text writes with a dotless "ı" is the word of that spelling ("Sabrı kalmamış" beside a
      // patient Sabri)
      if (read && [...read].some(([p, r]) => r.keys !== undefined && m.persons[p].proper.has(r.keys))) {
        let dotted = true;
        for (let at = t.start; at < t.end && dotted; at++) dotted = !dotlessAt(at);
        if (!dotted)
          return new Map(
            [...read].map(([p, r]) => [
              p,
              r.keys !== undefined && m.persons[p].proper.has(r.keys) ? { ...r, ordinary: true } : r,
            ]),
          );
      }
      return read;
    });
  }

  // Step 2: words that are not a name where they stand: an ordinary word before "ayı" is the name of a month
  // ("Ramazan ayında", "Şaban ayı"); a mask written already ("Anonim Hasta", the backup's heading for a patient) is
  // the export's own wording (or a name would be masked twice over: "Anonim Anonim Hasta"); an ordinary word with a
  // capital and the possessive glued, after another capitalised word that is none of the same person's, is the head
  // of a compound name of something ("Kurban Bayramı'nda", "Şeker Bayramı").
  dropWording(): void {
    const { tokens, roles } = this;
    for (let k = 0; k + 1 < tokens.length; k++) {
      const read = roles[k];
      if (read && /^ay(?:i|ina|inda|indan|inin|ini)$/.test(tokens[k + 1].word) && /^ $/.test(this.gap(k, k + 1)))
        if ([...read.values()].every((r) => r.ordinary)) roles[k] = null;
    }
    for (let k = 0; k < tokens.length; k++) {
      for (const phrase of this.m.maskPhrases) {
        const n = phrase.length;
        if (k + n > tokens.length || phrase.some((w, d) => tokens[k + d].word !== w)) continue;
        if (phrase.every((_, d) => d === 0 || /^ $/.test(this.gap(k + d - 1, k + d)))) roles.fill(null, k, k + n);
      }
    }
    for (let k = 1; k < tokens.length; k++) {
      const read = roles[k];
      if (!read || !this.capital(k) || !this.capital(k - 1) || tokens[k - 1].suffix || !/^ $/.test(this.gap(k - 1, k)))
        continue;
      const prev = tokens[k - 1].word;
      if ([LABELS, PATIENT_WORDS, BEFORE, TITLES, KIN_BEFORE].some((set) => set.has(prev))) continue;
      if (![...read.values()].every((r) => r.kind === 'inflected' && r.ordinary && POSSESSED.has(r.suffix!))) continue;
      if (![...read.keys()].some((p) => roles[k - 1]?.has(p))) roles[k] = null;
    }
  }

  // Step 3: letters and short words that stand for a name word beside it.
  // An initial without its dot beside a name word of the person that is no ordinary word, apart by spaces or by
  // one dot or underscore ("AHMET Y", "A Yılmaz", "YILMAZ.A" and "Yilmaz_A_" in a file name): an initial of another
  // of the person's words. Only a letter that is a word of its own, never one glued to digits ("B12"), one before a
  // word it qualifies ("D vitamini", "A planı"), or, before the name, one after a word it may qualify ("Hepatit A",
  // "Tip A", "Yatak A"): there it begins a line, an item or a field, or follows a word that calls a name ("Hasta A
  // Yılmaz"). The Arabic article before a person's word goes with it ("Nour El Houda", "El-Hatip'in", "Al Khatib").
  // A name word's consonants written as its abbreviation, capitalised, beside another of the person's words ("Mhd
  // El Khatib", "Mhmd Al-Khatib"): an initial of that word; a word of consonants alone ("ml", "KBB") is none.
  readShortForms(): void {
    const { text, tokens, roles, m } = this;
    const qualifier = (k: number) =>
      /\d/.test(text[tokens[k].start - 1] ?? '') ||
      /\d/.test(text[tokens[k].end] ?? '') ||
      (k + 1 < tokens.length && !tokens[k].suffix && this.plainSpace(k, k + 1) && qualified(tokens[k + 1].word));
    const beginsName = (k: number) =>
      k === 0 ||
      !this.plainSpace(k - 1, k) ||
      [LABELS, PATIENT_WORDS, BEFORE, AFTER_FIRST].some((set) => set.has(tokens[k - 1].word));
    for (let k = 0; k < tokens.length; k++) {
      const letter = tokens[k].word;
      if (letter.length !== 1 || roles[k] || this.route(k) || qualifier(k)) continue;
      const bare = new Map<number, Role>();
      for (const n of [k - 1, k + 1]) {
        if (n < 0 || n >= tokens.length || (n > k && !beginsName(k))) continue;
        const [a, b] = n < k ? [n, k] : [k, n];
        if (tokens[a].suffix || !BARE_INITIAL_GAP.test(this.gap(a, b))) continue;
        for (const [p, r] of roles[n] ?? []) {
          // beside a name word that is no ordinary word, or one written as a name ("KEMAL D", "Kemal D")
          if (r.kind !== 'word' || (r.ordinary && !r.inflectedWord && !this.capital(n))) continue;
          if ([...m.persons[p].words].some(([f, w]) => w !== r.stem && f[0] === letter))
            bare.set(p, { kind: 'initial', count: 0 });
        }
      }
      if (bare.size) roles[k] = bare;
    }
    for (let k = 0; k + 1 < tokens.length; k++) {
      const next = roles[k + 1];
      if (roles[k] || !next || tokens[k].suffix || !ARTICLE_WORDS.has(tokens[k].word)) continue;
      if (!/^(?:[ \t\u00a0]|-)$/.test(this.gap(k, k + 1))) continue;
      const link = new Map<number, Role>();
      for (const [p, r] of next)
        if (r.kind !== 'initial' && !m.persons[p].doctor) link.set(p, { kind: 'article', count: 0, ordinary: true });
      if (link.size) roles[k] = link;
    }
    for (let k = 0; k < tokens.length; k++) {
      const w = tokens[k].word;
      if (roles[k] || tokens[k].suffix || w.length < 3 || w.length > 4 || /[aeiouy]/.test(w) || !this.capital(k))
        continue;
      const short = new Map<number, Role>();
      for (const n of [k - 1, k + 1]) {
        if (n < 0 || n >= tokens.length || !this.plainSpace(Math.min(k, n), Math.max(k, n))) continue;
        for (const [p, r] of roles[n] ?? []) {
          if (r.kind === 'initial' || m.persons[p].doctor) continue;
          if ([...m.persons[p].words.keys()].some((key) => abbreviates(w, key)))
            short.set(p, { kind: 'initial', count: 0 });
        }
      }
      if (short.size) roles[k] = short;
    }
  }

  // Step 4: a colleague's name after a title ("Dr. Deniz Aydın", "Uzm. Dr. Ahmet Kaya'ya"): the capitalised word
  // after the title and the capitalised name words beside it, up to three, the last one the one a suffix ends; a
  // lowercase word ends it ("dr. yok Ahmet'e"). One word of a patient's there is a colleague's name; a patient's full
  // name is the patient's, whatever stands before it. Within a line: a block after a colleague's name ("Dr. Nöbetçi"
  // over a note that begins "Rojhat bugün…") names nobody of the title.
  readColleagues(): void {
    const { tokens, roles } = this;
    this.doctorName = new Uint8Array(tokens.length);
    for (let k = 1; k < tokens.length; k++) {
      if (!this.titleBefore(k, COLLEAGUE_TITLES) || TITLES.has(tokens[k].word) || !this.capital(k)) continue;
      if (/\n/.test(this.gap(k - 1, k))) continue;
      this.doctorName[k] = 1;
      for (let n = k; n < k + 2 && !tokens[n].suffix && n + 1 < tokens.length; n++) {
        if (!roles[n + 1] || !this.capital(n + 1) || !/^[ \t\u00a0]{1,3}$/.test(this.gap(n, n + 1))) break;
        this.doctorName[n + 1] = 1;
      }
    }
  }

  // ---- what makes words a name

  // An ordinary word written as a proper noun: with a capital inside a sentence ("Sabah Bayramın oğlu", "Hasta
  // Kaya taburcu"), also after a comma that goes on a sentence in lower case or in an opening quote ("Hasta sakin,
  // Zehra yanında", "«Zehra» bilgilendirildi"), not at its start nor in a text of capitals; not where it names a
  // place ("Kayalar mevkii") or stands in a list of capitalised items ("Ataköy, Atatürk Cd., Kayalar"). Then it is a
  // name word as any other, which a weak mark (a suffix glued, "Hasta" before, a word of kin after) marks too.
  properNoun(k: number): boolean {
    if (!this.capital(k) || this.allCapitals(k) || CALENDAR.has(this.tokens[k].word) || this.namesPlace(k))
      return false;
    if (this.quoted(k)) return true;
    if (k === 0 || this.allCapitals(k - 1) || this.otherProperNoun(k) || this.thingsName(k)) return false;
    const gap = this.gap(k - 1, k);
    if (/^[ \t\u00a0]+[(["“«‘']?$/.test(gap)) return true;
    return /^[ \t\u00a0]*,[ \t\u00a0]*[(["“«‘']?$/.test(gap) && this.lowerCase(k - 1);
  }

  // A capitalised word before the noun of a place it names ("Kayalar mevkii", "Kızılay caddesi").
  private namesPlace(k: number): boolean {
    const n = k + 1;
    return (
      n < this.tokens.length &&
      !this.tokens[k].suffix &&
      /^[ \t\u00a0]$/.test(this.gap(k, n)) &&
      PLACE_HEAD.test(this.tokens[n].word)
    );
  }

  // A capitalised word alone between quotes or guillemets ("«Zehra» bilgilendirildi", "“Umut” aradı").
  private quoted(k: number): boolean {
    const t = this.tokens[k];
    const end = t.suffix?.end ?? t.end;
    const before = this.text.slice(Math.max(0, t.start - 1), t.start);
    const after = this.text.slice(end, end + 1);
    return /^["“«‘]$/.test(before) && /^["”»’]$/.test(after);
  }

  // After the label of a thing's name ("İlacın adı Demir sülfat", "Tetkik adı Kan gazı") the capital is the name's.
  private thingsName(k: number): boolean {
    const t = this.tokens;
    return (
      k >= 2 &&
      NAME_OF.has(t[k - 1].word) &&
      /^[ \t\u00a0]+$/.test(this.gap(k - 2, k - 1)) &&
      !PERSON_OWNERS.has(t[k - 2].word) &&
      !LABELS.has(t[k - 2].word)
    );
  }

  // An ordinary word with a capital before another capitalised word that is none of the person's name words nor a
  // word of address: the two are the proper noun of something else ("Sarı Alan'da", "Kan Bankası'na").
  private otherProperNoun(k: number): boolean {
    const { tokens, roles } = this;
    const n = k + 1;
    if (n >= tokens.length || tokens[k].suffix || !this.capital(n) || !/^[ \t\u00a0]$/.test(this.gap(k, n)))
      return false;
    const next = tokens[n].word;
    if (this.afterAt(n) !== 'none' || NAMED_AFTER.has(next)) return false;
    // before anybody's name word, capitalised, it is a name among names ("Ayşe Yılmaz Korkmaz")
    if ([...(roles[n]?.values() ?? [])].some((r) => r.kind !== 'initial' && !r.loose)) return false;
    return ![...(roles[k] ?? new Map<number, Role>()).keys()].some((p) => roles[n]?.has(p));
  }

  // A sentence about a person opened by a name word as its subject, uninflected (or a message after a dash or
  // colon): what a person does or is right after it, or a time of the day and no number or change of a quantity
  // after that ("Deniz bugün daha iyi", "Umut taburcu edildi", "Ziyaretçi - Zehra geldi"; but "Ateş bugün 38,5",
  // "Ateş gece yükseldi", "Kan şekeri 110", "Şeker: 245 mg/dL").
  private aboutPerson(i: number, j: number, run: Role[]): boolean {
    const { tokens, text } = this;
    if (i !== j || run[0].kind !== 'word' || !this.capital(i) || this.allCapitals(i) || tokens[j].suffix) return false;
    if (j + 1 >= tokens.length || !/^[ \t\u00a0]+$/.test(this.gap(j, j + 1))) return false;
    if (!(this.opensSentence(i) || /[-–—]\s*$/.test(this.gap(i - 1, i)))) return false;
    const next = tokens[j + 1];
    if (PERSON_DOES.has(next.word)) return true;
    if (!TIME_OF_DAY.has(next.word) || next.suffix) return false;
    const rest = text.slice(next.end, next.end + 30);
    const then = /^[ \t\u00a0]+(\p{L}+)/u.exec(rest)?.[1] ?? '';
    return !/^[ \t\u00a0]*[\d%]/.test(rest) && !QUANTITY_CHANGES.test(then);
  }

  // A word that calls the words i..j a person: a title or honorific before, a label of a name, a word of kin
  // before, an honorific or word of address after.
  callsPerson(i: number, j: number): boolean {
    const { tokens } = this;
    if (this.titleBefore(i, BEFORE) || this.addressOpens(i)) return true;
    if (i > 0) {
      const before = tokens[i - 1].word;
      const g = this.gap(i - 1, i);
      if (LABELS.has(before) && !PATIENT_WORDS.has(before) && LABEL_GAP.test(g)) return true;
      if (KIN_BEFORE.has(before) && this.capital(i) && /^[\s:,]{1,3}$/.test(g)) return true;
    }
    return j + 1 < tokens.length && AFTER_GAP.test(this.gap(j, j + 1)) && this.afterAt(j + 1) === 'address';
  }

  // Whether the label at l names the words up to j. "Adı" and its like name a person's name only alone or after a
  // word of a person ("Hasta adı:", "Adı:"; not "İlaç adı: Demir", "Test Adı: KAN ŞEKERİ"). "Hasta:" also opens a
  // note about the patient ("Hasta: sağ hemiplejik", "Hasta: Ateşi yok"): it names only a name word as written,
  // with a capital, that ends its field ("Hasta: Kaya", "Hasta: KAYA, 63Y").
  private labelNames(l: number, j: number, run: Role[]): boolean {
    const { tokens, text } = this;
    const label = tokens[l].word;
    if (NAME_OF.has(label)) {
      if (l === 0 || !/^[ \t\u00a0]+$/.test(this.gap(l - 1, l))) return true;
      const owner = tokens[l - 1].word;
      return PERSON_OWNERS.has(owner) || LABELS.has(owner);
    }
    if (!PATIENT_WORDS.has(label) || run.length > 1) return true;
    const end = tokens[j].suffix?.end ?? tokens[j].end;
    return run[0].kind === 'word' && this.capital(j) && !/^[ \t\u00a0]?[\p{L}\p{N}]/u.test(text.slice(end, end + 2));
  }

  // A mark that says the words i..j are a name. `plainWords`: their name words are no ordinary words, and so a weak
  // mark (a suffix glued without an apostrophe, "Hasta" before, a word of kin after) says so too.
  marked(i: number, j: number, run: Role[], plainWords: boolean): boolean {
    const { tokens, text } = this;
    // words the dictionary knows only inflected as another word ("korkmaz"): the weak marks say they are a name,
    // but "Hasta" before only a capitalised one ("HASTAMIZ KORKMAZ"; "Hasta korkmaz, …" is the word)
    const verbs = !plainWords && run.every((r) => r.kind === 'initial' || r.inflectedWord === true);
    const plain = (plainWords || verbs) && run.every((r) => r.kind === 'word' || r.kind === 'initial');
    for (let k = i; k <= j; k++) if (tokens[k].suffix) return true;
    // an honorific glued to the name ("FatmaHanım", "Alibey")
    if (run.some((r) => r.titled)) return true;
    if (this.titleBefore(i, BEFORE) || this.addressOpens(i)) return true;
    if (i > 0) {
      const before = tokens[i - 1].word;
      const g = this.gap(i - 1, i);
      // an honorific's abbreviation with its dot before it, in any case ("hn. korkmaz")
      if (verbs && AFTER_ABBREVIATIONS.has(before) && text[tokens[i - 1].end] === '.' && BEFORE_GAP.test(g))
        return true;
      if (LABELS.has(before) && LABEL_GAP.test(g) && this.labelNames(i - 1, j, run)) return true;
      if (plain && PATIENT_WORDS.has(before) && PATIENT_GAP.test(g) && (!verbs || this.capital(i))) return true;
      // a word of kin before it, a capital on it ("kızı Sevgi aradı", "KIZI SEVGİ"; but "kızı temel
      // ihtiyaçlarını karşılıyor")
      if (KIN_BEFORE.has(before) && this.capital(i) && /^[\s:,]{1,3}$/.test(g)) return true;
    }
    // any initial before a name word marks it ("E. Korkmaz"); a name word beside it ("Dilan tekin")
    if (this.initialBefore(i)) return true;
    if (this.roomEntry(i, j)) return true;
    // a name word written with a capital alone on its line, as a field's value or a list's item ("- Rahimi"), that
    // the dictionary knows only as another word inflected (not a word of its own: a cell "Demir" is the test)
    if (verbs && this.aloneOnLine(i, j)) return true;
    const after = j + 1 < tokens.length && AFTER_GAP.test(this.gap(j, j + 1)) ? this.afterAt(j + 1) : 'none';
    if (after === 'address' || (plain && after === 'kin')) return true;
    // a word of kin after it in brackets, or after it in quotes ("Zehra (kızı)", "«Zehra» kızı")
    if (this.kinAfter(j)) return true;
    // "Sevgi adlı hasta"; not the name of a thing ("Damla adlı göz ilacı")
    if (j + 1 < tokens.length && NAMED_AFTER.has(tokens[j + 1].word) && /^\s{1,3}$/.test(this.gap(j, j + 1)))
      if (!this.thingNamed(j + 1)) return true;
    if (this.aboutPerson(i, j, run)) return true;
    const last = run[run.length - 1];
    // the genitive glued to a capitalised name before what belongs to a person ("Temizin dosyası")
    if (
      last.kind === 'inflected' &&
      GENITIVE.test(last.suffix!) &&
      this.capital(j) &&
      j + 1 < tokens.length &&
      this.plainSpace(j, j + 1) &&
      PERSON_POSSESSION.test(tokens[j + 1].word)
    )
      return true;
    // a suffix glued to a name word of four letters or more ("Korkmazın", "Korkmazlara")
    return plainWords && last.kind === 'inflected' && last.stem!.length >= 4;
  }

  private kinAfter(j: number): boolean {
    const { tokens, text } = this;
    if (j + 1 >= tokens.length || tokens[j].suffix) return false;
    const next = tokens[j + 1];
    if (!isKinWord(next.word) || next.suffix) return false;
    const g = this.gap(j, j + 1);
    if (/^[*_~`]*[ \t]*[([][ \t]*$/.test(g)) return /^[ \t]*[)\]]/.test(text.slice(next.end, next.end + 3));
    return /^[*_~`]*["”»’'][ \t]*$/.test(g) && /["“«‘']/.test(text[tokens[j].start - 1] ?? '');
  }

  // A ward list's entry: a room's or bed's number (its label and a colon, or the number alone opening the entry),
  // then one name word with a capital, then the diagnosis in brackets, the next entry or the end of the line ("Oda
  // 312: Deniz (KOAH)", "Yatak 4 - Umut", "312 Deniz / 313 Umut").
  private roomEntry(i: number, j: number): boolean {
    const { tokens, text } = this;
    if (i !== j || !this.capital(i)) return false;
    const start = tokens[i].start;
    const end = tokens[j].suffix?.end ?? tokens[j].end;
    const before = NameReading.lineBreaks(text.slice(Math.max(0, start - 30), start));
    const after = NameReading.lineBreaks(text.slice(end, end + 3));
    if (
      /(?<![\p{L}\p{N}])(?:oda|yatak|salon)(?: no)?\.?[ \t]*\d{1,4}[a-z]?[ \t]*[:-][ \t]*$/u.test(before) &&
      /^[ \t]*(?:\(|\n|$)/.test(after)
    )
      return true;
    return /(?:^|\n|[/,;|][ \t]*)\d{1,4}[a-z]?[ \t]+$/.test(before) && /^[ \t]*(?:\(|\/|,|;|\||\n|$)/.test(after);
  }

  private aloneOnLine(i: number, j: number): boolean {
    const { tokens, text } = this;
    if (!this.capital(i)) return false;
    const start = tokens[i].start;
    const end = tokens[j].suffix?.end ?? tokens[j].end;
    // what stands between the name and the line's ends (or the ends of the text, or of a separate value)
    const from = Math.max(0, start - 12);
    const before = NameReading.lineBreaks(text.slice(from, start));
    const after = NameReading.lineBreaks(text.slice(end, end + 12));
    return (
      (from === 0 ? /(?:^|\n)[ \t*_~>#•·-]*$/ : /\n[ \t*_~>#•·-]*$/).test(before) && /^[ \t*_~.]*(?:\n|$)/.test(after)
    );
  }

  // A newborn's word after the name word at j, where the record is a newborn's named for its family ("Kuru
  // bebeği", "KURU BB", "Yağmur bebeğinin"); but "bebek" before a noun it qualifies is the baby's thing ("Kuru bebek
  // cildi", "bebek bezi").
  private babyAfter(j: number): boolean {
    const { tokens } = this;
    const w = tokens[j + 1].word;
    if (!BABY_AFTER.test(w) || !/^[ \t\u00a0]{1,3}$/.test(this.gap(j, j + 1))) return false;
    if (w !== 'bebek' || tokens[j + 1].suffix || j + 2 >= tokens.length) return true;
    return !(/^[ \t\u00a0]$/.test(this.gap(j + 1, j + 2)) && /(?:i|u)$/.test(tokens[j + 2].word));
  }

  // Whether the words after "adlı" at k say a thing is named: a word of a thing before any word of a person, in
  // the three words after it ("Damla adlı göz ilacı", "X isimli test"; but "Damla adlı hastaya ilaç").
  private thingNamed(k: number): boolean {
    const { tokens } = this;
    for (let n = k + 1; n < tokens.length && n <= k + 3 && /^[ \t\u00a0]+$/.test(this.gap(n - 1, n)); n++) {
      const w = tokens[n].word;
      if (
        PERSON_OWNERS.has(w) ||
        PATIENT_WORDS.has(w) ||
        isKinWord(w) ||
        /^(?:hasta|cocu|bebe|kisi|kadin|erkek)/.test(w)
      )
        return false;
      if (THING_NOUNS.test(w)) return true;
    }
    return false;
  }

  // Words of a list of things ("Ferritin, demir, şeker normal"): a run of ordinary words apart by commas, with
  // another item of the list beside it.
  private listMark(a: number): boolean {
    return a >= 0 && a + 1 < this.tokens.length && /^\s*[,;]\s*$/.test(this.gap(a, a + 1));
  }

  private inList(i: number, j: number): boolean {
    let apart = false;
    for (let k = i; k < j; k++) if (this.listMark(k)) apart = true;
    return apart && (this.listMark(i - 1) || this.listMark(j));
  }

  // Ordinary words at the end of a sentence and the start of the next ("… hep güler. Oran düşük").
  private overSentences(i: number, j: number): boolean {
    for (let k = i; k < j; k++) if (/[.!?]\s/.test(this.gap(k, k + 1))) return true;
    return false;
  }

  // Two ordinary words of the language in lower case, apart by a mark, with words of the sentence on either side,
  // are words of the sentence ("Akıntı sarı, damla şeklinde", "4x1 damla, sarı akıntı"); alone they are a name
  // ("nur.ak", "sevgi, kaya").
  private inClause(a: number, b: number): boolean {
    const { tokens, text } = this;
    const before = text.slice(Math.max(0, tokens[a].start - 40), tokens[a].start);
    const end = tokens[b].suffix?.end ?? tokens[b].end;
    if (!/[\p{L}\p{N}][ \t]+$/u.test(before) || !/^[ \t]+\p{L}/u.test(text.slice(end, end + 4))) return false;
    const prev = a > 0 ? tokens[a - 1].word : '';
    const next = b + 1 < tokens.length ? tokens[b + 1].word : '';
    return (
      ![LABELS, PATIENT_WORDS, KIN_BEFORE, BEFORE].some((set) => set.has(prev)) &&
      this.afterAt(b + 1) === 'none' &&
      !NAMED_AFTER.has(next)
    );
  }

  // written in lower case, but for the capital that opens a sentence
  private lowerCase(k: number): boolean {
    return !this.allCapitals(k) && (!this.capital(k) || this.opensSentence(k));
  }

  // Ordinary words in lower case apart by a comma, with a word of the sentence before or after them, are a list of
  // the sentence's words ("Hasta sakin, tok.", "Uyanık, derin uykuda"); alone they are a name ("sevgi, kaya").
  private listed(a: number, b: number): boolean {
    const { tokens, text } = this;
    if (!this.gap(a, b).includes(',')) return false;
    const before = text.slice(Math.max(0, tokens[a].start - 40), tokens[a].start);
    const end = tokens[b].suffix?.end ?? tokens[b].end;
    const prev = a > 0 ? tokens[a - 1].word : '';
    const next = b + 1 < tokens.length ? tokens[b + 1].word : '';
    const wordBefore = /[\p{L}\p{N}][ \t]+$/u.test(before) && ![KIN_BEFORE, BEFORE].some((set) => set.has(prev));
    const wordAfter =
      /^[ \t]+\p{L}/u.test(text.slice(end, end + 4)) && this.afterAt(b + 1) === 'none' && !NAMED_AFTER.has(next);
    return wordBefore || wordAfter;
  }

  // Whether the run of person p's words goes on from token j to the next: a gap a reader reads through, and no
  // word twice ("Damla damla idrar", "Hüseyin Sağ. Sağ kolunu", "Emine Ateş\nAteş: 38").
  private joins(j: number, p: number, keys: Set<string>): boolean {
    const { roles } = this;
    const next = roles[j + 1]?.get(p);
    if (!next || !this.linked(j)) return false;
    const key = keyOf(next);
    if (key !== null && keys.has(key)) return false;
    const here = roles[j]!.get(p)!;
    // another transcription in lower case is a word of the sentence ("Umut damar yolu")
    if ((here.loose && !this.capital(j)) || (next.loose && !this.capital(j + 1))) return false;
    // a suffix glued ends a name: only its last word takes one ("Baharda çiçek" is no Bahar Çiçek)
    if (here.suffix !== undefined) return false;
    if (CLOSE_GAP.test(this.gap(j, j + 1))) return true;
    const asName = (k: number, r: Role) => !r.ordinary || this.capital(k);
    if (here.ordinary && next.ordinary && this.lowerCase(j) && this.lowerCase(j + 1) && this.listed(j, j + 1))
      return false;
    return !here.ordinary || !next.ordinary || asName(j, here) || asName(j + 1, next) || !this.inClause(j, j + 1);
  }

  // Where a name found from token i on begins: with the initials before it, and for a doctor the titles.
  private startOf(i: number, doctor: boolean): number {
    let k = i;
    while (k > 0 && (this.initialBefore(k) || (doctor && this.titleBefore(k, TITLES)))) k--;
    return this.tokens[k].start;
  }

  // Step 5: the runs of each person's words, each kept where it reads as the person's name, and placed.
  // `named`: the persons named in the running text, which collects them; `address`: the tokens are a link's
  // address, where a word of a person named in the running text is theirs.
  findRuns(found: Found[], named: Set<number>, address: boolean): void {
    const { tokens, roles } = this;
    // the persons whose run takes each token up to there
    const covered = new Map<number, number>();
    for (let i = 0; i < tokens.length; i++) {
      const own = roles[i];
      if (!own) continue;
      for (const p of own.keys()) {
        // only where a run of the person's words begins
        if ((covered.get(p) ?? -1) >= i) continue;
        let j = i;
        const keys = new Set<string>();
        const first = keyOf(own.get(p)!);
        if (first !== null) keys.add(first);
        while (this.joins(j, p, keys)) {
          j++;
          const key = keyOf(roles[j]!.get(p)!);
          if (key !== null) keys.add(key);
        }
        covered.set(p, j);
        // an article goes with the name after it, never ends one
        while (j > i && roles[j]!.get(p)!.kind === 'article') j--;
        if (own.get(p)!.kind === 'article' && j === i) continue;
        this.placeRun(i, j, p, found, named, address);
      }
    }
  }

  // Whether the run i..j of person p's words reads as the person's name, and if so its place.
  private placeRun(i: number, j: number, p: number, found: Found[], named: Set<number>, address: boolean): void {
    const { tokens, roles, text, m } = this;
    const person = m.persons[p];
    // a user name without its digits that a slip reads too is that slip ("korkmazz")
    const run = roles.slice(i, j + 1).map((r, d) => {
      const role = r!.get(p)!;
      return role.fallback && !/\d/.test(text[tokens[i + d].end] ?? '') ? role.fallback : role;
    });
    let full = 0;
    let initials = 0;
    run.forEach((r, d) => {
      if (r.kind === 'initial') initials++;
      // a user name of a short word without its digits counts for nothing
      else if (r.needsDigits && !/\d/.test(text[tokens[i + d].end] ?? '')) return;
      // a join of short words counts as one word unless more of the person stands beside it
      else full += r.kind === 'joined' && r.short && run.length === 1 ? 1 : r.count;
    });
    // initials alone name a person only before an age and sex in a ward's list ("D.Y. 54K KOAH")
    if (full === 0 && !(initials >= 2 && !person.doctor && AGE_SEX.test(text.slice(tokens[j].end, tokens[j].end + 12))))
      return;
    // one word of a patient's name after a colleague's title is the colleague's
    if (
      !person.doctor &&
      full < 2 &&
      initials === 0 &&
      (this.doctorName[i] || (i > 0 && this.doctorName[i - 1] && this.initialBefore(i)))
    )
      return;
    // a join of short words alone is rather another person's name, whatever marks it ("Dr. Nurcan")
    if (run.length === 1 && run[0].kind === 'joined' && run[0].short) return;
    // no ordinary word of the language as the text writes it
    const plain = run.every(
      (r, d) => r.kind === 'initial' || r.kind === 'article' || !r.ordinary || (!r.loose && this.properNoun(i + d)),
    );
    // ordinary words in a list of things or in two sentences, unmarked, are words
    if (
      run.length >= 2 &&
      run.every((r) => r.kind === 'word' && r.ordinary) &&
      (this.inList(i, j) || this.overSentences(i, j)) &&
      !this.marked(i, j, run, false)
    )
      return;
    // ordinary words one of which reads as a name word only through a slip or another transcription, not all
    // written with a capital, are words without a mark ("Kan şekeri" beside a Kaan Şeker, "Umut kırıcı" beside an
    // Umut Kılıç; but "Şirin Kerimi" is Shirin Karimi)
    if (
      run.length >= 2 &&
      run.some((r) => (r.slip || r.loose) && r.ordinary) &&
      run.every((r) => r.kind === 'initial' || r.ordinary) &&
      run.some((_, d) => d > 0 && !this.capital(i + d)) &&
      !this.marked(i, j, run, false) &&
      !this.callsPerson(i, j)
    )
      return;
    // A patient's or relative's name word that is no ordinary word is theirs wherever it stands (not one of two
    // letters: "Ak", "Er").
    const alone = !person.doctor && plain && run.some((r, d) => r.kind !== 'initial' && tokens[i + d].word.length >= 3);
    // another transcription alone is the person's only beside another of their words or behind a word that calls a
    // person (a title, an honorific, a label, a word of kin): "Rania Şaban", "Aişa Hanım"
    const loose = run.every((r) => r.loose || r.kind === 'article');
    const ok =
      person.doctor && person.words.size === 1
        ? run.some((r) => r.kind === 'word') || this.marked(i, j, run, plain)
        : loose
          ? alone || full >= 2 || initials > 0 || this.callsPerson(i, j)
          : alone ||
            full >= 2 ||
            initials > 0 ||
            this.marked(i, j, run, plain) ||
            // a newborn's name word before its word of a baby ("Kuru bebeği")
            (person.newborn && j + 1 < tokens.length && this.babyAfter(j)) ||
            // in an address beside a link's text that names the person ("[Zeynep](…?ad=Zeynep) Korkmaz")
            (address && named.has(p) && run.some((r) => r.kind === 'word'));
    if (!ok) return;
    named.add(p);
    const last = run[run.length - 1];
    let end = tokens[j].end;
    let mask = person.mask;
    if (last.kind === 'user') {
      // its digits, also after markup that wraps the name ("<b>zkorkmaz</b>57")
      let at = end;
      const k = NameMatcher.firstEndingAfter(this.hidden, at);
      if (k < this.hidden.length && this.hidden[k][0] === at) at = this.hidden[k][1];
      if (/\d/.test(text[at] ?? '')) for (end = at; /\d/.test(text[end] ?? '');) end++;
    }
    // an initial's dot goes with it
    if (last.kind === 'initial' && text[end] === '.') end++;
    // a suffix glued to the name goes with it, written again after the mask ("Korkmaza" → "Anonim Hasta'ya")
    if (last.suffix !== undefined && last.stem) {
      // with more of it after an apostrophe, the whole suffix once ("Bayramı'nda" → "Anonim Yakın'ında")
      const more = tokens[j].suffix;
      const whole = more ? reinflect(last.suffix + more.word, last.stem, person.maskWord) : null;
      if (whole !== null) end = more!.end;
      mask = `${mask}'${whole ?? reinflect(last.suffix, last.stem, person.maskWord) ?? last.suffix}`;
    }
    let start = this.startOf(i, person.doctor);
    // a bracket opened or closed inside the name is closed or opened with it ("Korkmaz (Zeynep)"); not a link's
    const inner = text.slice(start, end);
    if (!/\]\(|[<>]/.test(inner)) {
      const opens = (inner.match(/[([]/g) ?? []).length;
      const closes = (inner.match(/[)\]]/g) ?? []).length;
      if (opens > closes && /[)\]]/.test(text[end] ?? '')) end++;
      else if (closes > opens && /[([]/.test(text[start - 1] ?? '')) start--;
    }
    const rank = this.rankOf(person);
    m.place(start, end, mask, full >= person.words.size, this.hidden, found, rank);
    // a suffix after an apostrophe stays, in the mask's harmony ("Korkmaz'ın" → "Anonim Hasta'nın"; after an
    // initial, as the letter is said: "Z.'nin")
    const sfx = tokens[j].suffix;
    const said = last.kind === 'initial' ? letterName(tokens[j].word) : last.stem;
    if (sfx && said && last.suffix === undefined) {
      const again = reinflectLoose(sfx.word, said, person.maskWord);
      if (again !== null) found.push({ start: sfx.start, end: sfx.end, mask: again, whole: false, after: mask, rank });
    }
  }

  // How surely a person's name is the one the section means: the section's patient's own, a relative's of that
  // patient, anybody else's.
  private rankOf(person: Person): number {
    const section = this.options.section;
    if (typeof section !== 'number') return 0;
    return person.patients.has(section) ? 2 : person.relativeOf.has(section) ? 1 : 0;
  }
}
