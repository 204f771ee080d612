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
  attach,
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
    ['yok', 'present', 'yoktur'],
    ['yok', 'past', 'yoktu'],
    ['var', 'present', 'vardır'],
    ['mevcut', 'present', 'mevcuttur'],
    ['negatif', 'present', 'negatiftir'],
    ['değil', 'present', 'değildir'],
    ['steril', 'evidential', 'sterilmiş'],
  ] as const)('%s with the %s copula: %s', (word, copula, form) => expect(predicate(word, copula)).toBe(form));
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
const GROWTH_SUBJECTS = ['üreme', 'bakteri üremesi', 'mikroorganizma üremesi', '48 saatlik inkübasyonda üreme'];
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
      for (const stem of ['üre', 'izole edil', 'ürettiril']) {
        for (const who of ORGANISMS) out.push(`${who} ${inflect(stem, polarity, tense)}`);
      }
      for (const stem of ['saptan', 'gözlen', 'görül', 'tespit edil', 'rastlan']) {
        out.push(`${capital(GROWTH_SUBJECTS[0])} ${inflect(stem, polarity, tense)}`);
        // an organism seen is what a smear shows (below)
        if (stem !== 'görül') out.push(`${ORGANISMS[0]} ${inflect(stem, polarity, tense)}`);
        if (polarity !== 'positive') out.push(capital(inflect(stem, polarity, tense)));
      }
      for (const subject of GROWTH_SUBJECTS) out.push(`${capital(subject)} ${inflect('ol', polarity, tense)}`);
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
  'İnkübasyon devam ediyor',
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
    ['Staphylococcus epidermidis üredi (kontaminasyon olabilir)', 'growth'],
    ['Koagülaz negatif stafilokok (kontaminasyon?)', 'growth'],
    ['Üreme yok (48. saat), inkübasyon sürüyor', 'no-growth'],
    ['Kültür (5 gün): üreme saptanmadı', 'no-growth'],
    ['Sağ kol (üreme yok), sol kol (E. coli üredi)', 'growth'],
    ['Normal flora (kontaminasyon)', 'unclear'],
  ] as [string, Verdict][])('a bracket ends a clause too: %j reads as %s', (text, verdict) =>
    expectRead(text, verdict),
  );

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
  const UNITS = ['cfu/ml', 'CFU/mL', 'KOB/ml', 'koloni'];
  // the case endings of the unit as it is read aloud ("mililitre", "koloni"), after an apostrophe on an abbreviation
  const ending = (unit: string, suffix: string) => {
    const spoken = unit === 'koloni' ? 'koloni' : 'mililitre';
    const ended = attach(spoken, suffix).slice(spoken.length);
    return unit === 'koloni' ? `${unit}${ended}` : `${unit}'${ended}`;
  };
  const cases: [string, Verdict][] = [];
  for (const n of NUMBERS) {
    for (const u of UNITS) {
      cases.push(
        [`<${n} ${u}`, 'unclear'],
        [`≤${n} ${u} üreme`, 'unclear'],
        [`${n} ${ending(u, 'DAn')} az üreme`, 'unclear'],
        [`${n} ${ending(u, 'DAn')} daha az`, 'unclear'],
        [`${n} ${ending(u, 'DAn')} düşük üreme`, 'unclear'],
        [`${n} ${ending(u, '(n)In')} altında üreme`, 'unclear'],
        [`${n} ${u} altı üreme`, 'unclear'],
        [`${n} ${u} E. coli`, 'growth'],
        [`>${n} ${u} Klebsiella pneumoniae`, 'growth'],
        [`${n} ${ending(u, 'DAn')} fazla üreme`, 'growth'],
      );
    }
  }
  for (const u of UNITS) cases.push([`0 ${u}`, 'no-growth'], [`Koloni sayısı: 0 ${u}`, 'no-growth']);
  it.each(cases)('%j reads as %s', (text, verdict) => expectRead(text, verdict));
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
