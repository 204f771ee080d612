// @vitest-environment node
// A sixth table (testdata/this-sample-reports.txt), written by hand apart from the reader and its model of Turkish:
// reports whose words speak of more than this sample (another sample, a bottle's false signal, notes and advice, the
// organism a culture looks for, counts below the threshold) and tests that are no culture, each shown as its card's
// badge and judged against the meaning a microbiologist gives it. A test that is no culture must show its own badge
// ("⚠ Pozitif", "Negatif"), a culture its own ("⚠ Üreme oldu", "Üreme yok").
import { describe, it } from 'vitest';
import table from './testdata/this-sample-reports.txt?raw';
import { classifyCulture, cultureStatus, resultBadge } from './cultures';
import { BADGE_MEANING, cultureOf, expectShown, reportRows, type Report } from './testdata/reportTables';

const REPORTS = reportRows(table, 'this-sample-reports.txt');

function shownAs(r: Report): string {
  const c = cultureOf(r);
  const { category } = classifyCulture(c);
  if (category === 'viral-panel') {
    const status = cultureStatus(c);
    return status === 'growth' ? 'positive' : status === 'no-growth' ? 'negative' : status;
  }
  const badge = resultBadge(c, category);
  return BADGE_MEANING[badge] ?? badge;
}

describe('reports that speak of more than this sample, shown with the meaning a microbiologist gives them', () => {
  it.each(REPORTS.map((r) => [r.line, r.meaning, r.test, r.text, r]))('line %i: %s — %s: %j', (...args) => {
    const r = args[4] as Report;
    expectShown(r, shownAs(r), r.meaning);
  });
});
