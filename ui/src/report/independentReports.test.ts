// @vitest-environment node
// A third table (testdata/independent-reports.txt), written by a tester who had seen neither the reader, its tests
// nor the two earlier tables: each text shown as the page shows it (a rectal, VRE or CRE swab as its screening tile,
// a respiratory panel by its status, any other as its card's badge) and judged against the meaning a microbiologist
// gives it. Rows the tester found arguable carry the meaning settled for them, and why. A fourth table
// (testdata/probe-reports.txt), by another such tester, is read the same way, and so is a fifth
// (testdata/fifth-tester-reports.txt).
import { describe, it } from 'vitest';
import table from './testdata/independent-reports.txt?raw';
import fifthTable from './testdata/fifth-tester-reports.txt?raw';
import probeTable from './testdata/probe-reports.txt?raw';
import { classifyCulture, cultureStatus, resultBadge } from './cultures';
import { swabStatus } from './labs';
import { isScreeningCulture } from './normalize';
import { BADGE_MEANING, cultureOf, expectShown, reportRows, type Meaning, type Report } from './testdata/reportTables';

const REPORTS = reportRows(table, 'independent-reports.txt');
const PROBES = reportRows(probeTable, 'probe-reports.txt');
const FIFTH = reportRows(fifthTable, 'fifth-tester-reports.txt');

// The table's meanings as the page can show them: a test that is no culture is positive or negative, a culture grows
// or not; the table writes either pair for either.
const SAME: Record<Meaning, Meaning> = {
  grown: 'grown',
  positive: 'grown',
  'no growth': 'no growth',
  negative: 'no growth',
  interim: 'interim',
  undecided: 'undecided',
};
const STATUS_MEANING: Record<string, Meaning> = {
  growth: 'grown',
  'no-growth': 'no growth',
  interim: 'interim',
  unclear: 'undecided',
};

function shownAs(r: Report): string {
  const c = cultureOf(r);
  if (isScreeningCulture(c)) {
    const found = swabStatus({ ...c, tup: c.materyal });
    // the tile has one undecided state for what is still to come and what is open
    if (found === 'undecided') return SAME[r.meaning] === 'interim' ? 'interim' : 'undecided';
    return found === 'positive' ? 'grown' : 'no growth';
  }
  const { category } = classifyCulture(c);
  if (category === 'viral-panel') return STATUS_MEANING[cultureStatus(c)] ?? cultureStatus(c);
  const badge = resultBadge(c, category);
  return badge in BADGE_MEANING ? SAME[BADGE_MEANING[badge]] : badge;
}

describe('texts of a tester who never saw the reader, shown with the meaning a microbiologist gives', () => {
  it.each(REPORTS.map((r) => [r.line, r.meaning, r.test, r.text, r]))('line %i: %s — %s: %j', (...args) => {
    const r = args[4] as Report;
    expectShown(r, shownAs(r), SAME[r.meaning]);
  });
});

describe('texts of a fourth tester: unread values beside negatives, gonococcal PCRs, bottle lines', () => {
  it.each(PROBES.map((r) => [r.line, r.meaning, r.test, r.text, r]))('line %i: %s — %s: %j', (...args) => {
    const r = args[4] as Report;
    expectShown(r, shownAs(r), SAME[r.meaning]);
  });
});

describe('texts of a fifth tester: reference columns, stated cut-offs, long incubations, tests that are no culture', () => {
  it.each(FIFTH.map((r) => [r.line, r.meaning, r.test, r.text, r]))('line %i: %s — %s: %j', (...args) => {
    const r = args[4] as Report;
    expectShown(r, shownAs(r), SAME[r.meaning]);
  });
});
