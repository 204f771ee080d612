// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { converted, sameUnit, unitFactor } from './units';

describe('the exact factors between units', () => {
  it.each([
    // one unit however written
    ['mg/L', 'MG/L', 1],
    ['Ü/L', 'U/L', 1],
    ['µg/L', 'ug/l', 1],
    ['mcg/L', 'µg/L', 1],
    ['10³/µL', '10^3/uL', 1],
    // mass or substance per volume
    ['mg/dL', 'mg/L', 10],
    ['mg/L', 'mg/dL', 0.1],
    ['g/dL', 'g/L', 10],
    ['gr/dl', 'g/L', 10],
    ['ng/mL', 'µg/L', 1],
    ['pg/mL', 'ng/L', 1],
    ['µg/dL', 'µg/L', 10],
    ['mmol/L', 'µmol/L', 1000],
    // units of activity and international units
    ['IU/L', 'U/L', 1],
    ['U/mL', 'U/L', 1000],
    ['mIU/mL', 'IU/L', 1],
    ['µIU/mL', 'mIU/L', 1],
    ['µkat/L', 'U/L', 60],
    // counts per volume
    ['/mm³', '10³/µL', 0.001],
    ['10^9/L', '10^3/µL', 1],
    ['x10^3/uL', 'K/µL', 1],
    ['bin/mm3', '10^3/µL', 1],
    ['10^6/µL', '10^12/L', 1],
    ['hücre/µL', '10^3/µL', 0.001],
    // a filtration rate per body surface
    ['mL/dk/1,73 m²', 'mL/min/1.73m2', 1],
    // a D-dimer's fibrinogen equivalent on both sides; a sedimentation rate
    ['mg/L FEU', 'µg/mL FEU', 1],
    ['ng/mL FEU', 'mg/L FEU', 0.001],
    ['mm/saat', 'mm/h', 1],
  ])('%j → %j: × %s', (from, to, factor) => expect(unitFactor(from, to)).toBe(factor));

  it('meets a mass and a substance only through a known molar mass (creatinine)', () => {
    expect(unitFactor('mg/dL', 'µmol/L', 'Kreatinin')).toBeCloseTo(88.4, 1);
    expect(unitFactor('µmol/L', 'mg/dL', 'kreatinin')).toBeCloseTo(1 / 88.4, 4);
    expect(unitFactor('mg/dL', 'mmol/L', 'CRP')).toBeNull();
    expect(unitFactor('mg/dL', 'mmol/L')).toBeNull();
  });

  it.each([
    ['mg/L', '%'],
    ['mg/L', 'U/L'],
    ['10^3/µL', '%'],
    ['mg/L', ''],
    ['fL', 'pg'],
    ['mg/L', 'mg'],
    ['kopya/mL', 'IU/mL'],
    // a fibrinogen equivalent is no D-dimer unit, nor a value without its equivalent
    ['mg/L FEU', 'ng/mL DDU'],
    ['mg/L FEU', 'mg/L'],
  ])('%j and %j: no factor', (a, b) => expect(unitFactor(a, b)).toBeNull());

  it('turns a value without the tail of binary fractions', () => {
    expect(converted(2.5, unitFactor('mg/dL', 'mg/L')!)).toBe(25);
    expect(converted(0.3, 10)).toBe(3);
    expect(sameUnit('Ü/L', 'u/l')).toBe(true);
  });
});
