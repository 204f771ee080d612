// @vitest-environment node
// A result beside its reference column and its kit's scale: only the result's own words, or its value weighed against
// the stated scale, decide; at or near a bound, between the sides, or with any doubt the result is left open.
import { describe, expect, it } from 'vitest';
import { type Verdict, readResult } from './resultReading';

const cases = (rows: [string, string, Verdict][]) => rows.map(([text, test, verdict]) => ({ text, test, verdict }));

describe('a reference or expected value printed beside the result never decides it', () => {
  it.each(
    cases([
      ['Pozitif   Referans: Negatif', 'Anti-HCV', 'growth'],
      ['Pozitif Ref. değer: Negatif', 'Anti-HCV', 'growth'],
      ['REAKTİF  REFERANS ARALIĞI: NEGATİF', 'Anti-HCV', 'growth'],
      ['Positive   Expected: Negative', 'HBsAg', 'growth'],
      ['Positive  Reference range: Negative', 'HBsAg', 'growth'],
      ['Pozitif   Olması gereken: Negatif', 'Kriptokok Antijeni', 'growth'],
      // "Beklenen" is the value expected of a healthy person, not a result awaited
      ['Negatif   Beklenen: Negatif', 'Anti-HCV', 'no-growth'],
      ['Pozitif\nReferans: Negatif', 'Kan Kültürü', 'growth'],
      ['Referans: Negatif\nE. coli üredi', 'İdrar Kültürü', 'growth'],
      // a reference alone is no result
      ['Referans: Negatif', 'Anti-HCV', 'unclear'],
      ['Normal değer: Üreme yok', 'Kan Kültürü', 'unclear'],
      // a reference's comparison is its normal side: a value far beyond it is positive, at it open
      ['1/640    Referans: <1/160', 'Brusella Aglütinasyon (Wright)', 'growth'],
      ['1/160    Referans: <1/160', 'Brusella Aglütinasyon (Wright)', 'unclear'],
      // what is expected when is a report still to come, no reference
      ['Üreme yok. Beklenen sonuç: 5. gün', 'Kan Kültürü', 'interim'],
    ]),
  )('$test: $text → $verdict', ({ text, test, verdict }) => expect(readResult(text, test).verdict).toBe(verdict));
});

describe("the kit's scale is no result: the laboratory's word decides, a value alone is weighed against it", () => {
  it.each(
    cases([
      // the laboratory's own word, whatever side the scale names
      ['0,41 Negatif  (Pozitif ≥1,0)', 'HBsAg', 'no-growth'],
      ['Negatif  (Pozitif: ≥0,35 IU/mL)', 'QuantiFERON-TB Gold Plus', 'no-growth'],
      ['245,6 S/CO Pozitif (Negatif <1)', 'HBsAg', 'growth'],
      ['IgM: Pozitif >1,1\nIgG: 0,3 (Negatif <0,9)', 'Toxoplasma IgG/IgM', 'growth'],
      ['HBsAg: Pozitif >250 IU/mL; Anti-HBs: Negatif <10', 'Hepatit B Paneli', 'growth'],
      ['Sonuç: Negatif <1', 'Anti-HCV', 'no-growth'],
      ['Sonuç negatif: 0,3 (Negatif <1)', 'Anti-HCV', 'no-growth'],
      // a value alone, strictly on one side and away from the bounds
      ['36,4 S/CO (Negatif <1)', 'Anti-HIV 1/2', 'growth'],
      ['36,4 S/CO (Negatif <1) *', 'Anti-HIV 1/2', 'growth'],
      ['11.2 S/CO (Nonreactive <1.0)', 'Anti-HCV', 'growth'],
      ['1/640 (Negatif: <1/80)', 'Brusella Aglütinasyon (Wright)', 'growth'],
      ['TB1-Nil: 1,45 IU/mL (Negatif <0,35)', 'QuantiFERON-TB Gold Plus', 'growth'],
      ['14,2 S/CO   Negatif: <1,0', 'Anti-HCV', 'growth'],
      ['4500 S/CO\nNegatif: <1,0\nPozitif: ≥1,0', 'HBsAg', 'growth'],
      ['0,3 (Negatif <0,9; Pozitif >1,1)', 'CMV IgM', 'no-growth'],
      ['1/40 (Pozitif: ≥1/160)', 'Brusella Aglütinasyon (Wright)', 'no-growth'],
      ['0,09 S/CO (cut-off 1,00)', 'Anti-HCV', 'no-growth'],
      ['3,2 (cut-off: 1,0)', 'Toxoplasma IgM', 'growth'],
      ['IgM: negatif\nIgG: 0,3 IU/mL (negatif <1)', 'Toxoplasma IgG / IgM', 'no-growth'],
      // a value written with its own comparison, all of it beyond the bound or not
      ['>250 IU/mL (Negatif <0,05)', 'HBsAg', 'growth'],
      ['<0,5 (Pozitif ≥1,0)', 'Toxoplasma IgM', 'no-growth'],
      ['>0,5 (Pozitif ≥1,0)', 'Toxoplasma IgM', 'unclear'],
      // at or near a bound, between the sides, in the grey zone: open
      ['1,05 S/CO (Negatif <1)', 'Anti-HCV', 'unclear'],
      ['0,95 (cut-off 1,0)', 'Toxoplasma IgM', 'unclear'],
      ['1/160 (Pozitif ≥1/160)', 'Brusella Aglütinasyon (Wright)', 'unclear'],
      ['70 pg/mL (Negatif <60; Pozitif ≥80)', 'Beta-D-Glukan', 'unclear'],
      ['7 IU/mL (Negatif <5; Gri zon 5-10; Pozitif >10)', 'Rubella IgG', 'unclear'],
      // a titre is weighed only against a titre; a low avidity is the finding, its scale not assumed
      ['640 (Negatif: <1/80)', 'Brusella Aglütinasyon (Wright)', 'unclear'],
      ['0,15 (cut-off 0,3)', 'Toxoplasma IgG Avidite', 'unclear'],
      // the scale's two sides with no value: no result
      ['Negatif <0,5 / Pozitif ≥0,5', 'Galaktomannan', 'unclear'],
      // a verdict with its value alone is the result itself, and a colony count is the result's own
      ['Pozitif >250 IU/mL', 'HBsAg', 'growth'],
      ['Negatif <1', 'HBsAg', 'no-growth'],
      ['Pozitif >100.000 cfu/ml', 'İdrar Kültürü', 'growth'],
    ]),
  )('$test: $text → $verdict', ({ text, test, verdict }) => expect(readResult(text, test).verdict).toBe(verdict));
});
