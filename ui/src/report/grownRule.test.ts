// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { RuleReading } from './clauseRule';
import { resultBadge } from './cultures';
import { type Readers, asidesOf, grownByClauses } from './grownRule';
import { readResult } from './resultReading';

// A reader blind to what a clause is about, as a faulty one may be: growth wherever a word of growth or an organism
// stands, no growth where only a denial does.
const blind = (text: string): RuleReading => {
  if (text.trim() === '') return { verdict: 'empty', organisms: [] };
  if (/üre(?!me olmadı)|grew|grown|isolated|izole|sinyal|signal|flagged|pozitif|positive|aureus|coli/i.test(text)) {
    return { verdict: 'growth', organisms: [] };
  }
  return { verdict: /olmadı|no growth/i.test(text) ? 'no-growth' : 'unclear', organisms: [] };
};
const BLIND: Readers = {
  read: () => ({ says: 'silent', organisms: [], states: true }),
  alone: blind,
  whole: blind,
  antibiogram: false,
};
const GROWTH: RuleReading = { verdict: 'growth', organisms: [] };

describe('what a clause is about, by its own words', () => {
  it.each([
    // another sample: an earlier one named so, the past perfect with another sign, another patient's growth
    ['Önceki kültürde E. coli üredi', 'another'],
    ['Geçen haftaki balgam kültüründe P. aeruginosa izole edildi', 'another'],
    ['Previous culture grew E. coli', 'another'],
    ["Last week's specimen grew MRSA", 'another'],
    ['Ameliyat öncesi örnekte E. coli üremişti', 'another'],
    ['The first set had grown Klebsiella pneumoniae', 'another'],
    ['Düzeltme: E. coli üremesi başka hastaya aittir', 'another'],
    ['The E. coli reported earlier belongs to another patient', 'another'],
    // a bottle's signal the laboratory calls false
    ['Yalancı pozitif sinyal', 'false-signal'],
    ['FALSE POSITIVE SIGNAL', 'false-signal'],
    // a caveat
    ['Kolonizasyon olabilir', 'caveat'],
    ['Klinik korelasyon önerilir', 'caveat'],
    ['Kateter ucu kültürü kan kültürü ile birlikte değerlendirilmelidir', 'caveat'],
    ['Candida in sputum usually represents colonisation', 'caveat'],
    ['Superficial swabs may reflect colonisation', 'caveat'],
    // this sample's: named so beside an earlier one, a single weak sign, a repeat asked for, a modal denied
    ['Önceki kültürde üreyen E. coli bu örnekte de üredi', null],
    ['Düzeltme: başka hastaya ait olduğu bildirilen E. coli bu hastanın örneğinde üremiştir', null],
    ['İlk idrar örneğinde C. trachomatis DNA saptandı', null],
    ['Tedavi öncesi alınan kan kültüründe S. aureus üredi', null],
    ['Diğer şişede E. coli üredi', null],
    ['Yalancı pozitif değildir', null],
    ['Tekrar örnek önerilir', null],
    ['Organism could not be identified', null],
    ['İndüklenebilir klindamisin direnci saptanmadı', null],
  ])('%j: %s', (text, aside) => expect(asidesOf(text, BLIND.read)[0].aside).toBe(aside));

  it('tells a bracket apart from the clause it stands in', () => {
    const told = asidesOf('Üreme olmadı (tedavi öncesi kültürde E. coli üremişti)', BLIND.read);
    expect(told.map((t) => [t.piece.text, t.aside])).toEqual([
      ['Üreme olmadı', null],
      ['tedavi öncesi kültürde E. coli üremişti', 'another'],
    ]);
  });

  it('tells a caveat apart from the finding it follows', () => {
    const told = asidesOf('POZİTİF (indeks 3,4) - Avidite testi önerilir', BLIND.read);
    expect(told.map((t) => [t.piece.text, t.aside])).toEqual([
      ['POZİTİF (indeks 3,4)', null],
      ['Avidite testi önerilir', 'caveat'],
    ]);
  });

  it('takes a signal as unconfirmed only where its subculture grew nothing', () => {
    const signal = (text: string) => asidesOf(text, BLIND.read)[0].aside;
    expect(signal('Şişe sinyal verdi; subkültürde üreme olmadı')).toBe('unconfirmed-signal');
    expect(signal('Şişe sinyal verdi; Gram boyamada mikroorganizma görülmedi')).toBe(null);
    expect(signal('Şişe sinyal verdi; subkültür bekleniyor')).toBe(null);
    expect(signal('Şişe sinyal verdi; subkültürde üreme olmadı. Yalancı pozitif.')).toBe('false-signal');
  });
});

// The rule over a reader that reads growth in every clause that names it: a clause about another sample, a false
// signal or a caveat never makes the result grown; this sample's own clauses decide.
describe('growth only where a clause about this sample says it grew', () => {
  const OTHERS = [
    'Önceki kültürde E. coli üremişti',
    'Previous culture grew E. coli',
    'Düzeltme: S. aureus üremesi başka hastaya aittir',
    'Yalancı pozitif sinyal',
  ];
  const CAVEATS = ['Not: S. aureus kolonizasyonu olabilir', 'Note: S. aureus usually reflects colonisation'];
  const NO_GROWTH = ['Bu örnekte üreme olmadı', 'No growth after 5 days'];
  const joined = (a: string, b: string) => ['. ', '; ', '\n'].flatMap((j) => [`${a}${j}${b}`, `${b}${j}${a}`]);

  it.each(OTHERS.flatMap((other) => NO_GROWTH.flatMap((none) => joined(other, none))))(
    '%j: another sample or a false signal leaves this sample no growth',
    (text) => expect(grownByClauses(text, GROWTH, BLIND).verdict).toBe('no-growth'),
  );

  it.each(CAVEATS.flatMap((caveat) => NO_GROWTH.flatMap((none) => joined(caveat, none))))(
    '%j: a caveat makes no growth',
    (text) => expect(grownByClauses(text, GROWTH, BLIND).verdict).toBe('no-growth'),
  );

  it.each([
    'Üreme olmadı. Not: S. aureus üredi',
    'Üreme olmadı. Şişe sinyal verdi; subkültürde üreme olmadı',
    'Önceki kültürde E. coli üremişti',
    'Yalancı pozitif sinyal',
  ])('%j: growth a note or a signal nothing bore out states, or nothing of this sample, leaves it open', (text) =>
    expect(grownByClauses(text, GROWTH, BLIND).verdict).toBe('unclear'),
  );

  it.each([
    'Önceki kültürde E. coli üremişti. Bu örnekte S. aureus üredi',
    'Yalancı pozitif sinyal. Subkültürde S. aureus üredi',
    'Not: kolonizasyon olabilir. S. aureus üredi',
  ])('%j: this sample that grew stays grown', (text) =>
    expect(grownByClauses(text, GROWTH, BLIND).verdict).toBe('growth'),
  );

  it('reads a result left open again only where another sample or a false signal was set aside', () => {
    const open: RuleReading = { verdict: 'unclear', organisms: [] };
    expect(grownByClauses('Önceki kültürde E. coli üremişti. Üreme olmadı', open, BLIND).verdict).toBe('no-growth');
    expect(grownByClauses('Kolonizasyon olabilir. Üreme olmadı', open, BLIND).verdict).toBe('unclear');
    for (const verdict of ['no-growth', 'interim', 'empty'] as const) {
      const reading = { verdict, organisms: [] };
      expect(grownByClauses('Önceki kültürde E. coli üremişti', reading, BLIND)).toBe(reading);
    }
  });
});

// Through the whole reader, as reports are written: a clause about another sample, a caveat, a false signal or the
// organism a culture looks for, beside whatever else this sample's words say, never shows the card grown.
describe('a clause about another sample, a caveat or a false signal never makes a card grown', () => {
  const ASIDE = [
    'Önceki kültürde Escherichia coli üremişti',
    'Hastanın geçen haftaki kan kültüründe MRSA izole edilmişti',
    'ONCEKI KULTURDE S. AUREUS UREMISTI',
    'Previous culture grew Klebsiella pneumoniae',
    'The pre-treatment specimen had grown Pseudomonas aeruginosa',
    'Düzeltme: 12.03 tarihinde bildirilen E. coli üremesi başka hastaya aittir',
    'The E. coli reported on 12/03 belongs to another patient',
    'Yalancı pozitif sinyal',
    'Şişe 2. günde yanlış pozitif sinyal verdi',
    'False positive signal',
    'Not: Candida türleri solunum örneklerinde çoğunlukla kolonizasyonu gösterir',
    'Note: Staphylococcus aureus in sputum usually represents colonisation',
    'Yüzeyel sürüntüde kolonizasyon olabilir, doku örneği önerilir',
    'Legionella yönünden ekim yapıldı',
  ];
  const BESIDE = [
    'Üreme olmadı',
    '5 günlük inkübasyon sonunda üreme olmadı',
    '24 saatte üreme olmadı',
    'No growth after 5 days',
    'NO GROWTH TO DATE',
    'Kültürde üreme yok, kontaminasyon şüphesi yok',
    'Subkültürde üreme olmadı',
    'Gram boyamada mikroorganizma görülmedi',
    'Kültür devam ediyor',
    'Karışık flora',
  ];
  const cases = ASIDE.flatMap((aside) =>
    BESIDE.flatMap((beside) => ['. ', '\n'].flatMap((j) => [`${aside}${j}${beside}.`, `${beside}${j}${aside}.`])),
  );
  it.each(cases)('%j', (text) => {
    for (const [test, material] of [
      ['Kan Kültürü', 'Kan'],
      ['İdrar Kültürü', 'İdrar'],
    ]) {
      expect(readResult(text, `${test} ${material}`).verdict).not.toBe('growth');
      const card = { tetkikAdi: test, materyal: material, sonuc: text, tarih: '', organizmalar: [], panik: [] };
      expect(resultBadge(card)).not.toBe('⚠ Üreme oldu');
    }
  });

  // and this sample's growth beside them stays grown
  it.each(ASIDE.flatMap((aside) => [`${aside}. Bu örnekte Enterococcus faecalis üredi.`]))('%j', (text) =>
    expect(readResult(text, 'İdrar Kültürü İdrar').verdict).toBe('growth'),
  );
});
