// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  CHART,
  antibioticName,
  barHoverText,
  chartFrame,
  drugBars,
  drugList,
  hoverBoxAt,
  hoverStrips,
  initialTest,
  niceStep,
  pointClass,
  pointText,
  shortDrugName,
  tickLabels,
  toggleDrug,
  isDrugVisible,
  trendArrow,
  trendTests,
  xLabelIndices,
  yScale,
  yTicks,
  type Point,
} from './chart';
import { parseRange } from './labs';
import type { LabResult, Order } from './types';

const lab = (
  tetkikAdi: string,
  sonuc: string,
  tarih: string,
  onceki: { sonuc: string; tarih: string }[] = [],
): LabResult => ({
  tetkikAdi,
  sonuc,
  tarih,
  onceki,
});

describe('series and test order', () => {
  it('needs three readable points; an unreadable date or value leaves a point out', () => {
    const tests = trendTests([
      lab('WBC', '9,1', '2026-03-12 08:00', [
        { sonuc: '8', tarih: '2026-03-11' },
        { sonuc: '7', tarih: '2026-03-10' },
      ]),
      lab('CRP', '40', '2026-03-12', [
        { sonuc: '30', tarih: 'dün' },
        { sonuc: '20', tarih: '2026-03-10' },
      ]),
      lab('CRP (hs)', 'bkz', '2026-03-12', [
        { sonuc: '1', tarih: '2026-03-11' },
        { sonuc: '2', tarih: '2026-03-10' },
      ]),
      lab('Albümin', '3', '2026-03-12'),
      lab('Açlık şekeri', '90', '2026-03-12'),
    ]);
    expect(tests.map((t) => [t.name, t.points.length, t.chartable])).toEqual([
      ['CRP', 2, false],
      ['CRP (hs)', 2, false],
      ['WBC', 3, true],
      ['Açlık şekeri', 1, false],
      ['Albümin', 1, false],
    ]);
    const wbc = tests[2];
    expect(wbc.points.map((p) => [p.value, p.today])).toEqual([
      [7, false],
      [8, false],
      [9.1, true],
    ]);
    expect(initialTest(tests, 'CRP')?.name).toBe('WBC');
    expect(initialTest(tests)?.name).toBe('WBC');
  });

  it('charts every value of a test once, from every tube it came in and in its unit, the newest last', () => {
    const tube = (tup: string, r: LabResult, birim = 'mg/L'): LabResult => ({ ...r, tup, birim });
    const tests = trendTests([
      tube('Biyokimya', lab('CRP', '12,5', '2026-03-12 06:00', [{ sonuc: '40', tarih: '2026-03-11 06:00' }])),
      tube('Acil Biyokimya', lab('CRP', '250', '2026-03-14 03:10')),
      // the same value written in mg/dL by another tube of the same moment, and an earlier one
      tube('Biyokimya', lab('CRP', '1,25', '2026-03-12 06:00', [{ sonuc: '9,6', tarih: '2026-03-10 06:00' }]), 'mg/dL'),
    ]);
    expect(tests.map((t) => [t.name, t.chartable, t.lab.birim, t.points.map((p) => p.value)])).toEqual([
      ['CRP', true, 'mg/L', [96, 40, 12.5, 250]],
    ]);
  });

  it('keeps a series in a unit no factor turns into the other apart, each on a chart of its own, the newest first', () => {
    const tests = trendTests([
      { ...lab('CRP', '1,2', '2026-03-12 06:00', [{ sonuc: '1,5', tarih: '2026-03-11 06:00' }]), birim: 'mmol/L' },
      { ...lab('CRP', '30', '2026-03-14 06:00', [{ sonuc: '40', tarih: '2026-03-13 06:00' }]), birim: 'mg/L' },
    ]);
    expect(tests.map((t) => [t.name, t.points.map((p) => p.value)])).toEqual([
      ['CRP (mg/L)', [40, 30]],
      ['CRP (mmol/L)', [1.5, 1.2]],
    ]);
  });

  it('a test ordered urgently is the same series, and the test chosen on one patient stays chosen', () => {
    const tests = trendTests([
      lab('CRP', '12,5', '2026-03-12 06:00', [{ sonuc: '40', tarih: '2026-03-11 06:00' }]),
      lab('CRP (Acil)', '250', '2026-03-14 03:10'),
      lab('WBC', '9', '2026-03-12 06:00', [
        { sonuc: '8', tarih: '2026-03-11 06:00' },
        { sonuc: '7', tarih: '2026-03-10 06:00' },
      ]),
    ]);
    // shown by the panel's name, whichever name its newest value came under
    expect(tests.map((t) => [t.name, t.points.map((p) => p.value)])).toEqual([
      ['CRP', [40, 12.5, 250]],
      ['WBC', [7, 8, 9]],
    ]);
    expect(initialTest([...tests].reverse(), 'CRP (Acil)')?.name).toBe('CRP');
    expect(initialTest([...tests].reverse(), 'crp')?.name).toBe('CRP');
  });

  it('plots each value as its laboratory writes numbers: a thousands dot is no decimal point', () => {
    const dimer = (values: string[]) =>
      trendTests([
        {
          ...lab('D-Dimer', values[0], '2026-03-14', [
            { sonuc: values[1], tarih: '2026-03-13' },
            { sonuc: values[2], tarih: '2026-03-12' },
          ]),
          referansAralik: '0-500',
        },
      ])[0].points.map((p) => p.value);
    expect(dimer(['1.250', '900', '12.500'])).toEqual([12500, 900, 1250]);
    expect(dimer(['1.250', '0.35', '0.9'])).toEqual([0.9, 0.35, 1.25]);
    // texts in both styles: the size of the other values settles it, and where it does not the value is left out
    expect(dimer(['1.250', '0,35', '0.9'])).toEqual([0.9, 0.35, 1.25]);
    expect(dimer(['1.250', '30,5', '40.5'])).toEqual([40.5, 30.5]);
  });

  it('a value beyond a bound is a point at its bound, marked so; the series does not seem to end low', () => {
    const [crp] = trendTests([
      {
        ...lab('CRP', '>200', '2026-03-14 06:00', [
          { sonuc: '12,5', tarih: '2026-03-12 06:00' },
          { sonuc: '<0,5', tarih: '2026-03-10 06:00' },
        ]),
        referansAralik: '0-5',
      },
    ]);
    expect(crp.points.map((p) => [pointText(p), pointClass(p, parseRange('0-5', crp.style)), p.today])).toEqual([
      ['< 0,5', 'normal', false],
      ['12,5', 'high', false],
      ['> 200', 'high', true],
    ]);
    expect([crp.chartable, trendArrow(crp.points)]).toEqual([true, '↑']);
  });

  it.each([
    [[1, 2], '↑'],
    [[2, 1], '↓'],
    [[3, 3], '→'],
    [[3], ''],
  ])('trend arrow of %j', (values, arrow) => {
    const pts = values.map((value, i) => ({ value, time: i, tarih: '', today: false }));
    expect(trendArrow(pts)).toBe(arrow);
  });
});

describe('scales', () => {
  it.each([
    // values, range, bottom, top
    [[5, 5, 5], undefined, 5 - 0.12, 5 + 0.12],
    [[10, 20], undefined, 10 - 1.2, 20 + 1.2],
    [[100, 100.5], undefined, 100 - 1.206, 100.5 + 1.206], // span = 10% of the highest
    [[2, 3], '0-5', -0.6, 5.6],
    [[2, 3], '< 10', 2 - 0.96, 10 + 0.96],
    [[2, 3], '> 1', 1 - 0.24, 3 + 0.24],
  ])('Y range of %j with %j', (values, range, bottom, top) => {
    const s = yScale(values, parseRange(range));
    expect(s.bottom).toBeCloseTo(bottom, 9);
    expect(s.top).toBeCloseTo(top, 9);
  });

  it.each([
    [0, 5, 1],
    [0, 10, 2],
    [0, 20, 5],
    [0, 40, 10],
    [4.88, 5.12, 0.05],
    [0, 1000, 200],
  ])('step between %d and %d is %d', (b, t, step) => expect(niceStep(b, t)).toBeCloseTo(step, 12));

  it('ticks start at the first multiple at or above the bottom and reach the top', () => {
    expect(yTicks({ bottom: -0.6, top: 5.6 })).toEqual([0, 1, 2, 3, 4, 5]);
    expect(yTicks({ bottom: -13, top: 47 })).toEqual([-10, 0, 10, 20, 30, 40]);
    expect(yTicks({ bottom: 4.88, top: 5.12 })).toEqual([4.9, 4.95, 5, 5.05, 5.1]);
    expect(yTicks({ bottom: 0, top: 10 })).toEqual([0, 2, 4, 6, 8, 10]);
  });

  // one precision per axis, the one its step needs, with the decimal comma
  it.each([
    [{ bottom: -20, top: 260 }, ['0', '50', '100', '150', '200', '250']],
    [{ bottom: 4.88, top: 5.12 }, ['4,90', '4,95', '5,00', '5,05', '5,10']],
    [{ bottom: -0.6, top: 5.6 }, ['0', '1', '2', '3', '4', '5']],
    [{ bottom: 0.1, top: 1.3 }, ['0,2', '0,4', '0,6', '0,8', '1,0', '1,2']],
    [{ bottom: -13, top: 47 }, ['-10', '0', '10', '20', '30', '40']],
  ])('tick labels of %j', (scale, labels) => expect(tickLabels(yTicks(scale))).toEqual(labels));

  it.each([
    [1, [0]],
    [5, [0, 1, 2, 3, 4]],
    [6, [0, 1, 2, 3, 4, 5]],
    [7, [0, 2, 4, 6]],
    [13, [0, 3, 6, 9, 12]],
    [14, [0, 3, 6, 9, 12, 13]],
  ])('X labels of %d points', (n, idx) => expect(xLabelIndices(n)).toEqual(idx));
});

const pts = (...days: number[]): Point[] =>
  days.map((d, i) => ({ tarih: '', time: Date.UTC(2026, 2, d), value: i, today: i === days.length - 1 }));

describe('geometry', () => {
  const points = pts(1, 6, 11);
  const frame = chartFrame(points, { bottom: 0, top: 10 }, 800);

  it('maps time and value onto the plot', () => {
    expect(frame.x(points[0].time)).toBe(CHART.left);
    expect(frame.x(points[2].time)).toBe(800 - CHART.right);
    expect(frame.x(points[1].time)).toBeCloseTo((CHART.left + 800 - CHART.right) / 2, 9);
    expect(frame.y(10)).toBe(CHART.top);
    expect(frame.y(0)).toBe(CHART.height - CHART.bottom);
  });

  it('gives every point a hover strip halfway to its neighbours', () => {
    expect(hoverStrips([50, 100, 300], frame)).toEqual([
      { from: 50, to: 75 },
      { from: 75, to: 200 },
      { from: 200, to: 782 },
    ]);
  });

  it.each([
    [100, 100, { x: 108, y: 64 }],
    [700, 20, { x: 652, y: 18 }],
  ])('hover box near (%d, %d)', (px, py, at) => expect(hoverBoxAt(px, py, 800)).toEqual(at));
});

describe('drug timeline', () => {
  it.each([
    ['ARMASEFT 1 G IV', 'Seftriakson'],
    ['iesef 1g flakon', 'Seftriakson'],
    ['PİESEFX', null], // İESEF only as a word
    ['Cipronatin 400 mg', 'Siprofloksasin'],
    ['CİPRONATİN', 'Siprofloksasin'],
    ['MEROSİD 1 G', 'Meropenem'],
    ['Meropenem 1 g', null],
    ['lumen 200 mg', 'Flukonazol'],
    ['Parasetamol 500 mg', null],
  ])('%j is %j', (name, generic) => expect(antibioticName(name)).toBe(generic));

  it.each([
    ['PARACEROL 10 MG/ML IV [İNFÜZYON]', 'PARACEROL 10'],
    ['  Clexane  [4000 IU]', 'Clexane'],
    ['Furosemid', 'Furosemid'],
  ])('short name of %j', (name, short) => expect(shortDrugName(name)).toBe(short));

  const order = (ilacAdi: string, gun: number | null, doz = ''): Order => ({
    ilacAdi,
    doz,
    gun,
    durum: '',
    baslangicTarihi: '',
  });
  const points = pts(1, 6, 11);
  const frame = chartFrame(points, { bottom: 0, top: 10 }, 800);

  it('places bars ending at the last point, clipped at the first, at least 4 px wide', () => {
    const bars = drugBars([order('MEROSİD 1 G', 5, '3x1'), order('Clexane', 30), order('AZİTRO', 0)], points, frame);
    const right = 800 - CHART.right;
    const mid = (CHART.left + right) / 2;
    expect(bars.map((b) => [b.key, b.beforeChart, Math.round(b.x), Math.round(b.width)])).toEqual([
      ['Meropenem', false, Math.round(mid), Math.round(right - mid)],
      ['Clexane', true, CHART.left, right - CHART.left],
      ['Azitromisin', false, right, 4],
    ]);
    expect(barHoverText(bars[0])).toBe('Meropenem — MEROSİD 1 G · Son doz: 3x1 · 5. gün');
    expect(barHoverText(bars[2])).toBe('Azitromisin — AZİTRO · yeni başladı');
    expect(barHoverText(bars[1])).toBe('Clexane — Clexane · 30. gün · ⚠ yatış öncesi başlamış');
  });

  it('antibiotics are visible by default, other orders only when shown; hiding again empties shown', () => {
    let choice = { hidden: [] as string[], shown: [] as string[] };
    expect(isDrugVisible(choice, 'Meropenem', true)).toBe(true);
    expect(isDrugVisible(choice, 'Meropenem 1', false)).toBe(false);
    choice = toggleDrug(choice, 'Meropenem 1', false);
    expect(choice).toEqual({ hidden: [], shown: ['Meropenem 1'] });
    choice = toggleDrug(choice, 'Meropenem 1', false);
    expect(choice).toEqual({ hidden: [], shown: [] });
    choice = toggleDrug(choice, 'Meropenem', true);
    expect(choice).toEqual({ hidden: ['Meropenem'], shown: [] });
    expect(toggleDrug(choice, 'Meropenem', true)).toEqual({ hidden: [], shown: [] });
  });

  it('lists drug keys with counts, antibiotics apart, in Turkish order', () => {
    const list = drugList([
      order('ZAVICEFTA', 1),
      order('Şurup A', 1),
      order('Cipro X', 1),
      order('MEROSİD', 1),
      order('MEROSİD 2', 2),
    ]);
    expect(list.antibiotics.map((e) => [e.label, e.count])).toEqual([
      ['Meropenem', 2],
      ['Seftazidim/Avibaktam', 1],
    ]);
    expect(list.others.map((e) => e.label)).toEqual(['Cipro X', 'Şurup A']);
  });
});
