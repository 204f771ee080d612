// The rule of the grown side, beside the rule of the no-growth side (clauseRule.ts): a result reads growth only where a
// clause about this sample says that it grew.
//
// A report speaks of more than its sample: what an earlier, first or pre-treatment culture grew, another set, a
// growth a correction gives to another patient, what had grown (the past perfect: "üremişti", "had grown"); a blood
// bottle's signal the laboratory calls false, or whose subculture grew nothing; a note or a sentence of advice
// ("Not: …", "… olabilir", "… önerilir", "klinik korelasyon", "usually", "may"). None of them is this sample's growth.
// So:
// - The text is cut into clauses as the no-growth rule cuts it (a bracket that is a clause of its own, too), and each
//   clause is told by its own words: about another sample, a false signal, a signal nothing bore out, a caveat, or
//   else about this sample.
// - A clause is about another sample by signs, as a negation detector weighs its cues: one strong sign (an earlier
//   culture named so: "önceki", "geçen haftaki", "previous", "prior", "last week's"; a growth given to another
//   patient), or two weak ones, or one where another clause names this sample ("bu örnekte", "this set", "kontrol
//   kültürü"). Weak signs: the past perfect, a first or initial sample, another set or sample, a sample taken before
//   something ("tedavi öncesi", "pre-treatment"), a sample dated. A clause that names this sample itself is about it.
// - Growth stands where the clauses about this sample, read without the others, read growth and one of them, read
//   alone, grows (or is what an exception sets apart).
// - Where they read no growth (final or so far), that stands, unless a caveat, a note or a signal nothing bore out
//   states growth by its own words (then the result is left open, as where they say nothing).
// - A result the reader left open stays open, unless what was set aside is another sample's or a false signal and
//   the clauses about this sample read no growth.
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
import { TENSE_SUFFIXES, plainFold, realizeAll } from './turkish';

export type Aside = 'another' | 'false-signal' | 'unconfirmed-signal' | 'caveat' | 'note';

// How the reader reads a piece of text for the rule: a clause on its own (for cutting), a clause alone as a whole
// result, and a text as a whole result (the clauses kept).
export interface Readers {
  read: (clause: string) => ClauseReading;
  alone: (text: string) => RuleReading;
  whole: (text: string) => RuleReading;
  // the text writes out an antibiogram, an isolate's whatever clause names it
  antibiogram: boolean;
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
// Weak signs: a first or initial sample, another one, one taken before something ("tedavi öncesi", "ameliyat öncesi",
// "pre-treatment", "preoperative"), one dated ("12.03 tarihli").
const FIRST = /^(?:ilk|birinci|first|initial|original)$/;
const OTHER = /^(?:diger|baska|obur|other|another|different)$/;
const BEFORE = /^(?:oncesi|oncesinde|pre|pretreatment|preoperative|preop)$/;
const DATED = /\d{1,2}[./]\d{1,2}(?:[./]\d{2,4})?\s*(?:tarih|dated)/u;
// This sample, named: "bu örnekte", "bu sette", "this specimen", "current culture", and a follow-up named as the
// sample it is ("kontrol kültürü", "control culture", "follow-up culture", "tedavi sonrası").
const THIS = /^(?:bu|this|current|simdiki|kontrol|control|follow|sonrasi|post|posttreatment|repeat|tekrar)$/;
// Another patient: "başka hastaya aittir", "another patient's specimen", "farklı bir hastanın"; this patient named
// keeps the clause this one's ("bu hastanın örneğinde").
const PATIENT = /^(?:hasta|patient)/;
const THIS_PATIENT = /^(?:bu|this|same|ayni)$/;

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
  const other = words.some((w, i) => OTHER.test(w) && words.slice(i + 1, i + 3).some((n) => PATIENT.test(n)));
  const same = words.some((w, i) => THIS_PATIENT.test(w) && PATIENT.test(words[i + 1] ?? ''));
  return other && !same;
}

// Whether a clause is about another sample, given whether another clause of the text names this one.
function aboutAnother(clause: string, contrast: boolean): boolean {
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
    DATED.test(plainFold(clause)),
  ].filter(Boolean).length;
  return weak >= 2 || (weak === 1 && contrast);
}

// ---- a bottle's signal

// A bottle's signal: "sinyal verdi", "signalled", "flagged positive", "pozitifleşti", "Şişe pozitif", "bottle
// positive".
const SIGNAL = /^(?:sinyal|signal|flag|alarm|pozitifles)/;
const BOTTLE = /^(?:sise|bottle|vial)/;
const POSITIVE = /^(?:pozitif|positive)/;
// A signal the laboratory calls false: "yalancı pozitif", "yanlış pozitif sinyal", "false positive", "falsely
// positive" (not "yalancı pozitif değildir").
const FALSE = /^(?:yalanci|yanlis|false|falsely)$/;
// A subculture of the bottle: "subkültürde", "alt kültürde", "pasajda", "subculture". (A stain that shows nothing
// while the subculture is still to come leaves the signal standing: a bottle that signalled is positive until its
// subculture says otherwise.)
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
// ("dışlamaz", "does not exclude").
const POTENTIAL = /\p{L}{2}[ae]bil(?:ir|mekte|ecek)\p{L}*$/u;
const NECESSITATIVE = /\p{L}{4}m[ae]li(?:dir)?$/u;
const ADVICE = /^oneril/;
const ANYWHERE =
  /^(?:genellikle|cogunlukla|siklikla|usually|often|typically|generally|commonly|frequently|korelasyon|correlat|tavsiye|recommend|advis|suggest|dislama|exclude|may$|might$|should$|can$)/;
// A repeat asked for is the laboratory's doubt of this result, no caveat: "tekrarı önerilir", "repeat sample", "yeni
// örnek önerilir".
const REPEAT = /^(?:tekrar|repeat|yeni|new)/;
// A note's heading: "Not:", "Note:", "NB:".
const NOTE = /^\s*(?:not|note|nb|n\.b\.?)\s*:\s*/iu;

const withoutNoteHeading = (t: string) => t.replace(NOTE, '');

function isCaveat(text: string): boolean {
  const words = wordsOf(text.replace(/\([^()]*\)/g, ' '));
  if (words.length === 0 || words.some((w) => REPEAT.test(w))) return false;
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
  const ends = (t: string, i: number) =>
    /\s/.test(t[i + 1] ?? '') && (/[:;.,]/.test(t[i]) || (/[-–—]/.test(t[i]) && /\s/.test(t[i - 1] ?? '')));
  return cutOutsideBrackets(text, ends).filter((p) => /[\p{L}\d]/u.test(p));
}

// ---- the clauses set aside

type Told = { piece: Piece; aside: Aside | null };

// The clauses of a text, a bracket that is a clause of its own apart from what it stands in ("Üreme olmadı (tedavi
// öncesi kültürde E. coli üremişti)"), each with what it is when set aside.
export function asidesOf(text: string, read: (clause: string) => ClauseReading): Told[] {
  const pieces: Piece[] = [];
  for (const piece of piecesOf(text, read)) {
    const inner: Piece[] = [];
    let outer = piece.text;
    for (const m of piece.text.matchAll(/\(([^()]*)\)/g)) {
      const words = m[1].trim();
      if (words === '' || !read(words).states || !(callsFalse(words) || aboutAnother(words, false))) continue;
      inner.push({ ...piece, text: words, excepted: false });
      outer = outer.replace(m[0], ' ');
    }
    pieces.push({ ...piece, text: outer.replace(/\s+/g, ' ').trim() }, ...inner);
  }
  const kept = pieces.filter((p) => p.text !== '');
  const contrast = kept.map((p) => namesThisSample(wordsOf(p.text)));
  const falseCalled = kept.some((p) => callsFalse(p.text));
  // a subculture that grew nothing, and none that grew
  const subcultures = kept.filter((p) => isSubculture(wordsOf(p.text)));
  const nothingGrew =
    subcultures.some((p) => showsNegation(p.text)) &&
    !subcultures.some((p) => !showsNegation(p.text) && read(p.text).organisms.length > 0);
  return kept.flatMap((piece, i): Told[] => {
    const words = wordsOf(withoutNoteHeading(piece.text));
    if (isSignal(words) && read(piece.text).organisms.length === 0) {
      return [{ piece, aside: falseCalled ? 'false-signal' : nothingGrew ? 'unconfirmed-signal' : null }];
    }
    if (falseCalled && callsFalse(piece.text)) return [{ piece, aside: 'false-signal' }];
    const thisNamedElsewhere = contrast.some((c, k) => c && k !== i);
    if (aboutAnother(piece.text, thisNamedElsewhere)) return [{ piece, aside: 'another' }];
    // a caveat, whole or in a part of its own beside a finding
    const own: Aside | null = NOTE.test(piece.text) ? 'note' : null;
    const parts = partsOf(withoutNoteHeading(piece.text));
    const caveats = parts.filter(isCaveat);
    if (caveats.length === 0) return [{ piece, aside: own }];
    const rest = parts.filter((p) => !isCaveat(p));
    return [
      ...(rest.length > 0 ? [{ piece: { ...piece, text: rest.join(', ') }, aside: own }] : []),
      ...caveats.map((text) => ({ piece: { ...piece, text, excepted: false }, aside: 'caveat' as const })),
    ];
  });
}

// The verdict the clauses about this sample bear out, for a result the reader read as growth or left open.
export function grownByClauses(text: string, reading: RuleReading, readers: Readers): RuleReading {
  if (reading.verdict !== 'growth' && reading.verdict !== 'unclear') return reading;
  const all = asidesOf(text, readers.read);
  const unclear = reading.verdict === 'unclear';
  // (a result left open is only reread where another sample's clause or a false signal was set aside)
  const setAside = (a: Aside | null) => a !== null && (!unclear || a === 'another' || a === 'false-signal');
  const kept = all.filter((c) => !setAside(c.aside)).map((c) => c.piece);
  const apart = all.filter((c) => setAside(c.aside));
  if (apart.length === 0 && unclear) return reading;
  const rest = apart.length === 0 ? reading : readers.whole(kept.map((p) => p.text).join('\n'));
  if (unclear) return rest.verdict === 'no-growth' || rest.verdict === 'interim' ? rest : reading;
  const organisms = rest.organisms;
  if (rest.verdict === 'growth') {
    // a clause to point to: one that grows read alone, what an exception sets apart, an antibiogram's lines
    const pointed =
      readers.antibiogram ||
      kept.some((p) => p.excepted || statesGrowth(p.text) || readers.alone(p.text).verdict === 'growth');
    return pointed ? reading : { verdict: 'unclear', organisms };
  }
  if (rest.verdict === 'no-growth' || rest.verdict === 'interim') {
    // a signal nothing bore out, and a caveat or a note that states growth, leave the result open
    const opens = apart.some(
      (c) =>
        c.aside === 'unconfirmed-signal' ||
        (c.aside !== 'another' &&
          c.aside !== 'false-signal' &&
          (statesGrowth(c.piece.text) || (c.aside === 'note' && readers.alone(c.piece.text).verdict === 'growth'))),
    );
    return opens ? { verdict: 'unclear', organisms } : rest;
  }
  return { verdict: 'unclear', organisms };
}
