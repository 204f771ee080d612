// @vitest-environment node
// A third table (testdata/independent-reports.txt), written by a tester who had seen neither the reader, its tests
// nor the two earlier tables: each text shown as the page shows it (a rectal, VRE or CRE swab as its screening tile,
// a respiratory panel by its status, any other as its card's badge) and judged against the meaning a microbiologist
// gives it. Rows the tester found arguable carry the meaning settled for them, and why.
import { describe, expect, it } from 'vitest';
import table from './testdata/independent-reports.txt?raw';
import { classifyCulture, cultureStatus, resultBadge } from './cultures';
import { swabStatus } from './labs';
import { isScreeningCulture } from './normalize';
import type { CultureResult } from './types';

const MEANINGS = ['grown', 'no growth', 'interim', 'undecided', 'positive', 'negative'] as const;
type Meaning = (typeof MEANINGS)[number];

interface Report {
  line: number;
  meaning: Meaning;
  test: string;
  material: string;
  text: string;
}

// "\n" a line break, "\t" a tab, "\uXXXX" the character of that code
const unescape = (s: string) =>
  s.replace(/\\(?:n|t|u([0-9a-fA-F]{4}))/g, (m, code: string | undefined) =>
    code ? String.fromCharCode(parseInt(code, 16)) : m === '\\n' ? '\n' : '\t',
  );

function parse(text: string): Report[] {
  const out: Report[] = [];
  text.split('\n').forEach((row, i) => {
    const line = i + 1;
    if (row.trim() === '' || row.startsWith('#')) return;
    const [meaning, test, material, ...rest] = row.split(' | ');
    const words = rest.filter((p) => !/^(?:doubtful|settled):/.test(p));
    if (!(MEANINGS as readonly string[]).includes(meaning) || words.length === 0) {
      throw new Error(`independent-reports.txt:${line}: not "meaning | test | material | words": ${row}`);
    }
    if (/doubtful:/.test(row) && !/\| settled: \S/.test(row)) {
      throw new Error(`independent-reports.txt:${line}: a doubtful row without the reason it was settled`);
    }
    out.push({ line, meaning: meaning as Meaning, test, material, text: unescape(words.join(' | ')) });
  });
  return out;
}

const REPORTS = parse(table);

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
const BADGE_MEANING: Record<string, Meaning> = {
  '⚠ Üreme oldu': 'grown',
  '⚠ Pozitif': 'grown',
  'Üreme yok': 'no growth',
  Negatif: 'no growth',
  'Üreme yok (ara sonuç)': 'interim',
  'Negatif (ara sonuç)': 'interim',
  'Yoruma bakın': 'undecided',
};
const STATUS_MEANING: Record<string, Meaning> = {
  growth: 'grown',
  'no-growth': 'no growth',
  interim: 'interim',
  unclear: 'undecided',
};

function shownAs(r: Report): string {
  const c: CultureResult = {
    tetkikAdi: r.test,
    materyal: r.material,
    sonuc: r.text,
    tarih: '10.03.2025 09:00',
    organizmalar: [],
    panik: [],
  };
  if (isScreeningCulture(c)) {
    const found = swabStatus({ ...c, tup: c.materyal });
    // the tile has one undecided state for what is still to come and what is open
    if (found === 'undecided') return SAME[r.meaning] === 'interim' ? 'interim' : 'undecided';
    return found === 'positive' ? 'grown' : 'no growth';
  }
  const { category } = classifyCulture(c);
  if (category === 'viral-panel') return STATUS_MEANING[cultureStatus(c)] ?? cultureStatus(c);
  const badge = resultBadge(c, category);
  return BADGE_MEANING[badge] ?? badge;
}

describe('texts of a tester who never saw the reader, shown with the meaning a microbiologist gives', () => {
  it.each(REPORTS.map((r) => [r.line, r.meaning, r.test, r.text, r]))('line %i: %s — %s: %j', (...args) => {
    const r = args[4] as Report;
    expect(shownAs(r)).toBe(SAME[r.meaning]);
  });
});
