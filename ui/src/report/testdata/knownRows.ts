// Tables of cases kept as text beside the tests: rows of cells split at "|", "#" lines are comments and a "## "
// line heads the group of rows below it. A last cell "known: why" marks a row the page still shows wrong: its test
// passes while the row is shown wrong and fails once it is shown right, so that the mark is taken off.

import { describe, expect, it } from 'vitest';

export interface TableLine {
  line: number;
  heading: string;
  cells: string[];
  known: string | null;
}

export function tableLines(text: string, columns: number): TableLine[] {
  const rows: TableLine[] = [];
  let heading = '';
  text.split('\n').forEach((raw, i) => {
    const line = raw.trimEnd();
    if (line.startsWith('## ')) heading = line.slice(3);
    if (line === '' || line.startsWith('#')) return;
    const cells = line.split('|').map((c) => c.trim());
    let known: string | null = null;
    if (cells.length === columns + 1) {
      const mark = cells.pop() as string;
      if (!mark.startsWith('known: ')) throw new Error(`line ${i + 1}: the last cell is "known: …"`);
      known = mark.slice('known: '.length);
    }
    if (cells.length !== columns) throw new Error(`line ${i + 1}: expected ${columns} columns`);
    rows.push({ line: i + 1, heading, cells, known });
  });
  return rows;
}

// What the page shows for a row, and whether that is what the row wants.
export interface Reading {
  right: boolean;
  shown: string;
}

// One test per row, grouped by the table's headings.
export function describeRows<R extends { line: number; heading: string; known: string | null }>(
  title: string,
  rows: R[],
  name: (row: R) => string,
  read: (row: R) => Reading,
): void {
  describe(title, () => {
    it('the table is read whole', () => {
      expect(rows.length).toBeGreaterThan(0);
    });
    for (const heading of new Set(rows.map((r) => r.heading))) {
      describe(heading, () => {
        for (const row of rows.filter((r) => r.heading === heading)) {
          it(`line ${row.line}: ${name(row)}`, () => {
            const { right, shown } = read(row);
            if (row.known === null) expect(right, `shown: ${shown}`).toBe(true);
            else expect(right, `now shown right (${shown}): take the known mark off`).toBe(false);
          });
        }
      });
    }
  });
}
