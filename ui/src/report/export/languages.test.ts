import { describe, expect, it } from 'vitest';
import { identityMatcher, maskTexts, MASKS } from './anonymize';
import { programCalendar, readWithProgram } from '../testdata/programReading';
import type { ExportPatient } from './types';

// A birth date written in the month words of the languages patients' papers come in, and in their orders, read
// with the program's month words of every language (CLDR through ICU): each is masked whole, in the patient's own
// section; the same day of another year, or another day, stays.
const OLENA: ExportPatient = { id: 'o', meta: { ad: 'Olena Kovalenko', dogumTarihi: '1958-03-03' } };
const ANNA: ExportPatient = { id: 'a', meta: { ad: 'Anna Nowak', dogumTarihi: '1958-11-03' } };

const MASKED: [string, string][] = [
  ['English, the ordinal with "of"', 'born the 3rd of March 1958'],
  ['English, the month first with "the"', 'born March the 3rd, 1958'],
  ['Ukrainian, the month in the genitive', 'народилася 3 березня 1958 року'],
  ['Bulgarian, with the year mark', 'роден на 03 март 1958 г.'],
  ['Russian, in capitals', '3 МАРТА 1958'],
  ['Bosnian', 'rođena 3. mart 1958.'],
  ['Somali', 'dhashay 3 Maarso 1958'],
  ['Somali, the month as a phrase', 'Bisha Saddexaad 3, 1958'],
  ['Armenian, the month in the genitive', '3 մարտի 1958'],
  ['Uzbek, the Central Asian order', '1958-yil 3-mart'],
  ['Kazakh, the Central Asian order', '1958 ж. 3 наурыз'],
  ['Levantine Arabic', '3 آذار 1958'],
  ['German', '3. März 1958'],
];
const KEPT: [string, string][] = [
  ['another year', 'kontrol 3 березня 2026'],
  ['another day', 'kontrol 4 Maarso 1958'],
  ['a word that names no month', '3 adet 1958 tarihli belge'],
];

readWithProgram(...[...MASKED, ...KEPT].map(([, text]) => text), 'listopada');

describe("birth dates in every language's month words", () => {
  const matcher = identityMatcher([OLENA, ANNA], undefined, { calendar: programCalendar() });
  const mask = (text: string) => maskTexts([text], matcher, 0)[0];

  it.each(MASKED)('masks %s', (_, text) => {
    const out = mask(text);
    expect(out).toContain(MASKS.birthDate);
    expect(out).not.toMatch(/1958|\b3\b/);
  });

  it.each(KEPT)('keeps %s', (_, text) => {
    expect(mask(text)).toBe(text);
  });

  it('reads a word that names two months as either (October in Croatian, November in Polish)', () => {
    expect(maskTexts(['ur. 3 listopada 1958'], matcher, 1)[0]).toBe(`ur. ${MASKS.birthDate}`);
  });
});
