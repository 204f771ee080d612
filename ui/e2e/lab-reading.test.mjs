// Culture and laboratory results as the laboratory wrote them, in Chromium against helvo-bridge: a run seeded in the
// signed-in user's data folder with single cultures in the wordings Turkish laboratories use, two blood-culture pairs
// (a grown bottle beside a negative one of the same morning), a pair drawn across midnight with one bottle still
// awaited, a PCR among the cultures, a carbapenemase carrier's swab whose text is empty, a newer swab of it still
// being worked on, a carrier culture told a swab by its material only, CRP from two tubes under two names, the newest
// creatinine written in capitals from a plain serum tube, and a patient whose visit cannot be read. A second patient's
// results are the wordings that were misread before: an English negation before a bottle that grew, a converb after
// a negative, "neither … nor", a culture named for the organism it looks for, interim words in English, a
// mycobacterial and a Brucella culture read at a count of weeks and days, a predominant organism beside flora, an
// acid-fast smear, tests that are no culture (an agglutination titre, an interferon-gamma release assay, an Ag/Ab
// screen, a rapid antigen test), swabs in English, and CRP under a method in brackets and in mg/dL beside mg/L, an
// e-GFR in two units no factor joins; and the wordings a reader who never saw the code found misread: a bottle's
// growth said with a bare "mevcut", a count short of the incubation written as a length, growth named as the
// exception, a slow culture known by its medium, a panel and a weak positive that are no culture, a thick drop that
// finds a parasite, a carrier's swab said with "var", a neutrophil count under its analyser's name and sodium under its
// own abbreviation. Checked in the viewer, on paper and in the exported page: each card's badge and
// words, each bottle's own result date, the swabs, the newest values in the table, the chart and the export's test
// picker, and every patient listed. Screenshots land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/lab-reading.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { before, describe, it } from 'node:test';
import { assertEventually, AYSE, browserSuite, SHOTS, seedVisitRun, shot, VISIT_RUN } from './browser.mjs';

const RUN = '20260316-0600_kultur-vizit';
const suite = browserSuite();
let h;
const opened = [];

before(async () => {
  h = await suite.harness({ users: [AYSE] });
  // the desktop's opener stands outside the program: the suite records what it is asked to open
  h.override('open_path', ({ filePath }) => (opened.push(filePath), null));
});

// ---- the run's records

const resistant = (antibiyotik) => [
  { antibiyotik, sonuc: '>8', duyarlilik: 'Dirençli' },
  { antibiyotik: 'Kolistin', sonuc: '≤0,5', duyarlilik: 'Duyarlı' },
];
const single = (tetkikAdi, materyal, sonuc, kabul, organizmalar = []) => ({
  tetkikAdi,
  materyal,
  sonuc,
  tarih: `2026-03-${String(kabul + 2).padStart(2, '0')} 10:00`,
  kabulTarihi: `2026-03-${String(kabul).padStart(2, '0')} 07:00`,
  organizmalar,
  panik: [],
});
const bottle = (side, sonuc, kabulTarihi, tarih, more = {}) => ({
  materyal: 'Kan',
  tetkikAdi: `Kan Kültürü ${side} Kol Aerob`,
  sonuc,
  tarih,
  kabulTarihi,
  organizmalar: [],
  panik: [],
  ...more,
});
const GNB_PANIC = 'Sağ kol kan kültüründe Gram negatif basil';
const PCT = { tup: 'Biyokimya', tetkikAdi: 'Procalcitonin', birim: 'ng/mL', referansAralik: '0-0,5' };

// The second patient: the wordings misread before, tests that are no culture, and labs split by method and unit.
const crp = (tetkikAdi, sonuc, birim, tarih) => ({
  tup: 'Biyokimya',
  tetkikAdi,
  sonuc,
  birim,
  referansAralik: birim === 'mg/dL' ? '0-0,5' : '0-5',
  tarih,
});
const egfr = (sonuc, birim, tarih) => ({ tup: 'Biyokimya', tetkikAdi: 'e-GFR', sonuc, birim, tarih });
const PCT_M = { tup: 'Biyokimya', tetkikAdi: 'Prokalsitonin', referansAralik: '0-0,5' };

function misreadExtras() {
  return {
    labResults: [
      crp('CRP (Türbidimetrik)', '180', 'mg/L', '2026-03-10 06:00'),
      crp('CRP (Türbidimetrik)', '120', 'mg/L', '2026-03-11 06:00'),
      crp('CRP', '6,4', 'mg/dL', '2026-03-12 06:00'),
      crp('CRP', '4,2', 'mg/dL', '2026-03-13 06:00'),
      crp('CRP (İmmünoturbidimetrik)', '18', 'mg/L', '2026-03-14 06:00'),
      { ...PCT_M, sonuc: '2,1', birim: 'µg/L', tarih: '2026-03-12 06:00' },
      { ...PCT_M, sonuc: '0,8', birim: 'ng/mL', tarih: '2026-03-14 06:00' },
      // the newest under its abbreviation alone, in ng/mL: the procalcitonin (in % it would be the plateletcrit)
      { ...PCT_M, tetkikAdi: 'PCT', sonuc: '5,6', birim: 'ng/mL', tarih: '2026-03-15 06:00' },
      // an estimated clearance not indexed to the body's surface: no factor joins it to the indexed rate
      egfr('68', 'mL/dk', '2026-03-10 06:00'),
      egfr('70', 'mL/dk', '2026-03-11 06:00'),
      egfr('72', 'mL/dk', '2026-03-12 06:00'),
      egfr('65', 'mL/dk/1,73m²', '2026-03-14 06:00'),
      // the neutrophil count under its analyser's name and under its own with "(Mutlak)": one series, the panel's row
      { tup: 'Hemogram', tetkikAdi: 'Nötrofil (Mutlak)', sonuc: '1,2', birim: '10^3/µL', tarih: '2026-03-12 06:00' },
      { tup: 'Hemogram', tetkikAdi: 'NE#', sonuc: '0,4', birim: '10^3/µL', tarih: '2026-03-14 06:00' },
      // sodium with its own abbreviation between two without: one series
      { tup: 'Biyokimya', tetkikAdi: 'Sodyum', sonuc: '141', birim: 'mmol/L', tarih: '2026-03-10 06:00' },
      { tup: 'Biyokimya', tetkikAdi: 'Sodyum (Na)', sonuc: '138', birim: 'mmol/L', tarih: '2026-03-12 06:00' },
      { tup: 'Biyokimya', tetkikAdi: 'Sodyum', sonuc: '135', birim: 'mmol/L', tarih: '2026-03-14 06:00' },
    ],
    cultures: [
      bottle('Sağ', 'No anaerobes; aerobic bottle: Pseudomonas aeruginosa.', '2026-03-14 06:00', '2026-03-15 09:00'),
      bottle('Sol', 'No growth to date. Incubation continues.', '2026-03-14 06:05', '2026-03-15 09:00'),
      single('Yara Kültürü', 'Yara', 'No other pathogens; Streptococcus pyogenes isolated.', 13),
      single('Balgam Kültürü', 'Balgam', 'Normal flora yanında predominant Staphylococcus aureus üredi', 12),
      single('Steril Vücut Sıvısı Kültürü', 'Periton sıvısı', 'Üreme görülmemiş olup kültür sonlandırılmıştır.', 11),
      single('Gaita Kültürü', 'Gaita', 'Neither Salmonella nor Shigella isolated.', 10),
      single('Leptospira Kültürü', 'İdrar', 'Leptospira kültürü: üreme olmadı', 9),
      single('ARB Kültürü', 'Balgam', 'ARB kültürü: 3. hafta, üreme yok', 8),
      single('ARB (EZN) Bakısı', 'Balgam', 'Aside dirençli basil görüldü (2+)', 7),
      single('Brucella Tüp Aglütinasyon (Wright)', 'Serum', '1/320 pozitif', 6),
      // a pair for Brucella, read at a count of days short of its three weeks
      bottle('Sağ', '7. gün: üreme yok', '2026-03-05 06:00', '2026-03-12 09:00', {
        tetkikAdi: 'Kan Kültürü Sağ Kol Aerob (Brucella)',
      }),
      bottle('Sol', 'Üreme olmadı (10. gün), inkübasyon 21 güne uzatıldı', '2026-03-05 06:04', '2026-03-15 09:00', {
        tetkikAdi: 'Kan Kültürü Sol Kol Aerob (Brucella)',
      }),
      single('QuantiFERON-TB Gold Plus', 'Kan', 'Negatif (TB1-Nil: 0,02 IU/mL; TB2-Nil: 0,05 IU/mL)', 4),
      single('HIV 1/2 Ag/Ab (Combo)', 'Serum', 'Non-reaktif', 3),
      single('Grup A Streptokok Hızlı Antijen Testi', 'Boğaz sürüntüsü', 'Negatif', 2),
      bottle('Sağ', 'Aerob şişe: üreme yok, Anaerob şişe: mevcut', '2026-03-01 06:00', '2026-03-03 09:00'),
      bottle('Sol', '48 saatlik inkübasyonda üreme olmadı', '2026-03-01 06:03', '2026-03-03 09:00'),
      single('Kültür', 'Doku', 'No growth except Staphylococcus aureus', 1),
      single('Lowenstein-Jensen Kültürü', 'Balgam', '10. gün üreme yok', 1),
      single('Menenjit/Ensefalit Paneli', 'BOS', 'Streptococcus pneumoniae: Pozitif', 1),
      single('HBsAg', 'Serum', 'Zayıf reaktif', 1),
      single('Kalın Damla (Sıtma)', 'Kan', 'Plasmodium vivax trofozoitleri görüldü', 1),
      // the reference column and the kit's scale printed into the result, a test of the stool that is no culture
      single('Anti-HCV', 'Serum', 'Pozitif   Referans: Negatif', 1),
      single('Anti-HIV 1/2', 'Serum', '36,4 S/CO (Negatif <1)', 1),
      single('CMV IgM', 'Serum', '0,3 Negatif (Pozitif >1,1)', 1),
      single('Dışkıda Gizli Kan', 'Dışkı', 'Pozitif', 1),
    ],
    screening: [
      { tetkikAdi: 'VRE-Rektal Sürüntü Kültürü', sonuc: 'No VRE isolated.', tarih: '2026-03-13' },
      {
        tetkikAdi: 'CRE-Rektal Sürüntü Kültürü',
        sonuc: 'Karbapenemaz üreten Enterobacterales izole edilmedi.',
        tarih: '2026-03-13',
      },
      {
        tetkikAdi: 'MDR Acinetobacter-Rektal Sürüntü Kültürü',
        sonuc: 'No MDR organisms; Acinetobacter baumannii (karbapenem dirençli) isolated.',
        tarih: '2026-03-13',
      },
      { tetkikAdi: 'KRE-Rektal Sürüntü Kültürü', sonuc: 'VRE yok, KRE var', tarih: '2026-03-13' },
    ],
  };
}

function kultureRun() {
  const fx = structuredClone(VISIT_RUN);
  const base = fx.patients['p-a'];
  const extras = {
    ...base.visit.extras,
    panikBildirimleri: [{ tetkikAdi: 'Kan kültürü', materyal: 'Kan', mesaj: GNB_PANIC, tarih: '2026-03-12 14:20' }],
    labResults: [
      {
        tup: 'Biyokimya',
        tetkikAdi: 'CRP',
        sonuc: '12,5',
        birim: 'mg/L',
        referansAralik: '0-5',
        tarih: '2026-03-12 06:00',
        onceki: [
          { sonuc: '96', tarih: '2026-03-11 06:00' },
          { sonuc: '142,5', tarih: '2026-03-10 06:00' },
        ],
      },
      {
        tup: 'Acil Biyokimya',
        tetkikAdi: 'CRP (Acil)',
        sonuc: '250',
        birim: 'mg/L',
        referansAralik: '0-5',
        tarih: '2026-03-14 03:10',
      },
      ...base.visit.extras.labResults.filter((r) => ['WBC', 'PLT', 'Kreatinin'].includes(r.tetkikAdi)),
      // the newest white cell count under its Turkish name, flagged before the value, dated with the month's name
      {
        tup: 'Hemogram',
        tetkikAdi: 'Lökosit',
        sonuc: 'H 21,3',
        birim: '10^3/µL',
        referansAralik: '4-10',
        tarih: '14 Mart 2026, 03:10',
      },
      // the newest creatinine, in Turkish capitals, from a plain ("boş") serum tube
      { tup: 'Kırmızı Kapaklı Boş Tüp', tetkikAdi: 'KREATİNİN', sonuc: '3,4', tarih: '2026-03-14 03:10' },
      // procalcitonin: the newest value beyond the laboratory's scale, under the test's full name, dated day first
      // with slashes; a newer one still awaited
      { ...PCT, sonuc: '1,2', tarih: '2026-03-12 06:00', onceki: [{ sonuc: '0,4', tarih: '2026-03-11 06:00' }] },
      {
        ...PCT,
        tup: 'Acil Biyokimya',
        tetkikAdi: 'Prokalsitonin (Procalcitonin)',
        sonuc: '>100',
        tarih: '14/03/2026 09:00',
      },
      { ...PCT, sonuc: '', tarih: '2026-03-15 06:00' },
      // LDH written with a thousands dot
      {
        tup: 'Biyokimya',
        tetkikAdi: 'LDH',
        sonuc: '1.250',
        birim: 'U/L',
        referansAralik: '125-220',
        tarih: '2026-03-14 03:10',
      },
    ],
    cultures: [
      single('İdrar Kültürü', 'İdrar', 'E. coli üredi', 15, [
        { organizma: 'Escherichia coli', koloni: '>100.000 cfu/ml', antibiyogramlar: resistant('Siprofloksasin') },
      ]),
      single('Yara Kültürü', 'Yara', 'Staphylococcus aureus izole edilmiştir', 14),
      bottle('Sağ', 'Koagülaz negatif stafilokok üredi', '2026-03-13 05:50', '2026-03-14 09:00'),
      bottle('Sol', 'Üreme gözlenmedi', '2026-03-13 05:55', '2026-03-18 09:00'),
      single('Balgam Kültürü', 'Balgam', 'Sonuçlandı', 12, [{ organizma: 'Candida albicans', antibiyogramlar: [] }]),
      bottle('Sol', 'Üreme olmadı', '2026-03-11 06:09', '2026-03-16 08:00'),
      bottle('Sağ', 'Gram negatif basil üredi', '2026-03-11 06:02', '2026-03-12 14:20', {
        panik: [{ mesaj: GNB_PANIC, tarih: '2026-03-12 14:20' }],
        organizmalar: [{ organizma: 'Klebsiella pneumoniae', antibiyogramlar: resistant('Meropenem') }],
      }),
      single('Kateter Ucu Kültürü', 'Kateter ucu', 'Üreme olmamıştır', 10),
      single('BOS Kültürü', 'BOS', 'ÜREME GÖZLENMEDİ', 9),
      single('Trakeal Aspirat Kültürü', 'Trakeal aspirat', 'Karışık üreme, kontaminasyon? Tekrarı önerilir', 8),
      single('Gaita Kültürü', 'Gaita', 'Salmonella, Shigella üremedi', 7),
      single('CRE-Rektal Sürüntü Kültürü', 'Rektal Sürüntü', '', 6, [
        { organizma: 'Klebsiella pneumoniae (KPC)', antibiyogramlar: resistant('Meropenem') },
      ]),
      { ...single('Influenza A/B PCR', 'Nazofarenks', 'Saptanmadı', 5), kabulTarihi: undefined },
      // a pair drawn across midnight: one bottle negative, the other without result or status yet
      bottle('Sağ', 'Üreme yok', '2026-03-16 23:50', '2026-03-21 09:00'),
      bottle('Sol', '', '2026-03-17 00:05', ''),
      single('HSV-1/2 PCR', 'BOS', 'Saptanmadı', 4),
      single('Sinovyal Sıvı Kültürü', 'Sinovyal sıvı', 'Aerob şişe: Kingella kingae; anaerob şişe: üreme olmadı', 3),
      // a carrier culture the section tells a swab by its material only
      single('Karbapenem Dirençli Enterobacterales Taraması', 'Rektal sürüntü', '', 2, [
        { organizma: 'Klebsiella pneumoniae (KPC)', antibiyogramlar: resistant('Meropenem') },
      ]),
      // a preliminary report, a smear beside the culture, a phenotype denied beside its organism, growth judged a
      // contamination, an antigen test named in the possessive
      single('İdrar Kültürü', 'İdrar', 'Ön rapor: üreme yok', 1),
      single('Yara Kültürü', 'Yara', 'Gram boyamada Gram pozitif kok görüldü, S. aureus üredi.', 1),
      single('Burun Kültürü', 'Burun', 'Staphylococcus aureus, MRSA negatif', 1),
      single('Plevra Sıvısı Kültürü', 'Plevra sıvısı', 'KNS üredi, kontaminasyon olarak değerlendirildi.', 1),
      single('Pnömokok İdrar Antijeni', 'İdrar', 'Negatif', 1),
    ],
    screening: [
      {
        tetkikAdi: 'VRE-Rektal Sürüntü Kültürü',
        sonuc: 'Enterococcus faecium (VRE) izole edildi',
        tarih: '2026-03-06',
      },
      // this week's carrier swab, still being worked on
      { tetkikAdi: 'CRE-Rektal Sürüntü Kültürü', sonuc: '', durum: 'Çalışılıyor', tarih: '2026-03-14 10:00' },
    ],
  };
  fx.patients = {
    'p-k': {
      meta: { ad: 'Kader Usta', oda: '4', yatak: '1', yas: '71', cinsiyet: 'E', servis: 'Dahiliye YB' },
      visit: { unit: { id: 'u1', name: 'Dahiliye YB (3. kat)' }, extras },
    },
    'p-m': {
      meta: { ad: 'Meral Ilgaz', oda: '4', yatak: '2', yas: '58', cinsiyet: 'K', servis: 'Dahiliye YB' },
      visit: { unit: { id: 'u1', name: 'Dahiliye YB (3. kat)' }, extras: misreadExtras() },
    },
    'p-x': { meta: { ad: 'Okunamayan Hasta', oda: '5', yatak: '1' }, visit: {} },
  };
  fx.index = { 'p-k': { ad: 'Kader Usta' }, 'p-m': { ad: 'Meral Ilgaz' }, 'p-x': { ad: 'Okunamayan Hasta' } };
  fx.run = {
    meta: { ...fx.run.meta, automationId: 'kultur-vizit', hastaSayisi: 3 },
    patientIds: ['p-k', 'p-m', 'p-x'],
  };
  return fx;
}

// What each card shows, in the order drawn: [title, badge, organisms named, words] and its members as
// [bottle, badge, words, result date].
const EXPECTED_CARDS = [
  [
    'Kan kültürü',
    'Üreme yok (1/2), 1 bekleniyor',
    null,
    null,
    [
      ['Sağ Kol Aerob', 'Üreme yok', null, 'Sonuç 21 Mart'],
      ['Sol Kol Aerob', 'Sonuç yok', null, null],
    ],
  ],
  ['İdrar kültürü', '⚠ Üreme oldu', null, 'E. coli üredi', []],
  ['Diğer kültür — Yara', '⚠ Üreme oldu', null, 'Staphylococcus aureus izole edilmiştir', []],
  [
    'Kan kültürü',
    '⚠ Üreme oldu',
    null,
    null,
    [
      ['Sağ Kol Aerob', '⚠ Üreme oldu', 'Koagülaz negatif stafilokok üredi', 'Sonuç 14 Mart'],
      ['Sol Kol Aerob', 'Üreme yok', 'Üreme gözlenmedi', 'Sonuç 18 Mart'],
    ],
  ],
  ['Balgam kültürü', '⚠ Üreme oldu', 'Candida albicans', 'Sonuçlandı', []],
  [
    'Kan kültürü',
    '⚠ Üreme oldu',
    null,
    null,
    [
      ['Sağ Kol Aerob', '⚠ Üreme oldu', 'Gram negatif basil üredi', 'Sonuç 12 Mart'],
      ['Sol Kol Aerob', 'Üreme yok', 'Üreme olmadı', 'Sonuç 16 Mart'],
    ],
  ],
  ['Kateter ucu kültürü', 'Üreme yok', null, 'Üreme olmamıştır', []],
  ['Diğer kültür — BOS', 'Üreme yok', null, 'ÜREME GÖZLENMEDİ', []],
  ['Diğer kültür — Trakeal aspirat', 'Yoruma bakın', null, 'Karışık üreme, kontaminasyon? Tekrarı önerilir', []],
  [
    'Gaita kültürü',
    'Üreme yok',
    null,
    null,
    [['Gaita Kültürü', 'Üreme yok', 'Salmonella, Shigella üremedi', 'Sonuç 9 Mart']],
  ],
  ['PCR / antijen testi — HSV-1/2 PCR', 'Negatif', null, 'Saptanmadı', []],
  ['Diğer kültür — Sinovyal sıvı', '⚠ Üreme oldu', null, 'Aerob şişe: Kingella kingae; anaerob şişe: üreme olmadı', []],
  ['İdrar kültürü', 'Üreme yok (ara sonuç)', null, 'Ön rapor: üreme yok', []],
  ['Diğer kültür — Yara', '⚠ Üreme oldu', null, 'Gram boyamada Gram pozitif kok görüldü, S. aureus üredi.', []],
  ['Diğer kültür — Burun', '⚠ Üreme oldu', null, 'Staphylococcus aureus, MRSA negatif', []],
  ['Diğer kültür — Plevra sıvısı', 'Yoruma bakın', null, 'KNS üredi, kontaminasyon olarak değerlendirildi.', []],
  ['PCR / antijen testi — Pnömokok İdrar Antijeni', 'Negatif', null, null, []],
];

// The second patient's cards: each wording read as a microbiologist reads it; a test that is no culture is positive
// or negative.
const EXPECTED_CARDS_M = [
  [
    'Kan kültürü',
    '⚠ Üreme oldu',
    null,
    null,
    [
      ['Sağ Kol Aerob', '⚠ Üreme oldu', 'No anaerobes; aerobic bottle: Pseudomonas aeruginosa.', 'Sonuç 15 Mart'],
      ['Sol Kol Aerob', 'Üreme yok (ara sonuç)', 'No growth to date. Incubation continues.', 'Sonuç 15 Mart'],
    ],
  ],
  ['Diğer kültür — Yara', '⚠ Üreme oldu', null, 'No other pathogens; Streptococcus pyogenes isolated.', []],
  ['Balgam kültürü', '⚠ Üreme oldu', null, 'Normal flora yanında predominant Staphylococcus aureus üredi', []],
  ['Diğer kültür — Periton sıvısı', 'Üreme yok', null, 'Üreme görülmemiş olup kültür sonlandırılmıştır.', []],
  [
    'Gaita kültürü',
    'Üreme yok',
    null,
    null,
    [['Gaita Kültürü', 'Üreme yok', 'Neither Salmonella nor Shigella isolated.', 'Sonuç 12 Mart']],
  ],
  ['İdrar kültürü', 'Üreme yok', null, 'Leptospira kültürü: üreme olmadı', []],
  ['Balgam kültürü', 'Üreme yok (ara sonuç)', null, 'ARB kültürü: 3. hafta, üreme yok', []],
  ['Mikroskopi — ARB (EZN) Bakısı', '⚠ Pozitif', null, 'Aside dirençli basil görüldü (2+)', []],
  ['Seroloji / immünoloji testi — Brucella Tüp Aglütinasyon (Wright)', '⚠ Pozitif', null, '1/320 pozitif', []],
  [
    'Kan kültürü',
    'Üreme yok (ara sonuç)',
    null,
    null,
    [
      ['Sağ Kol Aerob', 'Üreme yok (ara sonuç)', '7. gün: üreme yok', 'Sonuç 12 Mart'],
      [
        'Sol Kol Aerob',
        'Üreme yok (ara sonuç)',
        'Üreme olmadı (10. gün), inkübasyon 21 güne uzatıldı',
        'Sonuç 15 Mart',
      ],
    ],
  ],
  [
    'Seroloji / immünoloji testi — QuantiFERON-TB Gold Plus',
    'Negatif',
    null,
    'Negatif (TB1-Nil: 0,02 IU/mL; TB2-Nil: 0,05 IU/mL)',
    [],
  ],
  ['Seroloji / immünoloji testi — HIV 1/2 Ag/Ab (Combo)', 'Negatif', null, 'Non-reaktif', []],
  ['PCR / antijen testi — Grup A Streptokok Hızlı Antijen Testi', 'Negatif', null, null, []],
  [
    'Kan kültürü',
    '⚠ Üreme oldu',
    null,
    null,
    [
      ['Sağ Kol Aerob', '⚠ Üreme oldu', 'Aerob şişe: üreme yok, Anaerob şişe: mevcut', 'Sonuç 3 Mart'],
      ['Sol Kol Aerob', 'Üreme yok (ara sonuç)', '48 saatlik inkübasyonda üreme olmadı', 'Sonuç 3 Mart'],
    ],
  ],
  ['Doku kültürü', '⚠ Üreme oldu', null, 'No growth except Staphylococcus aureus', []],
  ['Balgam kültürü', 'Üreme yok (ara sonuç)', null, '10. gün üreme yok', []],
  ['PCR / antijen testi — Menenjit/Ensefalit Paneli', '⚠ Pozitif', null, 'Streptococcus pneumoniae: Pozitif', []],
  ['Seroloji / immünoloji testi — HBsAg', '⚠ Pozitif', null, 'Zayıf reaktif', []],
  ['Mikroskopi — Kalın Damla (Sıtma)', '⚠ Pozitif', null, 'Plasmodium vivax trofozoitleri görüldü', []],
  ['Seroloji / immünoloji testi — Anti-HCV', '⚠ Pozitif', null, 'Pozitif   Referans: Negatif', []],
  ['Seroloji / immünoloji testi — Anti-HIV 1/2', '⚠ Pozitif', null, '36,4 S/CO (Negatif <1)', []],
  ['Seroloji / immünoloji testi — CMV IgM', 'Negatif', null, '0,3 Negatif (Pozitif >1,1)', []],
  ['PCR / antijen testi — Dışkıda Gizli Kan', '⚠ Pozitif', null, null, []],
];
const EXPECTED_SWABS_M = [
  ['VRE', 'swab-negative', null, 'No VRE isolated.', null],
  ['CRE', 'swab-negative', null, 'Karbapenemaz üreten Enterobacterales izole edilmedi.', null],
  [
    'MDR Acinetobacter',
    'swab-positive',
    null,
    'No MDR organisms; Acinetobacter baumannii (karbapenem dirençli) isolated.',
    null,
  ],
  ['KRE', 'swab-positive', null, 'VRE yok, KRE var', null],
];

// The second patient's table: each row's name and its values as shown, each with its unit where the row holds two.
function labRows(page, root) {
  return page.$$eval(`${root} .lab-table tbody tr:not(.lab-missing)`, (rows) =>
    rows.map((r) => [
      r.querySelector('th').textContent,
      [...r.querySelectorAll('td')]
        .filter((td) => td.querySelector('.lab-value'))
        .map((td) =>
          [td.querySelector('.lab-value').textContent, td.querySelector('.lab-unit')?.textContent]
            .filter(Boolean)
            .join(' '),
        ),
    ]),
  );
}
const EXPECTED_LABS_M = [
  ['CRP', ['18 mg/L', '4,2 mg/dL', '6,4 mg/dL', '120 mg/L', '180 mg/L']],
  ['NEU#', ['0,4', '1,2']],
  ['Procalcitonin', ['5,6 ng/mL', '0,8 ng/mL', '2,1 µg/L']],
  ['e-GFR (mL/dk/1,73m²)', ['65']],
  ['e-GFR (mL/dk)', ['72', '70', '68']],
];

// The culture cards under a root, read as EXPECTED_CARDS writes them.
function cultureCards(page, root) {
  return page.$$eval(`${root} .culture-card:not(.viral-panel)`, (cards) =>
    cards.map((card) => {
      const summary = card.querySelector('.culture-summary');
      const text = (el, selector) => el.querySelector(selector)?.textContent ?? null;
      return [
        summary.querySelector('strong').textContent,
        text(summary, ':scope > .culture-badge'),
        text(summary, ':scope > .culture-organisms'),
        text(summary, ':scope > .culture-words'),
        [...card.querySelectorAll('.culture-member')].map((m) => [
          text(m, '.culture-sub'),
          text(m, '.culture-badge'),
          text(m, '.culture-words'),
          text(m, '.culture-date'),
        ]),
      ];
    }),
  );
}

// The swab tiles under a root: [label, state, organisms, words, the earlier positive named].
function swabTiles(page, root) {
  return page.$$eval(`${root} .swab-tile`, (tiles) =>
    tiles.map((t) => [
      t.querySelector('strong').textContent,
      [...t.classList].filter((c) => c !== 'swab-tile').join(' '),
      t.querySelector('.swab-organisms')?.textContent ?? null,
      t.querySelector(':scope > span:not(.lab-date):not(.swab-organisms):not(.swab-earlier)')?.textContent ?? null,
      t.querySelector('.swab-earlier')?.textContent ?? null,
    ]),
  );
}
const EXPECTED_SWABS = [
  ['VRE', 'swab-positive', null, 'Enterococcus faecium (VRE) izole edildi', null],
  ['CRE', 'swab-undecided swab-carrier', null, 'Çalışılıyor', '⚠ Önceki pozitif (8 Mart): Klebsiella pneumoniae (KPC)'],
  ['Karbapenem Dirençli Enterobacterales Taraması', 'swab-positive', 'Klebsiella pneumoniae (KPC)', null, null],
];

// A row of the laboratory table: the newest value, then its history.
function labRow(page, root, name) {
  return page.$$eval(
    `${root} .lab-table tr`,
    (rows, name) => {
      const row = rows.find((r) => r.querySelector('th')?.textContent === name);
      return [...row.querySelectorAll('td .lab-value')].map((v) => v.textContent);
    },
    name,
  );
}
const crpRow = (page, root) => labRow(page, root, 'CRP');
const wbcRow = async (page, root) => ({
  values: await labRow(page, root, 'WBC'),
  newest: await page.locator(`${root} .lab-table .lab-value`, { hasText: 'H 21,3' }).getAttribute('class'),
});
const EXPECTED_WBC = { values: ['H 21,3', '14,1', '17,3'], newest: 'lab-value lab-high' };

// The procalcitonin row, the LDH value's colour and the awaited result, as the table shows them.
async function labValues(page, root) {
  return {
    pct: await labRow(page, root, 'Procalcitonin'),
    awaited: await page.locator(`${root} .lab-table .lab-awaited`).allTextContents(),
    ldh: await page.locator(`${root} .lab-table .lab-value`, { hasText: '1.250' }).getAttribute('class'),
  };
}
const EXPECTED_VALUES = { pct: ['>100', '1,2', '0,4'], awaited: ['⏳ 15 Mart bekleniyor'], ldh: 'lab-value lab-high' };

// The Y axis's tick labels: one precision for all of them.
const onePrecision = (labels) => new Set(labels.map((l) => (l.split(',')[1] ?? '').length)).size === 1;

describe('culture and lab results as the laboratory wrote them', () => {
  it('in the viewer and in the exported page: badges and words, bottles, swabs, the newest CRP, every patient', async () => {
    const { page, context, consoleLines } = await suite.signedIn(h, { width: 1280, height: 900 });
    const dataDir = await h.command('storage_data_dir_path');
    seedVisitRun(dataDir, RUN, kultureRun());
    // p-x's visit file is damaged: it reads as nothing, as a file no key of the user opens does
    fs.writeFileSync(
      path.join(dataDir, 'patients', 'p-x', 'visits', `${RUN}.json`),
      Buffer.concat([Buffer.from([0x01]), Buffer.alloc(40, 0x5a)]),
    );
    // a note written for the unreadable patient: it goes with the export and its backup
    await assertEventually(() =>
      h.command('note_write', { patientId: 'p-x', text: 'Sabah kan kültürü sonucuna bak' }).then(
        () => true,
        () => false,
      ),
    );

    await page.goto(`${h.url}?reportRun=${RUN}`);
    await page.getByRole('heading', { level: 2, name: 'Kader Usta' }).waitFor();
    const list = page.getByRole('navigation', { name: 'Hastalar' });
    assert.deepEqual(await list.locator('.report-list-item').allInnerTexts(), [
      'Kader Usta\n4/1',
      'Meral Ilgaz\n4/2',
      'Okunamayan Hasta\n5/1 · okunamadı',
    ]);

    // The cultures: each card's badge and the laboratory's words; each bottle its own result date.
    await assertEventually(async () => (await page.locator('.report-main .culture-card').count()) > 0);
    assert.deepEqual(await cultureCards(page, '.report-main'), EXPECTED_CARDS);
    const viral = page.locator('.report-main .viral-panel');
    await viral.getByText('1 sonuç (negatif)').waitFor();
    const blood = page.locator('.report-main .culture-card', { hasText: 'Gram negatif basil üredi' });
    await blood.locator('summary', { hasText: 'Sağ Kol Aerob' }).click();
    await blood.getByText(GNB_PANIC).first().waitFor();
    await blood.getByRole('cell', { name: 'Dirençli' }).waitFor();
    await blood.scrollIntoViewIfNeeded();
    await shot(page, 'lab-reading-cultures');
    await page.locator('.report-main .culture-card', { hasText: 'Ön rapor' }).scrollIntoViewIfNeeded();
    await shot(page, 'lab-reading-cultures-wordings');

    // The swabs: the carrier's organism with its antibiogram, the VRE swab red.
    assert.deepEqual(await swabTiles(page, '.report-main'), EXPECTED_SWABS);
    const cre = page.locator('.report-main .swab-tile', { hasText: 'CRE' });
    await cre.getByText('Antibiyogram').click();
    await cre.getByRole('cell', { name: 'Dirençli' }).waitFor();
    await cre.scrollIntoViewIfNeeded();
    await shot(page, 'lab-reading-swabs');

    // The newest CRP, whichever tube and name: first in the table, last on the chart, and the axis in one precision;
    // the newest creatinine in capitals from a plain serum tube leads its row.
    assert.deepEqual((await crpRow(page, '.report-main')).slice(0, 4), ['250', '12,5', '96', '142,5']);
    assert.deepEqual(await labRow(page, '.report-main', 'Kreatinin'), ['3,4', '1,1']);
    // the white cell count under its Turkish name, its date written with the month's name, leads the WBC row, high
    assert.deepEqual(await wbcRow(page, '.report-main'), EXPECTED_WBC);
    const chart = page.locator('.report-main .trend');
    await chart.getByRole('button', { name: 'CRP ▾' }).waitFor();
    assert.equal(await chart.locator('.trend-latest').textContent(), '250 mg/L ↑');
    assert.equal(await chart.locator('circle.trend-point').count(), 4);
    const ticks = await chart.locator('.trend-tick').allTextContents();
    assert.ok(onePrecision(ticks), `axis labels ${ticks}`);
    await chart.scrollIntoViewIfNeeded();
    await shot(page, 'lab-reading-crp');

    // Values as the laboratory wrote them: the newest procalcitonin beyond the scale leads its row and is the last
    // point of its chart, open at its bound and labelled; an awaited one is named; LDH 1.250 is high.
    assert.deepEqual(await labValues(page, '.report-main'), EXPECTED_VALUES);
    await chart.getByRole('button', { name: 'CRP ▾' }).click();
    await chart.getByRole('option', { name: /Procalcitonin/ }).click();
    assert.equal(await chart.locator('circle.trend-point').count(), 3);
    assert.equal(
      await chart.locator('circle.trend-point').last().getAttribute('class'),
      'trend-point trend-high trend-beyond',
    );
    assert.deepEqual(await chart.locator('.trend-beyond-label').allTextContents(), ['> 100']);
    await chart.locator('[data-testid="trend-strip"]').last().hover();
    assert.match(await chart.getByTestId('trend-hover').textContent(), /^> 100 ng\/mL14 Mart 2026, 09:00$/);
    await shot(page, 'lab-reading-bounded');

    // The second patient: the wordings misread before, each card read as a microbiologist reads it, tests that are
    // no culture positive or negative; swabs in English; CRP under a method and in mg/dL, one series led by its
    // newest value; two e-GFR series no factor joins, each with its unit.
    await list.getByRole('button', { name: /Meral Ilgaz/ }).click();
    await page.getByRole('heading', { level: 2, name: 'Meral Ilgaz' }).waitFor();
    await assertEventually(async () => (await page.locator('.report-main .culture-card').count()) > 0);
    assert.deepEqual(await cultureCards(page, '.report-main'), EXPECTED_CARDS_M);
    assert.deepEqual(await swabTiles(page, '.report-main'), EXPECTED_SWABS_M);
    assert.deepEqual(await labRows(page, '.report-main'), EXPECTED_LABS_M);
    // 4,2 mg/dL is high against the 0-0,5 mg/dL it came with (42 mg/L against the row's 0-5 mg/L)
    assert.equal(
      await page.locator('.report-main .lab-table td', { hasText: '4,2' }).locator('.lab-value').getAttribute('class'),
      'lab-value lab-high',
    );
    const chartM = page.locator('.report-main .trend');
    await chartM.getByRole('button', { name: 'CRP ▾' }).waitFor();
    assert.equal(await chartM.locator('.trend-latest').textContent(), '18 mg/L ↓');
    assert.equal(await chartM.locator('circle.trend-point').count(), 5);
    await chartM.locator('[data-testid="trend-strip"]').nth(3).hover();
    assert.match(await chartM.getByTestId('trend-hover').textContent(), /^42 mg\/L13 Mart 2026, 06:00$/);
    await chartM.scrollIntoViewIfNeeded();
    await shot(page, 'lab-reading-split-crp');
    await chartM.getByRole('button', { name: 'CRP ▾' }).click();
    await chartM.getByRole('option', { name: /e-GFR \(mL\/dk\)/ }).click();
    assert.equal(await chartM.locator('circle.trend-point').count(), 3);
    assert.equal(await chartM.locator('.trend-latest').textContent(), '72 mL/dk ↑');
    await chartM.getByRole('button', { name: 'e-GFR (mL/dk) ▾' }).click();
    await chartM.getByRole('option', { name: /^Sodyum/ }).click();
    assert.equal(await chartM.locator('circle.trend-point').count(), 3);
    assert.equal(await chartM.locator('.trend-latest').textContent(), '135 mmol/L ↓');
    // the procalcitonin, its newest value under "PCT" in ng/mL, one series of three
    await chartM.getByRole('button', { name: 'Sodyum ▾' }).click();
    await chartM.getByRole('option', { name: /^Procalcitonin/ }).click();
    assert.equal(await chartM.locator('circle.trend-point').count(), 3);
    assert.equal(await chartM.locator('.trend-latest').textContent(), '5,6 ng/mL ↑');
    await page.locator('.report-main [data-frame="Laboratuvar"]').scrollIntoViewIfNeeded();
    await shot(page, 'lab-reading-split-labs');
    await page.locator('.report-main .culture-card', { hasText: 'ARB (EZN) Bakısı' }).scrollIntoViewIfNeeded();
    await shot(page, 'lab-reading-misread-cultures');
    await page.locator('.report-main .culture-card', { hasText: 'Kalın Damla' }).scrollIntoViewIfNeeded();
    await shot(page, 'lab-reading-unseen-wordings');

    // On paper: the same cards, badges and words, every fold open.
    await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
    await page.emulateMedia({ media: 'print' });
    assert.equal(await page.locator('.report-main details:not([open])').count(), 0);
    assert.deepEqual(await cultureCards(page, '.report-main'), EXPECTED_CARDS_M);
    assert.deepEqual(await labRows(page, '.report-main'), EXPECTED_LABS_M);
    await page.screenshot({ path: path.join(SHOTS, 'lab-reading-print.png'), fullPage: true });
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    await page.emulateMedia({ media: 'screen' });

    // The export: every patient the viewer lists, the same cards, swabs and CRP.
    await page.getByRole('button', { name: '⤓ Dışa aktar' }).click();
    const dialog = page.getByRole('dialog', { name: 'Raporu Dışa Aktar' });
    await dialog.getByRole('button', { name: 'Konum seç ve aktar' }).click();
    await dialog.waitFor({ state: 'detached', timeout: 60_000 });
    const file = path.join(h.home, 'kayitlar', 'rapor-kultur-vizit-2026-03-12-anonim.html');
    assert.equal(opened.at(-1), file);
    const backup = fs.readFileSync(
      path.join(h.home, 'kayitlar', 'rapor-kultur-vizit-2026-03-12-anonim-notlar.md'),
      'utf8',
    );
    assert.match(backup, /## Anonim Hasta \(5\/1\)\n\nSabah kan kültürü sonucuna bak/);
    await context.close();

    const exported = await suite
      .browser()
      .newContext({ javaScriptEnabled: false, viewport: { width: 1200, height: 900 } });
    const ex = await exported.newPage();
    await ex.goto(pathToFileURL(file).href);
    await ex.getByText('• 3 hasta').waitFor();
    assert.equal(await ex.locator('.pl-label').textContent(), 'Hastalar (3)');
    assert.deepEqual(await ex.locator('.pl-link').allTextContents(), [
      'Anonim Hasta4/1',
      'Anonim Hasta4/2',
      'Anonim Hasta5/1okunamadı',
    ]);
    const unreadable = ex.locator('#hasta-h3');
    await unreadable.getByText('⚠ Bu hastanın bu rapordaki kaydı okunamadı').waitFor();
    await unreadable.locator('aside.doctor-note').getByText('Sabah kan kültürü sonucuna bak').waitFor();
    assert.deepEqual(await cultureCards(ex, '#hasta-h1'), EXPECTED_CARDS);
    assert.deepEqual(await swabTiles(ex, '#hasta-h1'), EXPECTED_SWABS);
    assert.deepEqual((await crpRow(ex, '#hasta-h1')).slice(0, 4), ['250', '12,5', '96', '142,5']);
    assert.deepEqual(await labRow(ex, '#hasta-h1', 'Kreatinin'), ['3,4', '1,1']);
    assert.deepEqual(await wbcRow(ex, '#hasta-h1'), EXPECTED_WBC);
    const options = await ex
      .locator('#hasta-h1 [data-trend-select] option')
      .evaluateAll((all) => all.map((o) => [o.textContent, o.disabled]));
    assert.deepEqual(options[0], ['CRP', false]);
    const crpChart = ex.locator('#hasta-h1 [data-trend-chart]').first();
    assert.equal(await crpChart.locator('.trend-latest').textContent(), '250 mg/L ↑');
    assert.equal(await crpChart.locator('circle.trend-point').count(), 4);
    assert.ok(onePrecision(await crpChart.locator('.trend-tick').allTextContents()));
    assert.deepEqual(await labValues(ex, '#hasta-h1'), EXPECTED_VALUES);
    const pctChart = ex.locator('#hasta-h1 [data-trend-chart]', {
      has: ex.locator('strong', { hasText: 'Procalcitonin' }),
    });
    assert.equal(await pctChart.locator('circle.trend-beyond').count(), 1);
    assert.deepEqual(await pctChart.locator('.trend-beyond-label').allTextContents(), ['> 100']);
    // the second patient, as in the viewer; its chart picker lists each series with its unit
    assert.deepEqual(await cultureCards(ex, '#hasta-h2'), EXPECTED_CARDS_M);
    assert.deepEqual(await swabTiles(ex, '#hasta-h2'), EXPECTED_SWABS_M);
    assert.deepEqual(await labRows(ex, '#hasta-h2'), EXPECTED_LABS_M);
    assert.deepEqual(
      await ex.locator('#hasta-h2 [data-trend-select] option').evaluateAll((all) => all.map((o) => o.textContent)),
      ['CRP', 'NEU# · veri yok', 'Procalcitonin', 'e-GFR (mL/dk/1,73m²) · veri yok', 'e-GFR (mL/dk)', 'Sodyum'],
    );
    const crpM = ex.locator('#hasta-h2 [data-trend-chart]').first();
    assert.equal(await crpM.locator('.trend-latest').textContent(), '18 mg/L ↓');
    assert.equal(await crpM.locator('circle.trend-point').count(), 5);
    for (const [name, selector] of [
      ['cultures', '#hasta-h1 [data-frame="Kültür Sonuçları"]'],
      ['swabs', '#hasta-h1 .swab-tiles'],
      ['crp', '#hasta-h1 [data-frame="Lab Trend Grafiği"]'],
      ['bounded', '#hasta-h1 [data-frame="Lab Trend Grafiği"] [data-trend-chart]:has(strong:text("Procalcitonin"))'],
      ['misread-cultures', '#hasta-h2 [data-frame="Kültür Sonuçları"]'],
      ['split-labs', '#hasta-h2 [data-frame="Laboratuvar"]'],
      ['unreadable', '#hasta-h3'],
    ]) {
      await ex.locator(selector).scrollIntoViewIfNeeded();
      await ex.screenshot({ path: path.join(SHOTS, `lab-reading-export-${name}.png`) });
    }
    await exported.close();
    assert.deepEqual(
      consoleLines.filter((l) => /pageerror|Content Security Policy/.test(l)),
      [],
    );
  });
});
