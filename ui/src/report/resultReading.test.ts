// @vitest-environment node
// The wordings are generated: verb stems of growing and finding in every tense and polarity (the morphology is
// first checked against forms laboratories write), nominal predicates with their copulas, subjects and organism
// descriptors, each written as typed, in capitals (Turkish and English rules), in lower case and without Turkish
// letters, and clauses of both kinds joined in either order.
import { describe, expect, it } from 'vitest';
import { readResult, type Verdict } from './resultReading';
import {
  CASES,
  COPULAS,
  NOMINALS,
  type Case,
  type Nominal,
  type Polarity,
  type Tense,
  TENSES,
  aorist,
  attach,
  converb,
  future,
  imperative,
  inflect,
  nominalize,
  predicate,
} from './turkish';
import { withoutTurkishLetters } from './testdata/turkishTyping.js';

// ---- the morphology against written forms

describe('the Turkish model writes the forms laboratories write', () => {
  it.each([
    ['üre', 'positive', 'past', 'üredi'],
    ['üre', 'negative', 'past', 'üremedi'],
    ['üre', 'negative', 'perfect', 'ürememiştir'],
    ['üre', 'positive', 'participle', 'üreyen'],
    ['üre', 'impotential', 'past', 'üreyemedi'],
    ['ol', 'positive', 'past', 'oldu'],
    ['ol', 'negative', 'past', 'olmadı'],
    ['ol', 'negative', 'perfect', 'olmamıştır'],
    ['ol', 'negative', 'progressive', 'olmuyor'],
    ['saptan', 'negative', 'past', 'saptanmadı'],
    ['saptan', 'negative', 'evidential', 'saptanmamış'],
    ['saptan', 'negative', 'perfect', 'saptanmamıştır'],
    ['saptan', 'impotential', 'past', 'saptanamadı'],
    ['izole edil', 'positive', 'perfect', 'izole edilmiştir'],
    ['izole edil', 'impotential', 'past', 'izole edilemedi'],
    ['gözlen', 'negative', 'past', 'gözlenmedi'],
    ['görül', 'positive', 'past', 'görüldü'],
    ['görül', 'negative', 'formal', 'görülmemektedir'],
    ['bulun', 'negative', 'formal', 'bulunmamaktadır'],
    ['rastlan', 'negative', 'past', 'rastlanmadı'],
    ['ürettiril', 'positive', 'past', 'ürettirildi'],
    ['geliş', 'positive', 'past', 'gelişti'],
    ['pozitifleş', 'positive', 'past', 'pozitifleşti'],
    ['söyle', 'positive', 'progressive', 'söylüyor'],
    ['saptan', 'positive', 'progressive', 'saptanıyor'],
    ['üre', 'positive', 'pluperfect', 'üremişti'],
    ['ver', 'negative', 'past', 'vermedi'],
    ['ver', 'negative', 'perfect', 'vermemiştir'],
    ['değerlendiril', 'positive', 'past', 'değerlendirildi'],
    ['soyutlan', 'negative', 'past', 'soyutlanmadı'],
    ['soyutlan', 'impotential', 'past', 'soyutlanamadı'],
    ['soyutlan', 'positive', 'perfect', 'soyutlanmıştır'],
    ['çık', 'negative', 'past', 'çıkmadı'],
    ['çık', 'positive', 'past', 'çıktı'],
    ['çık', 'negative', 'formal', 'çıkmamaktadır'],
  ] as [string, Polarity, Tense, string][])('%s, %s, %s: %s', (stem, polarity, tense, form) =>
    expect(inflect(stem, polarity, tense)).toBe(form),
  );

  it.each([
    ['ol', 'negative', 'factive', 'bare', 'olmadığı'],
    ['ol', 'negative', 'factive', 'ablative', 'olmadığından'],
    ['ol', 'negative', 'factive', 'accusative', 'olmadığını'],
    ['ol', 'negative', 'verbal', 'bare', 'olmaması'],
    ['ol', 'negative', 'verbal', 'ablative', 'olmamasından'],
    ['ol', 'positive', 'factive', 'bare', 'olduğu'],
    ['üre', 'negative', 'factive', 'bare', 'üremediği'],
    ['saptan', 'negative', 'factive', 'locative', 'saptanmadığında'],
    ['geliş', 'positive', 'factive', 'bare', 'geliştiği'],
    ['izole edil', 'impotential', 'factive', 'bare', 'izole edilemediği'],
  ] as [string, Polarity, Nominal, Case, string][])('%s, %s, %s in the %s case: %s', (stem, polarity, n, c, form) =>
    expect(nominalize(stem, polarity, n, c)).toBe(form),
  );

  it.each([
    ['söylen', 'impotential', 'söylenemez'],
    ['söylen', 'negative', 'söylenmez'],
    ['söylen', 'positive', 'söylenir'],
    ['denil', 'impotential', 'denilemez'],
    ['ol', 'positive', 'olur'],
    ['ol', 'negative', 'olmaz'],
    ['üre', 'positive', 'ürer'],
    ['üre', 'negative', 'üremez'],
    ['saptan', 'positive', 'saptanır'],
    ['geç', 'positive', 'geçer'],
  ] as [string, Polarity, string][])('%s in the %s aorist: %s', (stem, polarity, form) =>
    expect(aorist(stem, polarity)).toBe(form),
  );

  it.each([
    ['yok', 'present', 'yoktur'],
    ['yok', 'past', 'yoktu'],
    ['var', 'present', 'vardır'],
    ['mevcut', 'present', 'mevcuttur'],
    ['negatif', 'present', 'negatiftir'],
    ['değil', 'present', 'değildir'],
    ['steril', 'evidential', 'sterilmiş'],
  ] as const)('%s with the %s copula: %s', (word, copula, form) => expect(predicate(word, copula)).toBe(form));

  it('writes the future, the polite imperative and the converb', () => {
    expect(converb('ol', 'negative')).toBe('olmayıp');
    expect(converb('saptan', 'negative')).toBe('saptanmayıp');
    expect(converb('üre', 'negative')).toBe('üremeyip');
    expect(future(attach('saptan', '(y)AmA'))).toBe('saptanamayacak');
    expect(future('bekletil')).toBe('bekletilecek');
    expect(future('izlen', true)).toBe('izlenecektir');
    expect(future('takip edil', true)).toBe('takip edilecektir');
    expect(future('ver')).toBe('verecek');
    expect(future('raporlan', true)).toBe('raporlanacaktır');
    expect(imperative('bekle')).toBe('bekleyiniz');
  });
});

// ---- how the words are written

const WRITINGS: [string, (s: string) => string][] = [
  ['as typed', (s) => s],
  ['in Turkish capitals', (s) => s.toLocaleUpperCase('tr-TR')],
  ['in capitals on an English keyboard', (s) => s.toUpperCase()],
  ['in lower case', (s) => s.toLocaleLowerCase('tr-TR')],
  ['without Turkish letters', withoutTurkishLetters],
  ['without Turkish letters, in capitals', (s) => withoutTurkishLetters(s).toUpperCase()],
  ['with a full stop and spaces', (s) => `  ${s}. `],
];

// Every writing of every wording: [wording as generated, writing, text].
function written(wordings: string[]): [string, string, string][] {
  return wordings.flatMap((w) => WRITINGS.map(([how, write]) => [w, how, write(w)] as [string, string, string]));
}

// Every writing of every wording with its verdict: [wording, writing, verdict, text].
function writtenCases(cases: [string, Verdict][]): [string, string, Verdict, string][] {
  return cases.flatMap(([w, verdict]) =>
    WRITINGS.map(([how, write]) => [w, how, verdict, write(w)] as [string, string, Verdict, string]),
  );
}

const expectRead = (text: string, verdict: Verdict) => expect(readResult(text).verdict, text).toBe(verdict);

// ---- the wordings, by kind

const capital = (s: string) => s[0].toLocaleUpperCase('tr-TR') + s.slice(1);
const CLAUSE_TENSES = TENSES.filter((t) => t !== 'participle');

// What grows ("üreme", "bakteri üremesi") and who grows ("E. coli", "Gram negatif basil").
const GROWTH_SUBJECTS = ['üreme', 'bakteri üremesi', 'mikroorganizma üremesi', '5 günlük inkübasyonda üreme'];
const ORGANISMS = [
  'E. coli',
  'Klebsiella pneumoniae',
  'Staphylococcus aureus',
  'Candida albicans',
  'Gram negatif basil',
  'Koagülaz negatif stafilokok',
  'Oksidaz negatif, laktoz negatif Gram negatif basil',
  'Enterococcus faecium (VRE)',
];

// Clauses of one polarity, by verb kind: growing (what grew is named), finding (growth or an organism as subject),
// and the verbs that say nothing without their subject ("olmadı").
function verbClauses(positive: boolean): string[] {
  const polarities: Polarity[] = positive ? ['positive'] : ['negative', 'impotential'];
  const out: string[] = [];
  for (const polarity of polarities) {
    for (const tense of CLAUSE_TENSES) {
      for (const stem of ['üre', 'izole edil', 'ürettiril', 'soyutlan', 'çık']) {
        for (const who of ORGANISMS) out.push(`${who} ${inflect(stem, polarity, tense)}`);
      }
      for (const stem of ['saptan', 'gözlen', 'görül', 'tespit edil', 'rastlan']) {
        out.push(`${capital(GROWTH_SUBJECTS[0])} ${inflect(stem, polarity, tense)}`);
        // an organism seen is what a smear shows (below)
        if (stem !== 'görül') out.push(`${ORGANISMS[0]} ${inflect(stem, polarity, tense)}`);
        if (polarity !== 'positive') out.push(capital(inflect(stem, polarity, tense)));
      }
      for (const subject of GROWTH_SUBJECTS) {
        for (const stem of ['ol', 'çık']) out.push(`${capital(subject)} ${inflect(stem, polarity, tense)}`);
      }
      out.push(`Üremesi ${inflect('ol', polarity, tense)}`);
    }
  }
  return out;
}

function nominalClauses(positive: boolean): string[] {
  const out: string[] = [];
  for (const copula of COPULAS) {
    for (const subject of GROWTH_SUBJECTS) {
      for (const word of positive ? ['var', 'mevcut'] : ['yok'])
        out.push(`${capital(subject)} ${predicate(word, copula)}`);
    }
    for (const word of positive ? ['pozitif', 'positive'] : ['negatif', 'negative', 'steril']) {
      out.push(capital(predicate(word, copula)));
      out.push(`Kültür ${predicate(word, copula)}`);
    }
  }
  return out;
}

const GROWTH = [...verbClauses(true), ...nominalClauses(true)];
const NO_GROWTH = [...verbClauses(false), ...nominalClauses(false)];

// Words that say neither: never "Üreme yok".
const UNCLEAR = [
  'Kontaminasyon',
  'Kontaminasyon olabilir',
  'Kontamine örnek',
  'Normal cilt florası üredi',
  'Orofaringeal flora',
  'Normal flora dışında üreme olmadı',
  'Karışık üreme',
  'Mikst bakteri üremesi, kontaminasyon olarak değerlendirildi',
  'Polimikrobiyal üreme; tekrarı önerilir',
  'Anlamsız üreme',
  '<10^3 cfu/ml üreme',
  '10.000 cfu/ml altında üreme',
  'Çalışılıyor',
  'Sonuçlandı',
  'Lökosit görülmedi',
  'Numune alındı',
  'Örnek bulunamadı',
  'Koagülaz negatif',
  'Gram negatif',
];

// What a bottle or a report names without a verb: the organism, a colony count, a culture bottle's signal.
const NAMED = [
  '10^5 cfu/ml E. coli',
  '>100.000 cfu/ml Klebsiella pneumoniae',
  '10⁵ CFU/ml Pseudomonas aeruginosa',
  'E.coli',
  'Staphylococcus aureus (MRSA)',
  'Gram pozitif kok (küme yapan)',
  'Gram negatif basil',
  'Pozitif sinyal',
  'Üreme sinyali alındı',
  'Kan kültürü şişesi pozitifleşti',
  'ESBL pozitif',
  'Üreme oldu: E. coli',
  'Üreyen mikroorganizma: Acinetobacter baumannii',
  'S. aureus dışında üreme olmadı',
];

// A negation covers the organisms listed before its verb, and only its own clause.
const LISTED_NO_GROWTH = [
  'Salmonella, Shigella üremedi',
  'Salmonella ve Shigella üremedi',
  'Salmonella, Shigella, Campylobacter üremesi saptanmadı',
  'E. coli üremesi yok',
  'Üreyen mikroorganizma yoktur',
  'Anlamlı üreme yok',
  'Gram negatif basil üremedi',
  'Kan kültürü pozitif değil',
];

describe('reading a result text', () => {
  it.each(written(GROWTH))('%j %s reads as growth', (_, __, text) => expectRead(text, 'growth'));
  it.each(written(NO_GROWTH))('%j %s reads as no growth', (_, __, text) => expectRead(text, 'no-growth'));
  it.each(written(UNCLEAR))('%j %s has no verdict', (_, __, text) => expectRead(text, 'unclear'));
  it.each(written(NAMED))('%j %s reads as growth', (_, __, text) => expectRead(text, 'growth'));
  it.each(written(LISTED_NO_GROWTH))('%j %s reads as no growth', (_, __, text) => expectRead(text, 'no-growth'));

  it('reads an empty text as empty', () => {
    for (const t of ['', '   ', '\n']) expectRead(t, 'empty');
  });

  it('does not read the "negatif" of an organism\'s description as a negative result', () => {
    for (const text of [
      'Gram negatif basil üredi',
      'Koagülaz negatif stafilokok üredi',
      'Oksidaz negatif, laktoz negatif basil üredi',
      'Gram (-) basil izole edildi',
      'gram-negatif basil uredi',
      'KOAGÜLAZ NEGATİF STAFİLOKOK ÜREDİ',
      'Gram negatif basil',
      'Üreme: Gram negatif basil',
      'Koagülaz negatif stafilokok (KNS)',
    ]) {
      expectRead(text, 'growth');
    }
  });

  it('does not read "Üreme olmamıştır" as growth, although it holds "üreme" and "olmuş"', () => {
    for (const [, , text] of written(['Üreme olmamıştır', 'Üremesi olmamıştır', 'Üreme olmadı'])) {
      expectRead(text, 'no-growth');
    }
  });
});

// Two clauses of the kinds above joined in either order, as a pair of bottles or a preliminary and a final line are
// written: a clause that grows makes the whole text grown, words without a verdict are never "no growth".
describe('a text of several clauses', () => {
  const JOINS = [', ', '; ', '. ', ' / ', '\n', ' ve ', ' — '];
  const SAMPLES = {
    growth: [
      'S. aureus üredi',
      'Klebsiella pneumoniae izole edilmiştir',
      'Gram negatif basil üredi',
      '10^5 cfu/ml E. coli',
    ],
    'no-growth': ['üreme yok', 'Üreme olmamıştır', 'üreme saptanmadı', 'Negatif'],
    unclear: ['kontaminasyon olabilir', 'normal flora', 'karışık üreme'],
  } as const;
  const combined: Record<string, Verdict> = {
    'growth+no-growth': 'growth',
    'no-growth+growth': 'growth',
    'no-growth+no-growth': 'no-growth',
    'unclear+no-growth': 'unclear',
    'no-growth+unclear': 'unclear',
    'unclear+growth': 'growth',
    'growth+unclear': 'growth',
  };
  const cases: [string, Verdict][] = [];
  for (const [pair, verdict] of Object.entries(combined)) {
    const [a, b] = pair.split('+') as (keyof typeof SAMPLES)[];
    SAMPLES[a].forEach((x, i) => {
      const y = SAMPLES[b][(i + 1) % SAMPLES[b].length];
      for (const join of JOINS) cases.push([`Sağ kol ${x}${join}sol kol ${y}`, verdict]);
    });
  }
  it.each(cases)('%j reads as %s', (text, verdict) => expectRead(text, verdict));

  it.each([
    // the laboratory's judgement of the growth beside it leaves that growth open
    ['Staphylococcus epidermidis üredi (kontaminasyon olabilir)', 'unclear'],
    ['Koagülaz negatif stafilokok (kontaminasyon?)', 'unclear'],
    ['Üreme yok (48. saat), inkübasyon sürüyor', 'interim'],
    ['Kültür (5 gün): üreme saptanmadı', 'no-growth'],
    ['Sağ kol (üreme yok), sol kol (E. coli üredi)', 'growth'],
    ['Normal flora (kontaminasyon)', 'unclear'],
  ] as [string, Verdict][])('a bracket ends a clause too: %j reads as %s', (text, verdict) =>
    expectRead(text, verdict),
  );

  // "çık" after a result word says what the result came out as, after growth or a microbe that it grew
  const CAME_OUT = CLAUSE_TENSES.flatMap((t): [string, Verdict][] => [
    [`Sonuç negatif ${inflect('çık', 'positive', t)}`, 'no-growth'],
    [`Kültür pozitif ${inflect('çık', 'positive', t)}`, 'growth'],
    [`Kültür pozitif ${inflect('çık', 'negative', t)}`, 'no-growth'],
    // not come out negative says no result plainly
    [`Negatif ${inflect('çık', 'negative', t)}`, 'unclear'],
    [`Sonuç negatif ${inflect('çık', 'negative', t)}`, 'unclear'],
  ]);
  it.each(writtenCases(CAME_OUT))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));

  // a serology's words, a laboratory's shorthand, and a culture ended after a clause joined to it
  const PLAIN: [string, Verdict][] = [['ÜY', 'no-growth']];
  for (const copula of COPULAS) {
    for (const label of ['', 'HBsAg: ', 'Anti-HCV ']) {
      const cap = (w: string) => (label === '' ? capital(w) : w);
      PLAIN.push(
        [`${label}${cap(predicate('reaktif', copula))}`, 'growth'],
        [`${label}${cap(`non-${predicate('reaktif', copula)}`)}`, 'no-growth'],
        [`${label}${cap(predicate('nonreaktif', copula))}`, 'no-growth'],
        [`${label}${cap(`reaktif ${predicate('değil', copula)}`)}`, 'no-growth'],
      );
    }
  }
  // a result word with "olmayan" (that is not), and an analyser's "target not detected"
  for (const label of ['', 'Anti-HIV: ', 'VDRL-RPR ']) {
    for (const word of ['reaktif', 'pozitif']) {
      PLAIN.push([
        `${label}${label === '' ? capital(word) : word} ${inflect('ol', 'negative', 'participle')}`,
        'no-growth',
      ]);
    }
  }
  for (const label of ['', 'HIV-1 RNA ', 'HCV RNA: ', 'CMV DNA = ']) PLAIN.push([`${label}TND`, 'no-growth']);
  for (const [subject, stem] of [
    ['Üreme', 'ol'],
    ['Üreme', 'saptan'],
    ['Bakteri', 'üre'],
  ]) {
    for (const tense of ['past', 'perfect'] as const) {
      const ended = `kültür ${inflect('sonlandırıl', 'positive', tense)}`;
      PLAIN.push([`${subject} ${converb(stem, 'negative')} ${ended}`, 'no-growth']);
      PLAIN.push([
        `48 saatte ${subject.toLocaleLowerCase('tr-TR')} ${converb(stem, 'negative')} ${ended}`,
        'no-growth',
      ]);
    }
  }
  it.each(writtenCases(PLAIN))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));

  it('the right arm without growth, the left with S. aureus', () => {
    expectRead('Sağ kol üreme yok, sol kol S. aureus üredi', 'growth');
    expectRead('Sağ kol: S. aureus, sol kol: üreme yok', 'growth');
  });
});

describe('the organisms a text names', () => {
  it.each([
    ['Klebsiella pneumoniae ve E. coli üredi', ['Klebsiella pneumoniae', 'E. coli']],
    ['E.coli uredi', ['E.coli']],
    ['Candida spp. izole edildi', ['Candida spp']],
    ['Campylobacter üremesi saptanmadı', ['Campylobacter']],
    ['Salmonella soyutlanmadı', ['Salmonella']],
    ['Klebsiella pneumoniae soyutlanmıştır', ['Klebsiella pneumoniae']],
    ['Üreme yok', []],
  ])('%j names %j', (text, organisms) => expect(readResult(text).organisms).toEqual(organisms));
});

// ---- the laboratory's templates, its counts, its other sections

// Organisms as a report names them: a genus the reader knows, a Latin name it knows only by its form, an initial, an
// abbreviation, a morphology, a list.
const NAMED_ORGANISMS = [
  'Klebsiella pneumoniae',
  'E. coli',
  'MRSA',
  'VRE',
  'Beta hemolitik streptokok',
  'Salmonella, Shigella',
  'Salmonella/Shigella',
  'E. coli O157:H7',
];
// Latin names by form only (genera no list holds), with "sp."/"spp." too.
const BY_FORM = [
  'Kluyvera ascorbata',
  'Leclercia adecarboxylata',
  'Nakaseomyces glabratus',
  'Pichia kudriavzevii',
  'Kingella kingae',
  'Parvimonas micra',
  'Eikenella corrodens',
  'Capnocytophaga sp.',
  'Cedecea spp.',
];
const NEGATIVE_VALUES = [
  ...COPULAS.map((c) => predicate('yok', c)),
  ...(['saptan', 'izole edil', 'üre'] as const).flatMap((stem) =>
    CLAUSE_TENSES.map((t) => inflect(stem, 'negative', t)),
  ),
  'üreme olmadı',
  'Negatif',
  '-',
];
const POSITIVE_VALUES = ['üredi', 'izole edildi', 'saptandı', 'Pozitif', 'var', '10^5 cfu/ml'];

describe('a template: a label and its value', () => {
  // "Üreyen / İzole edilen / Saptanan / Tanımlanan mikroorganizma / bakteri / etken [sayısı]:"
  const HEADINGS = ['üre', 'izole edil', 'saptan', 'tanımlan'].flatMap((stem) =>
    ['mikroorganizma', 'bakteri', 'etken'].map((noun) => `${capital(inflect(stem, 'positive', 'participle'))} ${noun}`),
  );
  const cases: [string, Verdict][] = [];
  for (const heading of HEADINGS) {
    for (const value of NEGATIVE_VALUES) cases.push([`${heading}: ${value}`, 'no-growth']);
    for (const value of [...ORGANISMS, ...BY_FORM, '10^5 cfu/ml E. coli'])
      cases.push([`${heading}: ${value}`, 'growth']);
    cases.push([`${heading} sayısı: 0`, 'no-growth'], [`${heading} sayısı: 2`, 'growth']);
  }
  cases.push(['Pozitif şişe: 0/2', 'no-growth'], ['Pozitif şişe: 1/2', 'growth'], ['Lökosit: 0', 'unclear']);
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

describe('an organism written before its verdict is what the verdict is about', () => {
  const cases: [string, Verdict][] = [];
  for (const organism of [...NAMED_ORGANISMS, ...BY_FORM]) {
    for (const sep of [': ', ' - ']) {
      for (const value of NEGATIVE_VALUES.filter((v) => v !== '-'))
        cases.push([`${organism}${sep}${value}`, 'no-growth']);
      for (const value of POSITIVE_VALUES) cases.push([`${organism}${sep}${value}`, 'growth']);
    }
  }
  it.each(cases)('%j reads as %s', (text, verdict) => expectRead(text, verdict));
});

// "A binomial in its own clause is growth": an organism named as one arm's or bottle's value beside the other's "no
// growth", whether or not the reader knows its genus.
describe('an organism as the value of one arm or bottle, the other without growth', () => {
  const PLACES = [
    ['Sağ kol', 'sol kol'],
    ['Aerob şişe', 'anaerob şişe'],
    ['Aerob', 'Anaerob'],
  ];
  const cases: string[] = [];
  for (const organism of [...BY_FORM, 'S. aureus', 'Candida albicans']) {
    for (const [a, b] of PLACES) {
      for (const join of [', ', '; ', ' / ', '\n', ' - ']) {
        cases.push(`${a}: ${organism}${join}${b}: üreme yok`);
        cases.push(`${a}: üreme olmadı${join}${b}: ${organism}`);
      }
    }
  }
  it.each(cases)('%j reads as growth', (text) => expectRead(text, 'growth'));

  it('names the organism it knows by form', () => {
    expect(readResult('Sağ kol: Kluyvera ascorbata, sol kol: üreme yok').organisms).toEqual(['Kluyvera ascorbata']);
    expect(readResult('Capnocytophaga sp. izole edildi').organisms).toEqual(['Capnocytophaga sp']);
  });

  // Turkish words that look like a Latin name are none: the template's value decides
  it.each(['Yara yeri', 'Dren mayi', 'Kontrol numunesi', 'Tespit', 'Kan kültürü'])('%j: üreme yok', (label) => {
    expectRead(`${label}: üreme yok`, 'no-growth');
    expectRead(`${label}, üreme yok`, 'no-growth');
  });
});

describe('a clause made a noun reports what the verb after it says', () => {
  const GOVERNING = ['gözlendi', 'tespit edildi', 'saptandı', 'görüldü', 'belirlendi'];
  const cases: [string, Verdict][] = [];
  for (const nominal of NOMINALS) {
    for (const c of CASES) {
      for (const polarity of ['negative', 'impotential'] as const) {
        const form = nominalize('ol', polarity, nominal, c);
        for (const subject of ['Üreme', 'Üremenin', 'Bakteri üremesinin']) {
          for (const verb of GOVERNING) cases.push([`${subject} ${form} ${verb}`, 'no-growth']);
        }
        // a cause: "because there was no growth, no antibiogram was set up"
        cases.push([`Üreme ${form} antibiyogram çalışılmadı`, 'no-growth']);
      }
    }
    cases.push([`E. coli ${nominalize('üre', 'negative', nominal, 'bare')} görüldü`, 'no-growth']);
  }
  for (const verb of GOVERNING) {
    cases.push([`Üreme ${nominalize('ol', 'positive', 'factive', 'bare')} ${verb}`, 'growth']);
    cases.push([`E. coli ${nominalize('üre', 'positive', 'factive', 'bare')} ${verb}`, 'growth']);
  }
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// A colony count: zero is no growth; under a threshold (in any of its Turkish wordings) the laboratory does not call
// it growth, and it is no "no growth" either; over one, growth.
describe('counts and thresholds', () => {
  const NUMBERS = ['10^3', '1000', '10³', '1x10^4', '50.000'];
  const UNITS = ['cfu/ml', 'CFU/mL', 'KOB/ml', 'koloni', 'koloni/ml', 'Koloni/mL'];
  // the case endings of the unit as it is read aloud ("mililitre", "koloni"), after an apostrophe on an abbreviation,
  // or with the apostrophe left out and a space in its place ("cfu/ml den az")
  const APOSTROPHES = ["'", '’', ' '];
  const cases: [string, Verdict][] = [];
  for (const [k, apostrophe] of APOSTROPHES.entries()) {
    const ending = (unit: string, suffix: string) => {
      const spoken = unit === 'koloni' ? 'koloni' : 'mililitre';
      const ended = attach(spoken, suffix).slice(spoken.length);
      return unit === 'koloni' ? `${unit}${ended}` : `${unit}${apostrophe}${ended}`;
    };
    for (const n of NUMBERS) {
      for (const u of k === 0 ? UNITS : UNITS.filter((x) => x.includes('/'))) {
        cases.push(
          [`<${n} ${u}`, 'unclear'],
          [`≤${n} ${u} üreme`, 'unclear'],
          [`${n} ${ending(u, 'DAn')} az üreme`, 'unclear'],
          [`${n} ${ending(u, 'DAn')} daha az`, 'unclear'],
          [`${n} ${ending(u, 'DAn')} düşük üreme`, 'unclear'],
          [`${n} ${ending(u, '(n)In')} altında üreme`, 'unclear'],
          [`${n} ${u} altı üreme`, 'unclear'],
          [`${n} ${ending(u, '(n)In')} altında üreme olduğundan tanımlama yapılmadı`, 'unclear'],
          [`${n} ${u} E. coli`, 'growth'],
          [`>${n} ${u} Klebsiella pneumoniae`, 'growth'],
          [`${n} ${ending(u, 'DAn')} fazla üreme`, 'growth'],
        );
      }
    }
  }
  for (const u of UNITS) cases.push([`0 ${u}`, 'no-growth'], [`Koloni sayısı: 0 ${u}`, 'no-growth']);
  it.each([...new Map(cases.map((c) => [c[0], c])).values()])('%j reads as %s', (text, verdict) =>
    expectRead(text, verdict),
  );
});

// What a smear shows and what an earlier culture grew are beside this culture's result, not its result.
describe('a smear, an earlier culture and this culture', () => {
  const SMEARS = [
    'Gram boyama: Gram pozitif kok',
    'Gram boyamada Gram negatif basil görüldü',
    'Direkt bakı: bol PNL, Gram negatif basil görüldü',
    'Mikroskopi: maya hücreleri görüldü',
    'EZN boyama: ARB görüldü',
  ];
  const EARLIER = ['Önceki kültürde E. coli üremişti', 'Önceki kültürde Klebsiella pneumoniae izole edilmişti'];
  const CULTURES: [string, Verdict][] = [
    ['Kültür: üreme olmadı', 'no-growth'],
    ['Kültürde üreme olmadı', 'no-growth'],
    ['Kültür: E. coli üredi', 'growth'],
    ['Kültürde üreme yok', 'no-growth'],
  ];
  const cases: [string, Verdict][] = [];
  for (const [culture, verdict] of CULTURES) {
    for (const join of ['. ', '\n', '; ']) {
      for (const smear of SMEARS) cases.push([`${smear}${join}${culture}`, verdict]);
      for (const earlier of EARLIER) cases.push([`${culture}${join}${earlier}`, verdict]);
    }
  }
  // a finding seen, without its heading, is still what a smear shows
  for (const smear of SMEARS.filter((t) => t.endsWith('görüldü'))) {
    cases.push([smear.replace(/^.*?: /, '').replace(/^Gram boyamada /, ''), 'unclear']);
  }
  it.each(cases)('%j reads as %s', (text, verdict) => expectRead(text, verdict));

  // a corrected report replaces what went before it, an earlier report's words and this one's alike
  const BEFORE = [
    'Önceki raporda üreme yok bildirilmiştir',
    'Önceki raporda E. coli üredi olarak bildirilmiştir',
    'Üreme yok',
    'E. coli üredi',
  ];
  const HEADINGS = [
    'düzeltilmiş rapor',
    'Düzeltilmiş sonuç',
    'Revize rapor',
    'Düzeltme',
    'Önceki rapor düzeltilmiştir',
  ];
  const CORRECTED: [string, Verdict, string[]][] = [
    ['Klebsiella pneumoniae üremiştir', 'growth', ['Klebsiella pneumoniae']],
    [`üreme ${inflect('ol', 'negative', 'perfect')}`, 'no-growth', []],
  ];
  const corrections: [string, Verdict, string[]][] = [];
  for (const before of BEFORE) {
    for (const heading of HEADINGS) {
      for (const join of [', ', '. ', '\n']) {
        for (const [after, verdict, organisms] of CORRECTED) {
          // growth this report stated and a correction withdrew is never "no growth": the reader weighs the words
          const withdrawn = before === 'E. coli üredi' && verdict === 'no-growth';
          corrections.push([`${before}${join}${heading}: ${after}`, withdrawn ? 'unclear' : verdict, organisms]);
        }
      }
    }
  }
  // a correction of something else replaces nothing
  corrections.push(['E. coli üredi. Düzeltilmiş antibiyogram ektedir.', 'growth', ['E. coli']]);
  // nor does one of a bottle, a marker or a detail: the text is read whole, and the growth before it stands
  const GROWN: [string, string[]][] = [
    ['Klebsiella pneumoniae üredi', ['Klebsiella pneumoniae']],
    ['Aerob şişede S. aureus üredi', ['S. aureus']],
    ['Kan kültürü: E. coli üremiştir', ['E. coli']],
    ['VRE üredi (E. faecium)', ['VRE', 'E. faecium']],
    ['KPC negatif, OXA-48 pozitif', []],
  ];
  const BOTTLES = ['Sol kol şişesinde', 'anaerob şişede', 'Sağ kol anaerob şişesinde', 'periferik kanda'];
  const NONE = [
    ...CLAUSE_TENSES.map((t) => `üreme ${inflect('ol', 'negative', t)}`),
    ...COPULAS.map((c) => `üreme ${predicate('yok', c)}`),
  ];
  const DETAILS = [
    ...BOTTLES.flatMap((bottle) => NONE.map((none) => `${bottle} ${none}`)),
    ...['ESBL', 'NDM', 'KPC, NDM', 'vanB'].map((marker) => `${marker} negatif`),
    ...CLAUSE_TENSES.map((t) => `Karbapenemaz ${inflect('saptan', 'negative', t)}`),
    'antibiyogram eklenmiştir',
    'koloni sayısı az',
    'kolistin MIC 4 (dirençli)',
    'karbapenem dirençli',
    'yazım hatası düzeltildi',
  ];
  for (const [before, organisms] of GROWN) {
    for (const heading of [...HEADINGS, 'Revize', 'Güncellenmiş sonuç']) {
      for (const detail of DETAILS) corrections.push([`${before}. ${heading}: ${detail}.`, 'growth', organisms]);
    }
  }
  it.each(corrections)('%j reads as %s, naming %j', (text, verdict, organisms) => {
    expectRead(text, verdict);
    expect(readResult(text).organisms).toEqual(organisms);
  });

  it('an organism seen is no growth either way; growth seen or not seen is', () => {
    for (const polarity of ['positive', 'negative'] as const) {
      for (const tense of CLAUSE_TENSES) {
        const verb = inflect('görül', polarity, tense);
        expectRead(`E. coli ${verb}`, 'unclear');
        expectRead(`Maya hücreleri ${verb}`, 'unclear');
        expectRead(`Üreme ${verb}`, polarity === 'positive' ? 'growth' : 'no-growth');
      }
    }
  });
});

describe("an analyser's words and resistance markers", () => {
  const LABELS = ['', 'SARS-CoV-2: ', 'Influenza A: ', 'Carbapenemase: '];
  const cases: [string, Verdict][] = [];
  for (const label of LABELS) {
    for (const [word, verdict] of [
      ['Detected', 'growth'],
      ['Not Detected', 'no-growth'],
      ['Positive', 'growth'],
      ['Negative', 'no-growth'],
      ['No growth', 'no-growth'],
      ['No growth after 5 days', 'no-growth'],
    ] as [string, Verdict][]) {
      cases.push([`${label}${word}`, verdict]);
    }
  }
  cases.push(['No Salmonella or Shigella isolated', 'no-growth'], ['Salmonella isolated', 'growth']);
  const MARKERS = ['OXA-48', 'KPC', 'NDM', 'VIM', 'IMP', 'mecA', 'vanA', 'ESBL'];
  for (const marker of MARKERS) {
    for (const [result, verdict] of [
      ['negatif', 'no-growth'],
      ['(-)', 'no-growth'],
      ['pozitif', 'growth'],
      ['(+)', 'growth'],
    ] as [string, Verdict][]) {
      cases.push([`${marker} ${result}`, verdict]);
      // beside an organism it describes the organism: what grew decides
      cases.push([`${marker} ${result} Klebsiella pneumoniae izole edildi`, 'growth']);
    }
  }
  cases.push(['KPC (-), OXA-48 (-), NDM (-)', 'no-growth'], ['KPC (-), OXA-48 (+), NDM (-)', 'growth']);
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

describe('what the laboratory leaves open, and what it rules out', () => {
  const cases: [string, Verdict][] = [];
  for (const copula of COPULAS) {
    const not = predicate('değil', copula);
    for (const subject of ['Üreme', 'Üreyen bakteri', 'İzole edilen mikroorganizma', 'E. coli üremesi']) {
      cases.push([`${subject} anlamlı ${not}`, 'unclear'], [`${subject} klinik olarak anlamlı ${not}`, 'unclear']);
      cases.push([`${subject} patojen ${not}`, 'unclear']);
    }
  }
  for (const result of ['Negatif', 'Üreme yok', 'Not Detected']) {
    for (const invalid of ['(kontrol geçersiz)', '- iç kontrol geçersiz', ', PCR inhibisyonu', '(invalid)']) {
      cases.push([`${result} ${invalid}`, 'unclear']);
    }
  }
  // a contamination ruled out is no contamination: the rest decides
  for (const denied of ['kontaminasyon şüphesi yok', 'kontaminasyon saptanmadı', 'kontaminasyon düşünülmedi']) {
    cases.push([`Üreme yok, ${denied}`, 'no-growth'], [`E. coli üredi, ${denied}`, 'growth']);
  }
  // what the laboratory judged the growth to be
  for (const judged of ['kontaminasyon olarak değerlendirildi', 'kontaminasyon olarak düşünüldü']) {
    cases.push([`Üreme yok, ${judged}`, 'unclear'], [`Mikst üreme, ${judged}`, 'unclear']);
  }
  for (const tense of CLAUSE_TENSES) {
    cases.push([`Üreme anlamlı olarak ${inflect('değerlendiril', 'negative', tense)}`, 'unclear']);
  }
  cases.push(['Kolonizasyon saptanmadı', 'no-growth'], ['VRE kolonizasyonu saptandı', 'growth']);
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// A blood-culture device's signal: the auxiliary "vermek" known through its noun.
describe("a bottle's signal", () => {
  const cases: [string, Verdict][] = [];
  for (const tense of CLAUSE_TENSES) {
    for (const subject of [
      'Sinyal',
      'Pozitif sinyal',
      'Cihaz pozitif sinyal',
      '5 günlük inkübasyonda pozitif sinyal',
    ]) {
      cases.push([`${subject} ${inflect('ver', 'negative', tense)}`, 'no-growth']);
      cases.push([`${subject} ${inflect('ver', 'positive', tense)}`, 'growth']);
    }
  }
  it.each(cases)('%j reads as %s', (text, verdict) => expectRead(text, verdict));
});

// ---- Turkish that looks like Latin, and the words around a result

// Turkish written without its letters is a capitalised word and a lower-case one, as a Latin name is: "Kanli agar",
// "Yapilan incelemede". Built from the model (participles, verbal nouns, case endings on the nouns a report names),
// read in every writing: the value decides, the pair is no organism.
describe('Turkish words in the shape of a Latin name are no organism', () => {
  const participles = ['yapıl', 'gönderil', 'incelen', 'ekil'].map((v) => inflect(v, 'positive', 'participle'));
  const located = ['inceleme', 'materyal', 'örnek', 'besiyeri', 'agar', 'kültür', 'uç', 'ilaç'].flatMap((noun) => [
    attach(noun, 'DA'),
    attach(attach(noun, 'lAr'), 'DA'),
    attach(attach(attach(noun, 'lAr'), '(s)I'), '(n)DA'),
  ]);
  const adjectives = ['kanlı', 'rutin', 'seçici'];
  // words that end as a genus does: "Burada uçta", "Sonra ilaçta"
  const adverbs = [attach('bura', 'DA'), attach('orta', 'DA'), 'sonra'];
  const cases: [string, Verdict][] = [];
  for (const first of [...participles, ...adjectives, ...adverbs]) {
    for (const second of located) {
      for (const join of [', ', ' ']) {
        cases.push([`${capital(first)} ${second}${join}üreme olmadı`, 'no-growth']);
        cases.push([`${capital(first)} ${second}${join}E. coli üredi`, 'growth']);
      }
    }
  }
  cases.push(['Kanlı agar ve EMB besiyerinde üreme olmadı', 'no-growth']);
  cases.push(['Kanlı agar, EMB ve çikolatamsı agarda üreme olmadı.', 'no-growth']);
  cases.push(['Gönderilen materyalde, 5 günlük inkübasyon sonunda üreme olmadı', 'no-growth']);
  // what the laboratory is doing, in a verbal noun, says neither
  for (const stem of ['çalış', 'tanımla', 'değerlendir', 'incele']) {
    const noun = capital(attach(stem, 'mA'));
    for (const rest of ['devam ediyor', 'aşamasında', 'sürüyor']) cases.push([`${noun} ${rest}`, 'unclear']);
  }
  cases.push(['İşlem devam ediyor', 'unclear'], ['Teknik nedenlerle çalışılamadı', 'unclear']);
  cases.push(['Tükürük niteliğinde, değerlendirmeye uygun değil.', 'unclear'], ['Gri zonda', 'unclear']);
  cases.push(['Üçten fazla mikroorganizma üredi', 'unclear']);
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));

  it('still names a Latin organism it knows only by its form', () => {
    for (const name of BY_FORM) expect(readResult(`${name} izole edildi`).organisms).toHaveLength(1);
  });
});

// "spp." abbreviates: its dot ends no sentence, and the noun after it is the organism's ("Candida spp. üremesi").
describe('a genus with "sp."/"spp." before its noun', () => {
  const NEGATED = [
    ...CLAUSE_TENSES.map((t) => `üremesi ${inflect('ol', 'negative', t)}`),
    ...CLAUSE_TENSES.map((t) => `üremesi ${inflect('saptan', 'negative', t)}`),
    ...CLAUSE_TENSES.map((t) => `izolasyonu ${inflect('yapıl', 'negative', t)}`),
    `DNA ${inflect('saptan', 'negative', 'past')}`,
  ];
  const cases: [string, Verdict][] = [];
  for (const genus of ['Salmonella', 'Shigella', 'Candida', 'Cedecea']) {
    for (const spp of ['sp.', 'spp.']) {
      for (const value of NEGATED) cases.push([`${genus} ${spp} ${value}`, 'no-growth']);
      cases.push([`${genus} ${spp} üredi`, 'growth'], [`${genus} ${spp} üremesi oldu`, 'growth']);
    }
  }
  cases.push(['Salmonella spp. ve Shigella spp. üremesi olmadı', 'no-growth']);
  // a verb after a genus named alone is no species of it: "Salmonella soyutlanmadı", "Shigella çıkmadı"
  for (const genus of ['Salmonella', 'Shigella', 'Campylobacter', 'VRE', 'Salmonella spp.']) {
    for (const stem of ['üre', 'izole edil', 'soyutlan', 'çık']) {
      for (const polarity of ['negative', 'impotential'] as const) {
        for (const t of CLAUSE_TENSES) cases.push([`${genus} ${inflect(stem, polarity, t)}`, 'no-growth']);
      }
      cases.push([`${genus} ${inflect(stem, 'positive', 'past')}`, 'growth']);
    }
  }
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// A test of an organism (its toxin, antigen, DNA) is the test's result, not the organism grown; "A/B" and "A ve B"
// name the test's parts.
describe('a test of an organism', () => {
  const cases: [string, Verdict][] = [];
  for (const organism of ['C. difficile', 'Clostridioides difficile', 'Clostridium difficile']) {
    for (const test of ['toksin A/B', 'toksin A ve B', 'toksin A / B', 'toksini', 'DNA', 'antijeni']) {
      for (const sep of [' ', ': ', ' - ']) {
        for (const [result, verdict] of [
          ['negatif', 'no-growth'],
          ['Negatif', 'no-growth'],
          [inflect('saptan', 'negative', 'past'), 'no-growth'],
          ['pozitif', 'growth'],
          [inflect('saptan', 'positive', 'past'), 'growth'],
        ] as [string, Verdict][]) {
          cases.push([`${organism} ${test}${sep}${result}`, verdict]);
        }
      }
    }
  }
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// The GDH antigen screens for C. difficile and the toxin confirms: the antigen found with the toxin not found is
// discordant, whatever the punctuation and the order.
describe('a C. difficile antigen and its toxin', () => {
  const FOUND = ['pozitif', '(+)', predicate('pozitif', 'present'), inflect('saptan', 'positive', 'past')];
  const NOT_FOUND = ['negatif', '(-)', predicate('negatif', 'present'), inflect('saptan', 'negative', 'past')];
  const ANTIGENS = ['GDH', 'GDH antijeni', 'Glutamat dehidrogenaz (GDH)'];
  const TOXINS = ['toksin', 'Toksin A/B', 'toksin A ve B'];
  const JOINS = [' ', ', ', '; ', '. '];
  const cases: [string, Verdict][] = [];
  FOUND.forEach((found, i) => {
    const notFound = NOT_FOUND[(i + 1) % NOT_FOUND.length];
    for (const antigen of ANTIGENS) {
      for (const toxin of TOXINS) {
        for (const join of JOINS) {
          cases.push(
            [`${antigen} ${found}${join}${toxin} ${notFound}`, 'unclear'],
            [`C. difficile ${antigen} ${found}${join}${toxin} ${NOT_FOUND[i]}`, 'unclear'],
            [`${toxin} ${notFound}${join}${antigen} ${found}`, 'unclear'],
            [`${antigen} ${found}${join}${toxin} ${found}`, 'growth'],
            [`${antigen} ${notFound}${join}${toxin} ${notFound}`, 'no-growth'],
          );
        }
        // toxins A and B reported apart: either found is the toxin found
        for (const join of [' ', ', ']) {
          cases.push(
            [`${antigen}: ${found}${join}Toksin A: ${notFound}${join}Toksin B: ${found}`, 'growth'],
            [`${antigen}: ${found}${join}Toksin A: ${found}${join}Toksin B: ${notFound}`, 'growth'],
            [`${antigen}: ${found}${join}Toksin A: ${notFound}${join}Toksin B: ${NOT_FOUND[i]}`, 'unclear'],
          );
        }
      }
    }
  });
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// A resistance phenotype or marker after the organism it is about is a property of that organism: denied, the
// organism still grew ("Staphylococcus aureus, MRSA negatif"); named alone it is the result.
describe('a resistance phenotype beside its organism', () => {
  const PAIRS = [
    ['Staphylococcus aureus', 'MRSA'],
    ['S. aureus', 'MRSA'],
    ['Enterococcus faecium', 'VRE'],
    ['Enterococcus faecalis', 'VRE'],
    ['Klebsiella pneumoniae', 'Karbapenemaz'],
    ['E. coli', 'ESBL'],
  ];
  const DENIED = [
    (p: string) => `, ${p} negatif`,
    (p: string) => ` (${p} negatif)`,
    (p: string) => `; ${p}: negatif`,
    (p: string) => ` - ${p}: Negatif`,
    (p: string) => ` (${p} değil)`,
    (p: string) => `, ${p} (-)`,
    (p: string) => ` (${p} ${predicate('değil', 'present')})`,
  ];
  const cases: [string, Verdict][] = [];
  for (const [organism, phenotype] of PAIRS) {
    for (const denied of DENIED) cases.push([`${organism}${denied(phenotype)}`, 'growth']);
    cases.push([`${organism} (${phenotype} pozitif)`, 'growth']);
    cases.push(
      [`${phenotype} negatif`, 'no-growth'],
      [`${phenotype}: ${inflect('saptan', 'negative', 'past')}`, 'no-growth'],
    );
  }
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));

  it('names the organism, not its phenotype', () => {
    expect(readResult('Staphylococcus aureus, MRSA negatif').organisms).toEqual(['Staphylococcus aureus']);
  });
});

// "Could not be identified" says something grew that the laboratory could not name: never "Üreme yok".
describe('an organism that could not be identified', () => {
  const cases: [string, Verdict][] = [];
  for (const subject of ['Üreyen mikroorganizma', 'Mikroorganizma', 'Bakteri', 'Etken', 'Üreyen bakteri']) {
    for (const stem of ['tanımlan', 'identifiye edil']) {
      for (const tense of CLAUSE_TENSES) cases.push([`${subject} ${inflect(stem, 'impotential', tense)}`, 'growth']);
    }
  }
  cases.push(['Etken tanımlanamadı, referans laboratuvara gönderildi', 'growth']);
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// A PCR's internal control says whether the run holds; the target's result is the result.
describe("a run's internal control", () => {
  const cases: [string, Verdict][] = [];
  for (const control of ['İnternal kontrol', 'İç kontrol', 'Internal control']) {
    for (const [passed, failed] of [
      ['pozitif', 'negatif'],
      [inflect('saptan', 'positive', 'past'), inflect('saptan', 'negative', 'past')],
    ]) {
      for (const target of ['SARS-CoV-2', 'Hedef', 'Hedef gen']) {
        cases.push([`${control}: ${passed}; ${target}: ${failed}`, 'no-growth']);
        cases.push([`${target}: ${failed}, ${control.toLocaleLowerCase('tr-TR')}: ${passed}`, 'no-growth']);
        cases.push([`${control} ${passed}, ${target.toLocaleLowerCase('tr-TR')} ${passed}`, 'growth']);
        cases.push([`${target}: ${failed}; ${control}: ${failed}`, 'unclear']);
      }
    }
  }
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));

  // a kit's positive and negative controls pass when each gives the result it is named by ("geçerli": passed)
  it.each([
    [
      'Pozitif kontrol: geçerli. Negatif kontrol: geçerli. İnternal kontrol: geçerli.\nHasta sonucu: NEGATİF',
      'no-growth',
    ],
    ['Pozitif kontrol: pozitif. Negatif kontrol: negatif.\nHasta sonucu: NEGATİF', 'no-growth'],
    ['Positive control: valid; negative control: valid; patient result: negative', 'no-growth'],
    ['İç kontrol: Geçerli\nHSV-1 DNA: Negatif', 'no-growth'],
    ['Pozitif kontrol: geçerli\nHasta sonucu: POZİTİF', 'growth'],
    ['Pozitif kontrol: negatif. Negatif kontrol: negatif.\nHasta sonucu: NEGATİF', 'unclear'],
    ['Negatif kontrol: pozitif\nHasta sonucu: NEGATİF', 'unclear'],
    ['Negatif kontrol: geçersiz\nHasta sonucu: NEGATİF', 'unclear'],
    ['Pozitif kontrol: geçerli', 'unclear'],
  ] as [string, Verdict][])('%j reads as %s', (text, verdict) => expectRead(text, verdict));
});

// Said to be unsayable, uncertain, asked or hedged: open, whichever way the words lean.
describe('a result denied twice, asked or hedged', () => {
  const cases: [string, Verdict][] = [];
  for (const polarity of ['negative', 'impotential'] as const) {
    for (const stem of ['söylen', 'denil']) {
      const cannot = aorist(stem, polarity);
      for (const c of ['bare', 'accusative'] as const) {
        for (const subject of ['Üreme', 'Üremenin']) {
          cases.push([`${subject} ${nominalize('ol', 'negative', 'factive', c)} ${cannot}`, 'unclear']);
        }
      }
      cases.push([`Üreme yok ${cannot}`, 'unclear'], [`Üreme olmadı ${cannot}`, 'unclear']);
    }
  }
  for (const copula of COPULAS) {
    for (const certain of ['kesin', 'belli', 'net']) {
      cases.push([`Üreme olmadığı ${certain} ${predicate('değil', copula)}`, 'unclear']);
      cases.push([`Üreme oldu mu olmadı mı ${certain} ${predicate('değil', copula)}`, 'unclear']);
    }
  }
  for (const result of ['Üreme olmadı', 'Üreme yok', 'Negatif', 'Pozitif', 'E. coli üredi']) {
    cases.push([`${result}? Teyit ediniz.`, 'unclear'], [`${result} (?)`, 'unclear'], [`${result}?`, 'unclear']);
  }
  for (const hedge of ['Sınırda', 'Şüpheli', 'Gri zonda', 'Borderline']) {
    cases.push([`${hedge} pozitif`, 'unclear'], [`${hedge} pozitif, tekrar önerilir`, 'unclear']);
  }
  // a weak positive is the laboratory's positive, its signal low (a late Ct, a low index): no hedge, even with a
  // repeat asked to confirm it
  for (const weak of ['Zayıf pozitif', 'Zayıf reaktif', 'Zayıf pozitif, tekrar önerilir', 'Weakly positive']) {
    cases.push([weak, 'growth']);
  }
  // a hedge after the result, in its brackets
  for (const hedge of ['Sınırda', 'sınırda değer', 'Borderline', 'Belirsiz', 'Ekivokal']) {
    for (const result of ['Pozitif', 'Reaktif', 'Negatif']) cases.push([`${result} (${hedge})`, 'unclear']);
  }
  // both of a template's options left standing
  for (const [a, b] of [
    ['Negatif', 'Pozitif'],
    ['Pozitif', 'Negatif'],
    ['(+)', '(-)'],
    ['Reaktif', 'Non-reaktif'],
  ]) {
    for (const join of ['/', ' / ', ' - ', ', ']) cases.push([`${a}${join}${b}`, 'unclear']);
  }
  cases.push(['Pozitif? Tekrar gönderiniz', 'unclear']);
  // denied once, said plainly: as before
  cases.push(['Üreme yok denildi', 'no-growth'], ['Üreme olmadığı kesin', 'no-growth']);
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// A smear's scope is what the microscope showed: a verb of growing after it is the culture's, in the same sentence
// or the next.
describe('a smear and the culture in one sentence', () => {
  const SMEARS = [
    'Gram boyamada Gram pozitif kok görüldü',
    'Gram boyamada Gram negatif basil görüldü',
    'ARB pozitif',
    'EZN boyamada ARB görüldü',
    'Direkt bakıda maya görüldü',
    'Gram boyama: Gram negatif basil',
    'Boyama: GNB',
    'Yaymada Gram pozitif diplokok görüldü',
  ];
  const GROWN = ['S. aureus', 'E. coli', 'M. tuberculosis kompleks', 'Candida albicans', 'Streptococcus pneumoniae'];
  const cases: [string, Verdict][] = [];
  for (const smear of SMEARS) {
    for (const join of [', ', '. ', ' ve ', '; ']) {
      for (const organism of GROWN) {
        for (const stem of ['üre', 'izole edil']) {
          cases.push([`${smear}${join}${organism} ${inflect(stem, 'positive', 'past')}`, 'growth']);
        }
      }
      cases.push([`${smear}${join}kültürde üreme olmadı`, 'no-growth']);
    }
  }
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// Flora beside a pathogen leaves the pathogen grown; flora's members in brackets are the flora.
describe('flora beside a pathogen, and flora with its members', () => {
  const FLORA = ['Normal flora', 'Normal floraya', 'Normal flora bakterilerinin', 'Normal flora elemanları'];
  const BESIDE = ['ile birlikte', 'yanı sıra', 'ek olarak', 'dışında'];
  const PATHOGENS = ['Staphylococcus aureus', 'Streptococcus pyogenes', 'Klebsiella pneumoniae', 'S. aureus'];
  const cases: [string, Verdict][] = [];
  for (const flora of FLORA) {
    for (const beside of BESIDE) {
      for (const pathogen of PATHOGENS) {
        for (const stem of ['üre', 'izole edil']) {
          for (const tense of ['past', 'perfect'] as const) {
            cases.push([`${flora} ${beside} ${pathogen} ${inflect(stem, 'positive', tense)}`, 'growth']);
          }
        }
      }
    }
  }
  // the flora set aside, nothing else grew: the flora grew, so never "no growth"
  for (const flora of FLORA.filter((f) => !f.endsWith('ya'))) {
    for (const except of ['dışında', 'haricinde']) {
      for (const tense of CLAUSE_TENSES) {
        for (const none of [
          `üreme ${inflect('ol', 'negative', tense)}`,
          `patojen mikroorganizma ${inflect('üre', 'negative', tense)}`,
          `bakteri üremesi ${inflect('saptan', 'negative', tense)}`,
        ]) {
          cases.push([`${flora} ${except} ${none}`, 'unclear']);
        }
      }
    }
  }
  const MEMBERS = ['koagülaz negatif stafilokok, difteroid basil', 'alfa hemolitik streptokok, Neisseria spp.'];
  for (const flora of ['Normal flora', 'Normal boğaz florası', 'Normal vajinal flora', 'Cilt florası']) {
    for (const members of [...MEMBERS, 'Laktobasil', 'KNS']) {
      for (const stem of ['üre', 'izole edil']) {
        for (const tense of CLAUSE_TENSES) {
          cases.push([`${flora} (${members}) ${inflect(stem, 'positive', tense)}`, 'unclear']);
        }
      }
    }
  }
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// The laboratory's judgement of contamination or insignificance, said of the growth in the same result, leaves that
// growth open; said of another arm it is that arm's.
describe('growth the laboratory judges', () => {
  const GROWN = [
    'KNS üredi',
    'E. coli üredi',
    'Üreme var',
    'Üreme oldu',
    'Gram pozitif kok üredi',
    'Tek şişede KNS üredi',
  ];
  const JUDGED = [
    ...CLAUSE_TENSES.map((t) => `kontaminasyon olarak ${inflect('değerlendiril', 'positive', t)}`),
    ...CLAUSE_TENSES.map((t) => `kontaminasyon ${inflect('düşünül', 'positive', t)}`),
    'kontaminasyon olabilir',
    'kontaminasyon?',
    'anlamsız',
    ...COPULAS.map((c) => `anlamlı ${predicate('değil', c)}`),
    ...COPULAS.map((c) => `klinik olarak anlamlı ${predicate('değil', c)}`),
  ];
  const cases: [string, Verdict][] = [];
  for (const grown of GROWN) {
    for (const judged of JUDGED) {
      for (const join of [', ', ' ancak ', ' ama ', ' fakat ', '. ', ' (']) {
        cases.push([`${grown}${join}${judged}${join === ' (' ? ')' : ''}`, 'unclear']);
      }
    }
    cases.push([`Sağ kol ${grown}, sol kol kontaminasyon olabilir`, 'growth']);
  }
  cases.push(['Ön rapor: Gram pozitif kok üredi. Kesin rapor: kontaminasyon olarak değerlendirildi.', 'unclear']);
  for (const many of ['Üçten fazla', 'Üç ve daha fazla tipte', 'İkiden fazla', 'Birden fazla']) {
    cases.push([`${many} mikroorganizma üredi`, 'unclear']);
  }
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// A viral load is a virus found; a bottle's time to positivity says it signalled.
describe('a viral load and a time to positivity', () => {
  const cases: [string, Verdict][] = [];
  for (const test of ['CMV DNA', 'Hepatit B virüs DNA', 'EBV DNA', 'HIV RNA']) {
    for (const value of ['1.250 kopya/ml', '3,2x10^3 IU/ml', '2,3 x 10^4 IU/mL', '450 copies/mL']) {
      cases.push([`${test}: ${value}`, 'growth'], [`${test} ${value}`, 'growth']);
    }
    cases.push([`${test}: ${inflect('saptan', 'negative', 'past')}`, 'no-growth']);
    // below the assay's limit: the words beside it decide, alone it says neither
    for (const limit of ['<137 IU/mL', '< 20 kopya/ml', '<50 copies/mL']) {
      for (const polarity of ['negative', 'impotential'] as const) {
        cases.push([`${test}: ${inflect('saptan', polarity, 'past')} (${limit})`, 'no-growth']);
        cases.push([
          `${test}: ${capital(future(attach('saptan', polarity === 'negative' ? 'mA' : '(y)AmA')))} düzeyde (${limit})`,
          'no-growth',
        ]);
      }
      cases.push([`${test}: ${limit}`, 'unclear']);
    }
  }
  for (const label of ['Üreme zamanı', 'Üreme süresi']) {
    cases.push([`${label}: 16 saat`, 'growth'], [`${label}: 2 gün`, 'growth']);
  }
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// A report that is not the last says no growth so far: never the final "no growth". What is said last decides.
describe('a preliminary report', () => {
  const NONE = [
    ...CLAUSE_TENSES.map((t) => `üreme ${inflect('ol', 'negative', t)}`),
    ...COPULAS.map((c) => `üreme ${predicate('yok', c)}`),
    `üreme ${inflect('saptan', 'negative', 'past')}`,
  ];
  const cases: [string, Verdict][] = [];
  for (const none of NONE) {
    for (const heading of ['Ön rapor', 'Ara rapor', 'Ön sonuç', 'Ara sonuç', 'Geçici rapor', 'Geçici sonuç']) {
      cases.push(
        [`${heading}: ${none}`, 'interim'],
        [`48. saatte ${none} (${heading.toLocaleLowerCase('tr-TR')})`, 'interim'],
      );
      cases.push([`${heading}: ${none}. Kesin rapor: 5 günde ${none}.`, 'no-growth']);
      cases.push([`${heading}: ${none}. Kesin rapor: Candida albicans üredi.`, 'growth']);
    }
    for (const [before, after] of [
      ['Henüz ', ''],
      ['Şu ana kadar ', ''],
      ['24 saatte ', ', inkübasyon devam ediyor.'],
      ['', ', takip devam ediyor'],
      ['', `, inkübasyon ${inflect('sür', 'positive', 'progressive')}`],
      ['48. saatte ', ', kesin sonuç 5. gün verilecektir.'],
      ['72. saatte ', '; 5. gün sonucu beklenmektedir'],
      ['Ön değerlendirme: ', ''],
      ['', ', takipte'],
      ['', ', inkübasyonda'],
      ['', `, kesin sonuç için ${imperative('bekle')}`],
      // what the laboratory is doing now, and will do
      ...['takip edil', 'inkübe edil', 'izlen', 'bekletil'].flatMap((stem) => [
        ...(['progressive', 'continuous', 'formal'] as const).map((t) => ['', `, ${inflect(stem, 'positive', t)}`]),
        ['', `. Kültür 5 gün ${future(stem)}`],
        ['', `. Plaklar 48 saat daha ${future(stem, true)}`],
      ]),
    ]) {
      cases.push([`${before}${none}${after}`, 'interim']);
    }
    // the time it was read at, short of a full incubation, and with no word that ends it
    for (const hours of [24, 48, 72, 96]) {
      for (const [before, after] of [
        [`${hours} saat: `, ''],
        [`${hours} saatte `, ''],
        [`İlk ${hours} saatte `, ''],
        [`${hours}. saatinde `, ''],
        [`${hours} saatlik `, ''],
        ['', ` (${hours} saat)`],
        ['', ` (${hours}. sa)`],
      ]) {
        cases.push([`${before}${none}${after}`, 'interim']);
      }
    }
    for (const day of [1, 2, 3, 4]) {
      cases.push(
        [`${day}. gün ${none}`, 'interim'],
        [`${day}. günde ${none}`, 'interim'],
        [`Kan kültürü: ${day}. gün, ${none}`, 'interim'],
        [`${capital(none)} (${day}. gün)`, 'interim'],
        [`${day}. gün: ${none}. 5. gün: ${none}`, 'no-growth'],
        [`${day}. gün: ${none}. ${day + 1}. gün: E. coli üredi`, 'growth'],
      );
    }
    // the whole incubation
    cases.push(
      [`5 gün sonunda ${none}`, 'no-growth'],
      [`${capital(none)} (5 gün)`, 'no-growth'],
      [`${capital(none)} (5. gün, kesin rapor)`, 'no-growth'],
      [`120 saatte ${none}`, 'no-growth'],
      [`7. günde ${none}`, 'no-growth'],
      [`5 günlük inkübasyon sonunda ${none}`, 'no-growth'],
      [`120 saatlik inkübasyonda ${none}`, 'no-growth'],
      [`beş gün inkübasyon sonrası ${none}`, 'no-growth'],
    );
    // a count short of the whole incubation, however it is written: a length ("48 saatlik inkübasyon sonunda" is two
    // days of five), in words, as an ordinal, shortened, in English, as a code
    for (const count of [
      '48 saatlik inkübasyon sonunda',
      '48 saatlik inkübasyonda',
      '24 saat sonunda',
      '48 saat inkübasyon sonrası',
      '24 saatlik kültürde',
      'iki günlük inkübasyonda',
      'ikinci gün',
      'Üçüncü gün:',
      'yirmi dört saatte',
      '24s',
      '48 s.',
      '2g:',
      'Day 3:',
      '2nd day:',
      '(D2)',
    ]) {
      cases.push([`${count} ${none}`, 'interim']);
    }
    // a final report's heading makes the time it was read at the whole
    for (const heading of ['Kesin rapor', 'Kesin sonuç', 'Final', 'Final rapor']) {
      for (const count of ['48 saatte ', '48 saat ', '24 saatte ', '3. günde ']) {
        cases.push([`${heading}: ${count}${none}.`, 'no-growth']);
        cases.push([`${heading}: ${count}${none}, inkübasyon devam ediyor.`, 'interim']);
      }
    }
  }
  // a culture said only to go on, nothing said of growth: no growth so far; work that follows growth is no such word
  cases.push(
    ['İnkübasyon devam ediyor', 'interim'],
    ['Kültür inkübasyonda', 'interim'],
    ['Culture in progress', 'interim'],
    ['Tanımlama devam ediyor', 'unclear'],
    ['Kültür devam ediyor, Gram negatif basil görüldü', 'unclear'],
  );
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// How long each kind of culture is read: a count a day short of it is no growth so far, the whole of it no growth,
// in whichever words the count is written. The kind is told by the test's name, its medium, or any word of the text
// that names what was looked for; a shorter kind (urine) only by the test's name.
describe('how long each kind of culture is read', () => {
  // (`ends`: a mycobacterial culture said to have ended is whole from six weeks, the end of a liquid medium's
  // protocol; a reading on the way there, "42 gün: üreme yok", stays preliminary until the eighth week)
  const KINDS: [string, number, number?][] = [
    ['Kan Kültürü Kan', 5],
    ['Yara Kültürü Yara', 5],
    ['İdrar Kültürü İdrar', 2],
    ['Brucella Kültürü Kan', 21],
    ['Mantar Kültürü Doku', 28],
    ['Sabouraud Kültürü Doku', 28],
    ['Maya Kültürü Vajinal sürüntü', 28],
    ['ARB Kültürü Balgam', 56, 42],
    ['Lowenstein-Jensen Kültürü Balgam', 56, 42],
    ['BK Kültürü Balgam', 56, 42],
    ['Koch Kültürü Balgam', 56, 42],
    ['Mikobakteri Kültürü (MGIT) Balgam', 42],
  ];
  it.each(KINDS)('%s: %i days', (test, days, ends = days) => {
    const read = (text: string) => readResult(text, test).verdict;
    // (in English the word that ends the incubation may stand a word or two before the count)
    const ended = (n: number) => [
      `${n} günlük inkübasyon sonunda üreme olmadı`,
      `No growth after ${n} days`,
      `Negative following ${n} days of incubation`,
      `No growth at the end of ${n} days`,
      `Incubation completed at ${n} days; no growth`,
    ];
    for (const text of [`${(days - 1) * 24} saatte üreme yok`, `${days - 1}. gün: üreme yok`, ...ended(ends - 1)]) {
      expect(read(text), text).toBe('interim');
    }
    for (const text of [`${days} günlük inkübasyon sonunda üreme olmadı`, `${days * 24} saatte üreme yok`]) {
      expect(read(text), text).toBe('no-growth');
    }
    for (const text of ended(days - 1)) expect(read(text), text).toBe(ends < days ? 'no-growth' : 'interim');
  });

  it.each([
    ['Kan Kültürü', 'Brucella açısından 7 günlük inkübasyonda üreme olmadı'],
    ['Kan Kültürü', 'Brusella şüphesi; 10. gün üreme yok'],
    ['Kan Kültürü', 'Mantar açısından 7 günlük inkübasyonda üreme olmadı'],
    ['Kültür', 'MGIT: 20. gün, üreme sinyali alınmadı'],
    ['Kültür', 'Löwenstein-Jensen besiyerinde 4 hafta sonunda üreme olmadı'],
    // a text that mentions urine does not shorten a blood culture
    ['Kan Kültürü', 'İdrar kültürü ile birlikte alındı; 48 saatte üreme yok'],
  ])('%s: %j names a longer read', (test, text) => expect(readResult(text, test).verdict).toBe('interim'));

  // a plan is no time the culture was read at: it neither closes an earlier count nor, alone, ends it
  it.each([
    ['No growth at 24 hours. Final report after 5 days.', 'interim'],
    ['Üreme yok, kesin rapor 5. gün', 'interim'],
    ['2 günde üreme yok (5 güne tamamlanacak)', 'interim'],
    ['No fungal growth at 1 week; plates held for 4 weeks', 'interim'],
    ['Üreme olmadı. 5. gün kontrol edilecek.', 'interim'],
    ['Final report: no growth at 5 days.', 'no-growth'],
    ['Final rapor 5. gün: üreme olmadı', 'no-growth'],
    ['24. saat: üreme yok\n5. gün: üreme yok', 'no-growth'],
  ])('%j reads as %s', (text, verdict) => expect(readResult(text).verdict).toBe(verdict));
});

// A report not final yet, however it says so, and a count written with its unit first or in words.
describe('a report that says it is not the last', () => {
  it.each([
    'Provisional report: no growth',
    'Üreme yok, sonuç 5. günde kesinleşecek',
    'Üreme yok. Kesinleşmemiş sonuç.',
    'Üreme olmadı. Sonuç kesin değildir.',
    'Kesin rapor değildir: üreme yok',
    'Tamamlanmamış rapor: üreme yok',
    'No growth. Not final.',
    'No growth, to be reincubated',
    'No growth; plates will be examined again at 5 days',
    'Üreme olmadı, plaklar 5. güne kadar saklanacak',
    'Day two: no growth',
    'No growth at day two',
    'İkinci günün sonunda üreme olmadı',
    'No growth after overnight incubation',
    '3 gündür üreme yok',
    '48 saattir üreme yok',
    'İnkübasyon süresi dolmadı, üreme yok',
    'Şu an için negatif',
    'Bugüne kadar üreme olmadı',
    'No growth thus far',
    'No growth as of today',
  ])('%j is no growth so far', (text) => expect(readResult(text).verdict).toBe('interim'));
});

// An English "no growth" said whole denies no organism named after it unless "of" lists it: what it names apart
// grew.
describe('growth named apart from a "no growth" said whole', () => {
  it.each([
    ['No growth with the exception of Staphylococcus aureus', 'growth'],
    ['No growth save for Candida albicans', 'growth'],
    ['No growth in the aerobic bottle Staphylococcus aureus in the anaerobic bottle', 'growth'],
    ['No growth of Salmonella or Shigella', 'no-growth'],
    ['No growth of Salmonella, Shigella or Campylobacter', 'no-growth'],
    ['No growth Salmonella/Shigella', 'no-growth'],
    // (sought, not grown; and read for Brucella's three weeks)
    ['No growth after 5 days of incubation for Brucella', 'interim'],
  ])('%j reads as %s', (text, verdict) => expect(readResult(text, 'Gaita Kültürü').verdict).toBe(verdict));
});

// A mistyped verb is no verb the reader knows: it is shown as written ("Yoruma bakın"), never guessed either way,
// unless it is a slip inside a word of denial that no word that states is near (below).
describe('a mistyped result', () => {
  const mistyped = new Set<string>();
  for (const tense of CLAUSE_TENSES) {
    const form = inflect('ol', 'negative', tense);
    mistyped.add(form.slice(0, -1)); // the last letter lost: "olmad"
    mistyped.add(form.replace(/[ıiuü](?=[^ıiuü]*$)/, '')); // the last vowel lost: "olmamıştr"
    mistyped.add(form.replace(/ştı|ştır/, (m) => m.replace('t', 'd'))); // "olmamışdır"
  }
  const cases = [...mistyped]
    .filter((t) => !CLAUSE_TENSES.some((tense) => inflect('ol', 'negative', tense) === t))
    .map((t) => `Üreme ${t}`);
  cases.push('Üremeyok', 'Ureme olmamisdir');
  it.each(written(cases))('%j %s has no verdict', (_, __, text) => expectRead(text, 'unclear'));

  // A slip inside a word of denial (two letters swapped, one dropped, added or struck for a neighbour) is the
  // denial, where every word that states something is at least three letters away; a word as near a positive, a
  // letter Turkish itself alternates (a vowel, "t"/"d"), a word's first or last letters, or a real word of its own
  // stay unread.
  it.each([
    ['Üreme olmamşıtır', 'no-growth'],
    ['Üreme saptanmamışır.', 'no-growth'],
    ['ÜREME SAPTNAMAMIŞTIR', 'no-growth'],
    ['Ürme olmadı', 'no-growth'],
    ['Üreme olmamıştıır', 'no-growth'],
    ['Negativ', 'no-growth'],
    ['Ürmedi', 'unclear'],
    ['Üreme olmadı mı', 'unclear'],
    ['Neagtif', 'unclear'],
    ['Üreme olmamışdır', 'unclear'],
    ['Üreme olmamıştr', 'unclear'],
    ['Üreme olmamıştırr', 'unclear'],
    ['Üreme yok, inkübasyon süresi dolmadı', 'interim'],
    ['E. coli ürmeştir', 'growth'],
  ] as [string, Verdict][])('the slip %j reads as %s', (text, verdict) => expectRead(text, verdict));
});

// What stands beside a result and says nothing of its own: the bound of a no growth's count, a stool's normal
// flora, the patient's earlier culture, a titre's dilution, a promise of what any growth will get; and English
// that names its label or its kinds.
describe('words beside a result that add no finding', () => {
  it.each([
    ['İdrar Kültürü', 'Kültürde üreme yok (<1000 cfu/mL)', 'no-growth'],
    ['İdrar Kültürü', 'E. coli üremedi (<1000 cfu/mL)', 'unclear'],
    ['İdrar Kültürü', '<1000 cfu/mL', 'unclear'],
    ['İdrar Kültürü', 'Üreme yok (<1000 cfu/mL karışık flora)', 'unclear'],
    ['Gaita Kültürü', 'Patojen üremedi. Normal barsak florası.', 'no-growth'],
    ['Stool culture', 'Normal fecal flora. No Salmonella, Shigella or Campylobacter isolated.', 'no-growth'],
    ['Gaita Kültürü', 'Normal barsak florası.', 'unclear'],
    ['Gaita Kültürü', 'Normal flora saptanmadı. Patojen üremedi.', 'unclear'],
    ['Gaita Kültürü', 'Normal barsak florası. Salmonella spp. üredi.', 'growth'],
    ['Balgam Kültürü', 'Patojen üremedi. Normal flora.', 'unclear'],
    ['Kan Kültürü', 'Üreme olmadı. Hastanın önceki kültüründe VRE saptanmıştır.', 'no-growth'],
    ['Blood culture', "No growth. The patient's previous culture grew MRSA.", 'no-growth'],
    ['Kan Kültürü', 'Üreme olmadı. Hastanın kültüründe VRE saptanmıştır.', 'growth'],
    ['Brucella Wright Aglütinasyonu', '1/20 titrede negatif', 'no-growth'],
    ['Brucella Wright Aglütinasyonu', '1/320 titrede pozitif', 'growth'],
    ['Wound culture', 'Organisms isolated: none', 'no-growth'],
    ['Wound culture', 'Organisms isolated: Staphylococcus aureus', 'growth'],
    ['Wound culture', 'Nothing grew', 'no-growth'],
    ['Wound culture', 'Any organism isolated will be reported', 'unclear'],
    ['Wound culture', 'No growth to date. Any organism isolated will be reported.', 'interim'],
    ['Urine culture', 'Growth of >3 organisms, none predominant. Please repeat if clinically indicated.', 'unclear'],
    ['Urine culture', 'Growth of 3 organisms', 'unclear'],
    ['Urine culture', 'Growth of 2 organisms: E. coli and Enterococcus faecalis', 'growth'],
    ['Anti-HBc Total', 'Anti-HBc pozitifliği mevcut; HBsAg negatif.', 'growth'],
    // a test named for a carrier that denies it beside another finding leaves that finding for the reader to weigh
    ['MRSA PCR', 'MRSA saptanmadı. (S. aureus DNA saptandı, mecA negatif - MSSA)', 'unclear'],
    ['MRSA PCR', 'MRSA saptanmadı; S. aureus saptandı', 'unclear'],
    ['MRSA PCR', 'MRSA saptandı', 'growth'],
    ['MRSA PCR', 'MRSA saptanmadı.', 'no-growth'],
    ['MRSA PCR', 'S. aureus DNA saptandı', 'growth'],
    ['Burun Kültürü', 'MRSA saptanmadı. S. aureus üredi.', 'growth'],
  ] as [string, string, Verdict][])('%s: %j reads as %s', (test, text, verdict) =>
    expect(readResult(text, test).verdict).toBe(verdict),
  );
});

// A test turned negative ("Negatifleşti"), a result found so ("Negatif bulunmuştur"), an agent that could not be
// shown ("gösterilemedi").
describe('a result become, found or shown', () => {
  it.each([
    ['Negatifleşti.', 'no-growth'],
    ['Kontrol PCR negatifleşmiştir', 'no-growth'],
    ['Negatifleşmedi.', 'growth'],
    ['Negatif bulunmuştur.', 'no-growth'],
    ['Pozitif bulundu.', 'growth'],
    ['Pozitif bulunmadı.', 'no-growth'],
    ['Üreme bulunmadı', 'no-growth'],
    ['Kültürde etken mikroorganizma gösterilemedi.', 'no-growth'],
    ['Kültürde etken mikroorganizma gösterildi: E. coli', 'growth'],
  ] as [string, Verdict][])('%j reads as %s', (text, verdict) => expectRead(text, verdict));
});

// A word that denies inside a name or a description ("Non-tifoidal", "non-O1", "Gr(-)") denies nothing of the
// clause, and an identification that could not be made is of something that grew.
describe('a negation inside a name, and an identification that failed', () => {
  const NAMES = [
    'Non-tifoidal Salmonella',
    'Non-albicans Candida',
    'Vibrio cholerae non-O1/non-O139',
    'Non-MRSA S. aureus',
    'Non-hemolitik streptokok',
    'Laktoz non-fermenter Gram negatif basil',
    'Gr(-) basil',
  ];
  const cases: [string, Verdict][] = NAMES.flatMap((name): [string, Verdict][] => [
    [name, 'growth'],
    ...(['past', 'perfect', 'formal'] as const).flatMap((tense): [string, Verdict][] => [
      [`${name} ${inflect('izole edil', 'positive', tense)}`, 'growth'],
      [`${name} ${inflect('üre', 'negative', tense)}`, 'no-growth'],
    ]),
  ]);
  cases.push(
    ['Non-reaktif', 'no-growth'],
    ['Üreyen mikroorganizmanın tanımlanması yapılamadı', 'growth'],
    ['Üreyen bakterinin identifikasyonu yapılamadı', 'growth'],
    ['Organism could not be identified', 'growth'],
    ['Unable to identify organism', 'growth'],
    ['No organism identified', 'no-growth'],
  );
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// A resistance marker's own result, whatever verb of finding it takes, is a property of the organism named before it.
describe('a negated resistance marker beside its organism', () => {
  const cases: [string, Verdict][] = [];
  const DENIED = [
    ...(['past', 'perfect', 'evidential'] as const).map((t) => inflect('saptan', 'negative', t)),
    inflect('tespit edil', 'negative', 'past'),
    'negatif',
    '(-)',
    'yok',
    'not detected',
  ];
  for (const [organism, marker] of [
    ['S. aureus', 'MRSA'],
    ['MSSA', 'mecA'],
    ['E. coli', 'ESBL'],
    ['Klebsiella pneumoniae', 'karbapenemaz'],
    ['K. pneumoniae', 'OXA-48'],
    ['Candida glabrata', 'ekinokandin direnci'],
  ]) {
    for (const denied of DENIED) {
      for (const sep of [' ', ', ', ' - ']) cases.push([`${organism}${sep}${marker} ${denied}`, 'growth']);
      cases.push([`${organism} (${marker} ${denied})`, 'growth']);
    }
    cases.push([`${organism} - no ${marker} detected`, 'growth']);
    // the marker denied alone is a screen's negative, and in brackets without a result it qualifies the organism
    cases.push([`${organism} (${marker}) ${inflect('üre', 'negative', 'past')}`, 'no-growth']);
  }
  cases.push(['ESBL saptanmadı', 'no-growth'], ['MRSA saptanmadı', 'no-growth']);
  it.each(cases)('%j reads as %s', (text, verdict) => expectRead(text, verdict));
});

// What an exception sets apart from a negation is there, whatever it is: an organism, a bottle, a panel's target;
// a flora set apart is left open.
describe('all but one', () => {
  const cases: [string, Verdict][] = [];
  const APART = ['E. coli', '1 şişe', 'Anaerob şişe', 'Sol kol aerob şişe', 'Norovirus', 'İnfluenza A'];
  const NONE = ['üreme olmadı', 'üreme saptanmadı', 'üreme yok', 'tüm hedefler negatif', 'tüm şişeler negatif'];
  for (const apart of APART) {
    for (const word of ['dışında', 'hariç', 'haricinde', 'dışındaki']) {
      for (const none of NONE) cases.push([`${apart} ${word} ${none}`, 'growth']);
    }
    cases.push(
      [`Except for ${apart}, no growth`, 'growth'],
      [`No growth except ${apart}`, 'growth'],
      [`All targets not detected except ${apart}`, 'growth'],
    );
  }
  cases.push(
    ['E. coli dışı üreme yok', 'growth'],
    ['Şişelerin biri hariç hepsi negatif', 'growth'],
    ['Normal boğaz florası dışında üreme olmadı', 'unclear'],
    ['Except for normal skin flora, no growth', 'unclear'],
    ['Örnek değerlendirme dışı bırakıldı', 'unclear'],
  );
  it.each(cases)('%j reads as %s', (text, verdict) => expectRead(text, verdict));
});

// Two subjects with a sign each in one clause: each sign is its own subject's; a positive one is never lost to the
// sign after it.
describe('two signs in one clause', () => {
  const cases: [string, Verdict][] = [];
  for (const [a, b] of [
    ['Salmonella', 'Shigella'],
    ['Aerob', 'Anaerob'],
    ['Sağ kol', 'sol kol'],
    ['Üreme', 'kontaminasyon'],
  ]) {
    for (const [pos, neg] of [
      ['(+)', '(-)'],
      ['pozitif', 'negatif'],
      ['POZ', 'NEG'],
    ]) {
      cases.push([`${a} ${pos} ${b} ${neg}`, 'growth']);
      if (b !== 'kontaminasyon')
        cases.push([`${a} ${neg} ${b} ${pos}`, 'growth'], [`${a} ${neg} ${b} ${neg}`, 'no-growth']);
    }
  }
  // a urinalysis beside the culture is no growth either way
  cases.push(['Kültür (+) nitrit (-)', 'growth'], ['Kültür (-) nitrit (+)', 'no-growth']);
  it.each(writtenCases(cases))('%j %s reads as %s', (_, __, verdict, text) => expectRead(text, verdict));
});

// A text as a web page or a PDF gave it reads as the text it stands for: entities, markup, decomposed letters,
// soft hyphens, no-break and zero-width spaces.
describe('a text copied from a page or a PDF', () => {
  const TEXTS: [string, Verdict][] = [
    ['Kampilobakter üredi.', 'growth'],
    ['Salmonella saptanmadı.\nShigella saptanmadı.\nKampilobakter üredi.', 'growth'],
    ['Mantar saptanmadı; bakteri üredi', 'growth'],
    ['Aerob şişe: üreme saptanmadı\nAnaerob şişe: pozitifleşti, Gram negatif çomak', 'growth'],
    ['Üreme görülmedi', 'no-growth'],
    ['İnkübasyon devam ediyor, üreme yok', 'interim'],
  ];
  const COPIES: [string, (s: string) => string][] = [
    ['named entities', (s) => s.replace(/ü/g, '&uuml;').replace(/ö/g, '&ouml;').replace(/ç/g, '&ccedil;')],
    ['numeric entities', (s) => s.replace(/[üşİı]/g, (c) => `&#${c.codePointAt(0)};`)],
    ['hex entities', (s) => s.replace(/[üş]/g, (c) => `&#x${c.codePointAt(0)!.toString(16)};`)],
    ['markup for lines', (s) => `<p>${s.replace(/\n/g, '<br/>')}</p>`],
    ['decomposed letters', (s) => s.normalize('NFD')],
    ['soft hyphens', (s) => s.replace(/(\p{Ll}{3})(\p{Ll}{2})/gu, '$1\u00ad$2')],
    ['no-break spaces', (s) => s.replace(/ /g, '\u00a0')],
    ['zero-width spaces', (s) => s.replace(/ /g, ' \u200b')],
  ];
  it.each(TEXTS.flatMap(([text, verdict]) => COPIES.map(([how, copy]) => [how, text, verdict, copy(text)])))(
    '%s: %j reads as %s',
    (_, __, verdict, text) => expectRead(text as string, verdict as Verdict),
  );
});

// English "growth" no word denies is growth; "none", "nil" deny what follows them or their label.
describe('English growth and nil', () => {
  it.each([
    ['Growth', 'growth'],
    ['Growth seen on blood agar only', 'growth'],
    ['Growth on MacConkey agar, none on blood agar', 'growth'],
    ['No growth on MacConkey; growth on blood agar', 'growth'],
    ['Aerobic bottle: no growth. Anaerobic bottle: growth at 30 h.', 'growth'],
    ['Heavy growth of E. coli', 'growth'],
    ['Growth: None', 'no-growth'],
    ['Growth: Nil', 'no-growth'],
    ['Nil growth', 'no-growth'],
    ['Organisms: none isolated', 'no-growth'],
    ['Not only E. coli but also Klebsiella pneumoniae grew', 'growth'],
  ])('%j reads as %s', (text, verdict) => expectRead(text, verdict as Verdict));
});

// A contamination the text denies is no judgement of the growth beside it; one it keeps open is.
describe('a contamination denied', () => {
  const cases: [string, Verdict][] = [];
  for (const denied of [
    'Kontaminasyon olmadığı düşünülen',
    'Kontaminasyon olmadığı değerlendirilen',
    'Kontaminasyon düşünülmeyen',
    'Kontaminant olmayan',
    'Herhangi bir kontaminasyon bulgusu olmaksızın',
  ]) {
    cases.push([`${denied} S. aureus üremesi`, 'growth'], [`${denied} E. coli üredi`, 'growth']);
  }
  cases.push(
    ['S. aureus (kontaminasyon dışlandı)', 'growth'],
    ['Kontaminasyon: yok\nS. aureus üredi', 'growth'],
    ['Kontaminasyon: yok\nÜreme olmadı', 'no-growth'],
    ['No contamination; no growth', 'no-growth'],
    ['S. aureus üredi, kontaminasyon dışlanamaz', 'unclear'],
    ['Kontaminasyon olabilir', 'unclear'],
  );
  it.each(cases)('%j reads as %s', (text, verdict) => expectRead(text, verdict));
});

// A no growth said with a word of doubt is left to its words, never the final "no growth".
describe('a hedged no growth', () => {
  const cases: [string, Verdict][] = [];
  const none = [inflect('ol', 'negative', 'past'), inflect('ol', 'negative', 'evidential'), 'yok'];
  for (const n of none) {
    cases.push(
      [`Muhtemelen üreme ${n}`, 'unclear'],
      [`Büyük olasılıkla üreme ${n}`, 'unclear'],
      [`Sanki üreme ${n}`, 'unclear'],
      [`Üreme ${n} gibi`, 'unclear'],
      [`Üreme ${n} olabilir`, 'unclear'],
      [`Üreme ${n} sanırım`, 'unclear'],
      [`Üreme ${n} gibi görünüyor`, 'unclear'],
    );
  }
  for (const verb of ['düşünülüyor', 'düşünülmektedir', 'sanılmaktadır', 'tahmin edilmektedir', 'varsayıldı']) {
    cases.push([`Üreme olmadığı ${verb}`, 'unclear']);
  }
  for (const verb of ['teyit edilemedi', 'doğrulanmadı', 'doğrulanamadı', 'kesinleşmedi']) {
    cases.push([`Üremenin olmadığı ${verb}`, 'unclear']);
  }
  cases.push(
    ['Üreme saptanmadı ancak değerlendirme güç', 'unclear'],
    ['Üremenin olmadığını söylemek güç', 'unclear'],
    ['Probably no growth', 'unclear'],
    ['Likely no growth', 'unclear'],
    ['No growth (questionable)', 'unclear'],
    ['No growth cannot be confirmed', 'unclear'],
    // confirmed, or a report said not final: no doubt of the words
    ['Üremenin olmadığı 5 günlük inkübasyon sonunda teyit edildi', 'no-growth'],
    ['Üreme olmadı, sonuç kesinleşmedi', 'interim'],
  );
  it.each(cases)('%j reads as %s', (text, verdict) => expectRead(text, verdict));
});

// More ways a laboratory says its report is not the last.
describe('a report not the last, in more words', () => {
  it.each([
    'Saat 14:30 itibarıyla üreme olmadı',
    'Bugün itibariyle üreme yok',
    'Bu aşamada üreme saptanmadı',
    'İlk değerlendirme: üreme yok',
    'Erken rapor: üreme yok',
    '1. değerlendirme: üreme yok',
    'Okuma 1: üreme yok',
    'Ön bilgilendirme: üreme yok',
    'Sonuç: üreme olmadı (ön bilgi)',
    'Üreme olmadı (ön)',
    'Üreme yok (prelim)',
    'Prelim. no growth',
    'Onay bekliyor: üreme yok',
    'Üreme olmadı; onaylanmadı',
    'Üreme yok, takibe alındı',
    'Üreme olmadı, kesin değil',
    'Üreme olmadı; yarın tekrar değerlendirilecek',
    'Üreme olmadı. HACEK açısından inkübasyon uzatıldı.',
    'Üreme yok; uzamış inkübasyon',
    'NGTD',
    'NG x 2 days',
  ])('%j is no growth so far', (text) => expectRead(text, 'interim'));

  it.each([
    ['NG', 'no-growth'],
    ['NG5D', 'no-growth'],
    ['Ü.Y.', 'no-growth'],
    ['Ü.O.', 'growth'],
    ['5 gün izlendi, üreme olmadı', 'no-growth'],
    ['Üreme yok; şişeler izlenmektedir', 'interim'],
    ['Nocardia açısından uzatılmış inkübasyon, 14. gün üreme yok', 'no-growth'],
  ])('%j reads as %s', (text, verdict) => expectRead(text, verdict as Verdict));
});

// What the test is, and where its organisms were seen, decide what the words say.
describe('organisms seen, by the kind of culture', () => {
  it.each([
    // a blood bottle is stained once it signalled: what its stain shows grew
    ['Kan Kültürü Kan', 'Gram boyamada Gram pozitif kok görüldü; kültür devam ediyor', 'growth'],
    ['Kan Kültürü Kan', 'Gram boyama: Gram pozitif koklar', 'growth'],
    ['Blood Culture Blood', 'Gram negatif basil görüldü, tanımlama sürüyor', 'growth'],
    ['Hemokültür', 'Subkültürde üreme olmadı; şişede Gram pozitif basil görüldü', 'growth'],
    ['Kan Kültürü Kan', 'Gram boyamada kok görüldü ancak kültürde üreme olmadı', 'unclear'],
    ['Kan Kültürü Kan', 'Gram boyamada bakteri görülmedi. Üreme olmadı.', 'no-growth'],
    // any other culture: a smear's organisms with the culture to come are no "no growth so far"
    ['Balgam Kültürü Balgam', 'Direkt bakıda bol Gram negatif basil; kültür sonucu bekleniyor', 'unclear'],
    ['Yara Kültürü Yara', 'Direkt bakıda Gram pozitif kok görüldü. Kültürde üreme olmadı.', 'no-growth'],
    // a bottle's time to positivity
    ['Kan Kültürü Kan', 'Pozitiflik süresi: 14 saat', 'growth'],
    ['Kan Kültürü Kan', 'TTP: 16 saat', 'growth'],
    ['Kan Kültürü Kan', 'Time to positivity: 11.2 h', 'growth'],
    ['Kan Kültürü Kan', 'Alarm verdi (19 saat)', 'growth'],
    // what a test was asked for is no organism found
    ['Kan Kültürü Kan', 'Brucella şüphesi ile 21 gün inkübe edildi, üreme olmadı', 'no-growth'],
    ['Kan Kültürü Kan', 'Klinik tanı: MRSA sepsisi? Kültürde üreme olmadı (5 gün)', 'no-growth'],
    ['Kan Kültürü Kan', 'Brucella şüphesi nedeniyle inkübasyon 21 güne uzatıldı. 7. gün üreme olmadı.', 'interim'],
  ])('%s: %j reads as %s', (test, text, verdict) => expect(readResult(text, test).verdict).toBe(verdict));
});

// Counts, antibiograms and values written without a word of growth.
describe('counts, antibiograms and values alone', () => {
  it.each([
    ['İdrar Kültürü', '100 000 cfu/ml Escherichia coli', 'growth'],
    ['İdrar Kültürü', '≥100 000 CFU/mL Klebsiella oxytoca', 'growth'],
    ['İdrar Kültürü', 'Koloni sayısı: 100 000', 'growth'],
    ['İdrar Kültürü', 'Koloni sayısı 10^5', 'growth'],
    ['İdrar Kültürü', 'KULTUR SONUCU: POZ; ETKEN: KPNE; KOLONI: >10E5', 'growth'],
    ['İdrar Kültürü', 'E. coli 10^5 cfu/ml, Enterococcus spp. <10^3 (anlamsız)', 'growth'],
    ['İdrar Kültürü', 'Koloni sayısı: 10.000-50.000 cfu/ml, karışık flora', 'unclear'],
    ['İdrar Kültürü', 'Antibiyogram: AMP R, CIP S, SXT S', 'growth'],
    ['İdrar Kültürü', 'Ampisilin Dirençli\nGentamisin Duyarlı\nSiprofloksasin Duyarlı', 'growth'],
    ['İdrar Kültürü', 'Antibiyotik\tSonuç\tMIC\nAmpisilin\tR\t>16\nSeftriakson\tS\t<=1', 'growth'],
    ['İdrar Kültürü', 'Antibiyogram ektedir', 'growth'],
    ['İdrar Kültürü', 'Üreme olmadı. Antibiyogram çalışılmadı.', 'no-growth'],
    ['Kan Kültürü', '0/4 şişe pozitif (5 gün)', 'no-growth'],
    ['Kan Kültürü', '1/4 şişe pozitif', 'growth'],
    ['Kan Kültürü', '2/4 şişe negatif', 'unclear'],
    ['Kan Kültürü', 'P', 'growth'],
    ['VDRL', 'R', 'growth'],
    ['VDRL', 'NR', 'no-growth'],
    ['Kriptokok Antijeni', '1/8', 'growth'],
    ['Brucella Coombslu Aglütinasyon', '1/640', 'growth'],
    ['Brucella Wright Aglütinasyonu', '1/160', 'unclear'],
    ['Anti-HBs', '12 mIU/mL', 'growth'],
    ['Anti-HBs', '4 mIU/mL', 'no-growth'],
    ['Galaktomannan', 'İndeks: 1,2', 'growth'],
    ['Galaktomannan', 'İndeks: 0,2', 'no-growth'],
    // a signal-to-cut-off ratio: reactive from 1, non-reactive below 0.9, the grey zone between left open; a
    // competitive assay's ratio (anti-HBc) reads the other way round on some analysers, so it is left to the words
    ['Anti-HCV', '12,4 S/CO', 'growth'],
    ['Anti-HCV', '0,05 S/CO', 'no-growth'],
    ['Anti-HCV', '0,95 S/CO', 'unclear'],
    ['Anti-HCV', '<0,9 S/CO', 'no-growth'],
    ['Anti-HCV', '<1,0 S/CO', 'unclear'],
    ['HBsAg', '1,00 COI', 'growth'],
    ['Anti-HIV 1/2', '0,3 COI', 'no-growth'],
    ['Anti-HBc Total', '0,05 S/CO', 'unclear'],
    ['Toxoplasma IgG', '12,4 S/CO', 'unclear'],
    // a sign that is the whole result of a present-or-absent test; a culture's field left at a dash is no result
    ['HBsAg', '-', 'no-growth'],
    ['HBsAg', '(-)', 'no-growth'],
    ['HBsAg', '+', 'growth'],
    ['VRE Taraması Rektal sürüntü', '–', 'no-growth'],
    ['Kan Kültürü', '-', 'unclear'],
    ['HBsAg', '- -', 'unclear'],
    ['BK Virüs DNA', '3,2 log kopya/mL', 'growth'],
    ['HBsAg', 'POZİTİF\tS/CO 1850', 'growth'],
    ['Xpert MTB/RIF', 'MTB saptandı; RIF direnci: belirsiz', 'growth'],
    ['Xpert MTB/RIF', 'MTB DETECTED VERY LOW; RIF Resistance INDETERMINATE', 'growth'],
    ['HCV RNA', '15 IU/mL (kantitasyon sınırının altında, saptandı)', 'growth'],
    ['Balgam Kültürü', 'Bartlett skoru: +2. Üreme olmadı.', 'no-growth'],
    ['BOS Kültürü', 'Pandy (+). Kültürde üreme olmadı.', 'no-growth'],
  ])('%s: %j reads as %s', (test, text, verdict) => expect(readResult(text, test).verdict).toBe(verdict));
});

// An antibody's value in international units is no viral load: without the kit's cut-off or a result word it is
// open, and a negative of another antibody beside it decides nothing of it.
describe("an antibody's value and what a test looked for", () => {
  it.each([
    ['Toxoplasma IgG', '0,3 IU/mL', 'unclear'],
    ['Rubella IgG', '45 IU/mL', 'unclear'],
    ['Toxoplasma IgG / IgM', 'IgM: negatif\nIgG: 45 IU/mL', 'unclear'],
    ['Toxoplasma IgG / IgM', 'IgM: negatif\nIgG: 0,3 IU/mL (negatif <1)', 'no-growth'],
    ['Rubella IgG', '85 IU/mL Pozitif', 'growth'],
    ['Toxoplasma IgG / IgM', 'IgM: pozitif\nIgG: 0,3 IU/mL', 'growth'],
    ['CMV DNA', '2.450 IU/mL', 'growth'],
    // a list of what was looked for is no find; a list that gives each target its value is read as written
    ['İdrar Kültürü', 'Üreme olmadı. (Aranan: E. coli, Klebsiella spp., Proteus spp.)', 'no-growth'],
    ['İdrar Kültürü', 'Üreme olmadı (E. coli, Klebsiella, Enterococcus, Candida aranmıştır).', 'no-growth'],
    ['Solunum PCR', 'Negatif. Çalışılan hedefler: Influenza A, Influenza B, RSV.', 'no-growth'],
    ['Solunum PCR', 'Test edilen hedefler: Influenza A pozitif, RSV negatif.', 'growth'],
    ['Solunum PCR', 'Çalışılan hedefler: Influenza A: Pos, RSV: Neg', 'growth'],
    ['Yara Kültürü', 'Aranan etkenler: S. aureus. S. aureus üredi.', 'growth'],
    ['Yara Kültürü', 'Üreme olmadı. Aranan: S. aureus\nPseudomonas aeruginosa üredi.', 'growth'],
    ['İdrar Kültürü', '(E. coli üredi, Klebsiella aranmıştır)', 'growth'],
  ])('%s: %j reads as %s', (test, text, verdict) => expect(readResult(text, test).verdict).toBe(verdict));
});

// A list of organisms before one negated verb is all negated, an organism's kind before its name included; a count
// of bottles in brackets is no organism.
describe('a list of organisms before its verb, and the bottles of both sets', () => {
  it.each([
    ['Yara Kültürü', 'S. aureus, beta hemolitik streptokok izole edilmedi.', 'no-growth'],
    [
      'Yara Kültürü',
      'S. aureus, beta hemolitik streptokok, Enterobacterales ve Pseudomonas spp. izole edilmedi.',
      'no-growth',
    ],
    ['Yara Kültürü', 'S. aureus, beta hemolitik streptokok izole edildi.', 'growth'],
    ['Yara Kültürü', 'S. aureus üredi, beta hemolitik streptokok izole edilmedi.', 'growth'],
    ['Kan Kültürü', 'Her iki set (4 şişe) negatif.', 'no-growth'],
    ['Kan Kültürü', 'Her iki set (4 şişe) 5 gün sonunda negatif.', 'no-growth'],
    ['Kan Kültürü', 'Her iki set (4 şişe) pozitif.', 'growth'],
  ])('%s: %j reads as %s', (test, text, verdict) => expect(readResult(text, test).verdict).toBe(verdict));
});

// A positive the laboratory takes back by a retest or a correction is left open; one a retest or a correction finds
// stands.
describe('a retest and a correction', () => {
  it.each([
    ['Anti-HIV 1/2', 'İlk çalışmada reaktif, tekrar çalışmada nonreaktif. Yeni örnek önerilir.', 'unclear'],
    ['Anti-HIV 1/2', 'Tekrar çalışmada nonreaktif (ilk çalışma reaktif).', 'unclear'],
    ['Anti-HIV 1/2', 'İlk çalışmada nonreaktif, tekrar çalışmada reaktif.', 'growth'],
    ['Anti-HIV 1/2', 'İlk çalışmada reaktif, tekrar çalışmada reaktif.', 'growth'],
    ['Yara Kültürü', 'Üreme oldu yazılmıştı, düzeltilmiştir; sonuç tekrar değerlendirilecek.', 'unclear'],
    // a growth the correction gives to another patient is none of this sample's
    [
      'İdrar Kültürü',
      'Düzeltme: "E. coli üredi" ifadesi başka hastaya ait olup sehven girilmiştir. Bu hastanın kültüründe üreme olmamıştır.',
      'no-growth',
    ],
    ['İdrar Kültürü', 'Üreme olmadı yazılmıştı, düzeltilmiştir: E. coli üremiştir.', 'growth'],
    ['İdrar Kültürü', 'Üreme oldu yazılmıştı, düzeltilmiştir. Klebsiella pneumoniae üredi.', 'growth'],
    // a signal the laboratory calls false is never a growth: the no growth beside it stands
    [
      'Kan Kültürü',
      'Üreme olmadı (5 gün). Not: Şişe 2. günde yanlış pozitif sinyal verdi; alt kültürde üreme olmadı.',
      'no-growth',
    ],
    ['Kan Kültürü', 'Şişe yanlış pozitif sinyal verdi; subkültürde E. coli üredi.', 'growth'],
    ['Kan Kültürü', 'Şişe 2. günde pozitif sinyal verdi.', 'growth'],
  ])('%s: %j reads as %s', (test, text, verdict) => expect(readResult(text, test).verdict).toBe(verdict));
});
