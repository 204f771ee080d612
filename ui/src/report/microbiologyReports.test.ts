// Culture, PCR, antigen, serology, parasite and panel results written the way hospital laboratory systems export
// them, each with the badge a microbiologist expects on its card. Every row is read as the culture section reads it:
// one result alone in a visit, its card built by the section, its badge the card's. For now this prints, per class
// of report, how many rows the card reads right and which it reads wrong; it marks most loudly a growth or positive
// shown as none, and a clean result shown as grown.
import { describe, expect, it } from 'vitest';
import table from './testdata/microbiology-reports.tsv?raw';
import { buildCultureView, cultureStatus, groupBadge, resultBadge } from './cultures';
import type { CultureResult } from './types';

interface Row {
  id: string;
  test: string;
  material: string;
  result: string;
  expected: string;
  why: string;
}

const COLUMNS = ['id', 'test', 'material', 'result', 'expected', 'why'] as const;

// "\n" in a cell is the laboratory's line break, "\\" a backslash.
function unescape(cell: string): string {
  return cell.replace(/\\(.)/g, (_, c: string) => (c === 'n' ? '\n' : c));
}

function readTable(text: string): Row[] {
  const [header, ...lines] = text.split('\n').filter((line) => line.trim() !== '');
  expect(header.split('\t')).toEqual([...COLUMNS]);
  return lines.map((line) => {
    const cells = line.split('\t');
    if (cells.length !== COLUMNS.length) throw new Error(`satır ${cells[0]}: ${cells.length} sütun`);
    const [id, test, material, result, expected, why] = cells.map(unescape);
    return { id, test, material, result, expected, why };
  });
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

const ALARM = new Set(['⚠ Üreme oldu', '⚠ Pozitif']);
const CLEAN = new Set(['Üreme yok', 'Üreme yok (ara sonuç)', 'Negatif']);

// A missed growth or positive is the worst fault; a clean result shown as grown is the next.
function severity(expected: string, shown: string): string {
  if (ALARM.has(expected) && !ALARM.has(shown)) return CLEAN.has(shown) ? 'GÖZDEN KAÇTI' : 'uyarı kayboldu';
  if (!ALARM.has(expected) && ALARM.has(shown)) return 'YANLIŞ ALARM';
  return 'yanlış';
}

const rows = readTable(table);

describe('microbiology reports read by the culture section', () => {
  it('prints, per class, the rows read right and the rows read wrong', () => {
    const classes = new Map<string, { rows: number; right: number; wrong: string[] }>();
    for (const row of rows) {
      const name = row.id.replace(/-\d+$/, '');
      const entry = classes.get(name) ?? { rows: 0, right: 0, wrong: [] };
      classes.set(name, entry);
      const shown = shownBadge(cultureOf(row));
      entry.rows++;
      if (shown === row.expected) entry.right++;
      else
        entry.wrong.push(
          `  [${severity(row.expected, shown)}] ${row.id}: beklenen "${row.expected}", gösterilen "${shown}"` +
            ` — ${row.test} / ${row.result.replace(/\n/g, ' ⏎ ').slice(0, 110)}`,
        );
    }
    const lines: string[] = [];
    let right = 0;
    for (const [name, entry] of classes) {
      right += entry.right;
      lines.push(`${name}: ${entry.rows} satır, ${entry.right} doğru, ${entry.wrong.length} yanlış`, ...entry.wrong);
    }
    lines.push(`toplam: ${rows.length} satır, ${right} doğru, ${rows.length - right} yanlış`);
    console.log(lines.join('\n'));
    expect(rows.length).toBeGreaterThan(0);
  });
});
