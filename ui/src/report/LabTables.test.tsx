import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { LabSection } from './LabTables';
import type { LabResult } from './types';

afterEach(cleanup);

const crp = (tetkikAdi: string, sonuc: string, birim: string, tarih: string): LabResult => ({
  tup: 'Biyokimya',
  tetkikAdi,
  sonuc,
  birim,
  referansAralik: birim === 'mg/dL' ? '0-0,5' : '0-5',
  tarih,
});

// The rows of the table: [name, values as shown (each with its unit where the row holds more than one), colours].
function rows(): [string, string[], string[]][] {
  return [...document.querySelectorAll('.lab-table tbody tr:not(.lab-missing)')].map((tr) => {
    const cells = [...tr.querySelectorAll('td')].filter((td) => td.querySelector('.lab-value'));
    return [
      tr.querySelector('th')!.textContent!,
      cells.map((td) =>
        [td.querySelector('.lab-value')!.textContent, td.querySelector('.lab-unit')?.textContent]
          .filter(Boolean)
          .join(' '),
      ),
      cells.map((td) => td.querySelector('.lab-value')!.className.replace('lab-value', '').trim() || 'normal'),
    ];
  });
}

describe('the laboratory table: one test, one series, no value hidden', () => {
  it('a method in brackets and mg/dL beside mg/L: one row, the newest first, each value in the unit it was written in', () => {
    render(
      <LabSection
        results={[
          crp('CRP (Türbidimetrik)', '180', 'mg/L', '2026-03-10 06:00'),
          crp('CRP (İmmünoturbidimetrik)', '120', 'mg/L', '2026-03-11 06:00'),
          crp('CRP', '0,3', 'mg/dL', '2026-03-12 06:00'),
          crp('CRP', '4,2', 'mg/dL', '2026-03-13 06:00'),
          crp('CRP (Acil)', '2', 'mg/L', '2026-03-14 06:00'),
        ]}
      />,
    );
    // 4,2 mg/dL is high against 0-0,5 mg/dL (42 mg/L against 0-5); 0,3 mg/dL is normal
    expect(rows()).toEqual([
      [
        'CRP',
        ['2 mg/L', '4,2 mg/dL', '0,3 mg/dL', '120 mg/L', '180 mg/L'],
        ['normal', 'lab-high', 'normal', 'lab-high', 'lab-high'],
      ],
    ]);
  });

  it('a unit no factor joins to the other: both series stand, each told by its unit, the newest first', () => {
    render(
      <LabSection
        results={[
          crp('CRP', '1,2', 'mmol/L', '2026-03-12 06:00'),
          crp('CRP', '30', 'mg/L', '2026-03-14 06:00'),
          { ...crp('CRP (hs)', '8', 'mg/L', '2026-03-13 06:00'), referansAralik: '<3' },
        ]}
      />,
    );
    expect(rows().map(([name, values]) => [name, values])).toEqual([
      ['CRP (mg/L)', ['30']],
      ['CRP (hs)', ['8']],
      ['CRP (mmol/L)', ['1,2']],
    ]);
    // the section counts panel tests, not series
    expect(document.querySelector('.report-badge')?.textContent).toBe('1');
  });
});

const value = (sonuc: string, birim: string, referansAralik: string | undefined, tarih: string): LabResult => ({
  tup: 'Biyokimya',
  tetkikAdi: 'CRP',
  sonuc,
  birim,
  referansAralik,
  tarih,
});

// A row written in two units shows every value with its unit, so that a change of unit never reads as a rise or a
// fall, and colours each value by the range that came with its own unit (the row's, turned into it, when it came
// with none). A row in one unit shows its values bare.
describe('the laboratory table: a row in two units', () => {
  it.each([
    [
      'newest in mg/dL after mg/L: a doubling reads as one',
      'CRP',
      [
        value('130', 'mg/L', '0-5', '2026-03-10 06:00'),
        value('88', 'mg/L', '0-5', '2026-03-11 06:00'),
        value('21,7', 'mg/dL', '0-0,5', '2026-03-12 06:00'),
      ],
      ['21,7 mg/dL', '88 mg/L', '130 mg/L'],
      ['lab-high', 'lab-high', 'lab-high'],
    ],
    [
      'an earlier value against the range of its own unit, not the newer range turned into it',
      'CRP',
      [value('0,8', 'mg/dL', '0-0,5', '2026-03-11 06:00'), value('4', 'mg/L', '0-10', '2026-03-12 06:00')],
      ['4 mg/L', '0,8 mg/dL'],
      ['normal', 'lab-high'],
    ],
    [
      'creatinine in µmol/L with its range beside the newest in mg/dL without one',
      'Kreatinin',
      [
        { ...value('150', 'µmol/L', '62-106', '2026-03-11 06:00'), tetkikAdi: 'Kreatinin' },
        { ...value('1,1', 'mg/dL', undefined, '2026-03-12 06:00'), tetkikAdi: 'Kreatinin' },
      ],
      ['1,1 mg/dL', '150 µmol/L'],
      ['normal', 'lab-high'],
    ],
    [
      'one unit: the values bare',
      'CRP',
      [value('12', 'mg/L', '0-5', '2026-03-11 06:00'), value('3', 'MG/L', '0-5', '2026-03-12 06:00')],
      ['3', '12'],
      ['normal', 'lab-high'],
    ],
  ])('%s', (_, name, results, shown, colours) => {
    render(<LabSection results={results} />);
    expect(rows()).toEqual([[name, shown, colours]]);
  });
});

// A count written with a thousands dot beside values written with the decimal comma and the decimal point is read,
// and coloured: by what its unit counts (cells per mm³ are whole), else by the size of the row's other values; a
// value neither settles is shown as written and left uncoloured.
describe('the laboratory table: thousands dots beside decimal commas and points', () => {
  const wbc = (sonuc: string, birim: string, referansAralik: string, tarih: string): LabResult => ({
    tup: 'Hemogram',
    tetkikAdi: 'WBC',
    sonuc,
    birim,
    referansAralik,
    tarih,
  });
  const ldh = (sonuc: string, tarih: string): LabResult => ({
    tup: 'Biyokimya',
    tetkikAdi: 'LDH',
    sonuc,
    birim: 'U/L',
    referansAralik: '125-220',
    tarih,
  });
  it.each([
    [
      'a white cell count per mm³ among counts in thousands',
      [
        wbc('9,8', '10³/µL', '4-10', '2026-03-10 06:00'),
        wbc('11.400', '/mm³', '4.000-10.000', '2026-03-11 06:00'),
        wbc('10.2', '10³/µL', '4-10', '2026-03-12 06:00'),
      ],
      ['WBC', ['10.2 10³/µL', '11.400 /mm³', '9,8 10³/µL'], ['lab-high', 'lab-high', 'normal']],
    ],
    [
      'an LDH of the size of its row',
      [ldh('245,5', '2026-03-10 06:00'), ldh('310.2', '2026-03-11 06:00'), ldh('1.250', '2026-03-12 06:00')],
      ['LDH', ['1.250', '310.2', '245,5'], ['lab-high', 'lab-high', 'lab-high']],
    ],
    [
      'a value half way between the sizes: as written, uncoloured',
      [ldh('30,5', '2026-03-10 06:00'), ldh('40.5', '2026-03-11 06:00'), ldh('1.250', '2026-03-12 06:00')],
      ['LDH', ['1.250', '40.5', '30,5'], ['normal', 'lab-low', 'lab-low']],
    ],
  ])('%s', (_, results, row) => {
    render(<LabSection results={results} />);
    expect(rows()).toEqual([row]);
  });
});
