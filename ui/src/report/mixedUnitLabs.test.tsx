// The table of laboratory rows whose results mix units and number styles (testdata/mixed-unit-lab-rows.txt), each
// rendered as the report's laboratory section shows it: every value of the row with the unit beside it and its
// colour.

import { cleanup, render } from '@testing-library/react';
import { afterEach } from 'vitest';
import table from './testdata/mixed-unit-lab-rows.txt?raw';
import { LabSection } from './LabTables';
import { describeRows, tableLines } from './testdata/knownRows';
import type { LabResult } from './types';

type Colour = 'high' | 'low' | 'normal';

interface Shown {
  value: string;
  unit: string;
  colour: Colour;
}

const COLOURS: readonly string[] = ['high', 'low', 'normal'];

const rows = tableLines(table, 3).map((row) => {
  const [tetkikAdi, sent, shown] = row.cells;
  const fields = (part: string, n: number) => {
    const f = part.split('~').map((c) => c.trim());
    if (f.length !== n) throw new Error(`line ${row.line}: "${part}" needs ${n} fields`);
    return f;
  };
  const results = sent.split(';').map((part): LabResult => {
    const [sonuc, birim, referansAralik, tarih] = fields(part, 4);
    return { tetkikAdi, sonuc, tarih, ...(birim && { birim }), ...(referansAralik && { referansAralik }) };
  });
  const expected = shown.split(';').map((part): Shown => {
    const [value, unit, colour] = fields(part, 3);
    if (!COLOURS.includes(colour)) throw new Error(`line ${row.line}: unknown colour "${colour}"`);
    return { value, unit, colour: colour as Colour };
  });
  return { ...row, results, expected };
});

// Spaces inside a number ("11 400") and around a bound ("< 0,5") do not change what a reader sees.
function sameValue(text: string): string {
  return text.replace(/[\s\u00a0\u202f\u2009]/g, '');
}

// One spelling for the ways a unit is typed: case, micro sign or "u", superscripts or "^", "x10"/"×10".
function sameUnit(text: string): string {
  return text
    .normalize('NFKC')
    .toLowerCase()
    .replace(/[\s\u00a0\u202f\u2009^]/g, '')
    .replace(/(^|[^a-z])u(?=(l|mol|kat|g)(\/|$))/g, '$1μ')
    .replace(/^[x×]10/, '10');
}

// The values of the row as its cells show them, newest first.
function shownRow(results: LabResult[]): Shown[] {
  const { container } = render(<LabSection results={results} />);
  const rows = [...container.querySelectorAll('tr')].filter(
    (tr) => tr.querySelector('th[scope="row"]') && !tr.classList.contains('lab-missing'),
  );
  if (rows.length !== 1) throw new Error(`${rows.length} rows with results`);
  return [...rows[0].querySelectorAll('td')]
    .map((td) => td.querySelector('.lab-value'))
    .filter((v): v is Element => v !== null)
    .map((v) => {
      const cell = v.closest('td') as Element;
      const colour: Colour = v.classList.contains('lab-high')
        ? 'high'
        : v.classList.contains('lab-low')
          ? 'low'
          : 'normal';
      return { value: v.textContent ?? '', unit: cell.querySelector('.lab-unit')?.textContent ?? '', colour };
    });
}

// What the clinician needs of each value: the value itself, its unit where the row mixes units, its colour.
function comparable(shown: Shown[], expected: Shown[]): string[] {
  return shown.map((s, i) => {
    const unitMatters = expected[i] !== undefined && expected[i].unit !== '*';
    return `${sameValue(s.value)} ${unitMatters ? sameUnit(s.unit) || '(no unit)' : '*'} ${s.colour}`;
  });
}

function described(shown: Shown[]): string {
  return shown.map((s) => `${s.value} ${s.unit || '(no unit)'} ${s.colour}`).join(' ; ');
}

afterEach(cleanup);

describeRows(
  'laboratory rows with mixed units and number styles',
  rows,
  (row) => `${row.results[0].tetkikAdi} ${row.results.map((r) => `${r.sonuc} ${r.birim ?? ''}`).join(', ')}`,
  (row) => {
    const shown = shownRow(row.results);
    const want = row.expected.map(
      (e) => `${sameValue(e.value)} ${e.unit === '*' ? '*' : sameUnit(e.unit)} ${e.colour}`,
    );
    const got = comparable(shown, row.expected);
    return { right: got.join(' ; ') === want.join(' ; '), shown: described(shown) };
  },
);
