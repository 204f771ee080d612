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

// The rows of the table: [name, values as shown (value and, when it differs from the row's, its unit), colours].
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
    // 4,2 mg/dL is 42 mg/L, high against 0-5; 0,3 mg/dL is 3 mg/L, normal
    expect(rows()).toEqual([
      ['CRP', ['2', '4,2 mg/dL', '0,3 mg/dL', '120', '180'], ['normal', 'lab-high', 'normal', 'lab-high', 'lab-high']],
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
