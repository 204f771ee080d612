// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { type ClauseReading, type RuleReading, boundByClauses, clausesOf, showsNegation } from './clauseRule';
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
