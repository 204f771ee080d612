// @vitest-environment node
// Microbiology reports as laboratories write them (testdata/laboratory-reports.txt), each shown as the culture section
// shows it (its kind by the test's name, its badge by the words) and judged against the meaning a microbiologist
// gives it. The table was written from laboratory reports, not from the page's model of Turkish, so a fault in that
// model shows here, where the generated wordings of resultReading.test.ts cannot see it: read through a reader built
// on a model with one suffix written wrong, the table must disagree.
import { describe, expect, it, vi } from 'vitest';
import table from './testdata/laboratory-reports.txt?raw';
import * as sectionRules from './cultures';
import { BADGE_MEANING, cultureOf, expectShown, reportRows, type Meaning, type Report } from './testdata/reportTables';
import type * as TurkishModel from './turkish';

const REPORTS = reportRows(table, 'laboratory-reports.txt');

function shownAs(rules: typeof sectionRules, r: Report): Meaning | string {
  const c = cultureOf(r);
  const { category } = rules.classifyCulture(c);
  if (category === 'viral-panel') {
    const status = rules.cultureStatus(c);
    return status === 'growth' ? 'positive' : status === 'no-growth' ? 'negative' : status;
  }
  const badge = rules.resultBadge(c, category);
  return BADGE_MEANING[badge] ?? badge;
}

describe('reports as laboratories write them, shown with the meaning a microbiologist gives them', () => {
  it.each(REPORTS.map((r) => [r.line, r.meaning, r.test, r.text, r]))(
    'line %i: %s — %s: %j',
    (_, meaning, __, ___, r) => expectShown(r, shownAs(sectionRules, r), meaning),
  );
});

// Slips a model of Turkish could make, each in one suffix: every one of them must change how some report of the
// table is shown.
const MUTANTS: [string, (t: typeof TurkishModel) => void][] = [
  ['the past tense without its hard "t" ("çıkdı", "gelişdi")', (t) => (t.TENSE_SUFFIXES.past = ['dI'])],
  ['the past tense with the wrong vowel ("üreda")', (t) => (t.TENSE_SUFFIXES.past = ['DA'])],
  ['the evidential with the two-way vowel ("görülmemeş")', (t) => (t.TENSE_SUFFIXES.evidential = ['mAş'])],
  ['the perfect without its hard "t" ("saptanmamışdır")', (t) => (t.TENSE_SUFFIXES.perfect = ['mIş', 'dIr'])],
  ['the formal tense without harmony ("görülmemektadır")', (t) => (t.TENSE_SUFFIXES.formal = ['mAkta', 'DIr'])],
  [
    'the progressive without its narrowing ("ediliyor" as "edilIyor")',
    (t) => (t.TENSE_SUFFIXES.progressive = ['Iyor']),
  ],
  ['the negative without harmony ("olmedı")', (t) => (t.POLARITY_SUFFIX.negative = 'me')],
  ['the negative lost ("üremedi" read as "üredi")', (t) => (t.POLARITY_SUFFIX.negative = null)],
];

describe('a fault in the model of Turkish shows in the table', () => {
  // (judged against what the sound model shows, so that the table's own failures above cannot stand in for these)
  const sound = new Map(REPORTS.map((r) => [r, shownAs(sectionRules, r)]));
  it.each(MUTANTS)('%s', async (_, mutate) => {
    vi.resetModules();
    mutate(await import('./turkish'));
    const rules = await import('./cultures');
    const changed = REPORTS.filter((r) => shownAs(rules, r) !== sound.get(r));
    vi.resetModules();
    expect(changed.map((r) => `${r.line}: ${r.text}`)).not.toEqual([]);
  });
});
