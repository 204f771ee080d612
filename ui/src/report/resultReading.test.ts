// @vitest-environment node
// The wordings are generated: verb stems of growing and finding in every tense and polarity (the morphology is
// first checked against forms laboratories write), nominal predicates with their copulas, subjects and organism
// descriptors, each written as typed, in capitals (Turkish and English rules), in lower case and without Turkish
// letters, and clauses of both kinds joined in either order.
import { describe, expect, it } from 'vitest';
import { readResult, type Verdict } from './resultReading';
import { COPULAS, type Polarity, type Tense, TENSES, inflect, predicate } from './turkish';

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
  ] as [string, Polarity, Tense, string][])('%s, %s, %s: %s', (stem, polarity, tense, form) =>
    expect(inflect(stem, polarity, tense)).toBe(form),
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

const PLAIN: Record<string, string> = {
  ı: 'i',
  İ: 'I',
  ğ: 'g',
  Ğ: 'G',
  ü: 'u',
  Ü: 'U',
  ş: 's',
  Ş: 'S',
  ö: 'o',
  Ö: 'O',
};
const noTurkishLetters = (s: string) => s.replace(/[ıİğĞüÜşŞöÖçÇ]/g, (c) => PLAIN[c] ?? (c === 'ç' ? 'c' : 'C'));

const WRITINGS: [string, (s: string) => string][] = [
  ['as typed', (s) => s],
  ['in Turkish capitals', (s) => s.toLocaleUpperCase('tr-TR')],
  ['in capitals on an English keyboard', (s) => s.toUpperCase()],
  ['in lower case', (s) => s.toLocaleLowerCase('tr-TR')],
  ['without Turkish letters', noTurkishLetters],
  ['without Turkish letters, in capitals', (s) => noTurkishLetters(s).toUpperCase()],
  ['with a full stop and spaces', (s) => `  ${s}. `],
];

// Every writing of every wording: [wording as generated, writing, text].
function written(wordings: string[]): [string, string, string][] {
  return wordings.flatMap((w) => WRITINGS.map(([how, write]) => [w, how, write(w)] as [string, string, string]));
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
        out.push(`${ORGANISMS[0]} ${inflect(stem, polarity, tense)}`);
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
