// The exported report as a clinician and a hostile tester meet it: a visit run seeded in the signed-in user's data
// folder (as helvo stores runs), opened in the report viewer against helvo-bridge and exported through the export
// dialog, then the written file opened from disk in Chromium. Its records write the patients' identities in many
// spellings, and one patient's identities and bed are written to break out of the markup. Checked: the masked file
// and its notes backup hold no spelling of an identity and keep everything else; the page's one script is allowed
// by its hash and nothing from the records runs; with scripts on, one patient at a time follows the list, the
// strip's arrows and the address, and at 1,200 px and on a 390 px phone the trend drop-downs, the timeline's details,
// the section toggles and the copy button work and no chart is cut off; without scripts every patient and every
// chart shows; the theme on screen travels with the file. Screenshots land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/export.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import { findLeaks, IDENTITIES, markedSpellings, metaOf } from '../src/report/testdata/identitySpellings.js';
import { findAgain, MANY_TONGUES, plant } from '../src/report/testdata/manyTongues.js';
import {
  assertEventually,
  AYSE,
  browserSuite,
  menu,
  openExported,
  PASSWORD,
  SHOTS,
  signIn,
  VISIT_RUN,
  seedVisitRun,
} from './browser.mjs';

const RUN = 'vizit-disa-aktarim';
const suite = browserSuite();
let h;
let viewerPage;
const opened = [];
// the patient index of the seeded run: the folder has one index, which the ward's seeding must keep
let lightBackground;

// ---- the run's records

// Three patients whose records and notes write their identities in every spelling the generator makes (see
// identitySpellings.js), each between its own marks; one patient's identities and bed are written to break out of
// the markup.
const [ZEYNEP, OMER, NUR] = IDENTITIES;
const CASES = [];
const marked = (identity, options) => markedSpellings(identity, options, CASES);

// What merely looks like an identity stays.
const KEPT = ['Ataköy', 'kontrol 12.03.2026', 'Dahiliye YB Klinik Rapor', '2026-03-12', 'Korkmazköy', 'Demir düşük'];

const NOTE_ZEYNEP = [
  '# Plan',
  '- **ZEYNEP ASLI KORKMAZ** kontrol 12.03.2026, TC 100.000.001.46',
  '- Doç. Dr. Mehmet Tan ile görüşüldü; tel (0532) 111 22 33',
  "Ataköy'den devir, Korkmazköy mevkii; Demir düşük.",
  '',
].join('\n');

// Markup written into identity fields: if any of it became markup in the file, the page would set one of these.
const HOSTILE = {
  ad: 'pl-room"><img src=x onerror="window.__owned=1">',
  index: '" autofocus onfocus="window.__owned=2" x="',
  tckimlik: '<script>window.__owned=3</script>',
  doktor: 'Dr. <img src=x onerror=window.__owned=4>',
  telefon: 'strip-room">',
  email: '"><svg onload=window.__owned=5>',
  dogumTarihi: '<img src=x onerror=window.__owned=6>',
  protokolNo: "' onmouseover='window.__owned=7",
  yatak: '" tabindex="0" autofocus onfocus="window.__owned=8" x="',
};

// A visit's clinical notes, one per spelling.
const spelt = (lines) => lines.map((izlem) => ({ tarih: '2026-03-12 08:00', doktor: 'Dr. Nöbetçi', izlem }));

function seededRun() {
  const run = structuredClone(VISIT_RUN);
  run.run.patientIds = [...run.run.patientIds, 'p-d'];
  const patients = { 'p-a': ZEYNEP, 'p-b': OMER, 'p-c': NUR };
  const notes = {};
  for (const [id, identity] of Object.entries(patients)) {
    run.index[id].ad = identity.index;
    Object.assign(run.patients[id].meta, metaOf(identity));
    const extras = run.patients[id].visit.extras;
    // every spelling in the doctor's note; those a note's markup does not make also in the records
    const lines = marked(identity, { markup: true });
    const first = CASES.length - lines.length;
    extras.clinicalNotes = [
      { tarih: '2026-03-12 07:00', doktor: 'Dr. Nöbetçi', izlem: "Ataköy'den devir, Korkmazköy mevkii; Demir düşük." },
      ...spelt(lines.filter((_, i) => CASES[first + i].rule !== 'markup')),
    ];
    notes[id] = lines.join('\n\n');
  }
  notes['p-a'] = `${NOTE_ZEYNEP}\n${notes['p-a']}`;
  run.index['p-d'] = { ad: HOSTILE.index };
  const a = run.patients['p-a'];
  // WBC gets the values it needs for a chart of its own
  const wbc = a.visit.extras.labResults.find((r) => r.tetkikAdi === 'WBC');
  wbc.onceki.push({ sonuc: '12,0', tarih: '2026-03-10 06:00' }, { sonuc: '9,8', tarih: '2026-03-09 06:00' });
  run.patients['p-d'] = {
    meta: { ...HOSTILE, index: undefined, oda: '3' },
    visit: {
      unit: { id: 'u1', name: 'Dahiliye YB (3. kat)' },
      extras: {
        warnings: [],
        allergies: [],
        clinicalNotes: [
          {
            tarih: '2026-03-12 07:00',
            doktor: HOSTILE.doktor,
            izlem: Object.values(HOSTILE).join(' · '),
          },
        ],
        panikBildirimleri: [{ tetkikAdi: HOSTILE.ad, mesaj: HOSTILE.index, tarih: '2026-03-12 07:00' }],
      },
    },
  };
  return { run, notes };
}

before(async () => {
  h = await suite.harness({ users: [AYSE] });
  const { page } = await suite.newPage(h);
  await page.goto(h.url);
  await signIn(page, AYSE.email, PASSWORD);
  await menu(page).waitFor();
  const { run, notes } = seededRun();
  seedVisitRun(await h.command('storage_data_dir_path'), RUN, run);
  // the user's key is made just after the sign-in; a note can be stored once it is there
  const noted = (patientId, text) =>
    h.command('note_write', { patientId, text }).then(
      () => true,
      () => false,
    );
  await assertEventually(() => noted('p-a', notes['p-a']));
  for (const id of ['p-b', 'p-c']) assert.ok(await noted(id, notes[id]));
  await noted('p-d', `Not: ${HOSTILE.ad} ${HOSTILE.telefon}`);
  viewerPage = page;
  // the desktop's opener stands outside the program: the suite records what it is asked to open
  h.override('open_path', ({ filePath }) => (opened.push(filePath), null));
});

// Exports the run from its report viewer as the dialog does it; answers the written page and notes backup. Each
// kind of export is made once and shared by the tests that read it.
const exports = new Map();
let viewerOpen = false;
function exportRun({ anonymize = true, theme = 'light' } = {}) {
  const key = `${anonymize}-${theme}`;
  if (!exports.has(key)) exports.set(key, makeExport(anonymize, theme));
  return exports.get(key);
}

async function makeExport(anonymize, theme) {
  const page = viewerPage;
  if (!viewerOpen) {
    await page.goto(`${h.url}?reportRun=${RUN}`);
    await page.getByRole('heading', { name: 'Dahiliye YB Klinik Rapor — 2026-03-12' }).waitFor();
    viewerOpen = true;
  }
  // the theme on screen, as the settings switch it
  await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
  await page.getByRole('button', { name: '⤓ Dışa aktar' }).click();
  const dialog = page.getByRole('dialog', { name: 'Raporu Dışa Aktar' });
  if (!anonymize) await dialog.getByText('✓ Anonimleştir (önerilen)').click();
  await dialog.getByRole('button', { name: 'Konum seç ve aktar' }).click();
  await dialog.waitFor({ state: 'detached', timeout: 60_000 });
  const base = path.join(h.home, 'kayitlar', `rapor-dahiliye-vizit-2026-03-12${anonymize ? '-anonim' : ''}`);
  // the written page is opened with the desktop's opener once it is written
  assert.equal(opened.at(-1), `${base}.html`);
  const file = `${base}-${theme}.html`;
  fs.renameSync(`${base}.html`, file);
  const backup = `${base}-notlar.md`;
  const notes = fs.readFileSync(backup, 'utf8');
  fs.rmSync(backup);
  return { file, html: fs.readFileSync(file, 'utf8'), notes };
}

// The written file opened from disk, as from a mail.
const open = (file, options) => openExported(suite, file, options);

const shot = (page, name) => page.screenshot({ path: path.join(SHOTS, `export-${name}.png`) });

const visiblePatients = (page) =>
  page.$$eval('section.patient', (all) =>
    all.filter((s) => s.getBoundingClientRect().height > 0 && getComputedStyle(s).display !== 'none').map((s) => s.id),
  );

// The shown chart of a patient's trend panel: its test, and whether the drawing and its newest point lie inside
// the box the page gives it.
function shownChart(page, key) {
  return page.$eval(`#hasta-${key} [data-trend-panel]`, (panel) => {
    const chart = [...panel.querySelectorAll('[data-trend-chart]')].find((c) => !c.hidden);
    const box = chart.querySelector('.trend-plot').getBoundingClientRect();
    const svg = chart.querySelector('svg.trend-svg').getBoundingClientRect();
    const today = chart.querySelector('circle.trend-halo').getBoundingClientRect();
    const inside = (r) => r.left >= box.left - 0.5 && r.right <= box.right + 0.5;
    return {
      test: chart.querySelector('.trend-head strong').textContent,
      label: chart.querySelector('svg.trend-svg').getAttribute('aria-label'),
      fits: inside(svg) && inside(today) && svg.right <= window.innerWidth,
      width: Math.round(svg.width),
    };
  });
}

// No element of the file as written (read without running it) nor of the page as it runs has a handler attribute.
async function assertNoHandlers(page, html) {
  const found = await page.evaluate((text) => {
    const handlers = (root) =>
      [...root.querySelectorAll('*')].flatMap((e) =>
        [...e.attributes]
          .filter((a) => /^on/i.test(a.name) || a.name === 'autofocus')
          .map((a) => `${e.tagName} ${a.name}`),
      );
    return [...handlers(new DOMParser().parseFromString(text, 'text/html')), ...handlers(document)];
  }, html);
  assert.deepEqual(found, []);
}

describe('exported report', () => {
  it('masked: no spelling of an identity in the page or its notes backup, the rest intact; scripts off shows all', async () => {
    const { file, html, notes } = await exportRun();
    for (const s of KEPT) assert.ok(html.includes(s), `"${s}" was masked in the page`);
    // the marks the page's script works by are whole (a doctor "Ata" once turned every "data-" into a mask)
    for (const s of ['data-frame="Kültür Sonuçları"', 'data-trend-panel=""', 'data-tl-bar="Meropenem — MEROSİD'])
      assert.ok(html.includes(s), `${s} is not in the page`);
    assert.ok(
      notes.includes("Ataköy'den devir, Korkmazköy mevkii; Demir düşük.") && notes.includes('kontrol 12.03.2026'),
    );
    assert.match(notes, /Anonim Hekim ile görüşüldü; tel \*\*\* \*\*\* \*\* \*\*/);
    assert.deepEqual(html.match(/(?<![\w-])p-(a|b|c|d|gone)(?![\w-])/g), null);

    const { page, context, errors } = await open(file, { js: false });
    // every spelling, in the page's text, its attribute values and the backup, as the file holds them
    const texts = await page.evaluate(() => [
      document.title,
      document.body.textContent,
      ...[...document.querySelectorAll('*')].flatMap((e) => [...e.attributes].map((a) => a.value)),
    ]);
    assert.deepEqual(findLeaks(CASES, [texts, [notes]]), []);
    assert.deepEqual(await visiblePatients(page), ['hasta-h1', 'hasta-h2', 'hasta-h3', 'hasta-h4']);
    const tops = await page.$$eval('section.patient', (all) => all.map((s) => s.getBoundingClientRect().top));
    assert.ok(
      tops.every((t, i) => i === 0 || t > tops[i - 1]),
      `patients not one below the other: ${tops}`,
    );
    assert.equal(await page.locator('html.js').count(), 0);
    lightBackground = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(await page.locator('#hasta-h1 .panic-list .report-copy').isVisible(), false);
    assert.match(
      await page.locator('#hasta-h1 aside.doctor-note').innerText(),
      /Anonim Hasta kontrol 12\.03\.2026, TC \*{11}/,
    );
    // every chart shows, and the drop-down that would need the script does not
    const charts = page.locator('#hasta-h1 [data-trend-chart]');
    assert.deepEqual(await charts.locator('.trend-head strong').allTextContents(), ['CRP', 'WBC']);
    assert.deepEqual(await charts.evaluateAll((all) => all.map((c) => c.getBoundingClientRect().height > 0)), [
      true,
      true,
    ]);
    assert.equal(await page.locator('#hasta-h1 [data-trend-select]').isVisible(), false);
    await shot(page, 'noscript');
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('runs its own script only, allowed by its hash; markup in the records runs nowhere, masked or not', async () => {
    for (const anonymize of [false, true]) {
      const { file, html } = await exportRun({ anonymize, theme: 'light' });
      const { page, context, errors } = await open(file);
      const policy = await page.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute('content');
      const scripts = await page.$$eval('script', (all) => all.map((s) => s.textContent));
      assert.equal(scripts.length, 1);
      const hash = crypto.createHash('sha256').update(scripts[0], 'utf8').digest('base64');
      assert.match(policy, new RegExp(`script-src 'sha256-${hash.replace(/[+/=]/g, '\\$&')}';`));
      assert.ok(!/script-src[^;]*unsafe-inline/.test(policy), policy);
      // the script ran: one patient at a time; the hostile patient's page is shown and focused through
      await page.locator('html.js').waitFor();
      await page.locator('a.pl-link[href="#hasta-h3"]').click();
      assert.deepEqual(await visiblePatients(page), ['hasta-h3']);
      await page.locator('#hasta-h3').hover();
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      await assertNoHandlers(page, html);
      if (!anonymize) {
        assert.equal(await page.locator('#hasta-h3 .strip-name').textContent(), HOSTILE.index);
        assert.equal(await page.locator('#hasta-h3 .patient-header h2').textContent(), HOSTILE.ad);
      }
      assert.equal(await page.evaluate(() => window.__owned), undefined);
      assert.deepEqual(await page.evaluate(() => window.__violations), []);
      assert.equal(await page.locator('img').count(), 0);
      await shot(page, `hostile-${anonymize ? 'masked' : 'plain'}`);
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  it('moves between patients by the list, the strip and the address; on a phone the list folds and patients scroll sideways', async () => {
    const { file } = await exportRun();
    const { page, context, errors } = await open(file);
    await page.locator('a.pl-link[href="#hasta-h2"]').click();
    assert.deepEqual(await visiblePatients(page), ['hasta-h2']);
    assert.ok(page.url().endsWith('#hasta-h2'));
    assert.equal(await page.locator('a.pl-link.active').getAttribute('href'), '#hasta-h2');
    await page.locator('#hasta-h2 .strip-next').click();
    assert.deepEqual(await visiblePatients(page), ['hasta-h3']);
    assert.equal(await page.locator('a.pl-link.active').getAttribute('href'), '#hasta-h3');
    await context.close();

    const again = await open(file, { hash: '#hasta-h4' });
    assert.deepEqual(await visiblePatients(again.page), ['hasta-h4']);
    await again.context.close();

    const phone = await open(file, { width: 390, height: 844 });
    const list = phone.page.locator('.pl-body');
    assert.equal(await list.isVisible(), false);
    await phone.page.locator('.pl-label').click();
    assert.equal(await list.isVisible(), true);
    await phone.page.locator('.pl-label').click();
    assert.equal(await list.isVisible(), false);
    const strip = await phone.page.$eval('.patients', (el) => ({ scroll: el.scrollWidth, client: el.clientWidth }));
    assert.ok(strip.scroll > strip.client * 3, `patients do not scroll sideways: ${JSON.stringify(strip)}`);
    // the page itself never scrolls sideways; wide tables scroll inside their own box
    const doc = await phone.page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(doc <= 390, `page is ${doc}px wide`);
    await phone.context.close();
    assert.deepEqual([...errors, ...again.errors, ...phone.errors], []);
  });

  for (const [width, height] of [
    [1200, 800],
    [390, 844],
  ]) {
    it(`at ${width} px the trend drop-down, timeline details, section toggles and copy work; no chart is cut off`, async () => {
      const { file } = await exportRun();
      const { page, context, errors } = await open(file, { width, height });
      const phone = width < 900;
      if (!phone) assert.deepEqual(await visiblePatients(page), ['hasta-h1']);
      const p = page.locator('#hasta-h1');

      const crp = await shownChart(page, 'h1');
      assert.equal(crp.test, 'CRP');
      assert.equal(crp.fits, true, `the CRP chart is cut off: ${JSON.stringify(crp)}`);
      assert.deepEqual(
        await p.locator('[data-trend-select] option').evaluateAll((o) => o.map((x) => [x.textContent, x.disabled])),
        [
          ['CRP', false],
          ['WBC', false],
          ['PLT · veri yok', true],
          ['Kreatinin · veri yok', true],
        ],
      );
      await p.locator('[data-trend-select]').selectOption({ label: 'WBC' });
      const wbc = await shownChart(page, 'h1');
      assert.equal(wbc.test, 'WBC');
      assert.equal(wbc.label, 'WBC grafiği');
      assert.equal(wbc.fits, true, `the WBC chart is cut off: ${JSON.stringify(wbc)}`);
      await shot(page, `${width}-trend-wbc`);
      await p.locator('[data-trend-select]').selectOption({ label: 'CRP' });
      assert.equal((await shownChart(page, 'h1')).test, 'CRP');

      // the timeline's details replace its header while a bar is hovered
      const chart = p.locator('[data-trend-chart]:not([hidden])');
      const head = chart.locator('.trend-timeline-head');
      assert.equal(await head.innerText(), 'İlaçlar');
      await chart.locator('.trend-bar').hover();
      assert.equal(await head.innerText(), 'Meropenem — MEROSİD 1 G IV FLAKON [MEROPENEM] · Son doz: 3x1 g · 3. gün');
      await shot(page, `${width}-timeline-hover`);
      await page.mouse.move(1, 1);
      assert.equal(await head.innerText(), 'İlaçlar');

      // section toggles; on a phone the long sections start closed
      const cultures = p.locator('[data-frame="Kültür Sonuçları"]');
      const body = cultures.locator('[data-frame-body]');
      assert.equal(await body.isVisible(), !phone);
      await cultures.locator('[data-frame-toggle]').click();
      assert.equal(await body.isVisible(), phone);
      assert.equal(await cultures.locator('[data-frame-toggle]').getAttribute('aria-expanded'), String(phone));
      await cultures.locator('[data-frame-toggle]').click();
      assert.equal(await body.isVisible(), !phone);
      const trend = p.locator('[data-frame="Lab Trend Grafiği"]');
      await trend.locator('[data-frame-toggle]').click();
      assert.equal(await trend.locator('[data-frame-body]').isVisible(), false);
      await trend.locator('[data-frame-toggle]').click();

      // the panic notification's copy button
      const copy = p.locator('.panic-list .report-copy');
      await copy.click();
      await copy.getByText('✓ Kopyalandı').waitFor();
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'Kan kültüründe Gram negatif basil');

      await p.locator('[data-frame="Lab Trend Grafiği"]').scrollIntoViewIfNeeded();
      await shot(page, `${width}-script`);
      assert.deepEqual(await page.evaluate(() => window.__violations), []);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  it('carries the theme on screen', async () => {
    for (const theme of ['dark', 'high-contrast', 'reading']) {
      const { file, html } = await exportRun({ theme });
      assert.ok(html.includes('/* Aktif tema renkleri'));
      const { page, context } = await open(file);
      // the colours of the theme that was on screen, not the light theme the page's sheets also declare
      const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.notEqual(background, lightBackground, `the ${theme} export has the light background`);
      await shot(page, `theme-${theme}`);
      await context.close();
    }
  });
});

// A second run whose patients are named in the languages the hospital hears, each name written in the ways notes
// write it that the export was never taught (testdata/manyTongues.js), in their clinical notes and doctor's notes;
// the run's automation id and unit write some of them again, into the file's name, its title and heading. Exported
// anonymised against the program's own dictionary: nothing of them in the file, its name, its title or the notes
// backup, and every sentence of ordinary words that are their names is there as written.
describe('an export of patients named in many languages', () => {
  it('holds no spelling of their names, numbers or birth days, and loses no clinical sentence', async () => {
    const run = 'vizit-diller';
    const dataDir = await h.command('storage_data_dir_path');
    const cases = [];
    const nameCases = [];
    const visit = VISIT_RUN.patients['p-a'].visit;
    const patients = {};
    const notes = {};
    for (const patient of MANY_TONGUES) {
      const lines = plant(patient, cases);
      const v = structuredClone(visit);
      v.extras.clinicalNotes = lines.map((izlem) => ({ tarih: '2026-03-12 08:00', doktor: 'Dr. Nöbetçi', izlem }));
      patients[patient.id] = { meta: { ...patient.meta, oda: '7', yatak: '1' }, visit: v };
      notes[patient.id] = lines.join('\n\n');
    }
    // the names the run carries: the shortest spelling of some patients in the automation id (a file name holds 255
    // bytes), of each in the unit
    const shortest = (p) => ({
      ...p,
      spellings: [p.spellings.reduce((a, b) => (b[0].length < a[0].length ? b : a))],
      kept: [],
    });
    const automationId = MANY_TONGUES.slice(0, 3)
      .flatMap((p) => plant(shortest(p), nameCases, 'n'))
      .join(' ');
    const unit = MANY_TONGUES.flatMap((p) => plant(shortest(p), nameCases, 'u')).join(' ');
    // the folder has one patient index: the first run's patients stay in it
    const index = JSON.parse(fs.readFileSync(path.join(dataDir, '.index', 'patients.json'), 'utf8'));
    for (const p of MANY_TONGUES) index[p.id] = { ad: p.meta.ad };
    seedVisitRun(dataDir, run, {
      run: {
        meta: { automationId, startedAt: '2026-03-12T21:04:00Z', scope: { unit } },
        patientIds: Object.keys(patients),
      },
      index,
      patients,
    });
    for (const [id, text] of Object.entries(notes)) await h.command('note_write', { patientId: id, text });

    const page = viewerPage;
    viewerOpen = false;
    await page.goto(`${h.url}?reportRun=${run}`);
    await page.getByRole('heading', { name: `${unit} Klinik Rapor — 2026-03-12` }).waitFor();
    await page.getByRole('button', { name: '⤓ Dışa aktar' }).click();
    const dialog = page.getByRole('dialog', { name: 'Raporu Dışa Aktar' });
    await dialog.getByRole('button', { name: 'Konum seç ve aktar' }).click();
    await dialog.waitFor({ state: 'detached', timeout: 120_000 });
    const file = opened.at(-1);
    assert.ok(file.endsWith('-anonim.html'), file);
    const backup = file.replace(/\.html$/, '-notlar.md');
    const written = fs.readFileSync(backup, 'utf8');

    const { page: exported, context, errors } = await open(file, { js: false });
    const texts = await exported.evaluate(() => [
      document.body.textContent,
      ...[...document.querySelectorAll('*')].flatMap((e) => [...e.attributes].map((a) => a.value)),
    ]);
    const title = await exported.title();
    const heading = await exported.locator('h1').first().textContent();
    await exported.locator('#hasta-h1 [data-frame="Klinik İzlem"]').scrollIntoViewIfNeeded();
    await shot(exported, 'many-tongues');
    await context.close();
    assert.deepEqual(errors, []);
    assert.deepEqual(findAgain(cases, [texts, [written]]), []);
    const byTag = (tag) => nameCases.filter((c) => c.tag.startsWith(tag));
    assert.deepEqual(findAgain(byTag('n'), [[path.basename(file)], [title], [written.split('\n')[0]]]), []);
    assert.deepEqual(findAgain(byTag('u'), [[heading]]), []);
    fs.rmSync(file);
    fs.rmSync(backup);
  });
});
