// @vitest-environment node
// Culture, PCR, antigen, serology, parasite and panel results written the way hospital laboratory systems export
// them, by an outside tester who never saw the reader, each with the badge a microbiologist expects on its card
// (testdata/microbiology-reports.tsv). Every row is read as the culture section reads it: one result alone in a
// visit, its card built by the section, its badge the card's. A row the page still shows wrong stays, marked "known"
// with the reason; its test fails once the page shows it right, so that the mark is taken off. A row whose expected
// badge was changed after review says what it was and why ("changed").
import { describe, expect, it } from 'vitest';
import table from './testdata/microbiology-reports.tsv?raw';
import { buildCultureView, cultureStatus, groupBadge, resultBadge } from './cultures';
import { expectShown } from './testdata/reportTables';
import type { CultureResult } from './types';

interface Row {
  line: number;
  id: string;
  test: string;
  material: string;
  result: string;
  expected: string;
  why: string;
  known?: string;
  changed?: string;
}

const COLUMNS = ['id', 'test', 'material', 'result', 'expected', 'why', 'known', 'changed'] as const;
const BADGES = new Set(['⚠ Üreme oldu', 'Üreme yok', 'Üreme yok (ara sonuç)', 'Yoruma bakın', '⚠ Pozitif', 'Negatif']);

// "\n" in a cell is the laboratory's line break, "\\" a backslash.
function unescape(cell: string): string {
  return cell.replace(/\\(.)/g, (_, c: string) => (c === 'n' ? '\n' : c));
}

function readTable(text: string): Row[] {
  const lines = text.split('\n');
  expect(lines[0].split('\t')).toEqual([...COLUMNS]);
  const rows: Row[] = [];
  lines.forEach((line, i) => {
    if (i === 0 || line.trim() === '') return;
    const cells = line.split('\t');
    if (cells.length !== COLUMNS.length) throw new Error(`satır ${i + 1}: ${cells.length} sütun`);
    const [id, test, material, result, expected, why, known, changed] = cells.map(unescape);
    if (!BADGES.has(expected)) throw new Error(`satır ${i + 1}: bilinmeyen rozet "${expected}"`);
    rows.push({
      line: i + 1,
      id,
      test,
      material,
      result,
      expected,
      why,
      ...(known.trim() ? { known: known.trim() } : {}),
      ...(changed.trim() ? { changed: changed.trim() } : {}),
    });
  });
  return rows;
}

function cultureOf(row: Row): CultureResult {
  return {
    materyal: row.material,
    tetkikAdi: row.test,
    sonuc: row.result,
    tarih: '2025-03-20 10:00',
    kabulTarihi: '2025-03-18 08:30',
    organizmalar: [],
    panik: [],
  };
}

// The viral panel shows no badge: its row is red when the result is positive, green when negative.
const VIRAL_ROW: Partial<Record<ReturnType<typeof cultureStatus>, string>> = {
  growth: '⚠ Pozitif',
  'no-growth': 'Negatif',
};

// The badge the section shows for this result: a group card's badge, a single card's, or its row in the viral panel.
function shownBadge(c: CultureResult): string {
  const view = buildCultureView([c]);
  if (view.viral.length > 0) {
    const row = view.viral[0];
    return VIRAL_ROW[cultureStatus(row)] ?? resultBadge(row, 'viral-panel');
  }
  const card = view.cards[0];
  return card.kind === 'group' ? groupBadge(card.members) : resultBadge(card.culture, card.category);
}

const rows = readTable(table);
const classes = [...new Set(rows.map((r) => r.id.replace(/-\d+$/, '')))];

describe('microbiology reports from an outside tester, shown with the badge a microbiologist expects', () => {
  describe.each(classes)('%s', (name) => {
    it.each(rows.filter((r) => r.id.replace(/-\d+$/, '') === name).map((r) => [r.id, r.expected, r]))(
      '%s: %s',
      (...args) => {
        const row = args[2] as Row;
        expectShown(row, shownBadge(cultureOf(row)), row.expected);
      },
    );
  });
});
