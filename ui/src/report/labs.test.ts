// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  LAB_PANEL,
  classifyValue,
  labStyle,
  cutHistoryAtGap,
  findPanelTest,
  findPanelTests,
  mergeLabResults,
  namesOf,
  numberStyle,
  parseRange,
  readLabNumber,
  rowClass,
  rowNumber,
  rowRange,
  shownName,
  specimenOf,
  tableHistory,
  testName,
  splitChips,
  swabLabel,
  swabStatus,
} from './labs';
import { seriesOf, trendTests } from './chart';
import type { LabResult } from './types';
import { unitFactor } from './units';

const lab = (over: Partial<LabResult>): LabResult => ({ tetkikAdi: 'CRP', sonuc: '1', tarih: '2026-03-12', ...over });

describe('mergeLabResults', () => {
  it('a single result keeps its whole history, minus its own repeat, newest first', () => {
    const [m] = mergeLabResults([
      lab({
        sonuc: '5',
        tarih: '2026-03-12 08:00',
        onceki: [
          { sonuc: '3', tarih: '2026-03-01' },
          { sonuc: '5', tarih: '2026-03-12 08:00' },
          { sonuc: '4', tarih: '2026-03-10' },
          { sonuc: '9', tarih: '' },
        ],
      }),
    ]);
    expect(m.history.map((h) => h.sonuc)).toEqual(['4', '3', '9']);
  });

  it('a group takes the newest as current and builds a history from the rest', () => {
    const [m] = mergeLabResults([
      lab({ sonuc: '2', tarih: '2026-03-10 06:00', onceki: [{ sonuc: '1', tarih: '2026-03-09 06:00' }] }),
      lab({
        sonuc: '3',
        tarih: '2026-03-11 06:00',
        onceki: [
          { sonuc: '3', tarih: '2026-03-11 06:00' }, // equal to the current: once
          { sonuc: 'x', tarih: '2026-03-10 06:00' }, // same minute as the other member, another value: both kept
          { sonuc: '1', tarih: '9.3.2026 06:00' }, // the same value at the same minute, written otherwise: once
          { sonuc: 'y', tarih: 'bilinmiyor' }, // no readable date: kept, after the dated ones
        ],
      }),
    ]);
    expect(m.sonuc).toBe('3');
    expect(m.history).toEqual([
      { sonuc: '2', tarih: '2026-03-10 06:00' },
      { sonuc: 'x', tarih: '2026-03-10 06:00' },
      { sonuc: '1', tarih: '2026-03-09 06:00' },
      { sonuc: 'y', tarih: 'bilinmiyor' },
    ]);
  });

  it('one test is one series whatever tube or panel it came in; a group keeps the ten newest dated values and the undated', () => {
    const many = Array.from({ length: 14 }, (_, i) =>
      lab({
        tup: i % 2 ? 'Biyokimya' : 'Acil Biyokimya',
        sonuc: String(i),
        tarih: `2026-03-${String(i + 1).padStart(2, '0')}`,
      }),
    );
    const merged = mergeLabResults([...many, lab({ tetkikAdi: ' crp ', tup: 'Serum', sonuc: '99', tarih: '' })]);
    expect(merged).toHaveLength(1);
    expect(merged[0].sonuc).toBe('13');
    expect(merged[0].history.map((h) => h.sonuc)).toEqual(['12', '11', '10', '9', '8', '7', '6', '5', '4', '3', '99']);
  });

  it('the newest CRP leads, from whichever tube', () => {
    const [m] = mergeLabResults([
      lab({ tup: 'Biyokimya', sonuc: '12,5', tarih: '2026-03-12 06:00' }),
      lab({ tup: 'Acil Biyokimya', sonuc: '250', tarih: '2026-03-14 03:10' }),
    ]);
    expect([m.sonuc, m.tup, m.history]).toEqual([
      '250',
      'Acil Biyokimya',
      [{ sonuc: '12,5', tarih: '2026-03-12 06:00' }],
    ]);
  });

  // The newest CRP as the probe wrote it: a value is never lost for the way its date is written, and the newest
  // with a value is the current one whatever else came later.
  it.each([
    '14/03/2025 09:00',
    '14.03.25 09:00',
    '14-03-2025 09:00',
    '2025-03-14T09:00',
    '14 Mart 2025 09:00',
    '14 MART 2025',
    '14.03.2025, 09:00',
    '14.03.2025 - 09:00',
    '2025-03-14T06:00:00Z',
  ])('a newest value dated %j leads', (tarih) => {
    const [m] = mergeLabResults([
      lab({ tup: 'Biyokimya', sonuc: '12,5', tarih: '12.03.2025 06:00' }),
      lab({ tup: 'Acil Biyokimya', sonuc: '250', tarih }),
    ]);
    expect([m.sonuc, m.history.map((h) => h.sonuc)]).toEqual(['250', ['12,5']]);
  });

  it.each([', ', ',', ' - ', ' – '])('of one day, the later time leads when written after %j', (then) => {
    const k = (sonuc: string, tarih: string) => lab({ tetkikAdi: 'Potasyum', sonuc, tarih });
    const [m] = mergeLabResults([k('6,8', `15.03.2026${then}09:00`), k('4,2', '15.03.2026 06:00')]);
    expect([m.sonuc, m.history.map((h) => h.sonuc)]).toEqual(['6,8', ['4,2']]);
  });

  it.each([
    ['a second result', (r: LabResult[]) => [...r, lab({ sonuc: '250', tarih: 'Pazartesi sabah' })]],
    ['an earlier value', (r: LabResult[]) => [{ ...r[0], onceki: [{ sonuc: '250', tarih: '14 Mart' }] }]],
  ])('a value whose date cannot be read, as %s, stays in the history and in the table', (_, add) => {
    const results = add([lab({ sonuc: '12,5', tarih: '2025-03-12 06:00' })]);
    const [m] = mergeLabResults(results);
    expect(m.sonuc).toBe('12,5');
    expect(m.history.map((h) => h.sonuc)).toEqual(['250']);
    expect(tableHistory(m).map((h) => h.sonuc)).toEqual(['250']);
  });

  it('the table leaves room for undated values after the ten newest dated ones, across a long gap too', () => {
    const dated = Array.from({ length: 12 }, (_, i) => ({ sonuc: String(i), tarih: `2026-03-${String(20 - i)}` }));
    const m = { tarih: '2026-03-21', history: [...dated, { sonuc: 'u', tarih: '' }] };
    expect(tableHistory(m).map((h) => h.sonuc)).toEqual(['0', '1', '2', '3', '4', '5', '6', '7', '8', 'u']);
    const gap = { tarih: '2026-05-01', history: [...dated, { sonuc: 'u', tarih: '?' }] };
    expect(tableHistory(gap).map((h) => h.sonuc)).toEqual(['u']);
  });

  it.each([
    [
      'of one group',
      [lab({ sonuc: '12,5', tarih: '2026-03-12 06:00' }), lab({ sonuc: ' ', tarih: '2026-03-14 06:00' })],
    ],
    [
      'as its own earlier value',
      [lab({ sonuc: '', tarih: '2026-03-14 06:00', onceki: [{ sonuc: '12,5', tarih: '2026-03-12 06:00' }] })],
    ],
  ])('an awaited newest result %s is named, and the newest value is the current one', (_, results) => {
    const [m] = mergeLabResults(results);
    expect([m.sonuc, m.tarih, m.awaited, m.history]).toEqual(['12,5', '2026-03-12 06:00', '2026-03-14 06:00', []]);
    expect(findPanelTest(mergeLabResults(results), 'CRP')?.sonuc).toBe('12,5');
  });

  it('of results still awaited only, the newest stands, with nothing awaited beyond it', () => {
    const [m] = mergeLabResults([lab({ sonuc: '', tarih: '2026-03-12' }), lab({ sonuc: '', tarih: '2026-03-14' })]);
    expect([m.sonuc, m.tarih, m.awaited, m.history]).toEqual(['', '2026-03-14', undefined, []]);
  });

  it('the panel takes a test with a value before one awaited that is newer', () => {
    const results = [
      lab({ tetkikAdi: 'CRP, serum', sonuc: '40', tarih: '2026-03-12' }),
      lab({ tetkikAdi: 'CRP (hs)', sonuc: '', tarih: '2026-03-14' }),
    ];
    expect(findPanelTest(results, 'CRP')?.sonuc).toBe('40');
  });

  it.each([
    [
      'listed first',
      [
        ['1', '2026-03-14 09:00'],
        ['2', '2026-03-14 09:20'],
      ],
      '2',
    ],
    [
      'listed second',
      [
        ['2', '2026-03-14 09:20'],
        ['1', '2026-03-14 09:00'],
      ],
      '2',
    ],
  ])('of two tubes drawn at one minute, the one accepted later leads, %s', (_, accepted, newest) => {
    const results = accepted.map(([sonuc, kabulTarihi]) =>
      lab({ sonuc, kabulTarihi, tarih: '2026-03-14 08:00', tup: `Tüp ${sonuc}` }),
    );
    const [m] = mergeLabResults(results);
    expect([m.sonuc, m.history.map((h) => h.sonuc)]).toEqual([newest, [newest === '2' ? '1' : '2']]);
  });

  it.each([
    [
      'a body fluid is another test than blood',
      [
        lab({ tetkikAdi: 'Glukoz', tup: 'Biyokimya' }),
        lab({ tetkikAdi: 'Glukoz', tup: 'BOS' }),
        lab({ tetkikAdi: 'Glukoz', tup: 'İdrar' }),
      ],
      3,
    ],
    [
      'the fluid named in the test, not the tube',
      [lab({ tetkikAdi: 'Protein', tup: 'Biyokimya' }), lab({ tetkikAdi: 'Protein (idrar)', tup: 'Biyokimya' })],
      2,
    ],
    [
      'values in units no factor joins stay apart',
      [lab({ birim: 'mg/L' }), lab({ birim: 'mmol/L', tarih: '2026-03-13' })],
      2,
    ],
    [
      'values in units a factor joins are one',
      [lab({ birim: 'mg/L' }), lab({ birim: 'mg/dL', tarih: '2026-03-13' })],
      1,
    ],
    ['a unit written without its Turkish letter is the same', [lab({ birim: 'Ü/L' }), lab({ birim: 'u/l' })], 1],
    ['a value without a unit joins the one unit given', [lab({ birim: 'mg/L' }), lab({ tarih: '2026-03-13' })], 1],
    [
      'a blood tube by any name is blood',
      [lab({ tup: 'Hemogram' }), lab({ tup: 'ACİL BİYOKİMYA', tarih: '2026-03-13' }), lab({ tarih: '2026-03-14' })],
      1,
    ],
  ])('%s', (_, results, groups) => expect(mergeLabResults(results)).toHaveLength(groups));
});

describe('panel lookup', () => {
  it.each([
    ['of one date, the exact name wins over a qualified one', ['CRP (hs)', ' crp '], ' crp '],
    ['prefixed with comma when no exact', ['CRP, serum', 'CRPX'], 'CRP, serum'],
    ['prefixed with space', ['CRP (hs)'], 'CRP (hs)'],
    ['another test sharing the start is not it', ['CRPX'], undefined],
  ])('%s', (_, names, found) => {
    expect(
      findPanelTest(
        names.map((n) => ({ tetkikAdi: n })),
        'CRP',
      )?.tetkikAdi,
    ).toBe(found);
  });

  it('of several, a blood result before a body fluid, then the newest', () => {
    const found = (results: LabResult[]) => findPanelTest(results, 'Kreatinin')?.sonuc;
    const k = (sonuc: string, tarih: string, over: Partial<LabResult> = {}) =>
      lab({ tetkikAdi: 'Kreatinin', sonuc, tarih, ...over });
    expect(found([k('1,1', '2026-03-12'), k('2,4', '2026-03-14')])).toBe('2,4');
    expect(found([k('1,1', '2026-03-12'), k('90', '2026-03-14', { tup: 'İdrar' })])).toBe('1,1');
    expect(
      found([
        k('1,1', '2026-03-12', { tetkikAdi: 'Kreatinin, serum' }),
        k('1,9', '2026-03-13', { tetkikAdi: 'Kreatinin (enzimatik)' }),
      ]),
    ).toBe('1,9');
    // a name measured otherwise that is newer leads over the panel's own name
    expect(found([k('0,9', '2026-03-01'), k('3,4', '2026-03-15', { tetkikAdi: 'Kreatinin (enzimatik)' })])).toBe('3,4');
  });

  // A name that goes on with another word is another test ("Lökosit esteraz", "Kreatinin klerensi"): it never fills
  // the panel row, with the panel test or without it.
  const WORDS = ['klerensi', 'esteraz', 'agregasyonu', 'dağılım genişliği', 'Kontrol', 'oranı'];
  const FORMS: [string, (n: string, w: string) => string][] = [
    ['after it', (n, w) => `${n} ${w}`],
    ['after a qualifier', (n, w) => `${n} (Acil) ${w}`],
    ['after another bracket', (n, w) => `${n} (PCT) ${w}`],
    ['in capitals', (n, w) => `${n} ${w}`.toLocaleUpperCase('tr-TR')],
  ];
  const CONTINUED: [string, string, string, string][] = [];
  for (const panel of LAB_PANEL)
    for (const name of namesOf(panel))
      for (const word of WORDS) for (const [how] of FORMS) CONTINUED.push([panel, name, word, how]);
  it.each(CONTINUED)('%s: %j going on with %j %s is another test', (panel, name, word, how) => {
    const other = lab({ tetkikAdi: FORMS.find(([h]) => h === how)![1](name, word), sonuc: '45', tarih: '2026-03-16' });
    expect(findPanelTest(mergeLabResults([other]), panel)).toBeUndefined();
    const own = lab({ tetkikAdi: panel, sonuc: '0,9', tarih: '2026-03-01' });
    expect(findPanelTest(mergeLabResults([own, other]), panel)?.sonuc).toBe('0,9');
  });
});

// The name a test is known by: any case (Turkish capitals too), with or without the Turkish letters, with the
// qualifier of how it was ordered; in whichever blood tube it came. Each is one series with the plain name, and the
// newest value leads the panel row whichever name it came under.
describe('one test whatever its name was written as or its tube', () => {
  const WRITINGS: [string, (s: string) => string][] = [
    ['in Turkish capitals', (s) => s.toLocaleUpperCase('tr-TR')],
    ['in capitals on an English keyboard', (s) => s.toUpperCase()],
    ['in lower case', (s) => s.toLocaleLowerCase('tr-TR')],
    ['with spaces around', (s) => `  ${s} `],
  ];
  const QUALIFIED: [string, (s: string) => string][] = [
    ['"(Acil)"', (s) => `${s} (Acil)`],
    ['"(ACİL)"', (s) => `${s} (ACİL)`],
    ['"- Acil"', (s) => `${s} - Acil`],
    ['"Acil" before it', (s) => `Acil ${s}`],
    ['"acil" after it', (s) => `${s} acil`],
    ['"(STAT)"', (s) => `${s} (STAT)`],
    // the blood it was measured in
    ['", serum"', (s) => `${s}, serum`],
    ['"(Serum)"', (s) => `${s} (Serum)`],
    ['"SERUM" before it', (s) => `SERUM ${s}`],
    ['"(Plazma)"', (s) => `${s} (Plazma)`],
    // the method of its analyser, alone, after a comma or a dash, or with another qualifier
    ['"(Türbidimetrik)"', (s) => `${s} (Türbidimetrik)`],
    ['"(İmmünoturbidimetrik)"', (s) => `${s} (İmmünoturbidimetrik)`],
    ['"(IMMUNOTURBIDIMETRIK)"', (s) => `${s} (IMMUNOTURBIDIMETRIK)`],
    ['"(Nefelometrik)"', (s) => `${s} (Nefelometrik)`],
    ['"(Enzimatik)"', (s) => `${s} (Enzimatik)`],
    ['"(Jaffe)"', (s) => `${s} (Jaffe)`],
    ['"(IFCC)"', (s) => `${s} (IFCC)`],
    ['"(ECLIA)"', (s) => `${s} (ECLIA)`],
    ['"(Elektrokemilüminesans)"', (s) => `${s} (Elektrokemilüminesans)`],
    ['", kinetik"', (s) => `${s}, kinetik`],
    ['"(Acil, Türbidimetrik)"', (s) => `${s} (Acil, Türbidimetrik)`],
    ['"(Türbidimetrik) (Acil)"', (s) => `${s} (Türbidimetrik) (Acil)`],
  ];
  const TUBES = ['Biyokimya', 'Acil Biyokimya', 'Kırmızı Kapaklı Boş Tüp', 'KIRMIZI KAPAKLI BOS TUP', 'Jel tüp', ''];
  const cases: [string, string, string][] = [];
  for (const panel of LAB_PANEL) {
    for (const [how] of [...WRITINGS, ...QUALIFIED]) {
      for (const tube of TUBES) cases.push([panel, how, tube]);
    }
  }
  const written = (panel: string, how: string) => [...WRITINGS, ...QUALIFIED].find(([h]) => h === how)![1](panel);
  it.each(cases)('%s %s, tube %j', (panel, how, tube) => {
    const results = [
      lab({ tetkikAdi: panel, tup: 'Biyokimya', sonuc: '1', tarih: '2026-03-12 06:00' }),
      lab({ tetkikAdi: written(panel, how), tup: tube, sonuc: '2', tarih: '2026-03-14 06:00' }),
    ];
    const merged = mergeLabResults(results);
    expect(merged).toHaveLength(1);
    expect(findPanelTest(merged, panel)?.sonuc).toBe('2');
    // the lookup itself takes the newest of the names that are the test, not the one written as the panel writes it
    expect(findPanelTest(results, panel)?.sonuc).toBe('2');
  });

  // Each name a panel test is written under (Turkish and English), in every writing and with every qualifier, is the
  // panel test: one series with the panel's name, in the table and the chart, whose newest value leads the row
  // whichever of the names is the older.
  const synonyms: [string, string, string, boolean][] = [];
  for (const panel of LAB_PANEL)
    for (const name of namesOf(panel).slice(1))
      for (const [how] of [...WRITINGS, ...QUALIFIED])
        for (const newer of [true, false]) synonyms.push([panel, name, how, newer]);
  it.each(synonyms)('%s written %j %s, that name newer: %j', (panel, name, how, newer) => {
    const results = [
      lab({ tetkikAdi: panel, tup: 'Biyokimya', sonuc: '1', tarih: '2026-03-01 06:00' }),
      lab({ tetkikAdi: written(name, how), sonuc: '2', tarih: '2026-03-08 06:00' }),
      lab({ tetkikAdi: panel, sonuc: '3', tarih: newer ? '2026-03-05 06:00' : '2026-03-10 06:00' }),
    ];
    const newest = newer ? '2' : '3';
    const merged = mergeLabResults(results);
    expect(merged).toHaveLength(1);
    expect(findPanelTest(merged, panel)?.sonuc).toBe(newest);
    expect(findPanelTest(results, panel)?.sonuc).toBe(newest);
    expect(trendTests(results).map((t) => [t.name, t.points.length])).toEqual([[panel, 3]]);
  });

  it.each([
    // percentages and other measures sharing a word with a panel test
    ['Nötrofil%', 'NEU#'],
    ['Nötrofil', 'NEU#'],
    ['Lenfosit %', 'LYM#'],
    ['Kan şekeri', 'Kreatinin'],
    ['Kreatin kinaz', 'Kreatinin'],
  ])('%j is no panel test %s', (name, panel) => {
    const results = [lab({ tetkikAdi: name, sonuc: '5' })];
    expect(findPanelTest(mergeLabResults(results), panel)).toBeUndefined();
    expect(shownName(name)).toBe(name);
  });

  // The plateletcrit of a blood count is written "PCT" too: never the procalcitonin row, nor its series.
  const PLATELETCRIT: [string, string | undefined, string][] = [];
  for (const name of ['PCT', 'pct', 'Trombositokrit (PCT)', 'Trombositokrit'])
    for (const birim of ['%', undefined]) for (const tup of ['Hemogram', '']) PLATELETCRIT.push([name, birim, tup]);
  it.each(PLATELETCRIT)('%j in %j, tube %j, is no procalcitonin', (name, birim, tup) => {
    const pct = lab({
      tetkikAdi: name,
      birim,
      tup,
      sonuc: '0,03',
      tarih: '2026-03-16 06:00',
      referansAralik: '0,1-0,28',
    });
    const pro = (sonuc: string, tarih: string) =>
      lab({ tetkikAdi: 'Prokalsitonin', birim: birim && 'ng/mL', sonuc, tarih, referansAralik: '<0,5' });
    const results = [pct, pro('12,5', '2026-03-15 08:00'), pro('', '2026-03-16 08:00')];
    const merged = mergeLabResults(results);
    expect(merged).toHaveLength(2);
    expect(findPanelTest(merged, 'Procalcitonin')?.sonuc).toBe('12,5');
    expect(
      trendTests(results)
        .find((t) => t.name === 'Procalcitonin')
        ?.points.map((p) => p.value),
    ).toEqual([12.5]);
    expect(findPanelTest(mergeLabResults([pct]), 'Procalcitonin')).toBeUndefined();
  });

  it.each([
    ['BOS', 'bos'],
    ['BOS Biyokimya', 'bos'],
    ['Beyin omurilik sıvısı', 'bos'],
    ['csf', 'bos'],
    ['Boş tüp', ''],
    ['Kırmızı Kapaklı Boş Tüp', ''],
    ['KIRMIZI KAPAKLI BOS TUP', ''],
    ['Bos tüp', ''],
    ['İdrar', 'idrar'],
    ['Spot idrarda', 'idrar'],
    ['Plevral sıvı', 'plevra'],
    ['Dışkı', 'gaita'],
    ['Asit', 'periton'],
    ['Asit sıvısı', 'periton'],
    ['Dren sıvısı', 'dren'],
    ['BAL', 'bal'],
    ['Vücut sıvısı', 'sivi'],
    // a word's start only: no specimen inside another word
    ['Hemogram', ''],
    ['Sarı kapaklı jel tüp', ''],
  ])('the tube %j is the specimen %j', (tup, specimen) =>
    expect(specimenOf({ tup, tetkikAdi: 'Glukoz' })).toBe(specimen),
  );

  // Whole blood qualifies a blood count, counted in nothing else; a chemistry test in whole blood (a blood gas) is
  // measured otherwise, and may be another measure: ionised beside total calcium.
  const WHOLE: [string, (n: string) => string][] = [
    ['"(Tam kan)"', (n) => `${n} (Tam kan)`],
    ['"(TAM KAN)"', (n) => `${n} (TAM KAN)`],
    ['"- Tam kan"', (n) => `${n} - Tam kan`],
    ['", tam kan"', (n) => `${n}, tam kan`],
  ];
  const wholeBlood: [string, string, string, boolean][] = [];
  for (const panel of LAB_PANEL)
    for (const name of namesOf(panel))
      for (const [how] of WHOLE) wholeBlood.push([panel, name, how, ['WBC', 'NEU#', 'LYM#', 'PLT'].includes(panel)]);
  for (const name of ['Kalsiyum', 'Glukoz', 'Sodyum', 'Hemoglobin'])
    for (const [how] of WHOLE) wholeBlood.push([name, name, how, false]);
  it.each(wholeBlood)('%s written %j %s is the same test: %j', (panel, name, how, same) => {
    const results = [
      lab({ tetkikAdi: `${panel} (Serum)`, sonuc: '9,0', tarih: '2026-03-15 08:00' }),
      lab({ tetkikAdi: WHOLE.find(([h]) => h === how)![1](name), sonuc: '1,05', tarih: '2026-03-16 08:00' }),
    ];
    const merged = mergeLabResults(results);
    expect(merged).toHaveLength(same ? 1 : 2);
    if (same) expect(findPanelTest(merged, panel)?.sonuc).toBe('1,05');
    expect(trendTests(results).map((t) => t.points.length)).toEqual(same ? [2] : [1, 1]);
  });

  // A value measured in a body fluid or in urine, whichever way its name or unit tells it, is another test than
  // the blood's: the blood value keeps the panel row and its own series, however new the other.
  const FLUID: [string, (n: string) => string, string | undefined][] = [
    ['"(Asit)"', (n) => `${n} (Asit)`, undefined],
    ['"- asit"', (n) => `${n} - asit`, undefined],
    ['"(Asit sıvısı)"', (n) => `${n} (Asit sıvısı)`, undefined],
    ['"(Dren)"', (n) => `${n} (Dren)`, undefined],
    ['", dren sıvısı"', (n) => `${n}, dren sıvısı`, undefined],
    ['"(BAL)"', (n) => `${n} (BAL)`, undefined],
    ['"(BAL sıvısı)"', (n) => `${n} (BAL sıvısı)`, undefined],
    ['", spot"', (n) => `${n}, spot`, undefined],
    ['"Spot" before it', (n) => `Spot ${n}`, undefined],
    ['"(Vücut sıvısı)"', (n) => `${n} (Vücut sıvısı)`, undefined],
    ['in cells per high-power field', (n) => n, '/HPF'],
    ['in cells per low-power field', (n) => n, 'hücre/LPF'],
  ];
  const fluids: [string, string][] = [];
  for (const panel of LAB_PANEL) for (const [how] of FLUID) fluids.push([panel, how]);
  it.each(fluids)('%s %s is a body fluid', (panel, how) => {
    const [, write, birim] = FLUID.find(([h]) => h === how)!;
    const results = [
      lab({ tetkikAdi: panel, sonuc: '9,1', tarih: '2026-03-15 08:00' }),
      lab({ tetkikAdi: write(panel), birim, sonuc: '850', tarih: '2026-03-16 10:00' }),
    ];
    const merged = mergeLabResults(results);
    expect(merged).toHaveLength(2);
    expect(findPanelTest(merged, panel)?.sonuc).toBe('9,1');
    expect(trendTests(results).map((t) => t.points.map((p) => p.value))).toContainEqual([9.1]);
  });

  it.each(['Ürik asit', 'Asit fosfataz', 'Safra asitleri', 'Laktik asit (Serum)', 'Balık alerjisi IgE'])(
    '%j is a blood test',
    (name) => expect(specimenOf({ tetkikAdi: name, tup: 'Biyokimya' })).toBe(''),
  );

  // A test written under its full name with its abbreviation in brackets, or with how it was measured, is the test
  // of that abbreviation: its newest value leads the row, the panel and the chart, whichever name came last.
  const FULL: [string, string][] = [
    ['C-Reaktif Protein (CRP)', 'CRP'],
    ['C-REAKTİF PROTEİN (CRP)', 'CRP'],
    ['Laktat Dehidrogenaz (LDH)', 'LDH'],
    ['Prokalsitonin (Procalcitonin)', 'Procalcitonin'],
    ['Sodyum (Na)', 'Na'],
    ['Hemoglobin A1c (HbA1c)', 'HbA1c'],
    ['CRP (Kantitatif)', 'CRP'],
    ['Kantitatif CRP', 'CRP'],
    ['CRP (kantitatif)', 'CRP'],
  ];
  const UNITS: [string, string | undefined, string | undefined, number][] = [
    ['the same unit', 'mg/L', 'mg/L', 1],
    ['no unit beside one', 'mg/L', undefined, 1],
    ['a unit a factor turns into it', 'mg/L', 'mg/dL', 1],
    ['a unit no factor turns into it', 'mg/L', 'mmol/L', 2],
  ];
  const folds: [string, string, string, string | undefined, string | undefined, number, boolean][] = [];
  for (const [full, short] of FULL)
    for (const [how, a, b, groups] of UNITS)
      for (const newer of [true, false]) folds.push([full, short, how, a, b, groups, newer]);
  it.each(folds)('%j beside %j, %s, the full name newer: %j', (full, short, _, a, b, groups, fullNewer) => {
    const results = [
      lab({ tetkikAdi: short, birim: a, sonuc: '12,5', tarih: fullNewer ? '2026-03-14 06:00' : '2026-03-15 06:00' }),
      lab({ tetkikAdi: full, tup: 'Acil Biyokimya', birim: b, sonuc: '250', tarih: '2026-03-14 09:00' }),
    ];
    const merged = mergeLabResults(results);
    expect(merged).toHaveLength(groups);
    if (groups === 1) expect(merged[0].sonuc).toBe(fullNewer ? '250' : '12,5');
    if (LAB_PANEL.includes(short) && groups === 1) expect(findPanelTest(merged, short)?.sonuc).toBe(merged[0].sonuc);
  });

  it.each([
    // an abbreviation that names no other test of the list, nor a panel test
    ['Protein (idrar)', 'Protein', undefined],
    ['CRP (hs)', 'CRP', undefined],
    ['CRP (Kalitatif)', 'CRP', undefined],
    // the same abbreviation in another specimen
    ['Glukoz (AKŞ)', 'AKŞ', 'İdrar'],
  ])('%j is another test than %j', (a, b, tup) => {
    const results = [lab({ tetkikAdi: a, tup }), lab({ tetkikAdi: b, tup: 'Biyokimya', tarih: '2026-03-13' })];
    expect(mergeLabResults(results)).toHaveLength(2);
  });

  // A name with its own abbreviation in brackets is the name alone; a bracket that holds another test or a qualifier
  // is not. The prothrombin time's ratio and an e-GFR by its equation are the one measure too.
  it.each([
    ['Sodyum (Na)', 'Sodyum', 1],
    ['Potasyum (K)', 'Potasyum', 1],
    ['Kalsiyum (Ca)', 'Kalsiyum', 1],
    ['Hemoglobin (HGB)', 'Hemoglobin', 1],
    ['Aspartat aminotransferaz (AST)', 'Aspartat aminotransferaz', 1],
    ['Procalcitonin (PCT)', 'Procalcitonin', 1],
    ['Gama glutamil transferaz (GGT)', 'Gama glutamil transferaz', 1],
    ['Hematokrit (HCT)', 'Hematokrit', 1],
    ['PT-INR', 'INR', 1],
    ['e-GFR (CKD-EPI)', 'e-GFR', 1],
    ['e-GFR (MDRD)', 'e-GFR', 1],
    ['Bilirubin (D)', 'Bilirubin', 2],
    ['Troponin T (hs)', 'Troponin T', 2],
    ['Hemoglobin (A1c)', 'Hemoglobin', 2],
    ['Kalsiyum (iyonize)', 'Kalsiyum', 2],
    ['Kolesterol (HDL)', 'Kolesterol', 2],
  ])('%j beside %j: %i series', (a, b, series) => {
    for (const [older, newer] of [
      [a, b],
      [b, a],
    ]) {
      const results = [
        lab({ tetkikAdi: older, sonuc: '1', tarih: '2026-03-10 06:00' }),
        lab({ tetkikAdi: newer, sonuc: '2', tarih: '2026-03-12 06:00' }),
      ];
      const merged = mergeLabResults(results);
      expect(merged).toHaveLength(series);
      if (series === 1) expect(merged[0].sonuc).toBe('2');
    }
  });

  // An analyser's names of the panel's counts and a name written with its synonym fill the panel's row alone.
  it.each([
    ['NE#', 'NEU#'],
    ['Nötrofil (#)', 'NEU#'],
    ['Nötrofil (Mutlak)', 'NEU#'],
    ['LY#', 'LYM#'],
    ['Lenfosit (#)', 'LYM#'],
    ['Mutlak Nötrofil', 'NEU#'],
    ['NEUT# (mutlak)', 'NEU#'],
    ['Lenfosit mutlak sayısı', 'LYM#'],
    ['GPT', 'ALT'],
    ['LD', 'LDH'],
    ['ALT/SGPT', 'ALT'],
    ['SGPT/ALT', 'ALT'],
  ])('%j fills the row of %s', (name, panel) => {
    const merged = mergeLabResults([lab({ tetkikAdi: name, sonuc: '0,4' })]);
    expect(findPanelTest(merged, panel)?.sonuc).toBe('0,4');
    expect(shownName(name)).toBe(panel);
  });

  it.each([
    ['Nötrofil (%)', 'NEU#'],
    ['BUN/Kreatinin', 'Kreatinin'],
  ])('%j is no %s', (name, panel) => {
    expect(findPanelTest(mergeLabResults([lab({ tetkikAdi: name })]), panel)).toBeUndefined();
  });

  it('a panel test written only under its full name is found and shown by the panel name', () => {
    const merged = mergeLabResults([lab({ tetkikAdi: 'C-Reaktif Protein (CRP)', sonuc: '250' })]);
    expect(findPanelTest(merged, 'CRP')?.sonuc).toBe('250');
    expect(shownName('C-Reaktif Protein (CRP)')).toBe('CRP');
  });

  it('a qualifier of another kind names another test', () => {
    expect(testName('CRP (hs)')).toBe('crp (hs)');
    expect(mergeLabResults([lab({ tetkikAdi: 'CRP' }), lab({ tetkikAdi: 'CRP (hs)' })])).toHaveLength(2);
  });

  it('every series of a panel test stands, the newest first; a body fluid only without a blood one', () => {
    const merged = mergeLabResults([
      lab({ tetkikAdi: 'CRP', birim: 'mmol/L', sonuc: '1,2', tarih: '2026-03-12' }),
      lab({ tetkikAdi: 'CRP (hs)', birim: 'mg/L', sonuc: '8', tarih: '2026-03-13' }),
      lab({ tetkikAdi: 'CRP', birim: 'mg/L', sonuc: '30', tarih: '2026-03-14' }),
      lab({ tetkikAdi: 'CRP, plevra', sonuc: '90', tarih: '2026-03-15' }),
    ]);
    expect(findPanelTests(merged, 'CRP').map((r) => [r.tetkikAdi, r.sonuc])).toEqual([
      ['CRP', '30'],
      ['CRP (hs)', '8'],
      ['CRP', '1,2'],
    ]);
    const fluid = mergeLabResults([lab({ tetkikAdi: 'CRP, plevra', sonuc: '90' })]);
    expect(findPanelTests(fluid, 'CRP').map((r) => r.sonuc)).toEqual(['90']);
  });
});

// A test's values written in units a known factor turns into one another are one series: the newest leads the row
// and the chart in its unit; an earlier value keeps the unit it was written in, and is coloured and charted as the
// row's unit reads it.
describe('one series in units a known factor joins', () => {
  it.each([
    ['CRP', 'mg/dL', '2,5', 'mg/L', 25],
    ['CRP', 'MG/DL', '2,5', 'mg/l', 25],
    ['Kreatinin', 'mg/dL', '1,1', 'µmol/L', 97.24],
    ['Kreatinin', 'µmol/L', '88,4', 'mg/dL', 1],
    ['WBC', '/mm³', '8500', '10^3/µL', 8.5],
    ['WBC', '10^9/L', '8,5', '10³/µL', 8.5],
    ['PLT', 'x10³/µL', '150', 'K/uL', 150],
    ['Procalcitonin', 'µg/L', '0,4', 'ng/mL', 0.4],
    ['ALT', 'µkat/L', '0,5', 'U/L', 30],
    ['ALT', 'IU/L', '30', 'U/L', 30],
    ['LDH', 'µkat/L', '4,5', 'Ü/L', 270],
    ['e-GFR', 'mL/min/1.73m²', '60', 'mL/dk/1,73 m²', 60],
  ])('%s in %j (%s) beside the newer in %j: one series, %s in its unit', (test, older, value, newer, inRow) => {
    const results = [
      lab({ tetkikAdi: test, birim: older, sonuc: value, tarih: '2026-03-10 06:00' }),
      lab({ tetkikAdi: test, birim: newer, sonuc: '1', tarih: '2026-03-12 06:00' }),
      lab({ tetkikAdi: test, birim: newer, sonuc: '2', tarih: '2026-03-11 06:00' }),
    ];
    const merged = mergeLabResults(results);
    expect(merged).toHaveLength(1);
    const [row] = merged;
    expect([row.sonuc, row.birim]).toEqual(['1', newer]);
    expect(row.history).toEqual([
      { sonuc: '2', tarih: '2026-03-11 06:00' },
      { sonuc: value, tarih: '2026-03-10 06:00', birim: older },
    ]);
    expect(findPanelTest(merged, test)?.sonuc).toBe('1');
    expect(seriesOf(row).map((p) => Math.round(p.value * 100) / 100)).toEqual([inRow, 2, 1]);
  });

  it('colours an earlier value as its row reads it: CRP 2,5 mg/dL is 25 mg/L, high against 0-5 mg/L', () => {
    expect(classifyValue('2,5', '0-5', 'comma', unitFactor('mg/dL', 'mg/L'))).toBe('high');
    expect(classifyValue('0,3', '0-5', 'comma', unitFactor('mg/dL', 'mg/L'))).toBe('normal');
    // a value no factor turns into its row's unit is not coloured
    expect(classifyValue('90', '0-5', 'comma', null)).toBe('normal');
  });

  it('a method in brackets joins its test: the newest CRP leads, whichever name and unit it came under', () => {
    const results = [
      lab({ tetkikAdi: 'CRP (Türbidimetrik)', birim: 'mg/L', sonuc: '180', tarih: '2026-03-10 06:00' }),
      lab({ tetkikAdi: 'CRP (Türbidimetrik)', birim: 'mg/L', sonuc: '120', tarih: '2026-03-11 06:00' }),
      lab({ tetkikAdi: 'CRP', birim: 'mg/dL', sonuc: '4,2', tarih: '2026-03-13 06:00' }),
      lab({ tetkikAdi: 'CRP (İmmünoturbidimetrik)', birim: 'mg/L', sonuc: '60', tarih: '2026-03-12 06:00' }),
    ];
    const merged = mergeLabResults(results);
    expect(merged).toHaveLength(1);
    expect([merged[0].sonuc, merged[0].birim]).toEqual(['4,2', 'mg/dL']);
    expect(trendTests(results).map((t) => [t.name, t.points.map((p) => p.value)])).toEqual([['CRP', [18, 12, 6, 4.2]]]);
  });

  // Names and methods as other laboratories write them: the newest value, under such a name, leads the panel row and
  // the chart of its test. A manual count and a point-of-care result are series of their own, as laboratories keep
  // them, each in the row (newest first) with too few points to chart; a plateletcrit in % is no procalcitonin.
  it.each([
    ['Procalcitonin', 'PCT', 'ng/mL', 1, ['3']],
    ['Procalcitonin', 'PCT (ECLIA)', 'ng/mL', 1, ['3']],
    ['Procalcitonin', 'PCT', '%', 2, ['2']],
    ['e-GFR', 'GFR (CKD-EPI)', 'mL/dk/1,73m²', 1, ['3']],
    ['e-GFR', 'eGFR-CKD-EPI 2021', 'mL/dk/1,73m²', 1, ['3']],
    ['LDH', 'Laktik Dehidrogenaz', 'U/L', 1, ['3']],
    ['WBC', 'White Blood Cell', '10^3/µL', 1, ['3']],
    ['Kreatinin', 'Kreatinin (Kompanse Jaffe)', 'mg/dL', 1, ['3']],
    ['Kreatinin', 'Kreatinin (IDMS izlenebilir)', 'mg/dL', 1, ['3']],
    ['CRP', 'CRP (Lateks)', 'mg/L', 1, ['3']],
    ['CRP', 'CRP (Nefelometri)', 'mg/L', 1, ['3']],
    ['CRP', 'CRP (Lateks Türbidimetri)', 'mg/L', 1, ['3']],
    ['PLT', 'PLT (Empedans)', '10^3/µL', 1, ['3']],
    ['PLT', 'PLT (Optik)', '10^3/µL', 1, ['3']],
    ['ALT', 'ALT (P5P ile)', 'U/L', 1, ['3']],
    ['WBC', 'WBC (Manuel)', '10^3/µL', 2, ['3', '2']],
    ['Kreatinin', 'Kreatinin (POCT)', 'mg/dL', 2, ['3', '2']],
  ])('%s, then %j in %s: %i series, the row %j', (panel, name, birim, series, row) => {
    const results = [
      lab({ tetkikAdi: panel, birim, sonuc: '1', tarih: '2026-03-10 06:00' }),
      lab({ tetkikAdi: panel, birim, sonuc: '2', tarih: '2026-03-11 06:00' }),
      lab({ tetkikAdi: name, birim, sonuc: '3', tarih: '2026-03-12 06:00' }),
    ];
    const merged = mergeLabResults(results);
    expect(merged).toHaveLength(series);
    expect(findPanelTests(merged, panel).map((r) => r.sonuc)).toEqual(row);
    const chart = trendTests(results).find((t) => t.chartable);
    expect(chart?.points.map((p) => p.value)).toEqual(series === 1 ? [1, 2, 3] : undefined);
  });
});

describe('reference classification', () => {
  it.each([
    ['12,5', '0-5', 'high'],
    ['12,5', '< 10', 'high'],
    ['12,5', '≤12,5', 'normal'],
    ['12,5', '> 20', 'low'],
    ['12,5', '≥ 3', 'normal'],
    ['12,5', 'bkz. rapor', 'normal'],
    ['2', '3,5 – 5,0', 'low'],
    ['4', '3.5—5', 'normal'],
    ['5.1', '3.5 - 5', 'high'],
    // signed bounds, in brackets or not
    ['-12,5', '-2 - +2', 'low'],
    ['-1', '-2 - 2', 'normal'],
    ['+3', '(-2)-(+2)', 'high'],
    ['-6', '-5 – -1', 'low'],
    ['0', '-5--1', 'high'],
    ['-2,5', '-3,0 - +3,0', 'normal'],
    ['NEGATIF', '0-5', 'normal'],
    ['<0,1', '0-5', 'normal'],
    ['7', undefined, 'normal'],
  ])('%j against %j is %s', (value, range, cls) => expect(classifyValue(value, range)).toBe(cls));
});

// Numbers as laboratories write them: a writer groups thousands with one separator and writes decimals with the
// other. Each value is written by each writer, beside a range written by the same writer; the reading takes the
// laboratory's style from what its texts show and reads every value as written, and so colours it right.
describe('numbers as the laboratory writes them', () => {
  interface Writer {
    name: string;
    group: string;
    decimal: string;
  }
  const TURKISH: Writer = { name: 'Turkish', group: '.', decimal: ',' };
  const UNGROUPED: Writer = { name: 'Turkish without groups', group: '', decimal: ',' };
  const POINT: Writer = { name: 'decimal point', group: ',', decimal: '.' };
  const SPACED: Writer = { name: 'Turkish with spaced thousands', group: ' ', decimal: ',' };
  const THIN: Writer = { name: 'Turkish with thin-spaced thousands', group: '\u202f', decimal: ',' };
  const POINT_SPACED: Writer = { name: 'decimal point with spaced thousands', group: ' ', decimal: '.' };
  const write = (w: Writer, v: number): string => {
    const [whole, part] = String(v).split('.');
    const grouped = whole.replace(/\B(?=(\d{3})+$)/g, w.group);
    return part === undefined ? grouped : `${grouped}${w.decimal}${part}`;
  };
  // values with one to three groups of thousands, three decimals, decimals of other lengths, and both
  const VALUES = [7, 1250, 12500, 250000, 1250000, 1.25, 12.5, 0.25, 1.125, 0.005, 1250.5, 12500.75];
  // ranges: none, without a separator, with decimals, with thousands, as each writer writes them
  const RANGES: [string, (w: Writer) => string | undefined, [number, number] | null][] = [
    ['no range', () => undefined, null],
    ['a whole-number range', () => '0-500', [0, 500]],
    ['a decimal range', (w) => `${write(w, 0.5)}-${write(w, 1.5)}`, [0.5, 1.5]],
    ['a range in thousands', (w) => `${write(w, 4000)}-${write(w, 10000)}`, [4000, 10000]],
  ];
  const expected = (v: number, r: [number, number] | null) =>
    !r ? 'normal' : v > r[1] ? 'high' : v < r[0] ? 'low' : 'normal';

  const turkish: [string, number, string, string | undefined, string][] = [];
  const TURKISH_WRITERS = [TURKISH, UNGROUPED, SPACED, THIN];
  for (const w of TURKISH_WRITERS)
    for (const v of VALUES)
      for (const [how, range, bounds] of RANGES) turkish.push([w.name, v, how, range(w), expected(v, bounds)]);
  // A number of one spaced group ("1 250") is a thousands grouping only when the texts show spaced groups beyond
  // doubt (a range in thousands, a value of two groups); elsewhere it is left unread and uncoloured.
  const spacedOnce = (w: Writer, text: string) => /\s/.test(w.group) && text.split(w.group).length === 2;
  it.each(turkish)('%s: %d beside %s (%j) is read exactly and is %s', (writer, v, how, range, cls) => {
    const w = TURKISH_WRITERS.find((x) => x.name === writer)!;
    const text = write(w, v);
    const style = numberStyle([text], range);
    const doubted = spacedOnce(w, text) && how !== 'a range in thousands';
    expect(readLabNumber(text, style)?.value).toBe(doubted ? undefined : v);
    expect(classifyValue(text, range)).toBe(doubted ? 'normal' : cls);
    if (doubted) {
      const shown = numberStyle([text, write(w, 1250000)], range);
      expect(readLabNumber(text, shown)?.value).toBe(v);
      expect(classifyValue(text, range, shown)).toBe(cls);
    }
  });

  // A laboratory writing the decimal point is known by a text that shows it: its range, or another of its values.
  const point: [string, number, string, string[], string | undefined, string][] = [];
  for (const w of [POINT, POINT_SPACED]) {
    for (const v of VALUES) {
      for (const [how, range, bounds] of RANGES.slice(2)) {
        if (how === 'a range in thousands')
          point.push([w.name, v, 'another value', ['0.35'], range(w), expected(v, bounds)]);
        else point.push([w.name, v, how, [], range(w), expected(v, bounds)]);
      }
    }
  }
  it.each(point)('%s: %d, shown by %s, is read exactly', (writer, v, _, series, range, cls) => {
    const w = writer === POINT.name ? POINT : POINT_SPACED;
    const text = write(w, v);
    const style = numberStyle([text, ...series], range);
    expect(style).toMatch(/^point/);
    const doubted = spacedOnce(w, text) && !style.endsWith('spaced');
    expect(readLabNumber(text, style)?.value).toBe(doubted ? undefined : v);
    expect(classifyValue(text, range, style)).toBe(doubted ? 'normal' : cls);
  });

  it.each([
    // the laboratory's own examples: a thousands dot is no decimal point
    ['1.250', '0-500', 'high'],
    ['1.500', '10-291', 'high'],
    ['12.500', '4.000-10.000', 'high'],
    ['12.500', '4-10', 'high'],
    ['1.250.000', '150.000-400.000', 'high'],
    // a dot before other than three digits, or after a 0 or four digits, is a decimal point
    ['1.25', '0-500', 'normal'],
    ['12.5', '4-10', 'high'],
    ['0.250', '0-0,5', 'normal'],
    ['1250.500', '0-500', 'high'],
    // both separators: the last one is the decimal one
    ['1.250,5', '0-1.000', 'high'],
    ['1,250.5', '0-1,000.0', 'high'],
  ])('%j against %j is %s', (value, range, cls) => expect(classifyValue(value, range)).toBe(cls));

  it.each(['1.2.3', '12.03.2025', '1.2500.000', '0.250.000', '1.250,5.3', '1,25.000'])('%j is no number', (text) =>
    expect(readLabNumber(text)).toBeNull(),
  );

  // Spaces that group no thousands are no part of the number: the number is the digits before them.
  it.each([
    ['1 25', 1],
    ['1 2500', 1],
    ['1250 500', 1250],
    ['12 mg/L', 12],
    ['1 250 000', 1250000],
  ])('%j reads %d', (text, value) => expect(readLabNumber(text)?.value).toBe(value));

  // Two numbers side by side ("138 142"), a count whose superscript was lost ("8 103/µL"): a space before three
  // digits is no thousands grouping unless the test's texts show such grouping. Left unread, the value is neither
  // coloured nor charted.
  it.each([
    ['138 142', '135-145', []],
    ['8 103/µL', '4-10', []],
    ['7 109/L', '4-10', []],
    ['1 250', '150-400', ['980', '1100']],
    ['H 1 250', '150-400', []],
    ['12 500,5', '0-500', []],
  ])('%j against %j, beside %j, is no number', (value, range, others) => {
    const results = [
      lab({ sonuc: value, referansAralik: range, tarih: '2026-03-16 08:00' }),
      ...others.map((sonuc, i) => lab({ sonuc, referansAralik: range, tarih: `2026-03-1${i} 08:00` })),
    ];
    const [m] = mergeLabResults(results);
    expect(m.sonuc).toBe(value);
    expect(readLabNumber(value, labStyle(m))).toBeNull();
    expect(classifyValue(value, range, labStyle(m))).toBe('normal');
    expect(seriesOf(m).map((p) => p.value)).toEqual(others.map(Number));
  });

  it.each([
    ['250 000', '150 000-400 000', [], 250000],
    ['1 250', '150-400', ['1 100 000'], 1250],
    ['450 000', undefined, ['1 250 000'], 450000],
  ])('%j against %j, beside %j, reads %d: the texts show spaced thousands', (value, range, others, read) => {
    const [m] = mergeLabResults([
      lab({ sonuc: value, referansAralik: range, tarih: '2026-03-16 08:00' }),
      ...others.map((sonuc) => lab({ sonuc, referansAralik: range, tarih: '2026-03-12 08:00' })),
    ]);
    expect(readLabNumber(value, labStyle(m))?.value).toBe(read);
    expect(seriesOf(m).at(-1)?.value).toBe(read);
  });

  // A flag written before or after a value is no part of it: the value is read, charted and coloured by its range
  // as without the flag.
  const FLAGS = [
    'H ',
    'L ',
    'HH ',
    'LL ',
    'Y ',
    'D ',
    'K ',
    '(K) ',
    '(*) ',
    '(*)',
    '* ',
    '*',
    '** ',
    '(H) ',
    '(L)',
    '↑ ',
    '↓',
    '! ',
  ];
  const FLAGGED: [string, string, string, string][] = [];
  for (const flag of FLAGS)
    for (const [value, range, cls] of [
      ['152', '135-145', 'high'],
      ['2,1', '3,5-5,1', 'low'],
      ['1.250', '0-500', 'high'],
      ['1 250 000', '0-500', 'high'],
      ['-12,5', '-2 - +2', 'low'],
      ['> 200', '0-5', 'high'],
    ])
      FLAGGED.push([flag, value, range, cls]);
  it.each(FLAGGED)('flag %j before %j against %j: %s', (flag, value, range, cls) => {
    expect(readLabNumber(`${flag}${value}`)).toEqual(readLabNumber(value));
    expect(classifyValue(`${flag}${value}`, range)).toBe(cls);
    const [m] = mergeLabResults([lab({ sonuc: `${flag}${value}`, referansAralik: range })]);
    expect(seriesOf(m).map((p) => p.value)).toEqual([readLabNumber(value)!.value]);
  });

  it.each(['Hemolizli', 'H', 'Hb 10', 'HH', 'Lipemik 5', 'D-dimer 500', 'Y', '(*)', 'HL 5', 'LH 5', '(HL) 5', 'K'])(
    '%j starts with no number',
    (text) => expect(readLabNumber(text)).toBeNull(),
  );

  it('texts that show both styles leave a value that may be either unread and uncoloured, and read the others', () => {
    const style = numberStyle(['12.5', '3,2'], '0-500');
    expect(style).toBe('unclear');
    expect(readLabNumber('1.250', style)).toBeNull();
    expect(classifyValue('1.250', '0-500', style)).toBe('normal');
    expect(classifyValue('600', '0-500', style)).toBe('high');
    expect(classifyValue('0,25', '0,5-1,5', style)).toBe('low');
    expect(parseRange('4.000-10.000', style)).toBeNull();
  });

  it.each([
    ['> 200', '0-5', { value: 200, bound: '>' }, 'high'],
    ['>200', '< 5', { value: 200, bound: '>' }, 'high'],
    ['≥ 1.000', '0-500', { value: 1000, bound: '>' }, 'high'],
    ['<0,05', '0,1-1', { value: 0.05, bound: '<' }, 'low'],
    ['<0,1', '0-5', { value: 0.1, bound: '<' }, 'normal'],
    ['> 3', '0-5', { value: 3, bound: '>' }, 'normal'],
  ])('%j is a bound: against %j it is coloured only when the bound is out', (text, range, read, cls) => {
    expect(readLabNumber(text)).toEqual(read);
    expect(classifyValue(text, range)).toBe(cls);
  });
});

// A value that may be a thousands group or three decimals ("11.400"), in a row whose texts show both the decimal comma
// and the decimal point, is settled by rule: a count of single things per volume is whole; else the reading of the
// size of the row's other values (turned into its unit), when it is at least ten times nearer to it than the other;
// else it is left unread. Once read it is coloured and charted as any other value.
describe('a thousands group or three decimals, in a row of both styles', () => {
  // [what, the value (the newest) and its unit, the others (older) and theirs, read as]
  it.each([
    [
      'a count per mm³ is whole',
      ['11.400', '/mm³'],
      [
        ['9,8', '10³/µL'],
        ['10.2', '10³/µL'],
      ],
      11400,
    ],
    [
      'a count per µL is whole, whichever separator',
      ['11,400', '/µL'],
      [
        ['9.8', '10³/µL'],
        ['10,2', '10³/µL'],
      ],
      11400,
    ],
    [
      'cells per mm³ written in words',
      ['1.250', 'hücre/mm3'],
      [
        ['0,5', '10^3/µL'],
        ['0.8', '10^3/µL'],
      ],
      1250,
    ],
    [
      'a count in thousands is not whole: its size',
      ['11.400', '10³/µL'],
      [
        ['9,8', '10³/µL'],
        ['10.2', '10³/µL'],
      ],
      11.4,
    ],
    [
      'an enzyme of the size of its row',
      ['1.250', 'U/L'],
      [
        ['245,5', 'U/L'],
        ['310.2', 'U/L'],
      ],
      1250,
    ],
    [
      'a concentration of the size of its row',
      ['1.250', 'mg/L'],
      [
        ['0,35', 'mg/L'],
        ['0.9', 'mg/L'],
      ],
      1.25,
    ],
    [
      'the others turned into its unit',
      ['1.250', 'U/L'],
      [
        ['4,5', 'µkat/L'],
        ['5.2', 'µkat/L'],
      ],
      1250,
    ],
    [
      'half way between both sizes: unread',
      ['1.250', 'U/L'],
      [
        ['30,5', 'U/L'],
        ['40.5', 'U/L'],
      ],
      null,
    ],
    [
      'only bounds beside it and no range: unread',
      ['1.250', 'U/L'],
      [
        ['> 2,5', 'U/L'],
        ['< 0.5', 'U/L'],
      ],
      null,
    ],
  ])('%s: %j beside %j reads %s', (_, [sonuc, birim], others, read) => {
    const results = [
      lab({ tetkikAdi: 'Test', sonuc, birim, tarih: '2026-03-14 06:00' }),
      ...others.map(([v, u], i) => lab({ tetkikAdi: 'Test', sonuc: v, birim: u, tarih: `2026-03-1${3 - i} 06:00` })),
    ];
    const [row] = mergeLabResults(results);
    expect(labStyle(row)).toBe('unclear');
    expect(rowNumber(row, row)?.value ?? null).toBe(read);
    // the chart holds it exactly when it is read
    expect(seriesOf(row).some((p) => p.today)).toBe(read !== null);
  });

  it('a range written with thousands dots in a row of both styles is read as its unit counts', () => {
    const [row] = mergeLabResults([
      lab({ tetkikAdi: 'WBC', sonuc: '11.400', birim: '/mm³', referansAralik: '4.000-10.000', tarih: '2026-03-14' }),
      lab({ tetkikAdi: 'WBC', sonuc: '9,8', birim: '10³/µL', tarih: '2026-03-13' }),
      lab({ tetkikAdi: 'WBC', sonuc: '10.2', birim: '10³/µL', tarih: '2026-03-12' }),
    ]);
    expect(rowRange(row)).toEqual({ low: 4000, high: 10000 });
    expect(seriesOf(row).map((p) => p.value)).toEqual([10200, 9800, 11400]);
    expect([rowClass(row, row), ...row.history.map((h) => rowClass(row, h))]).toEqual(['high', 'normal', 'high']);
  });
});

describe('history cut at a long gap', () => {
  const h = (...dates: string[]) => dates.map((tarih) => ({ sonuc: '1', tarih }));
  it.each([
    ['no gap above ten days', '2026-03-12', ['2026-03-10', '2026-03-08', '2026-03-06', '2026-03-01'], 4],
    ['eleven days to the first entry drops it', '2026-03-12', ['2026-03-01'], 0],
    ['cut between entries', '2026-03-30', ['2026-03-28', '2026-03-10'], 1],
    ['undated entries never cut', '2026-03-12', ['?', '2026-03-05', ''], 3],
    [
      'undated current: the walk starts at the first dated entry',
      'bilinmiyor',
      ['2026-01-01', '2025-12-30', '2025-11-01'],
      2,
    ],
  ])('%s', (_, current, dates, kept) => expect(cutHistoryAtGap(current, h(...dates))).toHaveLength(kept));
});

describe('screening', () => {
  it.each([
    ['SARS-CoV-2 Ag: negatif', ['SARS-CoV-2 Ag: negatif']],
    ['Influenza A negatif, Influenza B pozitif', ['Influenza A negatif', 'Influenza B pozitif']],
    ['A; B;;C', ['A', 'B', 'C']],
    ['RSV/Adeno', ['RSV', 'Adeno']],
    ['1,5', ['1,5']],
  ])('chips of %j', (value, chips) => expect(splitChips(value)).toEqual(chips));

  // the reading of resultReading.test.ts; an organism that grew makes the swab positive whatever its words
  it.each([
    ['Üreme yok', 'negative'],
    ['ÜREME  OLMADI', 'negative'],
    ['VRE saptanmadı', 'negative'],
    ['Negative', 'negative'],
    ['Üreme oldu: E. faecium', 'positive'],
    ['VRE (+)', 'positive'],
    ['POZITIF', 'positive'],
    ['Çalışılıyor', 'undecided'],
    ['', 'undecided'],
    ['Enterococcus faecium (VRE) izole edildi', 'positive'],
    ['Koagülaz negatif stafilokok üredi', 'positive'],
    ['Kontaminasyon', 'undecided'],
    // no growth so far is no negative swab; a phenotype denied beside its organism leaves the organism grown
    ['Ön rapor: üreme yok', 'undecided'],
    ['Enterococcus faecium, VRE negatif', 'positive'],
    ['VRE negatif', 'negative'],
    // the carrier said with "var", whatever its abbreviation
    ['VRE yok, CRE var', 'positive'],
    ['VRE: Yok\nKRE: Var', 'positive'],
    ['CRE var', 'positive'],
    ['VRE yok, CRE yok', 'negative'],
  ])('swab %j is %s', (sonuc, status) => expect(swabStatus({ sonuc })).toBe(status));

  // growth of the carrier's organism whose resistance, the carrier's mark, is still being tested is no carrier yet;
  // named, or on a swab that screens for none, it stands
  it.each([
    ['VRE Taraması', 'Enterokok üredi, vankomisin duyarlılığı çalışılıyor.', 'undecided'],
    ['MRSA Taraması', 'S. aureus üredi; metisilin direnci çalışılmaktadır', 'undecided'],
    ['CRE Taraması', 'Klebsiella pneumoniae izole edildi, karbapenem duyarlılığı devam ediyor', 'undecided'],
    ['VRE Taraması', 'VRE üredi (E. faecium), antibiyogram devam ediyor', 'positive'],
    ['VRE Taraması', 'Enterococcus faecium üredi, vankomisin dirençli', 'positive'],
    ['Rektal sürüntü', 'Enterokok üredi, vankomisin duyarlılığı çalışılıyor.', 'positive'],
  ])('%s: %j is %s', (tetkikAdi, sonuc, status) => expect(swabStatus({ sonuc, tetkikAdi })).toBe(status));

  it('a swab with an empty text and an organism that grew is positive', () => {
    const kpc = { organizma: 'Klebsiella pneumoniae (KPC)', antibiyogramlar: [] };
    expect(swabStatus({ sonuc: '', organizmalar: [kpc] })).toBe('positive');
  });

  it.each([
    ['VRE-Rektal Sürüntü Kültürü', 'VRE'],
    ['CRE-REKTAL SÜRÜNTÜ KÜLTÜRÜ ', 'CRE'],
    ['Rektal sürüntü', 'Rektal sürüntü'],
  ])('swab label of %j', (name, label) => expect(swabLabel(name)).toBe(label));
});
