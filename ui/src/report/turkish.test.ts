// @vitest-environment node
// The model of Turkish against words as Turkish writes them: a noun of each last vowel and each kind of last sound (a
// vowel, a voiced consonant, a voiceless one, one that softens) with the suffixes of a noun, and verbs of each last
// vowel with the suffixes that change the most (the past's d/t, the narrowing before "-yor", the softened "-DIk");
// and all those words typed in upper case and without the Turkish letters. The result reader and the name finder
// each test their own words; these are the rules both build on.
import { describe, expect, it } from 'vitest';
import {
  CASE_SUFFIX,
  CASE_SUFFIX_AFTER_POSSESSIVE,
  COPULA_SUFFIX,
  PLURAL,
  POSSESSIVE,
  attach,
  fold,
  foldUnmarked,
  plainFold,
  realizeAll,
  soundOf,
  trUpper,
} from './turkish';
import { withoutTurkishLetters } from './testdata/turkishTyping.js';

// A word with suffixes: its own last letter softens where the word does, a suffix's always.
const write = (word: string, suffixes: readonly string[], softens: boolean) =>
  suffixes.reduce((w, s, i) => attach(w, s, i === 0 ? softens : true), word);

const NOUN_SUFFIXES: (readonly string[])[] = [
  ...Object.values(CASE_SUFFIX).map((c) => [c]),
  [PLURAL],
  [POSSESSIVE.third],
  [POSSESSIVE.third, CASE_SUFFIX_AFTER_POSSESSIVE.ablative],
  [PLURAL, POSSESSIVE.third, CASE_SUFFIX_AFTER_POSSESSIVE.ablative],
  [COPULA_SUFFIX.past],
  [COPULA_SUFFIX.present],
  [COPULA_SUFFIX.conditional],
];

// the word, whether it softens, and its forms in the order of NOUN_SUFFIXES: accusative, dative, locative, ablative,
// genitive, instrumental, equative; plural; possessive, then with the ablative, then plural too; the copulas
const NOUNS: [string, boolean, string][] = [
  [
    'oda',
    false,
    'odayı odaya odada odadan odanın odayla odaca odalar odası odasından odalarından odaydı odadır odaysa',
  ],
  [
    'kitap',
    true,
    'kitabı kitaba kitapta kitaptan kitabın kitapla kitapça kitaplar kitabı kitabından kitaplarından kitaptı kitaptır kitapsa',
  ],
  [
    'sınıf',
    false,
    'sınıfı sınıfa sınıfta sınıftan sınıfın sınıfla sınıfça sınıflar sınıfı sınıfından sınıflarından sınıftı sınıftır sınıfsa',
  ],
  [
    'ağaç',
    true,
    'ağacı ağaca ağaçta ağaçtan ağacın ağaçla ağaçça ağaçlar ağacı ağacından ağaçlarından ağaçtı ağaçtır ağaçsa',
  ],
  [
    'kapı',
    false,
    'kapıyı kapıya kapıda kapıdan kapının kapıyla kapıca kapılar kapısı kapısından kapılarından kapıydı kapıdır kapıysa',
  ],
  ['kız', false, 'kızı kıza kızda kızdan kızın kızla kızca kızlar kızı kızından kızlarından kızdı kızdır kızsa'],
  [
    'ayşe',
    false,
    'ayşeyi ayşeye ayşede ayşeden ayşenin ayşeyle ayşece ayşeler ayşesi ayşesinden ayşelerinden ayşeydi ayşedir ayşeyse',
  ],
  ['ev', false, 'evi eve evde evden evin evle evce evler evi evinden evlerinden evdi evdir evse'],
  [
    'köpek',
    true,
    'köpeği köpeğe köpekte köpekten köpeğin köpekle köpekçe köpekler köpeği köpeğinden köpeklerinden köpekti köpektir köpekse',
  ],
  [
    'renk',
    true,
    'rengi renge renkte renkten rengin renkle renkçe renkler rengi renginden renklerinden renkti renktir renkse',
  ],
  [
    'kedi',
    false,
    'kediyi kediye kedide kediden kedinin kediyle kedice kediler kedisi kedisinden kedilerinden kediydi kedidir kediyse',
  ],
  ['iş', false, 'işi işe işte işten işin işle işçe işler işi işinden işlerinden işti iştir işse'],
  [
    'radyo',
    false,
    'radyoyu radyoya radyoda radyodan radyonun radyoyla radyoca radyolar radyosu radyosundan radyolarından radyoydu radyodur radyoysa',
  ],
  ['top', false, 'topu topa topta toptan topun topla topça toplar topu topundan toplarından toptu toptur topsa'],
  ['göz', false, 'gözü göze gözde gözden gözün gözle gözce gözler gözü gözünden gözlerinden gözdü gözdür gözse'],
  [
    'kuzu',
    false,
    'kuzuyu kuzuya kuzuda kuzudan kuzunun kuzuyla kuzuca kuzular kuzusu kuzusundan kuzularından kuzuydu kuzudur kuzuysa',
  ],
  [
    'okul',
    false,
    'okulu okula okulda okuldan okulun okulla okulca okullar okulu okulundan okullarından okuldu okuldur okulsa',
  ],
  [
    'yurt',
    true,
    'yurdu yurda yurtta yurttan yurdun yurtla yurtça yurtlar yurdu yurdundan yurtlarından yurttu yurttur yurtsa',
  ],
  [
    'köprü',
    false,
    'köprüyü köprüye köprüde köprüden köprünün köprüyle köprüce köprüler köprüsü köprüsünden köprülerinden köprüydü köprüdür köprüyse',
  ],
  ['süt', false, 'sütü süte sütte sütten sütün sütle sütçe sütler sütü sütünden sütlerinden süttü süttür sütse'],
];

// Foreign words whose last l is soft: the front vowels after a back one.
const FRONTED: [string, string][] = [
  [
    'kemal',
    'kemali kemale kemalde kemalden kemalin kemalle kemalce kemaller kemali kemalinden kemallerinden kemaldi kemaldir kemalse',
  ],
  [
    'alkol',
    'alkolü alkole alkolde alkolden alkolün alkolle alkolce alkoller alkolü alkolünden alkollerinden alkoldü alkoldür alkolse',
  ],
  [
    'rasul',
    'rasulü rasule rasulde rasulden rasulün rasulle rasulce rasuller rasulü rasulünden rasullerinden rasuldü rasuldür rasulse',
  ],
];

const VERB_SUFFIXES: (readonly string[])[] = [['DI'], ['(I)yor'], ['mA', '(I)yor'], ['DIk', POSSESSIVE.third], ['mIş']];

// the stem, whether it softens, and its past, progressive, negative progressive, factive and evidential
const VERBS: [string, boolean, string][] = [
  ['bekle', false, 'bekledi bekliyor beklemiyor beklediği beklemiş'],
  ['söyle', false, 'söyledi söylüyor söylemiyor söylediği söylemiş'],
  ['öde', false, 'ödedi ödüyor ödemiyor ödediği ödemiş'],
  ['de', false, 'dedi diyor demiyor dediği demiş'],
  ['ye', false, 'yedi yiyor yemiyor yediği yemiş'],
  ['anla', false, 'anladı anlıyor anlamıyor anladığı anlamış'],
  ['oyna', false, 'oynadı oynuyor oynamıyor oynadığı oynamış'],
  ['tanı', false, 'tanıdı tanıyor tanımıyor tanıdığı tanımış'],
  ['oku', false, 'okudu okuyor okumuyor okuduğu okumuş'],
  ['yürü', false, 'yürüdü yürüyor yürümüyor yürüdüğü yürümüş'],
  ['gel', false, 'geldi geliyor gelmiyor geldiği gelmiş'],
  ['kal', false, 'kaldı kalıyor kalmıyor kaldığı kalmış'],
  ['gör', false, 'gördü görüyor görmüyor gördüğü görmüş'],
  ['bul', false, 'buldu buluyor bulmuyor bulduğu bulmuş'],
  ['koş', false, 'koştu koşuyor koşmuyor koştuğu koşmuş'],
  ['geç', false, 'geçti geçiyor geçmiyor geçtiği geçmiş'],
  ['kes', false, 'kesti kesiyor kesmiyor kestiği kesmiş'],
  ['sat', false, 'sattı satıyor satmıyor sattığı satmış'],
  ['kork', false, 'korktu korkuyor korkmuyor korktuğu korkmuş'],
  ['öp', false, 'öptü öpüyor öpmüyor öptüğü öpmüş'],
  ['git', true, 'gitti gidiyor gitmiyor gittiği gitmiş'],
  ['et', true, 'etti ediyor etmiyor ettiği etmiş'],
];

describe('Turkish words with their suffixes', () => {
  it.each(NOUNS)('%s (softens: %s)', (word, softens, forms) =>
    expect(NOUN_SUFFIXES.map((s) => write(word, s, softens)).join(' ')).toBe(forms),
  );

  it.each(FRONTED)('%s, its l soft', (word, forms) =>
    expect(NOUN_SUFFIXES.map((s) => word + realizeAll(s, soundOf(word, true))).join(' ')).toBe(forms),
  );

  it.each(VERBS)('the verb %s (softens: %s)', (stem, softens, forms) =>
    expect(VERB_SUFFIXES.map((s) => write(stem, s, softens)).join(' ')).toBe(forms),
  );
});

// Every word the tables above write, each letter of Turkish in it in both cases.
const WRITTEN = [
  ...new Set(
    [...NOUNS.map(([, , f]) => f), ...FRONTED.map(([, f]) => f), ...VERBS.map(([, , f]) => f)].flatMap((f) =>
      f.split(' '),
    ),
  ),
];

describe('Turkish case and letters', () => {
  it('folds a word typed in any case alike, one character for one, İ with i and I with ı', () => {
    for (const w of WRITTEN) {
      const upper = trUpper(w);
      expect(upper.toLocaleLowerCase('tr-TR')).toBe(w);
      expect([fold(upper), fold(upper.replace(/İ/g, 'I'))]).toEqual([fold(w), fold(w)]);
      expect(fold(upper)).toHaveLength(w.length);
    }
  });

  it('reads a word with and without its Turkish letters alike, and its letters written with combining marks', () => {
    for (const w of WRITTEN) {
      const plain = plainFold(w);
      // typed without the Turkish letters, in lower case and in capitals (a plain keyboard's capital of "i" is "I")
      const spellings = [trUpper(w), withoutTurkishLetters(w), withoutTurkishLetters(w).toUpperCase()];
      expect(spellings.map(plainFold)).toEqual(spellings.map(() => plain));
      expect(plain).toMatch(/^[a-z]+$/);
      // the names' and dates' reading drops every mark, so decomposed letters read as the letters written whole
      const unmarked = [w, ...spellings, w.normalize('NFD'), trUpper(w).normalize('NFD')].map(foldUnmarked);
      expect(unmarked).toEqual(unmarked.map(() => plain));
    }
  });
});
