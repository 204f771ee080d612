import { describe, expect, it } from 'vitest';
import { identityMatcher, maskTexts, MASKS } from './anonymize';
import type { ExportPatient } from './types';

// Where a text of the export stands: in a patient's section of the page, or outside every one (the report's header,
// the file's name). A newborn born on the day another patient was admitted or imaged, twins born on one day, a
// mother whose surname her husband and her newborn share.
const MOTHER: ExportPatient = {
  id: 'm',
  meta: { ad: 'Ayşe Temiz', dogumTarihi: '1993-02-03', esAdi: 'Murat Temiz' },
};
const NEWBORN: ExportPatient = {
  id: 'b',
  meta: { ad: 'Temiz Bebeği', dogumTarihi: '2026-03-10', anneAdi: 'Ayşe Temiz' },
};
const OTHER: ExportPatient = { id: 'o', meta: { ad: 'Hasan Kılıçarslan', dogumTarihi: '1951-11-30' } };
const PATIENTS = [MOTHER, NEWBORN, OTHER];
const matcher = identityMatcher(PATIENTS, undefined, {
  reportDays: [{ year: 2026, month: 3, day: 12 }],
});
const mask = (text: string, section: number | null) => maskTexts([text], matcher, section)[0];

describe('a date by where it stands', () => {
  it.each<[string, string, number | null, string]>([
    // the patient's own section: the patient's birth date in any form
    ['the newborn’s own birth date', 'Doğum: 10.03.2026, 3250 g', 1, 'Doğum: ****-**-**, 3250 g'],
    ['in words, in the own section', '10 Mart 2026 C/S ile doğdu', 1, '****-**-** C/S ile doğdu'],
    // another patient's section: a date that is only the newborn's birth day names nobody there
    [
      "another patient's imaging",
      'Akciğer grafisi 10.03.2026 tarihinde çekildi.',
      2,
      'Akciğer grafisi 10.03.2026 tarihinde çekildi.',
    ],
    ["another patient's admission", 'Yatış: 10 Mart 2026', 0, 'Yatış: 10 Mart 2026'],
    // … unless a birth label marks it
    ['behind a birth label', 'Bebeğin doğum tarihi: 10.03.2026', 0, 'Bebeğin doğum tarihi: ****-**-**'],
    ['before a word of birth', '10.03.2026 doğumlu bebeği yenidoğanda', 0, '****-**-** doğumlu bebeği yenidoğanda'],
    // outside every section: any patient's birth date, but not the report's own days
    ['the header, another birth date', 'Servis 30.11.1951', null, 'Servis ****-**-**'],
    ['the report’s own date', 'Dahiliye Klinik Rapor — 2026-03-12', null, 'Dahiliye Klinik Rapor — 2026-03-12'],
  ])('%s', (_, text, section, out) => {
    expect(mask(text, section)).toBe(out);
  });
});

describe('a word a patient shares with a relative', () => {
  it("is the patient's in the patient's own section, the relative's in the relative's patient's", () => {
    // "Temiz" is the mother's, her husband's (a relative of hers) and her newborn's (named for the family)
    expect(mask('Temiz bilgilendirildi.', 0)).toBe(`${MASKS.name} bilgilendirildi.`);
    expect(mask("Temiz'in eşi Murat Temiz aradı.", 0)).toBe(`${MASKS.name}'nın eşi ${MASKS.relative} aradı.`);
    // the mother's full name in her newborn's section is a relative's of the newborn
    expect(mask('Anne Ayşe Temiz yanında.', 1)).toBe(`Anne ${MASKS.relative} yanında.`);
  });
});
