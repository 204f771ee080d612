// Geometry of the lab trend chart: the series of a test, the scales and ticks, the hover strips, and the drug
// timeline's bars. Drawing (LabTrendChart.tsx) only turns these numbers into SVG.

import { minuteKey, utcTime } from './dates';
import {
  type MergedLab,
  type NumberStyle,
  cutHistoryAtGap,
  historyFactor,
  labStyle,
  rangeClass,
  mergeLabResults,
  panelPosition,
  type Range,
  rowNumber,
  rowRange,
  shownName,
  specimenOf,
  testName,
} from './labs';
import { compareTr } from './text';
import { fold } from './turkish';
import type { HistoryEntry, LabResult, Order } from './types';
import { converted } from './units';

export const CHART = { height: 200, top: 14, right: 18, bottom: 26, left: 50, width: 800, minPoints: 3 } as const;
export const TIMELINE = { rowHeight: 16, rowGap: 2, pad: 4, maxRows: 12 } as const;
export const BAR_COLOURS = [
  'hsl(210 80% 60%)',
  'hsl(160 70% 45%)',
  'hsl(280 65% 60%)',
  'hsl(30 80% 55%)',
  'hsl(340 70% 60%)',
  'hsl(190 70% 50%)',
];
const DAY_MS = 86_400_000;

export interface Point {
  tarih: string;
  time: number;
  value: number;
  today: boolean;
  // "> 200", "<0,05": drawn at its bound, marked as lying beyond it
  bound?: '<' | '>';
}

export interface TrendTest {
  name: string;
  lab: MergedLab;
  points: Point[];
  chartable: boolean;
  // how the test's values and range are written
  style: NumberStyle;
  // its reference range as its row reads it
  range: Range | null;
}

// A test's points in its row's unit: an earlier value written in another unit is turned into it by its factor (CRP
// 2,5 mg/dL is 25 on a chart of mg/L); one no factor turns is left out, so that a chart never mixes units.
export function seriesOf(lab: MergedLab): Point[] {
  const entries = [...cutHistoryAtGap(lab.tarih, lab.history)].reverse();
  const points: Point[] = [];
  const add = (h: HistoryEntry, today: boolean) => {
    const n = rowNumber(lab, h);
    const time = utcTime(h.tarih);
    const factor = today ? 1 : historyFactor(lab, h);
    if (n === null || time === null || factor === null) return;
    const { tarih } = h;
    const value = converted(n.value, factor);
    // (one value of one moment once, from whichever tube and in whichever unit it came)
    if (points.some((p) => p.time === time && p.value === value)) return;
    points.push(n.bound ? { tarih, time, value, today, bound: n.bound } : { tarih, time, value, today });
  };
  for (const h of entries) add(h, false);
  add(lab, true);
  return points.sort((a, b) => a.time - b.time);
}

const trendCache = new WeakMap<LabResult[], TrendTest[]>();

// Every test of the patient, in panel order and then by name, with its series (kept per list of results).
export function trendTests(results: LabResult[]): TrendTest[] {
  let tests = trendCache.get(results);
  if (!tests) trendCache.set(results, (tests = buildTrendTests(results)));
  return tests;
}

function buildTrendTests(results: LabResult[]): TrendTest[] {
  const merged = mergeLabResults(results);
  // One name, two series (in different units, or a body fluid's): each is told by what sets it apart.
  const counts = new Map<string, number>();
  const shown = (lab: MergedLab) => shownName(lab.tetkikAdi, lab.birim);
  for (const lab of merged) counts.set(shown(lab), (counts.get(shown(lab)) ?? 0) + 1);
  const nameOf = (lab: MergedLab) => {
    const name = shown(lab);
    if (counts.get(name) === 1) return name;
    const apart = specimenOf(lab) ? lab.tup || specimenOf(lab) : lab.birim || lab.tup;
    return apart ? `${name} (${apart})` : name;
  };
  // (of one name, the series with the newest value first: the one its table row leads with)
  return [...merged]
    .sort(
      (a, b) =>
        panelPosition(a.tetkikAdi, a.birim) - panelPosition(b.tetkikAdi, b.birim) ||
        compareTr(a.tetkikAdi, b.tetkikAdi) ||
        minuteKey(b.tarih) - minuteKey(a.tarih),
    )
    .map((lab) => {
      const points = seriesOf(lab);
      const chartable = points.length >= CHART.minPoints;
      return { name: nameOf(lab), lab, points, chartable, style: labStyle(lab), range: rowRange(lab) };
    });
}

// The test to show: the one chosen (by its name, else by the name a test is known by: "CRP" chosen on one patient
// is "CRP (Acil)" on the next), else the first chartable one.
export function initialTest(tests: TrendTest[], wanted?: string): TrendTest | undefined {
  let w = tests.find((t) => t.name === wanted && t.chartable);
  if (!w && wanted !== undefined) {
    const key = testName(wanted);
    w = tests.find((t) => t.chartable && testName(t.name, t.lab.birim) === key);
  }
  return w ?? tests.find((t) => t.chartable);
}

export function trendArrow(points: Point[]): '↑' | '↓' | '→' | '' {
  if (points.length < 2) return '';
  const [a, b] = points.slice(-2);
  return b.value > a.value ? '↑' : b.value < a.value ? '↓' : '→';
}

export interface YScale {
  bottom: number;
  top: number;
}

// `r`: the test's reference range, as its row reads it (rowRange)
export function yScale(values: number[], r: Range | null = null): YScale {
  let lo = Math.min(...values);
  let hi = Math.max(...values);
  if (r?.low != null) lo = Math.min(lo, r.low);
  if (r?.high != null) hi = Math.max(hi, r.high);
  const span = Math.max(hi - lo, 0.1 * Math.abs(hi), 1);
  return { bottom: lo - 0.12 * span, top: hi + 0.12 * span };
}

export function niceStep(bottom: number, top: number): number {
  const raw = (top - bottom) / 5;
  const mag = 10 ** Math.floor(Math.log10(raw));
  const r = raw / mag;
  return (r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10) * mag;
}

export function yTicks(scale: YScale): number[] {
  const step = niceStep(scale.bottom, scale.top);
  const out: number[] = [];
  const eps = step * 1e-9;
  for (let v = Math.ceil((scale.bottom - eps) / step) * step; v <= scale.top + eps; v += step) {
    out.push(Math.abs(v) < eps ? 0 : Number(v.toFixed(10)));
  }
  return out;
}

// The ticks' numbers with the Turkish decimal comma, as the tables and the hover box write numbers, all with one
// precision: the fewest decimals that write every tick exactly ("150 / 100 / 50 / 0", "4,90 / 4,95 / 5,00").
export function tickLabels(ticks: number[]): string[] {
  let decimals = 0;
  while (
    decimals < 6 &&
    !ticks.every((v) => Math.abs(Number(v.toFixed(decimals)) - v) <= 1e-9 * Math.max(1, Math.abs(v)))
  )
    decimals++;
  return ticks.map((v) => v.toFixed(decimals).replace('.', ','));
}

// Indices of the points that carry an X label: every k-th, k = max(1, ceil(n / 6)), and the last.
export function xLabelIndices(n: number): number[] {
  const k = Math.max(1, Math.ceil(n / 6));
  const out: number[] = [];
  for (let i = 0; i < n; i += k) out.push(i);
  if (n > 0 && out[out.length - 1] !== n - 1) out.push(n - 1);
  return out;
}

export interface Frame {
  width: number;
  plotLeft: number;
  plotRight: number;
  plotTop: number;
  plotBottom: number;
  x(time: number): number;
  y(value: number): number;
}

export function chartFrame(points: Point[], scale: YScale, width: number = CHART.width): Frame {
  const plotLeft = CHART.left;
  const plotRight = width - CHART.right;
  const plotTop = CHART.top;
  const plotBottom = CHART.height - CHART.bottom;
  const t0 = points[0]?.time ?? 0;
  const t1 = points[points.length - 1]?.time ?? 0;
  const dt = Math.max(t1 - t0, 1);
  const dv = scale.top - scale.bottom || 1;
  return {
    width,
    plotLeft,
    plotRight,
    plotTop,
    plotBottom,
    x: (t) => plotLeft + ((t - t0) / dt) * (plotRight - plotLeft),
    y: (v) => plotTop + ((scale.top - v) / dv) * (plotBottom - plotTop),
  };
}

// Each point's hover strip reaches halfway to its neighbours, and to the plot edges at the ends.
export function hoverStrips(xs: number[], frame: Frame): { from: number; to: number }[] {
  return xs.map((x, i) => ({
    from: i === 0 ? frame.plotLeft : (xs[i - 1] + x) / 2,
    to: i === xs.length - 1 ? frame.plotRight : (x + xs[i + 1]) / 2,
  }));
}

export const HOVER_BOX = { width: 128, height: 36 } as const;

export function hoverBoxAt(px: number, py: number, width: number): { x: number; y: number } {
  return { x: Math.min(px + 8, width - CHART.right - 130), y: Math.max(py - 36, CHART.top + 4) };
}

// A point against the range: a bounded one is out of range only when its bound is.
export function pointClass(point: Pick<Point, 'value' | 'bound'>, r: Range | null): 'high' | 'low' | 'normal' {
  return r ? rangeClass({ value: point.value, bound: point.bound ?? null }, r) : 'normal';
}

// A point's value as the chart writes it: the decimal comma, and the bound of a bounded one ("> 200").
export function pointText(point: Pick<Point, 'value' | 'bound'>): string {
  const n = String(point.value).replace('.', ',');
  return point.bound ? `${point.bound} ${n}` : n;
}

// ---- drug timeline ----

const ANTIBIOTICS: [string, string[]][] = [
  ['Seftriakson', ['ARMASEFT', 'CEPHAXON', 'DESEFİN', 'EQİCEFT', 'İESEF']],
  ['Sefazolin', ['İESPOR']],
  ['Sefotaksim', ['SEFOTAK', 'BETAKSIM', 'EQITAX']],
  ['Seftazidim/Avibaktam', ['ZAVICEFTA']],
  ['Ampisilin', ['PENBİSİN']],
  ['Ampisilin/Sulbaktam', ['ALFASİD', 'DEVASİD', 'SULCID', 'SULCİD']],
  ['Sulbaktam', ['BAKSIL']],
  ['Metronidazol', ['POLGYL', 'NIDAZOL']],
  ['Siprofloksasin', ['CİFLOSİN', 'CIPRONATIN', 'CİPRASİD', 'CİPROPOL', 'FLOTIC', 'CIPROKTAN', 'SİPROJECT']],
  ['Levofloksasin', ['LEFOX', 'FLOXİLEVO', 'LEVONAT', 'LEVONIDIN', 'LEVOXIPOLIN']],
  ['Moksifloksasin', ['MOKSILOX', 'MOKSİFLOKSASİN', 'MOXACIN', 'MOXİTEC']],
  ['Klaritromisin', ['CLAROL', 'KLAMER']],
  ['Klindamisin', ['KLINDAVER']],
  ['Azitromisin', ['AZİTRO']],
  ['Sülfametoksazol/Trimetoprim', ['BACTRİM']],
  ['Tazobaktam', ['TAZILIX']],
  ['Meropenem', ['MEROSİD']],
  ['Polimiksin', ['POLİMİSİN', 'POLYNAT']],
  ['Kolistin', ['COLIMYCIN', 'COLİTİM', 'KOLİSTATE', 'KOLİSTİPOL']],
  ['Fosfomisin', ['FOSİT']],
  ['Amikasin', ['AMİKAVER']],
  ['Tigesiklin', ['TYGEPOL']],
  ['Vankomisin', ['VANCOTEK']],
  ['Teikoplanin', ['TEKOSIT', 'TEKOSİT']],
  ['Daptomisin', ['DAPTOMAX', 'XAPTO']],
  ['Linezolid', ['LINEZOSEL']],
  ['Flukonazol', ['FLUKOPOL', 'CANDİMAX', 'TRIFLUCAN', 'ZOLAX', 'LUMEN', 'CANDISEPT']],
  ['Kaspofungin', ['CANCAS', 'CASPOPOL']],
  ['Mikafungin', ['MIXAGIN', 'MYACIT']],
  ['Anidulafungin', ['ANDULAX', 'DULAGİN', 'ERAXİS', 'FUXESİN', 'FİGOLYZ', 'MUFİNES']],
  ['Amfoterisin B', ['AMBİSOME']],
  ['Asiklovir', ['ASİRAX', 'ASİVİRAL']],
  ['Valgansiklovir', ['AVALCEPT', 'CİTOVİR']],
  ['Gansiklovir', ['MSGLOVİR', 'TAMOVİR']],
];

// Fragments compared on folded text, so "Cipronatin", "CIPRONATIN" and "CİPRONATİN" all match.
const MATCHERS: [string, ((s: string) => boolean)[]][] = ANTIBIOTICS.map(([generic, fragments]) => [
  generic,
  fragments.map((f) => {
    const ff = fold(f);
    if (f === 'İESEF') {
      const re = new RegExp(`(?<!\\p{L})${ff}(?!\\p{L})`, 'u');
      return (s: string) => re.test(s);
    }
    return (s: string) => s.includes(ff);
  }),
]);

export function antibioticName(ilacAdi: string): string | null {
  const s = fold(ilacAdi);
  for (const [generic, tests] of MATCHERS) if (tests.some((t) => t(s))) return generic;
  return null;
}

export function shortDrugName(ilacAdi: string): string {
  return ilacAdi.split('[')[0].trim().split(/\s+/).slice(0, 2).join(' ');
}

export interface DrugBar {
  index: number;
  ilacAdi: string;
  shortName: string;
  generic: string | null;
  antibiotic: boolean;
  key: string;
  doz: string;
  days: number;
  beforeChart: boolean;
  x: number;
  width: number;
}

export function drugKeyOf(o: Pick<Order, 'ilacAdi'>): { key: string; antibiotic: boolean; generic: string | null } {
  const generic = antibioticName(o.ilacAdi);
  return { key: generic ?? shortDrugName(o.ilacAdi), antibiotic: generic !== null, generic };
}

export function drugBars(orders: Order[], points: Point[], frame: Frame): DrugBar[] {
  if (points.length === 0) return [];
  const first = points[0].time;
  const last = points[points.length - 1].time;
  const out: DrugBar[] = [];
  orders.forEach((o, index) => {
    const days = Math.max(0, o.gun ?? 0);
    const start = last - days * DAY_MS;
    const x0 = frame.x(Math.max(start, first));
    const x1 = frame.x(last);
    if (x1 < frame.plotLeft || x0 > frame.plotRight) return;
    const x = Math.min(Math.max(x0, frame.plotLeft), frame.plotRight);
    const { key, antibiotic, generic } = drugKeyOf(o);
    out.push({
      index,
      ilacAdi: o.ilacAdi,
      shortName: shortDrugName(o.ilacAdi),
      generic,
      antibiotic,
      key,
      doz: o.doz,
      days,
      beforeChart: start < first,
      x,
      width: Math.max(4, x1 - x),
    });
  });
  return out;
}

export interface DrugChoice {
  hidden: string[];
  shown: string[];
}

export function isDrugVisible(choice: DrugChoice, key: string, antibiotic: boolean): boolean {
  return antibiotic ? !choice.hidden.includes(key) : choice.shown.includes(key);
}

// Showing or hiding one drug; a drug hidden by default and shown, then hidden again, leaves `shown` as it was.
export function toggleDrug(choice: DrugChoice, key: string, antibiotic: boolean): DrugChoice {
  const visible = isDrugVisible(choice, key, antibiotic);
  const without = (l: string[]) => l.filter((k) => k !== key);
  if (antibiotic) return { ...choice, hidden: visible ? [...without(choice.hidden), key] : without(choice.hidden) };
  return { ...choice, shown: visible ? without(choice.shown) : [...without(choice.shown), key] };
}

export interface DrugListEntry {
  key: string;
  label: string;
  count: number;
  antibiotic: boolean;
}

// The drug list of the ⚙ menu: distinct keys with their order counts, antibiotics first, each by label.
export function drugList(orders: Order[]): { antibiotics: DrugListEntry[]; others: DrugListEntry[] } {
  const byKey = new Map<string, DrugListEntry>();
  for (const o of orders) {
    const { key, antibiotic } = drugKeyOf(o);
    const e = byKey.get(key);
    if (e) e.count += 1;
    else byKey.set(key, { key, label: key, count: 1, antibiotic });
  }
  const all = [...byKey.values()].sort((a, b) => compareTr(a.label, b.label));
  return { antibiotics: all.filter((e) => e.antibiotic), others: all.filter((e) => !e.antibiotic) };
}

export function barHoverText(bar: DrugBar): string {
  const parts = [`${bar.generic ?? bar.shortName} — ${bar.ilacAdi}`];
  if (bar.doz) parts.push(`Son doz: ${bar.doz}`);
  parts.push(bar.days === 0 ? 'yeni başladı' : `${bar.days}. gün`);
  if (bar.beforeChart) parts.push('⚠ yatış öncesi başlamış');
  return parts.join(' · ');
}

export function timelineHeight(rows: number): number {
  return rows === 0 ? 0 : TIMELINE.pad * 2 + rows * TIMELINE.rowHeight + (rows - 1) * TIMELINE.rowGap;
}
