// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  type ClauseReading,
  type RuleReading,
  boundByClauses,
  clausesOf,
  showsNegation,
  statesGrowth,
} from './clauseRule';
import { readResult } from './resultReading';

// A reader of one clause that states something when the clause holds a verb or a result word.
const stating = (clause: string): ClauseReading => ({
  says: 'silent',
  organisms: [],
  states: /üre|oldu|olmadı|isolated|yok|negatif|saptan/i.test(clause),
});

describe('the clauses of a text', () => {
  it.each([
    ['Üreme olmadı. Kesin rapor: 5. gün', ['Üreme olmadı', 'Kesin rapor: 5. gün']],
    [
      'No anaerobes; aerobic bottle: Pseudomonas aeruginosa.',
      ['No anaerobes', 'aerobic bottle: Pseudomonas aeruginosa'],
    ],
    ['Aerob şişe: E. coli\nAnaerob şişe: üreme olmadı', ['Aerob şişe: E. coli', 'Anaerob şişe: üreme olmadı']],
    // a genus initial, a species abbreviation, an ordinal, a number and a lower-case word after a full stop
    ['E. coli ve S.aureus üredi', ['E. coli ve S.aureus üredi']],
    ['Candida spp. izole edildi', ['Candida spp. izole edildi']],
    ['3. gün üreme yok', ['3. gün üreme yok']],
    ['1.250 kopya/mL', ['1.250 kopya/mL']],
    ['Staph. aureus üredi', ['Staph. aureus üredi']],
    // a measure in brackets keeps its ";"
    ['Negatif (TB1-Nil: 0,02 IU/mL; TB2-Nil: 0,05 IU/mL)', ['Negatif (TB1-Nil: 0,02 IU/mL; TB2-Nil: 0,05 IU/mL)']],
    // a conjunction ends a clause that states something, not a list's member
    ['E. coli üredi ve anaerob şişede üreme yok', ['E. coli üredi', 'anaerob şişede üreme yok']],
    ['Salmonella ve Shigella üremedi', ['Salmonella ve Shigella üremedi']],
    ['No Salmonella or Shigella isolated', ['No Salmonella or Shigella isolated']],
    ['Üreme yok ama kontaminasyon olabilir', ['Üreme yok', 'kontaminasyon olabilir']],
    // so does a comma, outside brackets and not in a number
    ['Üreme yok, S. aureus anaerob şişede', ['Üreme yok', 'S. aureus anaerob şişede']],
    ['Salmonella, Shigella üremedi', ['Salmonella, Shigella üremedi']],
    ['Negatif (TB1-Nil: 0,02, TB2-Nil: 0,05)', ['Negatif (TB1-Nil: 0,02, TB2-Nil: 0,05)']],
    // a label alone on its line goes with the next
    ['Üreyen mikroorganizma:\nYok', ['Üreyen mikroorganizma: Yok']],
    ['Sonuç:\n\nÜreme olmadı', ['Sonuç: Üreme olmadı']],
    // an exception always cuts, whatever stands in it
    ['No growth except Kluyvera', ['No growth', 'Kluyvera']],
    ['No pathogens isolated other than Kluyvera', ['No pathogens isolated', 'Kluyvera']],
    ["Kluyvera'dan başka üreme olmadı", ["Kluyvera'dan", 'üreme olmadı']],
    ['KLUYVERA DIŞINDA ÜREME OLMADI', ['KLUYVERA', 'ÜREME OLMADI']],
    ['1 şişe hariç üreme yok', ['1 şişe', 'üreme yok']],
    ['Norovirus dışındaki tüm hedefler negatif', ['Norovirus', 'tüm hedefler negatif']],
    // an English exception sets apart what follows it, to the next comma
    ['Except for Kluyvera, no growth', ['Kluyvera', 'no growth']],
    // "var." ends a sentence
    ['Hemoliz var. Üreme olmadı.', ['Hemoliz var', 'Üreme olmadı']],
  ])('%j → %j', (text, clauses) => expect(clausesOf(text, stating)).toEqual(clauses));
});

describe('the negation a clause shows by itself', () => {
  it.each(
    [
      'Üreme olmadı',
      'ÜREMEDİ',
      'saptanmamıştır',
      'Üreme bulunmamaktadır',
      'görülmemektedir',
      'üreme olmuyor',
      'üreme olmayıp',
      'üreme olmadığı gözlendi',
      'izole edilemedi',
      'saptanamayacak düzeyde',
      'Üreme yoktur',
      'pozitif değil',
      'Negatif',
      'Steril',
      'No growth',
      'not isolated',
      'Non-reaktif',
      'Ne Salmonella ne Shigella üredi',
      'Kültür: -',
      'Sonuç (-)',
      'Koloni sayısı: 0 cfu/ml',
      'Pozitif şişe: 0/2',
      'TND',
      'ÜY',
    ].map((t) => [t]),
  )('%j shows one', (text) => expect(showsNegation(text)).toBe(true));

  it.each(
    [
      'E. coli üredi',
      'Üreme oldu',
      'izole edilmiştir',
      'Klebsiella pneumoniae üremiştir',
      'pozitifleşti',
      'Pozitif',
      '10^5 cfu/ml',
      'Koloni sayısı: 10.000',
      'Üreme var',
    ].map((t) => [t]),
  )('%j shows none', (text) => expect(showsNegation(text)).toBe(false));
});

// Readers that read the whole text as no growth, as a faulty one may, with each clause read as given.
function readsAs(clauses: Record<string, Partial<ClauseReading>>) {
  return (clause: string): ClauseReading => ({ says: 'silent', organisms: [], states: true, ...clauses[clause] });
}
const NO_GROWTH: RuleReading = { verdict: 'no-growth', organisms: [] };

describe('"no growth" only where every clause bears it out', () => {
  it.each([
    ['a clause that grows makes the result grown', { 'E. coli üredi': { says: 'growth' } }, 'growth'],
    [
      'a clause that grows beside one left open is open',
      { 'E. coli üredi': { says: 'growth' }, 'kontaminasyon olabilir': { says: 'open' } },
      'unclear',
    ],
    ['a clause left open leaves the result open', { 'kontaminasyon olabilir': { says: 'open' } }, 'unclear'],
    [
      'an organism named as found leaves it open',
      { 'kontaminasyon olabilir': { says: 'silent', organisms: ['E. coli'] } },
      'unclear',
    ],
    ['clauses that say nothing of growth say no "no growth"', {}, 'unclear'],
  ] as [string, Record<string, Partial<ClauseReading>>, string][])('%s', (_, clauses, verdict) => {
    const text = 'Üreme olmadı; E. coli üredi; kontaminasyon olabilir';
    const read = readsAs({ 'Üreme olmadı': { says: 'silent' }, ...clauses });
    expect(boundByClauses(text, NO_GROWTH, read).verdict).toBe(verdict);
  });

  // what an exception sets apart is there even where the reader has no word for it: a bottle, an arm, a target
  it.each(['1 şişe hariç üreme yok', 'Except for Zorbax, no growth', 'No growth other than Zorbax'])(
    '%j: what is set apart grows',
    (text) => {
      const read = readsAs({ 'üreme yok': { says: 'no-growth' }, 'no growth': { says: 'no-growth' } });
      expect(boundByClauses(text, NO_GROWTH, read).verdict).toBe('growth');
    },
  );

  it('keeps a no growth every clause bears out, final or so far', () => {
    const text = 'Üreme olmadı. Kültür sonlandırıldı';
    const read = readsAs({ 'Üreme olmadı': { says: 'no-growth' } });
    expect(boundByClauses(text, NO_GROWTH, read)).toEqual(NO_GROWTH);
    const interim: RuleReading = { verdict: 'interim', organisms: [] };
    expect(boundByClauses(text, interim, read)).toEqual(interim);
  });

  it('takes back a no growth read where the clause shows no negation (a fault in the model of words)', () => {
    const read = readsAs({ 'E. coli üredi': { says: 'no-growth' } });
    expect(boundByClauses('E. coli üredi', NO_GROWTH, read)).toEqual({ verdict: 'unclear', organisms: [] });
  });

  it('keeps a culture said only to go on as no growth so far, when no clause says anything', () => {
    const interim: RuleReading = { verdict: 'interim', organisms: [] };
    expect(boundByClauses('Kültür inkübasyonda', interim, readsAs({}))).toEqual(interim);
    const read = readsAs({ 'Kültür inkübasyonda': { says: 'open' } });
    expect(boundByClauses('Kültür inkübasyonda', interim, read).verdict).toBe('unclear');
  });

  it('never gives what the reader did not read', () => {
    const read = readsAs({ 'E. coli üredi': { says: 'no-growth' } });
    for (const verdict of ['growth', 'unclear', 'empty'] as const) {
      expect(boundByClauses('E. coli üredi', { verdict, organisms: [] }, read).verdict).toBe(verdict);
    }
  });
});

// Growth a clause states by its own word, as laboratories write it: Turkish negates on the verb, so "üredi" and
// "üremedi" are told apart with no reading of the clause; English only where nothing in the clause denies, asks or
// supposes.
describe('growth a clause states by its own word', () => {
  it.each([
    'Staphylococcus aureus üredi',
    'KLEBSIELLA PNEUMONIAE IZOLE EDILMISTIR',
    'Aerob şişede Gram negatif basil üremiş olup tanımlama devam ediyor',
    'Idrar kulturunde >100.000 cfu/ml E. coli uredi',
    'Kan kültürü 14. saatte pozitif sinyal verdi',
    'Anaerob şişe pozitifleşti',
    'ÜREME OLDU',
    'Kültürde üreme olmuştur',
    'Mikroorganizma üretildi',
    'MALDI-TOF ile Enterococcus faecium identifiye edildi',
    'Candida albicans tespit edilmiştir',
    'MRSA saptandı',
    'E. coli olarak tanımlandı',
    'Üreme olmadığı bildirilen şişede daha sonra S. aureus üredi',
    // a question or a correction is left open: the safe way
    'S. aureus üredi mi?',
    'üredi olarak bildirilen sonuç hatalıdır',
    'Blood culture grew Staphylococcus aureus',
    'Pseudomonas aeruginosa was isolated',
    'Streptococcus pyogenes isolated',
    'Organism isolated: Escherichia coli',
  ])('%j states growth', (text) => expect(statesGrowth(text)).toBe(true));

  it.each([
    'Üremedi',
    'Üreme olmadı',
    'ÜREME OLMAMIŞTIR',
    'Salmonella spp. ve Shigella spp. izole edilmedi',
    'BAKTERI IZOLE EDILEMEDI',
    'Patojen saptanmadı',
    'Cihaz sinyal vermedi',
    'Üreyen mikroorganizma: yok',
    'İzole edilen mikroorganizma yoktur',
    'Üreme olursa bildirilecektir',
    'Üre: 40 mg/dL',
    // "ne … ne" denies with a positive verb; a finding of a negative; an assay's own control
    'Ne Salmonella ne de Shigella üredi',
    'Ne aerob ne anaerob şişede üreme oldu',
    'Üreme olmadığı saptandı',
    'Üremenin olmaması tespit edildi',
    'İç kontrol: saptandı',
    'Internal control: saptandı',
    // an earlier culture's growth, and a wording a correction quotes to call it wrong
    'Önceki kültür (12.03): E. coli üredi',
    'Önceki kültürde E. coli üremişti',
    'Düzeltme: "üreme oldu" hatalı girilmiştir',
    // English that denies, asks or supposes
    'No organisms were isolated',
    'No pathogens isolated',
    'Nothing grew',
    'Culture grew no organisms',
    'Organisms isolated: none',
    'Any organism isolated will be reported',
    'If isolated, susceptibilities will follow',
  ])('%j states none', (text) => expect(statesGrowth(text)).toBe(false));

  it.each([
    'Önceki kültürün aksine bu kültürde E. coli üredi',
    'İç kontrol ve SARS-CoV-2 saptandı',
    'Ne Salmonella ne Shigella üredi, E. coli üredi',
    'Düzeltme: "üreme olmadı" hatalıdır, S. aureus üredi',
  ])('%j: what sets a verb aside covers no other', (text) => expect(statesGrowth(text)).toBe(true));
});

// A reader that misreads every clause as no growth, as a gap in its words may: a clause whose verb states growth
// takes the verdict back, final or so far; it is grown only where the reader reads that clause so.
describe('a growing verb overrules a reader that reads no growth', () => {
  const TEXTS = [
    'Üreme olmadığı bildirilen şişede daha sonra S. aureus üredi',
    'Anaerob şişe: üreme olmadı\nAerob şişe: Escherichia coli tespit edildi',
    'Kan kültürü 14. saatte pozitif sinyal verdi',
    'Kültür devam ediyor; Gram negatif basil üremiştir',
    'No anaerobes. Bacteroides fragilis was isolated.',
  ];
  const misread = (): ClauseReading => ({ says: 'no-growth', organisms: [], states: true });
  it.each(TEXTS)('%j', (text) => {
    for (const verdict of ['no-growth', 'interim'] as const) {
      expect(boundByClauses(text, { verdict, organisms: [] }, misread).verdict).toBe('unclear');
    }
    const readsGrowth = (clause: string): ClauseReading => ({
      ...misread(),
      says: statesGrowth(clause) ? 'growth' : 'no-growth',
    });
    expect(boundByClauses(text, NO_GROWTH, readsGrowth).verdict).toBe('growth');
  });

  // and the page keeps a no growth the words bear out
  it.each([
    'Üreme olmadı',
    'Ne Salmonella ne de Shigella üredi.',
    'Üreme olmadığı saptandı',
    'İç kontrol: saptandı; Hedef: saptanmadı',
    'Önceki kültür (12.03): E. coli üredi. Bu örnek: üreme olmadı.',
    'Düzeltme: "üreme oldu" hatalı girilmiştir, üreme olmamıştır.',
    'No Salmonella, Shigella or Campylobacter isolated.',
  ])('%j stays no growth', (text) => expect(readResult(text).verdict).toBe('no-growth'));
});

// Whatever else a text says, and whatever a reader carries from one clause to the next, a clause that grows is never
// shown as "Üreme yok": each growing clause below, after or before what might be read over it, joined in every way a
// report joins them. (A part that states nothing of its own before a conjunction is a list's member, and a negation
// ahead covers its list: "No Salmonella and E. coli isolated" denies both; those are joined only by full stops.)
describe('a text with a clause that grows is never read as no growth', () => {
  const GROWN = [
    'Streptococcus pyogenes isolated',
    'E. coli isolated',
    'S. aureus üredi',
    'Klebsiella pneumoniae izole edilmiştir',
    'anaerob şişede Bacteroides fragilis üredi',
    '10^5 cfu/ml Kluyvera ascorbata',
  ];
  const UNSTATED = ['aerobic bottle: Pseudomonas aeruginosa', 'Sağ kol: Kingella kingae'];
  // words that negate ahead
  const AHEAD = ['No anaerobes', 'No other pathogens', 'No Salmonella', 'Neither Salmonella nor Shigella'];
  // words that list, head a correction or a smear, name the organism sought, set flora aside or say no growth
  const STATED = [
    'Üreme olmadı',
    'Salmonella, Shigella üremedi',
    'Düzeltme: üreme olmamıştır',
    'Gram boyama: bakteri görülmedi',
    'Leptospira kültürü: üreme olmadı',
    'Normal flora dışında üreme olmadı',
    'Ön rapor: üreme yok',
    '48. saat: üreme yok',
    'MRSA: negatif',
  ];
  const STOPS = ['; ', '. ', '\n'];
  const cases: string[] = [];
  const both = (a: string, b: string, joins: string[]) => {
    for (const join of joins) cases.push(`${a}${join}${b}`, `${b}${join}${a}`);
  };
  for (const grown of [...GROWN, ...UNSTATED]) {
    for (const beside of AHEAD) both(beside, grown, STOPS);
    for (const beside of STATED) {
      both(beside, grown, [...STOPS, ...(UNSTATED.includes(grown) ? [] : [' ve ', ' and '])]);
      // a comma after a clause that states something
      cases.push(`${beside}, ${grown}`);
    }
  }
  for (const grown of GROWN) cases.push(`Not: ${grown}`, `Not:\n${grown}`, `Üreme olmadı. Not: ${grown}.`);
  it.each(cases)('%j', (text) => expect(['no-growth', 'interim']).not.toContain(readResult(text).verdict));
});

// A clause that says something is there ("var", "mevcut", "pozitif", "(+)", "üredi", "saptandı", "evet") is never
// silent, whatever it names: subjects no word list holds (made-up names here, as the next report's bottle, arm or
// abbreviation may be) beside a "no growth" leave the result open at least. What it names as grown, before or after
// an exception, grows. Only a subject known to be no microbe (cells) stays silent.
describe('a clause that says something is there, whatever it names, is never silent', () => {
  const NONE = ['Üreme yok', 'Aerob şişe: üreme yok', 'Salmonella: yok', 'VRE yok', 'No growth'];
  const THERE = ['Zorbax var', 'Blip: mevcut', 'Qwerty pozitif', 'Qwerty (+)', 'Blip: Var', 'Zorbax: evet'];
  const cases: string[] = [];
  for (const none of NONE) {
    for (const there of THERE) cases.push(`${none}, ${there}`, `${none}\n${there}`, `${there}. ${none}.`);
  }
  // an exception, English or Turkish, whatever organism it names
  for (const grown of ['Kluyvera ascorbata', 'Qwertia blorpii', 'E. coli']) {
    for (const none of ['No growth', 'No pathogens isolated', 'No other organisms isolated']) {
      for (const except of ['except', 'apart from', 'other than', 'besides']) cases.push(`${none} ${except} ${grown}`);
    }
    cases.push(`${grown}'den başka üreme olmadı`, `${grown} dışında üreme olmadı`, `${grown} hariç üreme yok`);
  }
  it.each(cases)('%j', (text) => expect(['no-growth', 'interim']).not.toContain(readResult(text).verdict));

  it.each(['Bol lökosit var. Üreme olmadı.', 'Lökosit esteraz pozitif. Üreme olmadı.'])(
    '%j: cells are no growth',
    (text) => expect(readResult(text).verdict).toBe('no-growth'),
  );
});

// A target given a value that no word list holds (made-up values here, as the next laboratory's spelling may be)
// says something of that target: a negative about another target beside it decides nothing of this one.
describe('a target whose value the reader cannot read is never decided by a negative beside it', () => {
  const UNREAD = ['Blorf', 'QXV', 'pozitivo'];
  const cases: string[] = [];
  for (const v of UNREAD) {
    cases.push(
      `VRE: Neg / CRE: ${v}`,
      `Aerob şişe: Neg\nAnaerob şişe: ${v}`,
      `Flu A: Not detected; RSV: ${v}`,
      `Influenza A = ${v}, Influenza B = negatif`,
      `Salmonella: Neg\nCampylobacter: ${v}\nNorovirüs: Neg`,
    );
  }
  // a target followed by a word shaped like a result, in brackets or after a negative
  cases.push(
    'HSV-1 pozitivo, HSV-2 neg',
    'HBsAg seropozitivo (anti-HBs negatif)',
    'Diğer hedefler negatif. GII pozitivo.',
  );
  it.each(cases)('%j', (text) => expect(['no-growth', 'interim']).not.toContain(readResult(text).verdict));

  it.each([
    'VRE: Neg / CRE: Neg',
    'Materyal: Rektal sürüntü. VRE: negatif',
    'Gram boyama: bol PNL\nKültür: üreme olmadı',
    'HSV-1 DNA: Negatif\nİnternal kontrol: Geçerli',
    'Aerob şişe: NG\nAnaerob şişe: NG',
  ])('%j: every value read as a negative, or a field that is no target, stays negative', (text) =>
    expect(readResult(text).verdict).toBe('no-growth'),
  );
});

describe('short, misspelt and noun forms of a positive, and "NG" that names the gonococcus', () => {
  it.each([
    ['VRE: Neg / CRE: Pos', ''],
    ['Aerob şişe: Neg\nAnaerob şişe: Pos', 'Kan Kültürü'],
    ['Influenza A: Pozitf\nInfluenza B: Negatif', ''],
    ['Flu A: Not detected; RSV: DET', ''],
    ['HSV-1 pos, HSV-2 neg', ''],
    ['HBsAg seropozitifliği (anti-HBs negatif)', 'HBsAg'],
    ['Aerob şişe: üreme yok. Anaerob şişe: üreme sağlandı, tanımlama sürüyor.', 'Kan Kültürü'],
    ['NG pozitif', 'CT/NG PCR'],
    ['CT negatif, NG +', 'CT/NG PCR'],
    ['NG DNA detected', 'N. gonorrhoeae PCR'],
    ['CT: Neg / NG: Pos', 'Chlamydia trachomatis / N. gonorrhoeae PCR'],
    ['CT: Neg / NG: Pos', ''],
  ])('%j (%s) is growth', (text, test) => expect(readResult(text, test).verdict).toBe('growth'));

  it.each([
    ['Aerob şişe: NG\nAnaerob şişe: NG', 'Kan Kültürü'],
    ['NG 5 gün', 'Kan Kültürü'],
    ['CT: negatif, NG: negatif', 'CT/NG PCR'],
  ])('%j (%s) is no growth', (text, test) => expect(readResult(text, test).verdict).toBe('no-growth'));
});
