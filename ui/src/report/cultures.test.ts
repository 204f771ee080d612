// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  buildCultureView,
  classifyCulture,
  cultureStatus,
  groupBadge,
  grows,
  isGrowth,
  resultBadge,
  susceptibility,
} from './cultures';
import { isCultureLab, normalizeExtras } from './normalize';
import { readExtras } from './read';
import type { CultureResult } from './types';
import { withoutTurkishLetters } from './testdata/turkishTyping.js';

const cult = (over: Partial<CultureResult>): CultureResult => ({
  materyal: '',
  tetkikAdi: '',
  sonuc: '',
  tarih: '2026-03-10',
  organizmalar: [],
  panik: [],
  ...over,
});

describe('growth tests', () => {
  it.each([
    ['Üreme oldu', true],
    ['ÜREME  OLDU: E. coli', true],
    ['üreme saptanmadı', false],
    ['ÜREME SAPTANMADI', false],
    ['48 saat üreme   yok', false],
    ['Üremedi', false],
    ['Pozitif', true],
    ['positive', true],
    ['Tespit edildi', true],
    ['tespit  edilmedi', false],
    ['Negatif', false],
    ['E. coli saptandı', true],
    ['Salmonella üredi', true],
    ['E. COLI ÜREDİ', true],
    ['Klebsiella pneumoniae izole  edildi', true],
    ['Çalışılıyor', false],
  ])('%j grows: %s', (text, growth) => expect(isGrowth(text)).toBe(growth));

  const coli = {
    organizma: 'E. coli',
    antibiyogramlar: [{ antibiyotik: 'Siprofloksasin', sonuc: '>4', duyarlilik: 'R' }],
  };
  it.each([
    ['an organism with its antibiogram, words that say nothing', 'Sonuçlandı', [coli], true],
    ['an organism whatever the words', 'Üreme yok', [{ organizma: 'S. aureus', antibiyogramlar: [] }], true],
    ['an antibiogram under an unnamed organism', '', [{ ...coli, organizma: '' }], true],
    ['no organism, growth words', 'Salmonella üredi', [], true],
    ['no organism, negative words', 'Üreme olmadı', [], false],
  ])('a culture with %s grows: %s', (_, sonuc, organizmalar, growth) => {
    const c = cult({ sonuc, organizmalar });
    expect(grows(c)).toBe(growth);
    expect(cultureStatus(c) === 'growth').toBe(growth);
  });
});

describe('classification by name', () => {
  it.each([
    ['Solunum Yolu Patojenleri PCR', '', 'viral-panel', null],
    ['Influenza A/B', 'Nazofarenks', 'viral-panel', null],
    ['SARS CoV-2 PCR', '', 'viral-panel', null],
    ['RSV antijen', '', 'viral-panel', null],
    ['Kateter ucu kültürü', 'Kan', 'kateter-ucu', null],
    ['Kan kültürü (kateter) anaerob', 'Kan', 'kan-kateter', 'Anaerob'],
    ['Hemokültür kateter', '', 'kan-kateter', 'Aerob'],
    ['Kan Kültürü Sağ Kol Anaerob', 'Kan', 'kan-kulturu', 'Sağ Kol Anaerob'],
    ['Kan kültürü SOL  KOL', 'Kan', 'kan-kulturu', 'Sol Kol Aerob'],
    ['Kan kültürü', 'Kan', 'kan-kulturu', 'Aerob'],
    ['Mantar kültürü', 'Balgam', 'mantar', null],
    ['Maya kültürü', '', 'mantar', null],
    ['Doku kültürü', '', 'doku', null],
    ['Balgam kültürü', '', 'balgam', null],
    ['İDRAR KÜLTÜRÜ', '', 'idrar', null],
    ['Kültür', 'Urin', 'idrar', null],
    ['Gaita kültürü', '', 'gaita', null],
    ['Kültür', 'Dışkı', 'gaita', null],
    ['BOS kültürü', 'BOS', 'diger', null],
    // "kan" must be a word: "Plakan" is not blood
    ['Plakan kültürü', '', 'diger', null],
  ])('%j / %j → %s %s', (tetkikAdi, materyal, category, sub) =>
    expect(classifyCulture({ tetkikAdi, materyal })).toEqual({ category, sub }),
  );

  // Each name as typed, in Turkish capitals and without Turkish letters.
  const written = (rows: [string, string, string, string | null][]) =>
    rows.flatMap(([t, m, category, sub]) =>
      [(x: string) => x, (x: string) => x.toLocaleUpperCase('tr-TR'), withoutTurkishLetters].map(
        (w) => [w(t), w(m), category, sub] as [string, string, string, string | null],
      ),
    );
  it.each(
    written([
      // "hemo" begins other words than "hemokültür": a drain, a dialysis catheter
      ['Hemovak drenaj sıvısı kültürü', 'Dren', 'diger', null],
      ['Hemodiyaliz kateteri ucu kültürü', '', 'kateter-ucu', null],
      ['Hemodiyaliz sıvısı kültürü', '', 'diger', null],
      ['Hemokültür', '', 'kan-kulturu', 'Aerob'],
      ['Hemo kültür sağ kol', '', 'kan-kulturu', 'Sağ Kol Aerob'],
      // a blood culture named in English keeps its bottles together and its five days
      ['Blood Culture', 'Blood', 'kan-kulturu', 'Aerob'],
      ['Blood Culture (Anaerobic)', 'Peripheral blood', 'kan-kulturu', 'Anaerob'],
      // its shorthand, and a bottle of it named by the analyser
      ['Blood Cx', 'Kan', 'kan-kulturu', 'Aerob'],
      ['BACTEC Anaerob Şişe', 'Kan', 'kan-kulturu', 'Anaerob'],
      // ("Cx" alone is no blood culture: "Yara Cx")
      ['Yara Cx', 'Yara', 'diger', null],
      // a catheter's tip is no blood drawn through a catheter, by whichever possessive
      ['Santral venöz kateterin ucu kültürü', 'Kan', 'kateter-ucu', null],
      ['Kateter ucunda kültür', '', 'kateter-ucu', null],
      ['Kateter uç kültürü', '', 'kateter-ucu', null],
      ['Kan kültürü (kateterden)', 'Kan', 'kan-kateter', 'Aerob'],
      // "Anaerop", as it is often written
      ['Kan Kültürü Sol Kol Anaerop', 'Kan', 'kan-kulturu', 'Sol Kol Anaerob'],
      ['Hemokültür kateter anaerop şişe', '', 'kan-kateter', 'Anaerob'],
      // a PCR or an antigen test is no culture
      ['COVID-19 PCR', 'Nazofarenks', 'viral-panel', null],
      ['Adenovirüs PCR', 'Nazofarenks', 'viral-panel', null],
      ['HSV-1/2 PCR', 'BOS', 'pcr', null],
      ['MRSA PCR', 'Burun sürüntüsü', 'pcr', null],
      ['Clostridioides difficile toksin A/B antijen', 'Gaita', 'pcr', null],
      ['Mycobacterium tuberculosis moleküler test', 'Balgam', 'pcr', null],
      ['Mikobakteri kültürü ve PCR', 'Balgam', 'balgam', null],
      ['Kandida kültürü', '', 'mantar', null],
      // a test noun in the possessive of a compound name, or the plural
      ['Pnömokok İdrar Antijeni', 'İdrar', 'pcr', null],
      ['Legionella İdrar Antijeni', 'İdrar', 'pcr', null],
      ['Rotavirüs Antijeni', 'Gaita', 'pcr', null],
      ['Norovirüs antijenleri', 'Gaita', 'pcr', null],
      ['Clostridium difficile Toksin A/B', 'Gaita', 'pcr', null],
      ['Clostridium difficile toksini', 'Gaita', 'pcr', null],
      ['Kandida Antijeni (Mannan)', 'Serum', 'pcr', null],
      ['Galaktomannan', 'Serum', 'pcr', null],
      // a serology, an agglutination and its titre, a combined screen, an interferon-gamma release assay: no culture
      ...[
        ...['Anti-HIV', 'Anti HCV', 'Anti-HBs', 'HBsAg', 'HBeAg', 'Toxoplasma IgM', 'CMV IgG', 'VDRL-RPR', 'TPHA'],
        ...['Brucella Rose Bengal', 'Brucella Wright (Coombs)', 'Brucella aglütinasyonu', 'Toxoplasma antikoru'],
        ...['Hepatit B seroloji', 'Salmonella Aglütinasyonu (Gruber-Widal)', "Brucella Coombs'lu Aglütinasyon"],
        ...['Leptospira mikroaglütinasyon testi', 'HIV 1/2 Ag/Ab (Combo)', 'HCV Ag/Ab Kombo', 'Monospot'],
        ...['QuantiFERON-TB Gold Plus', 'T-SPOT.TB', 'İnterferon Gama Salınım Testi (IGRA)', 'ASO'],
        ...['SARS-CoV-2 Antikor (IgG)', 'ASLO', 'Antistreptolizin O', 'ANTISTREPTOLIZIN-O TITRESI'],
      ].map((name): [string, string, string, null] => [name, 'Serum', 'seroloji', null]),
      // a rapid antigen test
      ['Grup A Streptokok Hızlı Antijen Testi', 'Boğaz sürüntüsü', 'pcr', null],
      ['Hızlı Strep A Testi', 'Boğaz', 'pcr', null],
      ['Sıtma Hızlı Tanı Testi', 'Kan', 'pcr', null],
      ['Rotavirüs Ag', 'Gaita', 'pcr', null],
      // a virus tested in stool, CSF, blood or urine is no respiratory panel
      ['Enterovirüs PCR', 'BOS', 'pcr', null],
      ['Adenovirüs antijeni', 'Gaita', 'pcr', null],
      ['Influenza A/B Hızlı Antijen', 'Nazofarenks', 'viral-panel', null],
      // a smear or a stain: what the microscope showed
      ...[
        ...['ARB (EZN) Bakısı', 'ARB Boyama', 'EZN Boyama', 'Balgam ARB bakısı', 'Gram Boyama', 'AFB smear'],
        ...['Direkt Mikroskopi (KOH)', 'Çini Mürekkebi Boyama', 'Aside dirençli bakteri aranması (Kinyoun)'],
      ].map((name): [string, string, string, null] => [name, 'Balgam', 'mikroskopi', null]),
      ['ARB Kültürü', 'Balgam', 'balgam', null],
      ['Brucella kültürü', 'Kan', 'kan-kulturu', 'Aerob'],
      ['Antifungal duyarlılık', 'Balgam', 'mantar', null],
      ['Aspergillus galaktomannan antijeni', 'BAL', 'pcr', null],
      ['Respiratuvar Panel (BioFire)', 'Nazofarenks', 'viral-panel', null],
      ['Solunum Yolu Patojenleri PCR', 'Nazofarenks', 'viral-panel', null],
      // a molecular test by its target's nucleic acid or its system's name
      ...['HBV', 'HCV', 'HSV-1/2', 'BK Virüs', 'CMV', 'M. tuberculosis kompleks', 'Candida spp.'].flatMap((target) =>
        ['DNA', 'RNA', 'DNA (kantitatif)', "DNA'sı"].map((acid): [string, string, string, null] => [
          `${target} ${acid}`,
          'Plazma',
          'pcr',
          null,
        ]),
      ),
      ['Xpert MTB/RIF', 'Balgam', 'pcr', null],
      ['GeneXpert MTB/RIF Ultra', 'BAL', 'pcr', null],
      ['Mikobakteri kültürü', 'Balgam', 'balgam', null],
      // a panel, a set of tests or markers, a virus, named with no word of PCR or antigen: a test
      ['Menenjit/Ensefalit Paneli', 'BOS', 'pcr', null],
      ['Meningitis/Encephalitis Panel', 'CSF', 'pcr', null],
      ['Gastrointestinal Panel', 'Gaita', 'pcr', null],
      ['Pnömoni Paneli', 'BAL', 'pcr', null],
      ['Gaitada Rotavirüs', 'Gaita', 'pcr', null],
      ['Hepatit B Paneli', 'Serum', 'seroloji', null],
      ['Hepatit Markerları', 'Serum', 'seroloji', null],
      ['TORCH Paneli', 'Serum', 'seroloji', null],
      ['Sifiliz Testleri', 'Serum', 'seroloji', null],
      // a molecular panel run on a positive bottle is a test too
      ['Hemokültür İdentifikasyon Paneli (PCR)', 'Kan', 'pcr', null],
      // a parasite's smear
      ['Kalın Damla (Sıtma)', 'Kan', 'mikroskopi', null],
      ['Selofan Bant', 'Perianal', 'mikroskopi', null],
      ['Gaitada Parazit Mikroskopisi', 'Gaita', 'mikroskopi', null],
      ['Stool Microscopy', 'Stool', 'mikroskopi', null],
      ['GAITA MIKROSKOPISI', 'GAITA', 'mikroskopi', null],
      // an isolate's carbapenemase, by the enzyme or its method
      ...[
        'Karbapenemaz Tespiti',
        'Carbapenemase Detection',
        'KARBAPENEMAZ (IMMUNOKROMATOGRAFIK)',
        'Carba NP',
        'mCIM',
      ].map((name): [string, string, string, null] => [name, 'İzolat', 'pcr', null]),
      // a stain, a direct look, a skin test, a stool's occult blood, a sequencing: tests too, whatever the material
      ['Doku Mantar Boyası (PAS)', 'Doku', 'mikroskopi', null],
      ['Pneumocystis DFA', 'BAL', 'mikroskopi', null],
      ['Stool Ova and Parasites', 'Stool', 'mikroskopi', null],
      ['Tüberkülin Deri Testi (PPD)', 'Deri', 'seroloji', null],
      ['PPD', 'Deri', 'seroloji', null],
      ['Hidatik Kist IHA', 'Serum', 'seroloji', null],
      ['ANA (IFA)', 'Serum', 'seroloji', null],
      ['Leishmania rK39', 'Serum', 'seroloji', null],
      ['Brucellacapt', 'Serum', 'seroloji', null],
      ['Gaitada Gizli Kan', 'Gaita', 'pcr', null],
      ['Dışkıda Gizli Kan', 'Dışkı', 'pcr', null],
      ['16S rRNA Dizileme', 'Kalp kapağı', 'pcr', null],
      // a culture is still one
      ['İdrar kültürü', 'İdrar', 'idrar', null],
      ['Gaita kültürü', 'Gaita', 'gaita', null],
    ]),
  )('%j / %j → %s %s', (tetkikAdi, materyal, category, sub) =>
    expect(classifyCulture({ tetkikAdi, materyal })).toEqual({ category, sub }),
  );
});

describe('status and group badge', () => {
  it.each([
    ['growth wins', [{ sonuc: 'Üreme yok' }, { sonuc: 'Üreme oldu' }], '⚠ Üreme oldu'],
    ['all negative', [{ sonuc: 'Üreme yok' }, { sonuc: 'Negatif' }], 'Üreme yok'],
    [
      'a waiting member shows its durum',
      [{ sonuc: 'Üreme yok' }, { sonuc: '', durum: 'İnkübasyonda' }],
      'İnkübasyonda',
    ],
    [
      'waiting members with different durum',
      [
        { sonuc: '', durum: 'İnkübasyonda' },
        { sonuc: '', durum: 'Boyama' },
      ],
      'Analiz aşamasında',
    ],
    // what is known, and what is still awaited
    [
      'a bottle with neither result nor status beside a negative one',
      [{ sonuc: '' }, { sonuc: 'Üreme yok' }],
      'Üreme yok (1/2), 1 bekleniyor',
    ],
    [
      'a bottle with neither beside one without a verdict',
      [{ sonuc: '' }, { sonuc: 'Kontaminasyon?' }, { sonuc: '' }],
      'Yoruma bakın (1/3), 2 bekleniyor',
    ],
    ['nothing at all', [{ sonuc: '' }, { sonuc: ' ' }], 'Sonuç yok'],
    [
      'a bottle without a verdict beside a negative one',
      [{ sonuc: 'Üreme yok' }, { sonuc: 'Kontaminasyon?' }],
      'Yoruma bakın',
    ],
    // no growth so far is not the final "Üreme yok"
    [
      'a preliminary report beside a final one',
      [{ sonuc: 'Ön rapor: üreme yok' }, { sonuc: 'Üreme yok' }],
      'Üreme yok (ara sonuç)',
    ],
    [
      'a bottle still incubating beside a grown one',
      [{ sonuc: '24 saatte üreme olmadı, inkübasyon devam ediyor' }, { sonuc: 'E. coli üredi' }],
      '⚠ Üreme oldu',
    ],
    [
      'a grown bottle beside a contaminated one',
      [{ sonuc: 'Kontaminasyon?' }, { sonuc: 'Gram negatif basil üredi' }],
      '⚠ Üreme oldu',
    ],
  ])('%s', (_, members, badge) => expect(groupBadge(members.map((m) => cult(m)))).toBe(badge));

  it.each([
    [{ sonuc: 'Üreme oldu' }, 'growth'],
    [{ sonuc: 'Üreme olmamıştır' }, 'no-growth'],
    [{ sonuc: 'Henüz üreme olmadı' }, 'interim'],
    [{ sonuc: 'Ön rapor: üreme yok. Kesin rapor: 5 günde üreme olmadı.' }, 'no-growth'],
    // words that say neither are shown as written, never as "Üreme yok"
    [{ sonuc: 'Kontaminasyon' }, 'unclear'],
    [{ sonuc: 'Sonuçlandı' }, 'unclear'],
    [{ sonuc: ' ', durum: 'Ekim yapıldı' }, 'in-analysis'],
    [{}, 'no-result'],
    // the record's status says whether its work goes on
    ...[
      ...['Ön rapor', 'ÖN RAPOR', 'Ara rapor', 'Çalışılıyor', 'CALISILIYOR', 'İnkübasyonda', 'Inkubasyonda'],
      ...['Preliminary', 'Kısmi sonuç', 'Kısmen sonuçlandı', 'Çalışmada', 'Analizde', 'ANALIZDE'],
    ].map((durum): [Partial<CultureResult>, string] => [{ sonuc: 'Üreme yok', durum }, 'interim']),
    // a count short of the culture's incubation stays preliminary whatever the record's status says, for any kind
    // of culture; only the laboratory's own words make it final
    ...[
      ['', 'Üreme olmadı (48 saat)'],
      ['Yara Kültürü', '48 saatte üreme olmadı'],
      ['BOS Kültürü', '2. gün üreme yok'],
      ['Kateter Ucu Kültürü', '24 saat üreme yok'],
      ['İdrar Kültürü', '18 saat üreme yok'],
      ['Kan kültürü', '24 saat: üreme yok'],
      ['Blood Culture', 'No growth at 48 hours'],
    ].flatMap(([tetkikAdi, sonuc]): [Partial<CultureResult>, string][] =>
      ['Sonuçlandı', 'SONUCLANDI', 'Onaylandı', 'Kesin rapor', 'Final', '', 'Ön rapor', 'İnkübasyonda'].map(
        (durum): [Partial<CultureResult>, string] => [{ tetkikAdi, sonuc, durum }, 'interim'],
      ),
    ),
    ...['Kesin rapor: 48 saatte üreme olmadı', '48 saatlik inkübasyon sonunda üreme olmadı, kültür sonlandırıldı'].map(
      (sonuc): [Partial<CultureResult>, string] => [
        { tetkikAdi: 'Yara Kültürü', sonuc, durum: 'Sonuçlandı' },
        'no-growth',
      ],
    ),
    ...['Ön rapor: üreme yok', '24 saatte üreme yok, inkübasyon devam ediyor'].map(
      (sonuc): [Partial<CultureResult>, string] => [{ sonuc, durum: 'Sonuçlandı' }, 'interim'],
    ),
    [{ sonuc: 'Üreme yok', durum: 'Sonuçlandı' }, 'no-growth'],
    [{ sonuc: 'Üreme yok', durum: 'Kesin rapor' }, 'no-growth'],
    [{ sonuc: 'E. coli üredi', durum: 'Ön rapor' }, 'growth'],
    [{ sonuc: 'Kontaminasyon', durum: 'İnkübasyonda' }, 'unclear'],
  ])('one result %j is %s', (over, status) => expect(cultureStatus(cult(over))).toBe(status));

  // a molecular test is positive or negative, it does not grow
  it.each([
    ['Xpert MTB/RIF', 'MTB saptandı, rifampisin direnci saptanmadı', '⚠ Pozitif'],
    ['Xpert MTB/RIF', 'MTB saptanmadı', 'Negatif'],
    ['HBV DNA', 'HBV DNA 25.000 IU/ml', '⚠ Pozitif'],
    ['HSV-1/2 DNA', 'Saptanmadı', 'Negatif'],
    ['BK Virüs DNA', '1.250 kopya/ml', '⚠ Pozitif'],
    ['M. tuberculosis kompleks DNA', 'Negatif', 'Negatif'],
    // nor does a serology
    ['Anti-HIV', 'Reaktif', '⚠ Pozitif'],
    ['Anti-HIV', 'Reaktif olmayan', 'Negatif'],
    ['VDRL-RPR', 'Non-reaktif', 'Negatif'],
    ['Brucella Rose Bengal', 'Pozitif', '⚠ Pozitif'],
  ])('%s %j is badged %j', (tetkikAdi, sonuc, badge) => {
    const c = cult({ tetkikAdi, sonuc });
    expect(resultBadge(c, classifyCulture(c).category)).toBe(badge);
  });

  it.each([
    ['Dirençli', 'resistant'],
    ['ORTA DUYARLI', 'intermediate'],
    ['Duyarlı', 'susceptible'],
    ['', 'unknown'],
  ])('susceptibility %j', (text, s) => expect(susceptibility(text)).toBe(s));
});

describe('cards of the section', () => {
  it('groups blood bottles of one day, right arm first, newest day first, viral panel apart', () => {
    const view = buildCultureView([
      cult({ tetkikAdi: 'İdrar kültürü', tarih: '2026-03-08' }),
      cult({ tetkikAdi: 'Kan kültürü Sol Kol Aerob', materyal: 'Kan', kabulTarihi: '2026-03-10' }),
      cult({ tetkikAdi: 'Kan kültürü Sağ Kol Anaerob', materyal: 'Kan', kabulTarihi: '2026-03-10' }),
      cult({ tetkikAdi: 'Kan kültürü Sağ Kol Aerob', materyal: 'Kan', kabulTarihi: '2026-03-10' }),
      cult({ tetkikAdi: 'Kan kültürü', materyal: 'Kan', kabulTarihi: '2026-03-09' }),
      cult({ tetkikAdi: 'Influenza A/B PCR', tarih: '2026-03-11' }),
    ]);
    expect(view.viral.map((v) => v.tetkikAdi)).toEqual(['Influenza A/B PCR']);
    const summary = view.cards.map((c) => (c.kind === 'group' ? c.members.map((m) => m.sub) : c.culture.tetkikAdi));
    expect(summary).toEqual([['Sağ Kol Aerob', 'Sağ Kol Anaerob', 'Sol Kol Aerob'], ['Aerob'], 'İdrar kültürü']);
  });

  it('groups bottles accepted minutes apart on one morning into one card, and keeps other days apart', () => {
    const bottle = (tetkikAdi: string, kabulTarihi: string) => cult({ tetkikAdi, materyal: 'Kan', kabulTarihi });
    const view = buildCultureView([
      bottle('Kan kültürü Sol Kol Anaerob', '2026-03-10 06:12'),
      bottle('Kan kültürü Sol Kol Aerob', '10.3.2026 6:10'),
      bottle('Kan kültürü Sağ Kol Anaerob', '2026-03-10T06:04'),
      bottle('Kan kültürü Sağ Kol Aerob', '2026-03-10 06:02'),
      bottle('Kan kültürü Sağ Kol Aerob', '2026-03-11 05:58'),
      bottle('Kan kültürü Sağ Kol Aerob', 'tarihsiz'),
      bottle('Kan kültürü Sol Kol Aerob', 'tarihsiz'),
    ]);
    const cards = view.cards.map((c) => (c.kind === 'group' ? c.members.map((m) => m.sub) : null));
    expect(cards).toEqual([
      ['Sağ Kol Aerob'],
      ['Sağ Kol Aerob', 'Sağ Kol Anaerob', 'Sol Kol Aerob', 'Sol Kol Anaerob'],
      ['Sağ Kol Aerob', 'Sol Kol Aerob'],
    ]);
  });

  // One card per draw: the bottles of a set are accepted minutes apart, sometimes across midnight; two sets drawn
  // hours apart on one day are two draws.
  it.each([
    ['a set across midnight is one draw', ['2026-03-10 23:50', '2026-03-11 00:05', '2026-03-11 00:40'], [3]],
    ['within the hour of the first bottle', ['2026-03-10 06:00', '2026-03-10 07:00', '2026-03-10 07:01'], [2, 1]],
    ['two sets of one day', ['2026-03-10 06:00', '2026-03-10 06:20', '2026-03-10 18:00', '2026-03-10 18:05'], [2, 2]],
    ['a bottle dated without a time joins its day', ['2026-03-10', '2026-03-10 06:00', '2026-03-10 06:10'], [3]],
    ['days apart, the newest day first', ['2026-03-10 06:00', '2026-03-11 06:00', '2026-03-11 06:05'], [2, 1]],
  ])('%s', (_, times, sizes) => {
    const view = buildCultureView(
      times.map((kabulTarihi, i) =>
        cult({ tetkikAdi: `Kan kültürü ${i % 2 ? 'Sol' : 'Sağ'} Kol`, materyal: 'Kan', kabulTarihi }),
      ),
    );
    expect(view.cards.map((c) => (c.kind === 'group' ? c.members.length : 0))).toEqual(sizes);
  });

  it('keeps one stool culture per name, the one with organisms', () => {
    const org = [{ organizma: 'Salmonella spp.', antibiyogramlar: [] }];
    const view = buildCultureView([
      cult({ tetkikAdi: 'Gaita kültürü', sonuc: 'Üreme yok' }),
      cult({ tetkikAdi: 'Gaita Kültürü ', sonuc: 'Üreme oldu', organizmalar: org }),
      cult({ tetkikAdi: 'Gaita kültürü (Campylobacter)', sonuc: 'Üreme yok' }),
    ]);
    expect(view.cards).toHaveLength(1);
    const card = view.cards[0];
    expect(card.kind === 'group' && card.members.map((m) => m.sonuc)).toEqual(['Üreme oldu', 'Üreme yok']);
  });
});

describe('normalisation of a visit', () => {
  it.each([
    ['Kültür', undefined, true],
    ['KULTUR', undefined, true],
    ['Kan kült.', undefined, true],
    ['Blood culture', undefined, true],
    ['x', 'GaitaK.', true],
    ['x', 'SterilKap', true],
    ['İdrar K', undefined, true],
    ['Balgam   K', undefined, true],
    ['İdrar Kreatinin', undefined, false],
    ['CRP', 'Biyokimya', false],
  ])('lab %j (tube %j) is a culture: %s', (tetkikAdi, tup, yes) => expect(isCultureLab({ tetkikAdi, tup })).toBe(yes));

  it('moves cultures out of the labs once, de-duplicates by score and moves rectal/VRE/CRE to screening', () => {
    const extras = normalizeExtras(
      readExtras({
        labResults: [
          { tetkikAdi: 'CRP', sonuc: '5', tarih: '2026-03-10' },
          { tetkikAdi: 'İdrar kültürü', tup: 'İdrar', sonuc: 'Üreme yok', tarih: '2026-03-09' },
          { tetkikAdi: 'Balgam kültürü', tup: 'Balgam', sonuc: '', tarih: '2026-03-09' },
        ],
        cultures: [
          { tetkikAdi: 'Balgam kültürü', materyal: 'Balgam', sonuc: '', tarih: '2026-03-09' },
          {
            tetkikAdi: 'Balgam kültürü',
            materyal: 'Balgam',
            sonuc: 'Üreme oldu',
            tarih: '2026-03-09',
            organizmalar: [{ organizma: 'K. pneumoniae' }],
          },
          { tetkikAdi: 'Perianal sürüntü', materyal: 'REKTAL', sonuc: 'Üreme yok', tarih: '2026-03-08' },
          { tetkikAdi: 'VRE tarama', materyal: 'Sürüntü', sonuc: 'Negatif', tarih: '2026-03-08' },
          { tetkikAdi: 'Kan kültürü', materyal: 'Kan', sonuc: 'Üreme yok', tarih: '2026-03-07' },
        ],
        screening: [{ tetkikAdi: 'VRE tarama', sonuc: 'Negatif', tarih: '2026-03-08' }],
      }),
    );
    expect(extras.labResults.map((r) => r.tetkikAdi)).toEqual(['CRP']);
    expect(extras.cultures.map((c) => [c.tetkikAdi, c.sonuc])).toEqual([
      ['Balgam kültürü', 'Üreme oldu'],
      ['Kan kültürü', 'Üreme yok'],
      ['İdrar kültürü', 'Üreme yok'],
    ]);
    expect(extras.screening.map((s) => [s.tetkikAdi, s.tup])).toEqual([
      ['VRE tarama', undefined],
      ['Perianal sürüntü', 'REKTAL'],
    ]);
  });
});

describe('nothing dropped on the way to the sections', () => {
  const kpc = {
    organizma: 'Klebsiella pneumoniae (KPC)',
    antibiyogramlar: [{ antibiyotik: 'Meropenem', sonuc: '>8', duyarlilik: 'Dirençli' }],
  };
  const swab = { tetkikAdi: 'CRE-Rektal Sürüntü Kültürü', materyal: 'Rektal sürüntü', tarih: '2026-03-10' };

  it('a carrier culture with an empty text keeps its organisms and status as a screening result', () => {
    const extras = normalizeExtras(
      readExtras({ cultures: [{ ...swab, sonuc: '', durum: 'Sonuçlandı', organizmalar: [kpc] }] }),
    );
    expect(extras.cultures).toEqual([]);
    expect(extras.screening).toEqual([
      {
        tup: 'Rektal sürüntü',
        tetkikAdi: swab.tetkikAdi,
        sonuc: '',
        referansAralik: '',
        tarih: '2026-03-10',
        organizmalar: [{ ...kpc, koloni: undefined }],
        durum: 'Sonuçlandı',
      },
    ]);
  });

  it("the screening list's own copy of a swab takes the culture's words and organisms it lacks", () => {
    const extras = normalizeExtras(
      readExtras({
        cultures: [{ ...swab, sonuc: 'Üreme oldu', organizmalar: [kpc] }],
        screening: [{ tetkikAdi: swab.tetkikAdi, sonuc: '', tarih: '2026-03-10' }],
      }),
    );
    expect(extras.screening.map((s) => [s.sonuc, s.organizmalar?.map((o) => o.organizma)])).toEqual([
      ['Üreme oldu', ['Klebsiella pneumoniae (KPC)']],
    ]);
  });
});

describe('reading a malformed visit', () => {
  it('skips or blanks what does not fit instead of failing', () => {
    const e = readExtras({
      diagnoses: 'I10',
      warnings: ['Kan sulandırıcı', 7, null, { x: 1 }],
      labResults: [null, 3, { tetkikAdi: 'CRP', sonuc: 12.5, onceki: 'x' }, { tetkikAdi: 'WBC' }],
      cultures: { 0: {} },
      orders: [
        { ilacAdi: 'Meropenem', gun: '3' },
        { ilacAdi: ['x'], gun: {} },
      ],
      ceiba: { fever: { maxTemp: 'yüksek' }, vasopressors: 'yok', activeCatheters: [{ name: 'SVK', days: '4' }] },
      fetchHealth: { labs: 'failed', orders: 'maybe', other: 'failed' },
    });
    expect(e.diagnoses).toEqual([]);
    expect(e.warnings).toEqual(['Kan sulandırıcı', '7']);
    expect(e.labResults).toEqual([
      { tetkikAdi: 'CRP', sonuc: '12.5', tarih: '' },
      { tetkikAdi: 'WBC', sonuc: '', tarih: '' },
    ]);
    expect(e.cultures).toEqual([]);
    expect(e.orders.map((o) => [o.ilacAdi, o.gun])).toEqual([
      ['Meropenem', 3],
      ['', null],
    ]);
    expect(e.ceiba?.fever?.maxTemp).toBeNull();
    expect(e.ceiba?.vasopressors).toEqual([]);
    expect(e.ceiba?.activeCatheters[0].days).toBe(4);
    expect(e.fetchHealth).toEqual({ labs: 'failed' });
  });
});
