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
    ['Sehven bu hastanın raporuna girilen E. coli üremesi farklı bir hastaya aittir', 'another'],
    ['Kardeşinin örneğinde Shigella sonnei üremiştir', 'another'],
    // two weak signs: beside this one, before treatment, dated by an event
    ['Eşzamanlı periferik kan kültüründe koagülaz negatif stafilokok üremişti', 'another'],
    ['PRE-TREATMENT SAMPLE (ADMISSION): POSITIVE FOR STAPHYLOCOCCUS AUREUS', 'another'],
    ['Önceki şişede pozitif sinyal verip Candida parapsilosis üremişti', 'another'],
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

  it('takes a specimen of another kind than the test as a weak sign of another sample', () => {
    const aside = (text: string, test: string) => asidesOf(text, BLIND.read, test)[0].aside;
    expect(aside('Kateter kanında Candida albicans üremişti', 'Kateter Ucu Kültürü Kateter ucu')).toBe('another');
    expect(aside('Hastanın 10.03 tarihli kateter kan kültüründe K. pneumoniae üremiştir', 'Kan Kültürü Kan')).toBe(
      'another',
    );
    // (of its own kind, a single weak sign leaves the clause this sample's)
    expect(aside('Kateter kanında Candida albicans üremişti', 'Kan Kateter Kültürü Kateter kanı')).toBe(null);
    expect(aside('Kan kültüründe Candida albicans üredi', 'Kateter Ucu Kültürü Kateter ucu')).toBe(null);
  });

  it('tells what holds in general or for a case by the forms of Turkish, and a condition', () => {
    const kind = (text: string) => asidesOf(`Üreme olmadı. ${text}`, BLIND.read).at(-1)!.aside;
    expect(kind('Not: Pozitif sonuçlarda antibiyogram eklenir.')).toBe('general');
    expect(kind('Kalıcı kateterli hastalarda asemptomatik bakteriüri sık görülür.')).toBe('general');
    expect(kind('Klinik şüphe devam ediyorsa yeni örnek gönderilmesi önerilir.')).toBe('general');
    expect(kind('Tek şişe üremelerinde tekrar kültür önerilir.')).toBe('general');
    expect(kind('A single positive bottle with skin flora may represent contamination.')).toBe('caveat');
    // (a repeat of this sample asked for, and a finding in the past, are this sample's)
    expect(kind('Tekrar örnek önerilir.')).toBe(null);
    expect(kind('Şişelerde S. aureus üredi.')).toBe(null);
  });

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

  it('takes a signal as false where the laboratory says so or its subculture grew nothing', () => {
    const signal = (text: string) => asidesOf(text, BLIND.read)[0].aside;
    expect(signal('Şişe sinyal verdi; subkültürde üreme olmadı')).toBe('false-signal');
    expect(signal('Cihaz pozitif uyarı verdi; Gram boyama ve subkültür negatif')).toBe('false-signal');
    expect(signal('Şişe sinyal verdi; subkültürde üreme olmadı. Yalancı pozitif.')).toBe('false-signal');
    // (a stain that shows nothing, or a subculture still to come, leaves the bottle positive)
    expect(signal('Şişe sinyal verdi; Gram boyamada mikroorganizma görülmedi')).toBe(null);
    expect(signal('Şişe sinyal verdi; subkültür bekleniyor')).toBe(null);
  });

  it('keeps a signal whose stain saw an organism, whatever its subculture grew', () => {
    const read = (clause: string) => ({
      says: 'open' as const,
      organisms: /görülmedi|olmadı/.test(clause) ? [] : (clause.match(/S\. aureus|maya/g) ?? []),
      states: true,
    });
    expect(asidesOf('Şişe sinyal verdi; Gram boyamada maya görüldü; subkültürde üreme olmadı', read)[0].aside).toBe(
      null,
    );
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

  it.each([
    ...OTHERS.flatMap((other) => NO_GROWTH.flatMap((none) => joined(other, none))),
    'Üreme olmadı. Şişe sinyal verdi; subkültürde üreme olmadı',
  ])('%j: another sample or a false signal leaves this sample no growth', (text) =>
    expect(grownByClauses(text, GROWTH, BLIND).verdict).toBe('no-growth'),
  );

  it.each(CAVEATS.flatMap((caveat) => NO_GROWTH.flatMap((none) => joined(caveat, none))))(
    '%j: a caveat makes no growth',
    (text) => expect(grownByClauses(text, GROWTH, BLIND).verdict).toBe('no-growth'),
  );

  it.each(['Üreme olmadı. Not: S. aureus üredi', 'Önceki kültürde E. coli üremişti', 'Yalancı pozitif sinyal'])(
    '%j: growth a note or a signal nothing bore out states, or nothing of this sample, leaves it open',
    (text) => expect(grownByClauses(text, GROWTH, BLIND).verdict).toBe('unclear'),
  );

  it.each([
    'Önceki kültürde E. coli üremişti. Bu örnekte S. aureus üredi',
    'Yalancı pozitif sinyal. Subkültürde S. aureus üredi',
    'Not: kolonizasyon olabilir. S. aureus üredi',
  ])('%j: this sample that grew stays grown', (text) =>
    expect(grownByClauses(text, GROWTH, BLIND).verdict).toBe('growth'),
  );

  it('reads a result left open again only where another sample, a false signal or a caveat was set aside', () => {
    const open: RuleReading = { verdict: 'unclear', organisms: [] };
    expect(grownByClauses('Önceki kültürde E. coli üremişti. Üreme olmadı', open, BLIND).verdict).toBe('no-growth');
    expect(grownByClauses('Üreme olmadı. Klinik korelasyon önerilir', open, BLIND).verdict).toBe('no-growth');
    // (a caveat that speaks of this sample's contamination or colonisation says something grew)
    expect(grownByClauses('Kolonizasyon olabilir. Üreme olmadı', open, BLIND).verdict).toBe('unclear');
    expect(grownByClauses('Sağ kol kontaminasyon olabilir. Üreme olmadı', open, BLIND).verdict).toBe('unclear');
    const risk = 'Üreme olmadı. Kontaminasyon riskini azaltmak için antisepsiye dikkat edilmelidir';
    expect(grownByClauses(risk, open, BLIND).verdict).toBe('no-growth');
    // (a possibility noted beside a growth this sample's clause states takes nothing from it)
    expect(grownByClauses('S. aureus üredi. Not: Kontaminasyon olabilir', open, BLIND).verdict).toBe('growth');
    expect(grownByClauses('Karışık flora. Kontaminasyon olabilir', open, BLIND).verdict).toBe('unclear');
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

  // a caveat, what holds in general or a procedure beside a clean no growth leaves it clean
  it.each([
    [
      'İdrar Kültürü',
      'Üreme saptanmadı.\nNot: Kalıcı üriner kateterli hastalarda asemptomatik bakteriüri sık görülür.',
    ],
    ['İdrar Kültürü', 'UREME OLMADI.\nNOT: POZITIF SONUCLARDA ANTIBIYOGRAM EKLENIR.'],
    ['Yara Kültürü', 'Üreme olmadı. Not: Yüzeyel sürüntü örneklerinde kolonizasyon florası üreyebilir.'],
    ['BAL Kültürü', 'NO GROWTH.\nNOTE: FALSE NEGATIVE RESULT POSSIBLE. CLINICAL CORRELATION ADVISED.'],
    ['Kan Kültürü', 'Üreme olmadı. Brusella şüphesi varsa bildirilmesi önerilir (uzatılmış inkübasyon için).'],
  ])('%s: %j is no growth', (test, text) => expect(readResult(text, test).verdict).toBe('no-growth'));

  // this sample's growth named beside the signs of another sample, a case or a condition stays grown
  it.each([
    ['Kan Kültürü', 'Aerob şişe: üreme yok. Anaerob şişelerde üreme mevcut.'],
    ['Kan Kültürü', 'Şişelerde S. aureus üredi.'],
    ['Kateter Ucu Kültürü', '>15 koloni S. aureus. Eşzamanlı kan kültüründe de S. aureus üremiştir.'],
    ['İdrar Kültürü', 'Pozitif sonuçlarda antibiyogram eklenir. E. coli üredi.'],
    ['İdrar Kültürü', 'E. coli üredi. Klinik şüphe devam ederse tekrar örnek önerilir.'],
    ['Yara Kültürü', 'Yatışta alınan örnekte S. aureus üredi.'],
    ['Gaita Kültürü', 'Kardeşinin örneğinde ve bu örnekte Shigella sonnei üremiştir.'],
    ['İdrar Kültürü', "The E. coli said to belong to another patient grew in this patient's sample."],
    ['Kan Kateter Kültürü', 'Periferik kan kültüründe üreme olmadı. Kateter kanında S. aureus üredi.'],
    ['Kan Kültürü', 'Pozitif sinyal alındı, Gram boyamada mikroorganizma görülmedi; subkültürde S. aureus üredi.'],
  ])('%s: %j stays grown', (test, text) => expect(readResult(text, test).verdict).toBe('growth'));

  // and this sample's growth beside them stays grown
  it.each(ASIDE.flatMap((aside) => [`${aside}. Bu örnekte Enterococcus faecalis üredi.`]))('%j', (text) =>
    expect(readResult(text, 'İdrar Kültürü İdrar').verdict).toBe('growth'),
  );
});
