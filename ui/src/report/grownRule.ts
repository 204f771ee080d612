// The rule of the grown side, beside the rule of the no-growth side (clauseRule.ts): a result reads growth only where a
// clause about this sample says that it grew.
//
// A report speaks of more than its sample: what an earlier, first or pre-treatment culture grew, another set, a
// growth a correction gives to another patient, what had grown (the past perfect: "üremişti", "had grown"); a blood
// bottle's signal the laboratory calls false, or whose subculture grew nothing; a note or a sentence of advice
// ("Not: …", "… olabilir", "… önerilir", "klinik korelasyon", "usually", "may"); what holds in general or for a case
// ("kateterli hastalarda … sık görülür", "pozitif sonuçlarda antibiyogram eklenir", "şüphe devam ediyorsa …"). None
// of them is this sample's growth, nor its no growth. So:
// - The text is cut into clauses as the no-growth rule cuts it (a bracket that is a clause of its own, too), and each
//   clause is told by its own words: about another sample, a false signal, a caveat, what holds in general, a note,
//   or else about this sample.
// - A clause is about another sample by signs, as a negation detector weighs its cues: one strong sign (an earlier
//   culture named so: "önceki", "geçen haftaki", "previous", "prior", "last week's"; a growth given to another
//   patient or a sibling's sample), or two weak ones, or one where another clause names this sample ("bu örnekte",
//   "this set", "kontrol kültürü"). Weak signs: the past perfect, a first or initial sample, another set or sample or
//   one taken beside it, a sample taken before something ("tedavi öncesi", "pre-treatment"), a sample dated or dated
//   by an event, a specimen of another kind than the test's. A clause that names this sample itself is about it.
// - Growth stands where the clauses about this sample, read without the others, read growth and one of them, read
//   alone, grows (or is what an exception sets apart).
// - Where they read no growth (final or so far), that stands, unless a clause set aside states growth by its own
//   words, or a note (or what holds in general by a single sign) reads growth alone: then the result is left open.
// - A result the reader left open, or read as no growth so far, is read again without what was set aside: no growth
//   (or so far) where the rest says so and nothing set aside speaks of this sample's growth (a caveat about its
//   contamination or colonisation does), growth where a caveat alone opened a growth the rest points to.
// It never makes growth of what the reader did not read as growth, and what it reads as no growth has passed the
// no-growth rule on the clauses about this sample.

import {
  type ClauseReading,
  type Piece,
  type RuleReading,
  cutOutsideBrackets,
  piecesOf,
  showsNegation,
  statesGrowth,
} from './clauseRule';
import {
  CASE_SUFFIX,
  CASE_SUFFIX_AFTER_POSSESSIVE,
  COPULA_SUFFIX,
  PLURAL,
  POSSESSIVE,
  TENSE_SUFFIXES,
  plainFold,
  realizeAll,
} from './turkish';

export type Aside = 'another' | 'false-signal' | 'caveat' | 'general' | 'note';

// How the reader reads a piece of text for the rule: a clause on its own (for cutting), a clause alone as a whole
// result, and a text as a whole result (the clauses kept).
export interface Readers {
  read: (clause: string) => ClauseReading;
  alone: (text: string) => RuleReading;
  whole: (text: string) => RuleReading;
  // the text writes out an antibiogram, an isolate's whatever clause names it
  antibiogram: boolean;
  // the test's name and material, folded: the kind of specimen this sample is
  test?: string;
}

const wordsOf = (t: string): string[] => plainFold(t).match(/\p{L}+/gu) ?? [];

// ---- another sample

// What names a sample: a culture, a specimen, a set or bottle of it, or the specimen itself ("önceki kateter ucundan",
// "geçen haftaki balgam kültüründe", "the initial CSF sample"). Not a report: an earlier report of this sample is a
// correction's, read by the reader.
const SAMPLE =
  /^(?:kultur|orne[kg]|numune|set|sise|izolat|culture|sample|specimen|isolate|bottle|kan|idrar|balgam|bos|yara|kateter|aspirat|surunt|doku|plevra|blood|urine|sputum|csf|wound|swab|tissue|aspirate|catheter)/;
// A strong sign: an earlier sample named so ("önceki kültürde", "hastanın önceden alınan örneğinde", "geçen ayki
// kültürde", "previous culture", "prior set", "earlier specimen", "last week's specimen").
const EARLIER = /^(?:onceki|onceden|evvelki|gecen|previous|prior|earlier)$/;
const LAST = /^(?:week|month|year|culture|sample|specimen|set|bottle)$/;
// Weak signs: a first or initial sample, another one or one taken beside it ("eşzamanlı periferik kan kültürü"), one
// taken before something ("tedavi öncesi", "ameliyat öncesi", "çekilmeden önce alınan", "pre-treatment",
// "preoperative"), one dated ("12.03 tarihli") or dated by an event ("yatışta alınan", "admission"), a specimen of
// another kind than this test's ("periferik kan kültüründe" beside a catheter tip's, "kateter kanında").
const FIRST = /^(?:ilk|birinci|first|initial|original)$/;
const OTHER = /^(?:diger|baska|obur|farkli|other|another|different|eszamanli|simultaneous|concurrent|paired)$/;
const BEFORE = /^(?:once|oncesi|oncesinde|pre|pretreatment|preoperative|preop)$/;
const DATED = /\d{1,2}[./]\d{1,2}(?:[./]\d{2,4})?\s*(?:tarih|dated)/u;
const EVENT = /^(?:yatis|yatista|yatisinda|basvuruda|admission)$/;
// The kinds of specimen, by the words that name them (their case forms too: "kanında", "balgamda").
const SPECIMENS: readonly RegExp[] = [
  /^(?:kan(?:i|in|inda|indan|da|dan)?|blood|hemokultur\p{L}*)$/u,
  /^(?:idrar\p{L}*|urine)$/u,
  /^(?:balgam\p{L}*|sputum)$/u,
  /^(?:bos|csf)$/,
  /^(?:yara\p{L}*|wound)$/u,
  /^(?:kateter\p{L}*|catheter)$/u,
  /^(?:aspirat\p{L}*|aspirate)$/u,
  /^(?:doku\p{L}*|tissue|kemik\p{L}*|bone)$/u,
  /^(?:plevra\p{L}*|pleural)$/u,
  /^(?:periton\p{L}*|peritoneal)$/u,
  /^(?:eklem\p{L}*|joint|synovial)$/u,
];
// A specimen the clause names as a sample's ("periferik kan kültüründe", "kateter kanında") of a kind the test's name
// and material do not name.
function otherSpecimen(words: string[], test: string): boolean {
  if (test === '') return false;
  const own = wordsOf(test);
  return words.some(
    (w, i) =>
      SPECIMENS.some((kind) => kind.test(w) && !own.some((o) => kind.test(o))) &&
      (/(?:inda|nda|da|dan)$/.test(w) || words.slice(i + 1, i + 3).some((n) => SAMPLE.test(n))),
  );
}
// This sample, named: "bu örnekte", "bu sette", "this specimen", "current culture", and a follow-up named as the
// sample it is ("kontrol kültürü", "control culture", "follow-up culture", "tedavi sonrası").
const THIS = /^(?:bu|this|current|simdiki|kontrol|control|follow|sonrasi|post|posttreatment|repeat|tekrar)$/;
// Another patient: "başka hastaya aittir", "another patient's specimen", "farklı bir hastanın", a sibling's sample
// ("kardeşinin örneğinde"); this patient named keeps the clause this one's ("bu hastanın örneğinde"), unless what the
// clause gives to the other patient is its predicate ("bu hastanın raporuna girilen E. coli üremesi farklı bir
// hastaya aittir").
const PATIENT = /^(?:hasta|patient)/;
const THIS_PATIENT = /^(?:bu|this|same|ayni)$/;
const RELATIVE = /^(?:kardes|sibling|brother|sister)/;
const BELONGS = /^(?:ait|aittir|aitti|aitmis)$/;

// The past perfect, as the model of Turkish writes it after any vowel ("üremişti", "saptanmıştı", "izole
// edilmişti", "olmamıştı"); in English "had grown", "had been isolated" (not "had no growth").
const PLUPERFECT_ENDINGS = [
  ...new Set([...'aeıioöuü'].map((vowel) => plainFold(realizeAll(TENSE_SUFFIXES.pluperfect, { vowel, last: 'r' })))),
];
const ENGLISH_PLUPERFECT = /(?<!\p{L})had\s+(?:been\s+|already\s+)?(?!(?:no|not|any|none)(?!\p{L}))\p{L}{3,}/u;

// A qualifier before a sample noun, at most three words before it.
function qualifies(words: string[], qualifier: RegExp): boolean {
  return words.some((w, i) => qualifier.test(w) && words.slice(i + 1, i + 4).some((n) => SAMPLE.test(n)));
}

function namesThisSample(words: string[]): boolean {
  return words.some((w, i) => THIS.test(w) && words.slice(i + 1, i + 3).some((n) => SAMPLE.test(n)));
}

function anotherPatient(words: string[]): boolean {
  if (qualifies(words, RELATIVE)) return !namesThisSample(words);
  const other = words.some((w, i) => OTHER.test(w) && words.slice(i + 1, i + 3).some((n) => PATIENT.test(n)));
  const same = words.some((w, i) => THIS_PATIENT.test(w) && PATIENT.test(words[i + 1] ?? ''));
  return other && (!same || BELONGS.test(words.at(-1) ?? ''));
}

// Whether a clause is about another sample, given whether another clause of the text names this one.
function aboutAnother(clause: string, contrast: boolean, test = ''): boolean {
  const words = wordsOf(clause);
  if (anotherPatient(words)) return true;
  if (namesThisSample(words)) return false;
  const last = words.some((w, i) => w === 'last' && LAST.test(words[i + 1] ?? ''));
  if (qualifies(words, EARLIER) || last) return true;
  const weak = [
    words.some((w) => w.length > 5 && PLUPERFECT_ENDINGS.some((e) => w.endsWith(e))) ||
      ENGLISH_PLUPERFECT.test(plainFold(clause)),
    qualifies(words, FIRST),
    qualifies(words, OTHER),
    qualifies(words, BEFORE),
    DATED.test(plainFold(clause)) || words.some((w) => EVENT.test(w)),
    otherSpecimen(words, test),
  ].filter(Boolean).length;
  return weak >= 2 || (weak === 1 && contrast);
}

// ---- a bottle's signal

// A bottle's signal: "sinyal verdi", "signalled", "flagged positive", "pozitifleşti", "Şişe pozitif", "bottle
// positive", "Cihaz pozitif uyarı verdi".
const SIGNAL = /^(?:sinyal|signal|flag|alarm|uyari|pozitifles)/;
const BOTTLE = /^(?:sise|bottle|vial)/;
const POSITIVE = /^(?:pozitif|positive)/;
// A signal the laboratory calls false: "yalancı pozitif", "yanlış pozitif sinyal", "false positive", "falsely
// positive" (not "yalancı pozitif değildir").
const FALSE = /^(?:yalanci|yanlis|false|falsely)$/;
// A subculture of the bottle: "subkültürde", "alt kültürde", "pasajda", "subculture". A signal whose subculture grew
// nothing, and in which no stain saw an organism, is false whether or not the laboratory says so ("Şişe sinyal verdi,
// subkültürde üreme olmadı"). (A stain that shows nothing while the subculture is still to come leaves the signal
// standing: a bottle that signalled is positive until its subculture says otherwise.)
const SUBCULTURE = /^(?:subkultur|subculture|pasaj)/;

function isSignal(words: string[]): boolean {
  return words.some(
    (w, i) => SIGNAL.test(w) || (BOTTLE.test(w) && words.slice(i + 1, i + 3).some((n) => POSITIVE.test(n))),
  );
}

function callsFalse(clause: string): boolean {
  const words = wordsOf(clause);
  const called = words.some(
    (w, i) => FALSE.test(w) && words.slice(i + 1, i + 3).some((n) => POSITIVE.test(n) || SIGNAL.test(n)),
  );
  return called && !showsNegation(withoutNoteHeading(clause));
}

const isSubculture = (words: string[]) =>
  words.some((w, i) => SUBCULTURE.test(w) || (w === 'alt' && /^kultur/.test(words[i + 1] ?? '')));

// ---- caveats and notes

// What a caveat says it by. In its predicate, the last word: the potential ("olabilir", "yansıtabilir",
// "olmayabilir"), the necessitative ("değerlendirilmelidir", "istenmelidir"), advice ("önerilir").
// Anywhere: what holds in general ("genellikle", "çoğunlukla", "usually"), a clinical correlation asked for, advice
// ("tavsiye edilir"), English advice and modals ("recommended", "may", "should"; not "could not"), a disclaimer
// ("dışlamaz", "does not exclude"), a possibility ("olasılığı", "possible"). What the laboratory judges likely is no
// caveat but its judgement ("kontaminasyon olasılığı yüksek", "probable contaminant", "muhtemelen kontaminasyon").
const POTENTIAL = /\p{L}{2}[ae]bil(?:ir|mekte|ecek)\p{L}*$/u;
const NECESSITATIVE = /\p{L}{4}m[ae]li(?:dir)?$/u;
const ADVICE = /^oneril/;
const ANYWHERE =
  /^(?:genellikle|cogunlukla|siklikla|usually|often|typically|generally|commonly|frequently|korelasyon|correlat|tavsiye|recommend|advis|suggest|dislama|exclude|possib|olasi|may$|might$|should$|can$)/;
const LIKELY = /^(?:yuksek|high|likely|probabl|muhtemel|olasilikla)/;
// A repeat asked for is the laboratory's doubt of this result, no caveat: "tekrarı önerilir", "repeat sample", "yeni
// örnek önerilir".
const REPEAT = /^(?:tekrar|repeat|yeni|new)/;
// What holds in general or for a case, not for this sample, by the model of Turkish: a plural in the locative, "in
// such cases" ("tek şişe üremelerinde", "kateterli hastalarda", "pozitif sonuçlarda"); a rule or a procedure in the
// passive aorist ("sık görülür", "antibiyogram eklenir", "telefonla bildirilir"); a condition ("devam ederse",
// "şüphesi varsa", "devam ediyorsa", "if fever persists"). Unlike a caveat's, these signs are weak: they set a clause
// apart only where it names no organism and states no growth, and one that reads growth alone still opens the result.
const VOWEL_CLASSES = [...'aeıioöuü'];
const ending = (suffixes: readonly string[], last: string) => [
  ...new Set(VOWEL_CLASSES.map((vowel) => plainFold(realizeAll(suffixes, { vowel, last })))),
];
const PLURAL_LOCATIVE = [
  ...ending([PLURAL, CASE_SUFFIX.locative], 'k'),
  ...ending([PLURAL, POSSESSIVE.third, CASE_SUFFIX_AFTER_POSSESSIVE.locative], 'k'),
];
const PASSIVE_AORIST = ['l', 'n'].flatMap((passive) => ending(['Ir'], passive).map((e) => passive + e));
const CONDITIONAL = ending([COPULA_SUFFIX.conditional], 'r');
// (the conditional after the aorist, the progressive, the past, "var" and "yok": "ederse", "ediyorsa", "olduysa",
// "varsa")
const CONDITIONED = /(?:[aeiou]r|yor|d[iu]y|^var|^yok)$/;

// How many signs of what holds in general a text shows.
function generalSigns(text: string): number {
  const words = wordsOf(text.replace(/\([^()]*\)/g, ' '));
  const last = words.at(-1) ?? '';
  // (advice in the aorist is a caveat's, and a repeat of this sample asked for is the laboratory's doubt of it)
  const procedure =
    PASSIVE_AORIST.some((e) => last.length > e.length + 2 && last.endsWith(e)) &&
    !ADVICE.test(last) &&
    !POTENTIAL.test(last) &&
    !words.some((w) => REPEAT.test(w) || w === 'tavsiye');
  return [
    procedure,
    words[0] === 'a' || words[0] === 'an',
    words.some((w) => w === 'if' || PLURAL_LOCATIVE.some((e) => w.length > e.length + 2 && w.endsWith(e))),
    words.some((w) => CONDITIONAL.some((e) => w.endsWith(e) && CONDITIONED.test(w.slice(0, -e.length)))),
  ].filter(Boolean).length;
}
const isGeneral = (text: string) => generalSigns(text) > 0;

// A result word that qualifies the plural it stands before names a kind of case, no result: "pozitif sonuçlarda".
const QUALIFIED_CASE = /(?<!\p{L})(?:pozitif|negatif|positive|negative)\s+\p{L}+/giu;
const withoutQualifiedCases = (text: string) =>
  text.replace(QUALIFIED_CASE, (m) =>
    PLURAL_LOCATIVE.some((e) => plainFold(m).endsWith(e)) ? ' '.repeat(m.length) : m,
  );
// What says something grew, though it is named as a caveat's possibility: a contamination, a colonisation.
const IMPLIES_GROWTH = /^(?:kontamin|contamina|kolonizasyon|koloniza|coloni[sz]at)/;

// A note's heading: "Not:", "Note:", "NB:".
const NOTE = /^\s*(?:not|note|nb|n\.b\.?)\s*:\s*/iu;

const withoutNoteHeading = (t: string) => t.replace(NOTE, '');

function isCaveat(text: string): boolean {
  const words = wordsOf(text.replace(/\([^()]*\)/g, ' '));
  if (words.length === 0 || words.some((w) => REPEAT.test(w) || LIKELY.test(w))) return false;
  const last = words.at(-1)!;
  return (
    POTENTIAL.test(last) ||
    NECESSITATIVE.test(last) ||
    ADVICE.test(last) ||
    words.some((w, i) => ANYWHERE.test(w) || (w === 'could' && words[i + 1] !== 'not'))
  );
}

// The parts of a clause a caveat may stand in apart from a finding: at a dash, a colon, a comma or a full stop
// outside brackets ("POZİTİF (indeks 3,4) - Avidite testi önerilir", "Sağ kol Gram negatif basil üredi. sol kol
// kontaminasyon olabilir").
function partsOf(text: string): string[] {
  // (not at a genus initial's full stop, "S. aureus", nor a species' abbreviation, "Candida spp. üredi")
  const initial = (t: string, i: number) =>
    /(?:(?<![\p{L}\d])(?<!\d\s?)\p{L}|(?<!\p{L})(?:sp|spp|ssp|subsp))$/iu.test(t.slice(0, i));
  const ends = (t: string, i: number) =>
    /\s/.test(t[i + 1] ?? '') &&
    (/[:;,]/.test(t[i]) || (t[i] === '.' && !initial(t, i)) || (/[-–—]/.test(t[i]) && /\s/.test(t[i - 1] ?? '')));
  return cutOutsideBrackets(text, ends).filter((p) => /[\p{L}\d]/u.test(p));
}

// ---- the clauses set aside

type Told = { piece: Piece; aside: Aside | null };

// The clauses of a text, a bracket that is a clause of its own apart from what it stands in ("Üreme olmadı (tedavi
// öncesi kültürde E. coli üremişti)", "S. epidermidis üredi (kontaminasyon olabilir)"), each with what it is when set
// aside.
export function asidesOf(text: string, read: (clause: string) => ClauseReading, test = ''): Told[] {
  const pieces: Piece[] = [];
  for (const piece of piecesOf(text, read)) {
    const inner: Piece[] = [];
    let outer = piece.text;
    for (const m of piece.text.matchAll(/\(([^()]*)\)/g)) {
      const words = m[1].trim();
      if (
        words === '' ||
        !read(words).states ||
        !(callsFalse(words) || aboutAnother(words, false, test) || isCaveat(words))
      )
        continue;
      inner.push({ ...piece, text: words, excepted: false });
      outer = outer.replace(m[0], ' ');
    }
    pieces.push({ ...piece, text: outer.replace(/\s+/g, ' ').trim() }, ...inner);
  }
  const kept = pieces.filter((p) => p.text !== '');
  const contrast = kept.map((p) => namesThisSample(wordsOf(p.text)));
  // a signal the laboratory calls false, or one whose subculture grew nothing while nothing was seen
  const subcultures = kept.filter((p) => isSubculture(wordsOf(p.text)));
  const seen = kept.some((p) => !showsNegation(p.text) && read(p.text).organisms.length > 0);
  const falseCalled = kept.some((p) => callsFalse(p.text)) || (subcultures.some((p) => showsNegation(p.text)) && !seen);
  return kept.flatMap((piece, i): Told[] => {
    const words = wordsOf(withoutNoteHeading(piece.text));
    const signal = isSignal(words) && read(piece.text).organisms.length === 0;
    if ((signal && falseCalled) || callsFalse(piece.text)) return [{ piece, aside: 'false-signal' }];
    const thisNamedElsewhere = contrast.some((c, k) => c && k !== i);
    if (aboutAnother(piece.text, thisNamedElsewhere, test)) return [{ piece, aside: 'another' }];
    // (a signal that is not false is this sample's, what it is: no caveat)
    if (signal) return [{ piece, aside: null }];
    // a caveat or what holds in general, whole or in a part of its own beside a finding
    const own: Aside | null = NOTE.test(piece.text) ? 'note' : null;
    // (one sign where the part reads nothing of growth itself; two, whatever it reads: "kateterli hastalarda
    // bakteriüri sık görülür")
    const general = (part: string) => {
      const signs = generalSigns(part);
      const r = read(withoutQualifiedCases(part));
      return (
        signs > 0 &&
        !statesGrowth(part) &&
        r.organisms.length === 0 &&
        (signs > 1 || (r.says !== 'growth' && r.says !== 'no-growth'))
      );
    };
    const kind = (part: string): Aside | null => (isCaveat(part) ? 'caveat' : general(part) ? 'general' : null);
    const parts = partsOf(withoutNoteHeading(piece.text)).map((text) => ({ text, aside: kind(text) }));
    if (parts.every((p) => p.aside === null)) return [{ piece, aside: own }];
    const rest = parts.filter((p) => p.aside === null).map((p) => p.text);
    return [
      ...(rest.length > 0 ? [{ piece: { ...piece, text: rest.join(', ') }, aside: own }] : []),
      ...parts.flatMap((p) =>
        p.aside === null ? [] : [{ piece: { ...piece, text: p.text, excepted: false }, aside: p.aside }],
      ),
    ];
  });
}

// What a clause set apart from this sample's says that still speaks for this sample: growth stated by its own words,
// or, for a note or what holds in general by one sign only, growth read alone ("Şişelerde üreme mevcut" is no rule).
function opens(c: Told, readers: Readers): boolean {
  if (c.aside === 'another' || c.aside === 'false-signal') return false;
  const weak = c.aside === 'note' || (c.aside === 'general' && generalSigns(c.piece.text) < 2);
  return statesGrowth(c.piece.text) || (weak && readers.alone(c.piece.text).verdict === 'growth');
}

const elsewhere = (a: Aside | null) => a === 'another' || a === 'false-signal';
const aside = (a: Aside | null) => elsewhere(a) || a === 'caveat' || a === 'general';
// Of the clauses set aside, those that leave a no growth standing: not a caveat that speaks of this sample's
// contamination or colonisation ("Sağ kol kontaminasyon olabilir", "Kontaminasyon olabilir": something grew), unless
// it holds in general ("tek şişe üremelerinde …", "A single positive bottle … may represent contamination").
// (the risk of a contamination is none: "kontaminasyon riskini azaltmak için …", "to reduce the risk of contamination")
const speaksOfGrowth = (c: Told) => {
  const words = wordsOf(c.piece.text);
  return (
    c.aside === 'caveat' &&
    !isGeneral(c.piece.text) &&
    words.some((w, i) => IMPLIES_GROWTH.test(w) && !/^risk/.test(words[i + 1] ?? '') && words[i - 2] !== 'risk')
  );
};

// The clauses kept when those `drop` names are set apart, and what they read as a whole.
function without(all: Told[], drop: (a: Aside | null) => boolean, readers: Readers) {
  const kept = all.filter((c) => !drop(c.aside)).map((c) => c.piece);
  return { kept, apart: all.filter((c) => drop(c.aside)), rest: readers.whole(kept.map((p) => p.text).join('\n')) };
}

// A result the reader left open, reread without what it set aside: no growth where another sample's clause, a false
// signal, a caveat or what holds in general was all that opened it (advice after a clean no growth decides nothing);
// growth where only a caveat did ("KNS 2 şişeden 1'inde üredi. Not: Kontaminasyon olabilir"): a possibility the
// laboratory notes beside a growth takes nothing from the growth, which the card must show, the note standing in the
// words beside it. A judgement that it is a contamination ("kontaminasyon olarak değerlendirildi", "olasılığı
// yüksek") is no caveat, and leaves it open; so does a repeat of this sample asked for ("tekrarı önerilir") and a note
// that says something of it.
function reread(all: Told[], reading: RuleReading, readers: Readers, pointed: (kept: Piece[]) => boolean): RuleReading {
  if (all.some((c) => aside(c.aside))) {
    const { kept, apart, rest } = without(all, aside, readers);
    const clean = rest.verdict === 'no-growth' || rest.verdict === 'interim';
    if (clean && !apart.some((c) => opens(c, readers) || speaksOfGrowth(c))) return rest;
    if (rest.verdict === 'growth' && pointed(kept)) return rest;
  }
  return reading;
}

// A result the reader read as no growth so far, reread without another sample's clauses, caveats and what holds in
// general: what made it preliminary there is no incubation of this sample's ("temas izolasyonuna devam edilmelidir",
// "Brusella şüphesi varsa … (uzatılmış inkübasyon için)"). Unless a clause set apart says itself that the report is
// not the last ("kesin sonuç için 5. günün beklenmesi önerilir").
function rereadInterim(all: Told[], reading: RuleReading, readers: Readers): RuleReading {
  if (!all.some((c) => aside(c.aside))) return reading;
  const { apart, rest } = without(all, aside, readers);
  const preliminary = apart.some((c) => !elsewhere(c.aside) && readers.alone(c.piece.text).verdict === 'interim');
  return rest.verdict === 'no-growth' && !preliminary && !apart.some((c) => opens(c, readers) || speaksOfGrowth(c))
    ? rest
    : reading;
}

// The verdict the clauses about this sample bear out, for a result the reader read as growth, no growth so far, or
// left open.
export function grownByClauses(text: string, reading: RuleReading, readers: Readers): RuleReading {
  if (reading.verdict !== 'growth' && reading.verdict !== 'unclear' && reading.verdict !== 'interim') return reading;
  const all = asidesOf(text, readers.read, readers.test);
  // a clause to point to: one that grows read alone, what an exception sets apart, an antibiogram's lines
  const pointed = (kept: Piece[]) =>
    readers.antibiogram ||
    kept.some((p) => p.excepted || statesGrowth(p.text) || readers.alone(p.text).verdict === 'growth');
  if (reading.verdict === 'unclear') return reread(all, reading, readers, pointed);
  if (reading.verdict === 'interim') return rereadInterim(all, reading, readers);
  const { kept, apart, rest } = all.some((c) => c.aside !== null)
    ? without(all, (a) => a !== null, readers)
    : { kept: all.map((c) => c.piece), apart: [], rest: reading };
  const organisms = rest.organisms;
  if (rest.verdict === 'growth') return pointed(kept) ? reading : { verdict: 'unclear', organisms };
  if (rest.verdict === 'no-growth' || rest.verdict === 'interim') {
    // a caveat or a note that states growth leaves the result open
    return apart.some((c) => opens(c, readers)) ? { verdict: 'unclear', organisms } : rest;
  }
  return { verdict: 'unclear', organisms };
}
