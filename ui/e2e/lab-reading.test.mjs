// Culture and laboratory results as the laboratory wrote them, in Chromium against helvo-bridge: a run seeded in the
// signed-in user's data folder with single cultures in the wordings Turkish laboratories use, two blood-culture pairs
// (a grown bottle beside a negative one of the same morning), a pair drawn across midnight with one bottle still
// awaited, a PCR among the cultures, a carbapenemase carrier's swab whose text is empty, a newer swab of it still
// being worked on, a carrier culture told a swab by its material only, CRP from two tubes under two names, the newest
// creatinine written in capitals from a plain serum tube, and a patient whose visit cannot be read. Checked in the
// viewer and in the exported page: each card's badge and words, each bottle's own result date, the swabs, the newest
// CRP and creatinine in the table, the chart and the export's test picker, and every patient listed. Screenshots
// land in $HELVO_SCREENSHOTS.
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
    'p-x': { meta: { ad: 'Okunamayan Hasta', oda: '5', yatak: '1' }, visit: {} },
  };
  fx.index = { 'p-k': { ad: 'Kader Usta' }, 'p-x': { ad: 'Okunamayan Hasta' } };
  fx.run = { meta: { ...fx.run.meta, automationId: 'kultur-vizit', hastaSayisi: 2 }, patientIds: ['p-k', 'p-x'] };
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
    await ex.getByText('• 2 hasta').waitFor();
    assert.equal(await ex.locator('.pl-label').textContent(), 'Hastalar (2)');
    assert.deepEqual(await ex.locator('.pl-link').allTextContents(), ['Anonim Hasta4/1', 'Anonim Hasta5/1okunamadı']);
    const unreadable = ex.locator('#hasta-h2');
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
    for (const [name, selector] of [
      ['cultures', '#hasta-h1 [data-frame="Kültür Sonuçları"]'],
      ['swabs', '#hasta-h1 .swab-tiles'],
      ['crp', '#hasta-h1 [data-frame="Lab Trend Grafiği"]'],
      ['bounded', '#hasta-h1 [data-frame="Lab Trend Grafiği"] [data-trend-chart]:has(strong:text("Procalcitonin"))'],
      ['unreadable', '#hasta-h2'],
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
