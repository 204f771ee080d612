// Laboratory values and culture words as laboratory systems export them, in Chromium against helvo-bridge: a run
// seeded in the signed-in user's data folder whose patient has CRP and creatinine written in two units each (the
// newest CRP in mg/dL after two in mg/L), a white cell count written with a thousands dot in /mm³ among counts in
// 10³/µL written with the decimal comma and the decimal point, an LDH with a thousands dot beside both styles, and
// culture cards of several kinds: a urine culture whose organisms come as a numbered list and whose antibiogram writes
// S, I and R as letters, a wound culture with its antibiogram in lines, a blood pair whose bottle signalled falsely, a
// control urine culture that names an earlier sample's growth, a culture for Legionella, and a PCR. Checked in the
// viewer, on paper and in the exported page: every value of a two-unit row with its unit and its colour, the charts
// holding every point (the thousands-dot count too), the antibiogram's colours, the laboratory's line breaks, and
// each card's badge. Screenshots land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/lab-values.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import {
  assertEventually,
  AYSE,
  browserSuite,
  openExported,
  SHOTS,
  seedVisitRun,
  shot,
  VISIT_RUN,
} from './browser.mjs';

const RUN = '20260312-0600_lab-degerleri';
const suite = browserSuite();
let h;
const opened = [];

before(async () => {
  h = await suite.harness({ users: [AYSE] });
  // the desktop's opener stands outside the program: the suite records what it is asked to open
  h.override('open_path', ({ filePath }) => (opened.push(filePath), null));
});

// ---- the run's records

const lab = (tup, tetkikAdi, sonuc, birim, referansAralik, day) => ({
  tup,
  tetkikAdi,
  sonuc,
  birim,
  referansAralik,
  tarih: `2026-03-${day} 06:00`,
});
const LABS = [
  // a CRP measured daily for eleven days, in mg/L, the newest in mg/dL: a full row
  ...['48', '62', '75', '96', '142,5', '180', '164', '150'].map((v, i) =>
    lab('Biyokimya', 'CRP', v, 'mg/L', '0-5', `0${i + 2}`),
  ),
  lab('Biyokimya', 'CRP', '130', 'mg/L', '0-5', 10),
  lab('Biyokimya', 'CRP', '88', 'mg/L', '0-5', 11),
  lab('Acil Biyokimya', 'CRP', '21,7', 'mg/dL', '0-0,5', 12),
  lab('Hemogram', 'WBC', '9,8', '10³/µL', '4-10', 10),
  lab('Hemogram', 'Lökosit', '11.400', '/mm³', '4.000-10.000', 11),
  lab('Hemogram', 'WBC', '10.2', '10³/µL', '4-10', 12),
  lab('Biyokimya', 'Kreatinin', '150', 'µmol/L', '62-106', 10),
  lab('Biyokimya', 'Kreatinin', '1,1', 'mg/dL', '0,7-1,2', 11),
  lab('Biyokimya', 'KREATİNİN', '1,3', 'mg/dL', '0,7-1,2', 12),
  lab('Biyokimya', 'LDH', '245,5', 'U/L', '125-220', 10),
  lab('Biyokimya', 'LDH', '310.2', 'U/L', '125-220', 11),
  lab('Biyokimya', 'LDH', '1.250', 'U/L', '125-220', 12),
];

const culture = (tetkikAdi, materyal, sonuc, kabul, more = {}) => ({
  tetkikAdi,
  materyal,
  sonuc,
  tarih: `2026-03-${String(kabul + 5).padStart(2, '0')} 10:00`,
  kabulTarihi: `2026-03-${String(kabul).padStart(2, '0')} 07:00`,
  organizmalar: [],
  panik: [],
  ...more,
});
const URINE_WORDS = '1. Escherichia coli >100.000 cfu/mL\n2. Enterococcus faecalis 10.000 cfu/mL';
const WOUND_WORDS = 'Staphylococcus aureus üredi.<br>Antibiyogram:<br>Oksasilin: R<br>Vankomisin: S';
const CONTROL_WORDS = 'Kontrol idrar kültürü: üreme olmadı.\nAmeliyat öncesi örnekte E. coli üremişti.';
const CULTURES = [
  culture('İdrar Kültürü', 'İdrar', URINE_WORDS, 9, {
    mikroskopi: 'Lökosit: bol\nGram negatif basil',
    organizmalar: [
      {
        organizma: 'Escherichia coli',
        koloni: '>100.000 cfu/mL',
        antibiyogramlar: [
          { antibiyotik: 'Ampisilin', sonuc: '>16', duyarlilik: 'R' },
          { antibiyotik: 'Siprofloksasin', sonuc: '0,25', duyarlilik: ' s ' },
          { antibiyotik: 'Seftriakson', sonuc: '2', duyarlilik: 'i' },
          { antibiyotik: 'Nitrofurantoin', sonuc: '16', duyarlilik: 'Duyarlı' },
        ],
      },
    ],
  }),
  culture('Yara Kültürü', 'Yara', WOUND_WORDS, 8),
  // a bottle's signal its subculture did not bear out, beside a negative bottle of the same draw
  culture('Kan Kültürü Sağ Kol Aerob', 'Kan', 'Şişe sinyal verdi, subkültürde üreme olmadı.', 7),
  { ...culture('Kan Kültürü Sol Kol Aerob', 'Kan', 'Üreme olmadı', 7), kabulTarihi: '2026-03-07 07:04' },
  // a growth of an earlier sample, named beside this one's no growth
  culture('İdrar Kültürü', 'İdrar', CONTROL_WORDS, 6),
  culture('BAL Kültürü', 'BAL', 'Legionella yönünden yapılan kültürde üreme olmadı.', 5),
  culture('HSV-1/2 PCR', 'BOS', 'Saptanmadı', 4),
];

function labRun() {
  const fx = structuredClone(VISIT_RUN);
  const base = fx.patients['p-a'];
  const extras = {
    ...base.visit.extras,
    panikBildirimleri: [],
    labResults: LABS,
    cultures: CULTURES,
    screening: [],
  };
  fx.patients = {
    'p-d': {
      meta: { ad: 'Deniz Akalın', oda: '7', yatak: '2', yas: '64', cinsiyet: 'K', servis: 'Dahiliye YB' },
      visit: { unit: base.visit.unit, extras },
    },
  };
  fx.index = { 'p-d': { ad: 'Deniz Akalın' } };
  fx.run = { meta: { ...fx.run.meta, automationId: 'lab-degerleri', hastaSayisi: 1 }, patientIds: ['p-d'] };
  return fx;
}

// ---- what the report shows

// The table's rows with values: [name, each value with its unit as shown, each value's colour].
function labRows(page, root) {
  return page.$$eval(`${root} .lab-table tbody tr:not(.lab-missing)`, (rows) =>
    rows.map((r) => {
      const cells = [...r.querySelectorAll('td')].filter((td) => td.querySelector('.lab-value'));
      return [
        r.querySelector('th').textContent,
        cells.map((td) =>
          [td.querySelector('.lab-value').textContent, td.querySelector('.lab-unit')?.textContent]
            .filter(Boolean)
            .join(' '),
        ),
        cells.map((td) => td.querySelector('.lab-value').className.replace('lab-value', '').trim() || 'normal'),
      ];
    }),
  );
}
const LAB_ROWS = [
  [
    'CRP',
    ['21,7 mg/dL', ...['88', '130', '150', '164', '180', '142,5', '96', '75', '62', '48'].map((v) => `${v} mg/L`)],
    Array(11).fill('lab-high'),
  ],
  ['WBC', ['10.2 10³/µL', '11.400 /mm³', '9,8 10³/µL'], ['lab-high', 'lab-high', 'normal']],
  ['Kreatinin', ['1,3 mg/dL', '1,1 mg/dL', '150 µmol/L'], ['lab-high', 'normal', 'lab-high']],
  ['LDH', ['1.250', '310.2', '245,5'], ['lab-high', 'lab-high', 'lab-high']],
];

// The antibiogram's lines: [antibiotic, susceptibility as written, its colour as drawn].
function antibiogram(page, root) {
  return page.$$eval(`${root} .mic-table tbody tr`, (rows) =>
    rows.map((r) => {
      const cell = r.querySelectorAll('td')[2];
      return [r.querySelector('td').textContent, cell.textContent.trim(), cell.className, getComputedStyle(cell).color];
    }),
  );
}
async function assertAntibiogram(page, root) {
  const lines = await antibiogram(page, root);
  assert.deepEqual(
    lines.map((l) => l.slice(0, 3)),
    [
      ['Ampisilin', 'R', 'mic-resistant'],
      ['Siprofloksasin', 's', 'mic-susceptible'],
      ['Seftriakson', 'i', 'mic-intermediate'],
      ['Nitrofurantoin', 'Duyarlı', 'mic-susceptible'],
    ],
  );
  // a letter is drawn in its word's colour, and the three colours differ
  assert.equal(lines[1][3], lines[3][3]);
  assert.equal(new Set(lines.map((l) => l[3])).size, 3);
}

// The culture cards in the order drawn: [title, badge, the words as rendered (innerText: line breaks as drawn), the
// number of elements inside the words, members as [bottle, badge]].
function cultureCards(page, root) {
  return page.$$eval(`${root} .culture-card:not(.viral-panel)`, (cards) =>
    cards.map((card) => {
      const summary = card.querySelector('.culture-summary');
      const words = summary.querySelector(':scope > .culture-words');
      return [
        summary.querySelector('strong').textContent,
        summary.querySelector(':scope > .culture-badge')?.textContent ?? null,
        words?.innerText ?? null,
        words?.childElementCount ?? null,
        [...card.querySelectorAll('.culture-member')].map((m) => [
          m.querySelector('.culture-sub').textContent,
          m.querySelector('.culture-badge').textContent,
        ]),
      ];
    }),
  );
}
const EXPECTED_CARDS = [
  ['İdrar kültürü', '⚠ Üreme oldu', URINE_WORDS, 0, []],
  [
    'Diğer kültür — Yara',
    '⚠ Üreme oldu',
    'Staphylococcus aureus üredi.\nAntibiyogram:\nOksasilin: R\nVankomisin: S',
    0,
    [],
  ],
  [
    'Kan kültürü',
    'Üreme yok',
    null,
    null,
    [
      ['Sağ Kol Aerob', 'Üreme yok'],
      ['Sol Kol Aerob', 'Üreme yok'],
    ],
  ],
  ['İdrar kültürü', 'Üreme yok', CONTROL_WORDS, 0, []],
  ['Diğer kültür — BAL', 'Üreme yok', 'Legionella yönünden yapılan kültürde üreme olmadı.', 0, []],
  ['PCR / antijen testi — HSV-1/2 PCR', 'Negatif', 'Saptanmadı', 0, []],
];
// The cards the reader's earlier-sample and false-signal rules decide.
const READER_CARDS = new Set([2, 3]);

// Everything the cards show that does not hang on those rules; answers those cards' [title, badge, members], which
// the test weighs last, so that a fault in the one is told from a fault in the other.
async function assertCards(page, root) {
  const cards = await cultureCards(page, root);
  const apart = (list) => list.filter((_, i) => !READER_CARDS.has(i));
  const decided = (list) => list.filter((_, i) => READER_CARDS.has(i));
  assert.deepEqual(apart(cards), apart(EXPECTED_CARDS));
  const words = ([title, , text, count]) => [title, text, count];
  assert.deepEqual(decided(cards).map(words), decided(EXPECTED_CARDS).map(words));
  // the microscopy keeps its lines too (read with its card open)
  const microscopy = page.locator(`${root} .culture-details p.lab-lines`).first();
  await microscopy.evaluate((p) => (p.closest('details').open = true));
  assert.equal(await microscopy.innerText(), 'Mikroskopi: Lökosit: bol\nGram negatif basil');
  return decided(cards).map(([title, badge, , , members]) => [title, badge, members]);
}
const READER_BADGES = EXPECTED_CARDS.filter((_, i) => READER_CARDS.has(i)).map(([title, badge, , , members]) => [
  title,
  badge,
  members,
]);

describe('laboratory values and culture words as laboratory systems export them', () => {
  it('in the viewer, on paper and in the exported page: units, colours, every point, line breaks', async () => {
    const { page, context, consoleLines } = await suite.signedIn(h, { width: 1280, height: 900 });
    const dataDir = await h.command('storage_data_dir_path');
    seedVisitRun(dataDir, RUN, labRun());

    await page.goto(`${h.url}?reportRun=${RUN}`);
    await page.getByRole('heading', { level: 2, name: 'Deniz Akalın' }).waitFor();
    await assertEventually(async () => (await page.locator('.report-main .mic-table').count()) > 0);

    // The table: each value of a two-unit row with its unit and the colour of its own unit's range; the counts with
    // a thousands dot read and coloured.
    assert.deepEqual(await labRows(page, '.report-main'), LAB_ROWS);
    await page.locator('.report-main [data-frame="Laboratuvar"]').scrollIntoViewIfNeeded();
    await shot(page, 'lab-values-table');

    // The charts: every point, the thousands-dot count and LDH among them, each in its row's unit.
    const chart = page.locator('.report-main .trend');
    await chart.getByRole('button', { name: 'CRP ▾' }).waitFor();
    assert.equal(await chart.locator('.trend-latest').textContent(), '21,7 mg/dL ↑');
    assert.equal(await chart.locator('circle.trend-point').count(), 11);
    await chart.locator('[data-testid="trend-strip"]').nth(9).hover();
    assert.match(await chart.getByTestId('trend-hover').textContent(), /^8,8 mg\/dL11 Mart 2026, 06:00$/);
    for (const [name, middle, latest] of [
      ['WBC', '11,4 10³/µL', '10.2 10³/µL ↓'],
      ['LDH', '310,2 U/L', '1.250 U/L ↑'],
      ['Kreatinin', '1,1 mg/dL', '1,3 mg/dL ↑'],
    ]) {
      await chart.locator('.trend-picker-btn').click();
      await chart.getByRole('option', { name: new RegExp(`^${name}`) }).click();
      await chart.getByRole('button', { name: `${name} ▾` }).waitFor();
      assert.equal(await chart.locator('circle.trend-point').count(), 3, name);
      assert.equal(await chart.locator('.trend-latest').textContent(), latest);
      await chart.locator('[data-testid="trend-strip"]').nth(1).hover();
      assert.ok((await chart.getByTestId('trend-hover').textContent()).startsWith(middle), name);
      if (name === 'WBC') {
        await chart.scrollIntoViewIfNeeded();
        await shot(page, 'lab-values-chart-wbc');
      }
    }

    // The cultures: badges, the laboratory's lines as drawn, the antibiogram's letters in their words' colours.
    await assertAntibiogram(page, '.report-main');
    const urine = page.locator('.report-main .culture-card', { hasText: 'Enterococcus faecalis' });
    assert.equal(await urine.locator('.culture-words').evaluate((e) => getComputedStyle(e).whiteSpace), 'pre-line');
    await urine.locator('summary').first().click();
    await urine.locator('.mic-table').scrollIntoViewIfNeeded();
    await shot(page, 'lab-values-antibiogram');
    await page.locator('.report-main [data-frame="Kültür Sonuçları"]').scrollIntoViewIfNeeded();
    await shot(page, 'lab-values-cultures');
    const badges = { viewer: await assertCards(page, '.report-main') };

    // On paper, at the width an A4 sheet prints (less its margins): the same rows, colours and lines, every fold
    // open, the table whole.
    await page.setViewportSize({ width: 718, height: 1047 });
    await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
    await page.emulateMedia({ media: 'print' });
    assert.equal(await page.locator('.report-main details:not([open])').count(), 0);
    assert.deepEqual(await labRows(page, '.report-main'), LAB_ROWS);
    const table = page.locator('.report-main .lab-scroll');
    const [scrollWidth, clientWidth] = await table.evaluate((e) => [e.scrollWidth, e.clientWidth]);
    assert.ok(scrollWidth <= clientWidth, `the table is cut on paper: ${scrollWidth} > ${clientWidth}`);
    await assertAntibiogram(page, '.report-main');
    await page.screenshot({ path: path.join(SHOTS, 'lab-values-print.png'), fullPage: true });
    for (const [name, frame] of [
      ['labs', 'Laboratuvar'],
      ['cultures', 'Kültür Sonuçları'],
    ])
      await page
        .locator(`.report-main [data-frame="${frame}"]`)
        .screenshot({ path: path.join(SHOTS, `lab-values-print-${name}.png`) });
    badges.paper = await assertCards(page, '.report-main');
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    await page.emulateMedia({ media: 'screen' });
    await page.setViewportSize({ width: 1280, height: 900 });

    // The export: the same table, charts of every test with every point, the same cards.
    await page.getByRole('button', { name: '⤓ Dışa aktar' }).click();
    const dialog = page.getByRole('dialog', { name: 'Raporu Dışa Aktar' });
    await dialog.getByRole('button', { name: 'Konum seç ve aktar' }).click();
    await dialog.waitFor({ state: 'detached', timeout: 60_000 });
    const file = opened.at(-1);
    assert.match(path.basename(file), /^rapor-lab-degerleri-.*-anonim\.html$/);
    await context.close();
    assert.deepEqual(
      consoleLines.filter((l) => /pageerror|Content Security Policy/.test(l)),
      [],
    );

    const { page: ex, context: exported, errors } = await openExported(suite, file, { width: 1200, height: 900 });
    await ex.locator('#hasta-h1').waitFor();
    assert.deepEqual(await labRows(ex, '#hasta-h1'), LAB_ROWS);
    await assertAntibiogram(ex, '#hasta-h1');
    const charts = await ex.$$eval('#hasta-h1 [data-trend-chart]', (all) =>
      all.map((c) => [c.querySelector('strong')?.textContent, c.querySelectorAll('circle.trend-point').length]),
    );
    for (const [name, points] of [
      ['CRP', 11],
      ['WBC', 3],
      ['Kreatinin', 3],
      ['LDH', 3],
    ])
      assert.deepEqual(
        charts.find(([n]) => n === name),
        [name, points],
      );
    await ex.locator('#hasta-h1 [data-trend-select]').selectOption({ label: 'WBC' });
    const wbc = ex.locator('#hasta-h1 [data-trend-chart]:visible');
    assert.equal(await wbc.locator('circle.trend-point').count(), 3);
    await ex.locator('#hasta-h1 [data-frame="Laboratuvar"]').scrollIntoViewIfNeeded();
    await ex.screenshot({ path: path.join(SHOTS, 'lab-values-export-labs.png') });
    await ex.locator('#hasta-h1 [data-frame="Kültür Sonuçları"]').scrollIntoViewIfNeeded();
    await ex.screenshot({ path: path.join(SHOTS, 'lab-values-export-cultures.png') });
    assert.deepEqual(errors, []);
    assert.deepEqual(await ex.evaluate(() => window.__violations), []);
    badges.exported = await assertCards(ex, '#hasta-h1');
    await exported.close();

    // A bottle that signalled falsely, or an earlier sample that grew, makes no growth of this sample.
    assert.deepEqual(badges, { viewer: READER_BADGES, paper: READER_BADGES, exported: READER_BADGES });
  });
});
