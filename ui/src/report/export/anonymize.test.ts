import { describe, expect, it } from 'vitest';
import { anonymizeText, identityOf, maskRules } from './anonymize';
import type { ExportPatient } from './types';

const patient = (meta: Record<string, unknown>, extra: Partial<ExportPatient> = {}): ExportPatient => ({
  id: 'P1',
  meta,
  ...extra,
});

describe('anonymizeText', () => {
  it.each<[string, Record<string, unknown>, string, string]>([
    ['name', { ad: 'Ayşe Yılmaz' }, 'Hasta Ayşe Yılmaz yattı', 'Hasta Anonim Hasta yattı'],
    ['name in capitals', { ad: 'Ayşe Yılmaz' }, 'AYŞE YILMAZ', 'Anonim Hasta'],
    [
      'dotted and dotless I both ways',
      { ad: 'İsmail Işık' },
      'ismail ışık / İSMAİL IŞIK',
      'Anonim Hasta / Anonim Hasta',
    ],
    ['a capital I is not an i', { ad: 'Ali' }, 'ALI ALİ', 'ALI Anonim Hasta'],
    ['two-letter name kept', { ad: 'Al' }, 'Al geldi', 'Al geldi'],
    ['national id, any alias', { tcKimlik: ' 12345678901 ' }, 'TC: 12345678901', 'TC: ***********'],
    ['a short national id kept', { tc: '1234567' }, 'no 1234567', 'no 1234567'],
    ['numeric national id', { tckimlik: 12345678901 }, '12345678901', '***********'],
    [
      'birth date in every form',
      { dogumTarihi: '1980-03-05' },
      '1980-03-05 · 05.03.1980 · 05/03/1980 · 5 Mart 1980 · 05 Mart 1980',
      '****-**-** · ****-**-** · ****-**-** · ****-**-** · ****-**-**',
    ],
    ['birth date with time', { dogum: '1980-03-05T00:00' }, '1980-03-05 / 5 Mart 1980', '****-**-** / ****-**-**'],
    [
      'birth date written D/M/YYYY',
      { dogum_tarihi: '5/3/1980' },
      '5/3/1980 05.03.1980 05/03/1980',
      '****-**-** ****-**-** ****-**-**',
    ],
    ['long date month in capitals', { dogum: '1980-03-05' }, '5 MART 1980', '****-**-**'],
    [
      'doctor with title, written without',
      { doktor: 'Dr. Mehmet Kaya' },
      'Dr. Mehmet Kaya; Mehmet Kaya',
      'Anonim Hekim; Anonim Hekim',
    ],
    [
      'doctor without title, written with',
      { hekim: 'Mehmet Kaya' },
      'Dr. Mehmet Kaya, Dr Mehmet Kaya',
      'Anonim Hekim, Anonim Hekim',
    ],
    ['other titles', { doktor: 'DOÇ. Selin Er' }, 'Selin Er', 'Anonim Hekim'],
    ['protocol number', { protokol_no: '4711' }, 'Protokol 4711', 'Protokol ****'],
    ['phone', { telefon: '0532 111 22 33' }, 'Tel 0532 111 22 33', 'Tel *** *** ** **'],
    ['email', { email: 'a@b.co' }, 'yaz: a@b.co', 'yaz: anonim@***'],
    ['regex characters taken literally', { ad: 'A.B (C)' }, 'AxB (C) A.B (C)', 'AxB (C) Anonim Hasta'],
  ])('%s', (_, meta, text, masked) => {
    expect(anonymizeText(text, [patient(meta)])).toBe(masked);
  });

  it("falls back to the patient's name and masks the longest identity first across patients", () => {
    const patients = [patient({}, { name: 'Ali Veli' }), patient({ ad: 'Ali Veli Kaya' }, { id: 'P2' })];
    expect(anonymizeText('Ali Veli Kaya ve Ali Veli', patients)).toBe('Anonim Hasta ve Anonim Hasta');
    expect(maskRules(patients).map((r) => r.variants[0])).toEqual(['Ali Veli Kaya', 'Ali Veli']);
  });

  it('reads the first key present', () => {
    expect(identityOf(patient({ tckimlik: '11111111111', tc: '22222222222', hekim: 'X Y', doktor: 'Z W' }))).toEqual({
      nationalId: '11111111111',
      doctor: 'Z W',
    });
  });
});
