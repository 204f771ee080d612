// @vitest-environment node
// A second table (testdata/unseen-reports.txt), written by someone who had read neither the reader nor its tests:
// microbiology reports each judged as the page shows it (a blood or stool culture as a member of its group card, a
// rectal, VRE or CRE swab as its screening tile, a respiratory panel in the viral panel, any other as its card), and
// series of laboratory values judged by the rows of the table, the chart and the fixed panel table.
import { describe, expect, it } from 'vitest';
import table from './testdata/unseen-reports.txt?raw';
import { trendTests } from './chart';
import { buildCultureView, cultureStatus, resultBadge } from './cultures';
import { minuteKey } from './dates';
import { findPanelTests, mergeLabResults, swabStatus } from './labs';
import { isScreeningCulture } from './normalize';
import { BADGE_MEANING, cultureOf, expectShown, reportRow, type Meaning, type Report } from './testdata/reportTables';
import type { LabResult } from './types';

interface Series {
  line: number;
  expected: string;
  rows: number;
  lead: { value: string; unit: string };
  chart: number[];
  panel: string | null;
  results: LabResult[];
  // why the page still shows the series otherwise (see reportTables.ts)
  known?: string;
}

function parse(text: string): { reports: Report[]; series: Series[] } {
  const reports: Report[] = [];
  const series: Series[] = [];
  let labs = false;
  text.split('\n').forEach((row, i) => {
    const line = i + 1;
    if (row.startsWith('## ')) labs = row.startsWith('## labs');
    if (row.trim() === '' || row.startsWith('#')) return;
    if (labs) {
      const [expected, written, mark] = row.split(' | ');
      const want = new Map(expected.split(';').map((p) => p.trim().split('=') as [string, string]));
      const [value, ...unit] = want.get('lead')!.split(' ');
      const results = written.split(' || ').map((r) => {
        const [tetkikAdi, birim, sonuc, tarih, tup] = r.split(' ~ ').map((s) => s.trim());
        return { tetkikAdi, birim, sonuc, tarih, referansAralik: '', ...(tup ? { tup } : {}) };
      });
      series.push({
        line,
        expected,
        rows: Number(want.get('rows')),
        lead: { value, unit: unit.join(' ') },
        chart: want.get('chart')!.split(',').map(Number),
        panel: want.get('panel') ?? null,
        results,
        ...(mark?.startsWith('known:') ? { known: mark.slice('known:'.length).trim() } : {}),
      });
      return;
    }
    reports.push(reportRow(row, 'unseen-reports.txt', line));
  });
  return { reports, series };
}

const { reports, series } = parse(table);

const STATUS_MEANING: Record<string, Meaning> = { growth: 'positive', 'no-growth': 'negative', unclear: 'undecided' };

// What the page shows of one report, in the table's words (a badge it does not know, as written).
function shownAs(r: Report): string {
  const c = cultureOf(r);
  if (isScreeningCulture(c)) {
    // a swab's tile says whether the carrier was found, for a culture and for a PCR of the swab alike
    const found = swabStatus({ ...c, tup: c.materyal });
    const test = r.meaning === 'positive' || r.meaning === 'negative';
    if (found === 'undecided') return 'undecided';
    if (found === 'positive') return test ? 'positive' : 'grown';
    return test ? 'negative' : 'no growth';
  }
  const view = buildCultureView([c]);
  if (view.viral.length > 0) return STATUS_MEANING[cultureStatus(c)] ?? cultureStatus(c);
  const card = view.cards[0];
  const badge = card.kind === 'group' ? resultBadge(card.members[0]) : resultBadge(card.culture, card.category);
  return BADGE_MEANING[badge] ?? badge;
}

describe('reports written by someone who never saw the reader, shown with the meaning a microbiologist gives', () => {
  it.each(reports.map((r) => [r.line, r.meaning, r.test, r.text, r]))('line %i: %s — %s: %j', (...args) => {
    const r = args[4] as Report;
    expectShown(r, shownAs(r), r.meaning);
  });
});

function expectSeries(s: Series): void {
  const merged = mergeLabResults(s.results);
  expect(merged.length).toBe(s.rows);
  const newest = s.results.reduce((a, b) => (minuteKey(b.tarih) > minuteKey(a.tarih) ? b : a));
  const row = merged.find((m) => m.tarih === newest.tarih && m.sonuc === newest.sonuc);
  expect({ value: row?.sonuc, unit: row?.birim }).toEqual(s.lead);
  const trend = trendTests(s.results).find((t) => t.lab === row);
  const points = trend?.points.map((p) => p.value) ?? [];
  expect(points.length).toBe(s.chart.length);
  points.forEach((p, i) => expect(p).toBeCloseTo(s.chart[i], 2));
  if (s.panel !== null) expect(findPanelTests(merged, s.panel)[0]?.sonuc).toBe(s.lead.value);
}

describe('laboratory series written by the same hand: one test one series, the newest value leading', () => {
  it.each(series.map((s) => [s.line, s.expected, s]))('line %i: %s', (...args) => {
    const s = args[2] as Series;
    if (s.known === undefined) expectSeries(s);
    else expect(() => expectSeries(s), `line ${s.line} is shown right now: take its "known" mark off`).toThrow();
  });
});
