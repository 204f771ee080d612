// The visit report window in Chromium: a three-patient run written into the signed-in user's data folder in the
// layout helvo reads, opened from the run card's "Raporu aç" through the page's own window opener.

import fs from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import {
  assertEventually,
  AYSE,
  browserSuite,
  menu,
  PASSWORD,
  shot,
  signIn,
  runDemoVisit,
  seedVisitRun,
  SHOTS,
  VISIT_RUN,
} from './browser.mjs';

const THEMES = ['light', 'dark', 'high-contrast', 'reading'];

const suite = browserSuite();
let h;

before(async () => {
  h = await suite.harness({ users: [AYSE] }, { env: { HELVO_STANDIN_STEP_MS: '100' } });
});

// Four patients with the first patient's long report, two in each unit: every switch lands on a report that
// scrolls.
function longRun() {
  const fx = structuredClone(VISIT_RUN);
  const long = fx.patients['p-a'];
  const people = [
    ['p-a', 'Ayten Kaya', '2', { id: 'u1', name: 'Dahiliye YB (3. kat)' }],
    ['p-d', 'Deniz Ak', '3', { id: 'u1', name: 'Dahiliye YB (3. kat)' }],
    ['p-e', 'Ece Yıldız', '4', { id: 'u2', name: 'Göğüs YB' }],
    ['p-f', 'Fikret Oral', '5', { id: 'u2', name: 'Göğüs YB' }],
  ];
  fx.patients = {};
  fx.index = {};
  for (const [id, ad, oda, unit] of people) {
    fx.patients[id] = { meta: { ...long.meta, ad, oda }, visit: { ...long.visit, unit } };
    fx.index[id] = { ad };
  }
  fx.run = { ...fx.run, patientIds: people.map(([id]) => id) };
  // a request typed without a space
  long.visit.extras.consultations[0].istemSebebi = `Antibiyotik_düzenlemesi_${'x'.repeat(160)}`;
  return fx;
}

// A run written straight into the signed-in user's data folder (unless already there), opened in a report window
// of its own.
async function openReportWindow(context, page, runId, fixture) {
  if (fixture) seedVisitRun(await h.command('storage_data_dir_path'), runId, fixture);
  const opened = context.waitForEvent('page');
  await page.evaluate(
    (id) =>
      window.__HELVO__.invoke('host:webview.create_webview_window', {
        label: `report-${id}`,
        url: `index.html?reportRun=${encodeURIComponent(id)}`,
        title: `Rapor — ${id}`,
        width: 1200,
        height: 800,
      }),
    runId,
  );
  const w = await opened;
  await w.setViewportSize({ width: 1200, height: 800 });
  await w.getByRole('heading', { level: 2 }).waitFor();
  return w;
}

// A run that holds what the report must not bend: grown cultures worded "üredi", bottles of one morning minutes
// apart, sources that failed or were skipped while the record still holds items, and a patient whose visit file is
// damaged.
const TRUTH_AUTOMATION = 'dahiliye-yogun-bakim-ikinci-kat-dogu-kanadi-gece-vizit-raporu';
const TRUTH_RUN_ID = `20260312-0600_${TRUTH_AUTOMATION}`;
const OLDER_NOTE = '\\\\hbys-sunucu\\raporlar\\2024-05\\_arsiv\n**C:\\Kayitlar\\.gizli** ve D:\\#3';
function truthRun() {
  const fx = structuredClone(VISIT_RUN);
  const a = fx.patients['p-a'];
  const resistant = [
    { antibiyotik: 'Siprofloksasin', sonuc: '>4', duyarlilik: 'Dirençli' },
    { antibiyotik: 'Meropenem', sonuc: '≤0,25', duyarlilik: 'Duyarlı' },
  ];
  const bottle = (side, kind, at, sonuc = 'Üreme olmadı') => ({
    materyal: 'Kan',
    tetkikAdi: `Kan Kültürü ${side} Kol ${kind}`,
    sonuc,
    tarih: '2026-03-12 05:40',
    kabulTarihi: at,
    organizmalar: [],
    panik: [],
  });
  const kader = {
    meta: { ad: 'Kader Usta', oda: '4', yatak: '1', yas: '71', cinsiyet: 'E', servis: 'Dahiliye YB' },
    visit: {
      unit: { id: 'u1', name: 'Dahiliye YB (3. kat)' },
      extras: {
        fetchHealth: { detay: 'ok', warnings: 'skipped', allergies: 'failed', labs: 'failed' },
        warnings: ['Heparin: kanama riski'],
        allergies: ['Lateks'],
        labResults: a.visit.extras.labResults,
        cultures: [
          {
            materyal: 'İdrar',
            tetkikAdi: 'İdrar kültürü',
            sonuc: 'E. coli üredi',
            tarih: '2026-03-11 14:00',
            kabulTarihi: '2026-03-09 08:00',
            organizmalar: [{ organizma: 'Escherichia coli', koloni: '>100.000 cfu/ml', antibiyogramlar: resistant }],
            panik: [],
          },
          {
            materyal: 'Gaita',
            tetkikAdi: 'gaita kültürü',
            sonuc: 'Salmonella üredi',
            tarih: '2026-03-11 16:00',
            kabulTarihi: '2026-03-10 09:00',
            organizmalar: [{ organizma: 'Salmonella spp.', antibiyogramlar: [] }],
            panik: [],
          },
          bottle('Sol', 'Anaerob', '2026-03-11 06:12'),
          bottle('Sağ', 'Anaerob', '2026-03-11 06:04'),
          bottle('Sol', 'Aerob', '2026-03-11 06:10'),
          bottle('Sağ', 'Aerob', '2026-03-11 06:02'),
        ],
      },
    },
  };
  fx.patients = { 'p-a': a, 'p-k': kader, 'p-x': { meta: { ad: 'Okunamayan Hasta', oda: '5', yatak: '1' } } };
  fx.index = { 'p-a': { ad: 'Ayten Kaya' }, 'p-k': { ad: 'Kader Usta' }, 'p-x': { ad: 'Okunamayan Hasta' } };
  fx.run = {
    meta: { ...fx.run.meta, automationId: TRUTH_AUTOMATION, hastaSayisi: 3 },
    patientIds: ['p-a', 'p-k', 'p-x'],
  };
  return fx;
}

// Seeds the run; p-x's visit file is damaged (it reads as nothing, as a file no key of the user opens does).
function seedTruthRun(dataDir) {
  const fx = truthRun();
  const damaged = path.join(dataDir, 'patients', 'p-x', 'visits', `${TRUTH_RUN_ID}.json`);
  seedVisitRun(dataDir, TRUTH_RUN_ID, {
    ...fx,
    patients: { ...fx.patients, 'p-x': { ...fx.patients['p-x'], visit: {} } },
  });
  fs.writeFileSync(damaged, Buffer.concat([Buffer.from([0x01]), Buffer.alloc(40, 0x5a)]));
}

const listNames = (w) => w.getByRole('navigation', { name: 'Hastalar' }).locator('.report-list-name').allInnerTexts();
const patientName = (w) => w.getByRole('heading', { level: 2 }).innerText();

describe('visit report window', () => {
  it('shows the run in room order with every section, the trend chart, cultures and keyboard navigation', async () => {
    const { page, context, consoleLines } = await suite.newPage(h);
    await page.goto(h.url);
    await signIn(page, AYSE.email, PASSWORD);
    await menu(page).waitFor();
    const card = await runDemoVisit(page);

    const dataDir = await h.command('storage_data_dir_path');
    const runs = fs.readdirSync(path.join(dataDir, 'runs'));
    assert.equal(runs.length, 1);
    seedVisitRun(dataDir, runs[0]);

    const opened = context.waitForEvent('page');
    await card.getByRole('button', { name: 'Raporu aç' }).click();
    const w = await opened;
    await w.setViewportSize({ width: 1200, height: 800 });
    await w.getByRole('heading', { name: 'Dahiliye YB Klinik Rapor — 2026-03-12' }).waitFor();
    assert.deepEqual(await listNames(w), ['Ayten Kaya', 'Bora Şen', 'Cemal Öztürk']);
    await w.getByText('Dahiliye YB + 1 daha • 3 hasta').waitFor();
    await w.getByText('Hastalar (3)').waitFor();
    assert.equal(await patientName(w), 'Ayten Kaya');
    await w.getByText('67 / Kadın').waitFor();

    // Sections of the first patient, in the classic order.
    // the title text of each section, without its caret and badge
    const titles = await w.locator('.report-section-title').evaluateAll((buttons) =>
      buttons.map((b) =>
        [...b.childNodes]
          .filter((n) => n.nodeType === Node.TEXT_NODE)
          .map((n) => n.textContent)
          .join('')
          .trim(),
      ),
    );
    assert.deepEqual(titles, [
      'Tanılar',
      'Uyarılar',
      'Alerjiler',
      'Lab Trend Grafiği',
      'Laboratuvar',
      'Kültür Sonuçları',
      'Ceiba YB Verileri',
      'Tarama',
      'Görüntüleme',
      'Order / Tedavi',
      'Konsültasyonlar',
      'Klinik İzlem',
    ]);
    await w.getByRole('region', { name: 'Panik bildirimler' }).getByText('Kan kültüründe Gram negatif basil').waitFor();
    await w.getByText(/uyarılarda alerji notu tespit edildi/).waitFor();

    // The CRP series: five points, the latest the today point, and the drug bars ending at it.
    const chart = w.locator('.trend');
    await chart.getByRole('button', { name: 'CRP ▾' }).waitFor();
    assert.equal(await chart.locator('circle.trend-point').count(), 5);
    assert.equal(await chart.locator('circle.trend-halo').count(), 1);
    await chart.getByText('Ref: 0-5').waitFor();
    assert.equal(await chart.locator('.trend-bar').count(), 1); // the antibiotic only; the other order is hidden
    await chart.getByRole('button', { name: '⚙ İlaçlar (1/2)' }).waitFor();
    await chart.locator('.trend-bar').hover();
    await chart.getByText('Meropenem — MEROSİD 1 G IV FLAKON [MEROPENEM] · Son doz: 3x1 g · 3. gün').waitFor();
    const strips = chart.getByTestId('trend-strip');
    await strips.nth(2).hover();
    await chart.getByTestId('trend-hover').getByText('142,5 mg/L').waitFor();
    await chart.getByTestId('trend-hover').getByText('10 Mart 2026, 06:00').waitFor();
    await shot(w, 'report-trend-hover');
    await chart.getByRole('button', { name: '⚙ İlaçlar (1/2)' }).click();
    await chart.getByRole('menuitemcheckbox', { name: 'PAROL 500' }).click();
    assert.equal(await chart.locator('.trend-bar').count(), 2);
    await chart.getByRole('button', { name: '⚙ İlaçlar (2/2)' }).click();

    // The blood cultures of one day form one card: right arm before left arm, the growing bottle opens to its organism.
    const cultures = w.locator('.culture-card').filter({ hasText: 'Kan kültürü' });
    await cultures.getByText('⚠ Üreme oldu').first().waitFor();
    assert.deepEqual(await cultures.locator('.culture-sub').allInnerTexts(), [
      'Sağ Kol Aerob',
      'Sağ Kol Anaerob',
      'Sol Kol Aerob',
    ]);
    await cultures.locator('summary').filter({ hasText: 'Sağ Kol Aerob' }).click();
    await cultures.getByText('Escherichia coli (ESBL (+))').waitFor();
    await cultures.getByText('Mikroskopi: Gram negatif basil').waitFor();
    await cultures.getByRole('cell', { name: 'Dirençli' }).waitFor();
    // the lab result that is a culture moved to the cultures; the rectal swab to the screening
    await w.locator('.culture-card').filter({ hasText: 'İdrar kültürü' }).waitFor();
    await w.locator('.swab-tile').filter({ hasText: 'VRE' }).waitFor();
    await shot(w, 'report-cultures');

    // Arrow keys move between patients, except inside a text field.
    await w.keyboard.press('ArrowRight');
    assert.equal(await patientName(w), 'Bora Şen');
    await w.getByText("⚠ Uyarı bilgisi HBYS'den alınamadı").waitFor();
    await w.getByText(/Bu raporda eksik bölümler var — KLİNİK KARAR/).waitFor();
    // Laboratory, cultures and screening come from the skipped lab source: none of them says "yok". (The sections
    // follow the report's top a frame later.)
    await w.getByText('⚠ Lab bilgisi alınamadı (önkoşul eksik)').first().waitFor();
    assert.equal(await w.getByText('⚠ Lab bilgisi alınamadı (önkoşul eksik)').count(), 1);
    assert.equal(await w.getByText(/Bu hastanın (lab|tarama|henüz kültür) sonucu yok/).count(), 0);
    await w.evaluate(() => {
      const input = document.createElement('input');
      input.id = 'deneme';
      document.querySelector('.report-main')?.prepend(input);
    });
    await w.locator('#deneme').focus();
    await w.keyboard.press('ArrowRight');
    assert.equal(await patientName(w), 'Bora Şen');
    await w.locator('#deneme').evaluate((e) => e.blur());
    await w.keyboard.press('ArrowRight');
    assert.equal(await patientName(w), 'Cemal Öztürk');
    // A malformed visit: what fits is shown, the rest is left out.
    await w.getByText('Kan sulandırıcı kullanıyor').waitFor();
    await w.getByText('Solunum sıkıntısı yok.').waitFor();
    await shot(w, 'report-malformed-visit');
    await w.keyboard.press('ArrowLeft');
    await w.keyboard.press('ArrowLeft');
    assert.equal(await patientName(w), 'Ayten Kaya');

    // Both layouts in all four themes.
    for (const layout of ['classic', 'two-col']) {
      for (const theme of THEMES) {
        await w.evaluate(
          ([l, th]) => {
            localStorage.setItem('helvo:report-layout', l);
            localStorage.setItem('helvo:theme', th);
          },
          [layout, theme],
        );
        await w.reload();
        await w.getByRole('heading', { name: 'Ayten Kaya' }).waitFor();
        await w.locator(layout === 'classic' ? '.report-classic' : '.report-two-col').waitFor();
        await shot(w, `report-${layout}-${theme}`);
      }
    }
    await w.evaluate(() => localStorage.removeItem('helvo:report-layout'));
    await w.close();
    await context.close();
    assert.deepEqual(
      consoleLines.filter((l) => /pageerror|Content Security Policy/.test(l)),
      [],
    );
  });

  it('each patient opens at its top, keys go to the dialog on top, a narrow window keeps the report readable', async () => {
    const { page, context, consoleLines } = await suite.signedIn(h);
    const w = await openReportWindow(context, page, '20260312-2104_dahiliye-vizit', longRun());
    const main = w.locator('.report-main');
    const position = () => w.locator('.report-nav-pos').innerText();
    // The report scrolled to its end, then the switch: the new patient's name at the top, in view.
    const scrollDown = async () => assert.ok((await main.evaluate((m) => (m.scrollTop = m.scrollHeight))) > 0);
    const nameInView = () =>
      main.evaluate((m) => {
        const name = m.querySelector('.patient-header h2').getBoundingClientRect();
        const box = m.getBoundingClientRect();
        return m.scrollTop === 0 && name.top >= box.top && name.bottom <= box.bottom;
      });
    const switches = [
      ['the → key', () => w.keyboard.press('ArrowRight'), 'Deniz Ak'],
      ['"Sonraki →"', () => w.getByRole('button', { name: 'Sonraki →' }).click(), 'Ece Yıldız'],
      ['the ← key', () => w.keyboard.press('ArrowLeft'), 'Deniz Ak'],
      ['the list', () => w.locator('.report-list-item', { hasText: 'Ayten Kaya' }).click(), 'Ayten Kaya'],
      ['the unit filter', () => w.locator('.report-unit', { hasText: 'Göğüs YB' }).click(), 'Ece Yıldız'],
    ];
    for (const [how, go, name] of switches) {
      await scrollDown();
      await go();
      await w.getByRole('heading', { level: 2, name }).waitFor();
      assert.ok(await nameInView(), `after ${how}`);
    }

    // With the export dialog open the arrows are the dialog's; closed, they are the viewer's again.
    assert.equal(await position(), '1 / 2');
    await w.getByRole('button', { name: '⤓ Dışa aktar' }).click();
    const exporter = w.getByRole('dialog', { name: 'Raporu Dışa Aktar' });
    await exporter.waitFor();
    await w.keyboard.press('ArrowRight');
    await w.keyboard.press('ArrowRight');
    assert.equal(await position(), '1 / 2');
    await exporter.getByRole('button', { name: 'İptal' }).click();
    await w.keyboard.press('ArrowRight');
    assert.equal(await position(), '2 / 2');

    // Narrow windows with the notes open: the report column keeps its width, the notes go under it.
    await w.getByRole('button', { name: '▼ Notlar' }).click();
    const notes = w.getByRole('complementary', { name: 'Notlar' });
    for (const width of [760, 640]) {
      await w.setViewportSize({ width, height: 800 });
      const [column, below] = await Promise.all([main.boundingBox(), notes.boundingBox()]);
      assert.ok(column.width >= 440, `report column ${column.width} px at ${width} px`);
      assert.deepEqual([below.x, below.width, below.y >= column.y + column.height - 1], [column.x, column.width, true]);
      // the header's and the navigation's buttons there, each on one line
      const buttons = await w.$$eval('.report-header button, .report-nav button', (found) =>
        found.map((b) => {
          const range = document.createRange();
          range.selectNodeContents(b);
          const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
          return [b.textContent.trim(), lines.size];
        }),
      );
      const labels = buttons.map(([label]) => label);
      for (const label of ['⤓ Dışa aktar', '← Önceki', 'Sonraki →']) {
        assert.ok(labels.includes(label), `"${label}" at ${width} px among ${labels.join(' | ')}`);
      }
      assert.ok(
        labels.some((l) => l.startsWith('▦')),
        `the layout picker at ${width} px`,
      );
      assert.deepEqual(
        buttons.filter(([, lines]) => lines > 1),
        [],
        `at ${width} px`,
      );
      await shot(w, `report-window-${width}`);
    }

    // In that narrow column: a culture's caret stays on its title's line, a long request stays in its card, the
    // vasopressors carry one bullet each.
    const blood = w.locator('.culture-card').filter({ hasText: 'Kan kültürü' });
    await blood.scrollIntoViewIfNeeded();
    const [caretLine, titleLine] = await blood.evaluate((card) =>
      [card.querySelector('summary'), card.querySelector('summary .culture-summary')].map(
        (e) => e.getBoundingClientRect().top,
      ),
    );
    assert.ok(Math.abs(caretLine - titleLine) < 4, `caret at ${caretLine}, title at ${titleLine}`);
    const consult = w.locator('.consult').filter({ hasText: 'Antibiyotik_düzenlemesi_' });
    await consult.scrollIntoViewIfNeeded();
    assert.equal(await consult.evaluate((c) => c.scrollWidth <= c.clientWidth), true);
    const pressor = w.getByRole('listitem').filter({ hasText: 'Noradrenalin' });
    await pressor.scrollIntoViewIfNeeded();
    assert.deepEqual(await pressor.evaluate((li) => [li.textContent, getComputedStyle(li).listStyleType]), [
      '• Noradrenalin',
      'none',
    ]);
    await w.close();
    await context.close();
    assert.deepEqual(
      consoleLines.filter((l) => /pageerror|Content Security Policy/.test(l)),
      [],
    );
  });
  it('tells what the record says: grown cultures, what failed sources hold, an older note, every patient, on paper', async () => {
    const { page, context, consoleLines } = await suite.signedIn(h);
    const dataDir = await h.command('storage_data_dir_path');
    seedTruthRun(dataDir);
    // the user's key is made just after the sign-in; a note can be stored once it is there
    await assertEventually(() =>
      h.command('note_write', { patientId: 'p-k', text: OLDER_NOTE }).then(
        () => true,
        () => false,
      ),
    );
    const summary = (await h.command('run_list')).find((r) => r.run_id === TRUTH_RUN_ID);
    assert.equal(summary.patient_count, 3);

    // The reports list at 700 px: the run's long name is cut, with the whole name as its tooltip. The dialog's header
    // keeps each button's label and the report's date on one line.
    await menu(page).getByRole('button', { name: 'Vizitler' }).click();
    await page.setViewportSize({ width: 700, height: 800 });
    // (the list stays mounted from the sign-in on, and was read before the run was written)
    const reports = page.getByRole('region', { name: 'Raporlar ve çıktılar' });
    await reports.getByRole('button', { name: 'Yenile' }).click();
    const row = reports.locator('.run-row', { hasText: '3 hasta' });
    const runName = row.locator('.run-name');
    assert.equal(await runName.getAttribute('title'), TRUTH_AUTOMATION);
    assert.ok(await runName.evaluate((n) => n.scrollWidth > n.clientWidth));
    await row.scrollIntoViewIfNeeded();
    await shot(page, 'report-truth-list-700');
    await row.locator('.run-row-main').click();
    const dialog = page.getByRole('dialog', { name: 'Rapor' });
    const title = dialog.getByRole('heading', { level: 1 });
    await title.waitFor();
    // (the lines of each button's text, its icon aside)
    const headerButtons = await dialog.locator('.report-header button').evaluateAll((buttons) =>
      buttons.map((b) => {
        const tops = new Set();
        const walker = document.createTreeWalker(b, NodeFilter.SHOW_TEXT);
        for (let t = walker.nextNode(); t; t = walker.nextNode()) {
          const range = document.createRange();
          range.selectNodeContents(t);
          for (const r of range.getClientRects()) if (r.width > 0) tops.add(Math.round(r.top));
        }
        return [b.textContent, tops.size];
      }),
    );
    await shot(page, 'report-truth-dialog-700');
    const headerLabels = headerButtons.map(([label]) => label.trim());
    for (const label of ['⤓ Dışa aktar', 'Tam ekran', 'Yeni pencere', 'Kapat']) {
      assert.ok(headerLabels.includes(label), `"${label}" among ${headerLabels.join(' | ')}`);
    }
    assert.deepEqual(
      headerButtons.filter(([, lines]) => lines > 1),
      [],
    );
    const dateLines = await title
      .locator('.report-date')
      .evaluate((d) => new Set([...d.getClientRects()].map((r) => r.top)).size);
    assert.equal(dateLines, 1);
    await dialog.getByText(/ • 3 hasta$/).waitFor();
    await dialog.getByRole('button', { name: 'Kapat' }).click();
    await page.setViewportSize({ width: 1200, height: 800 });

    // Every patient of the run: the one whose visit cannot be read stands in the list with "okunamadı".
    const w = await openReportWindow(context, page, TRUTH_RUN_ID);
    const list = w.getByRole('navigation', { name: 'Hastalar' });
    assert.deepEqual(await list.locator('.report-list-item').allInnerTexts(), [
      'Ayten Kaya\n2/1',
      'Kader Usta\n4/1',
      'Okunamayan Hasta\n5/1 · okunamadı',
    ]);
    await w.getByText('Hastalar (3)').waitFor();
    await w.getByText(/ • 3 hasta$/).waitFor();
    await list.getByRole('button', { name: /Okunamayan Hasta/ }).click();
    await w.getByText('⚠ Bu hastanın bu rapordaki kaydı okunamadı').waitFor();
    await shot(w, 'report-truth-unreadable');

    // What failed sources still hold stands under their note; the trend chart says the labs could not be read.
    await list.getByRole('button', { name: /Kader Usta/ }).click();
    const section = (name) =>
      w.locator('.report-section', { has: w.locator('.report-section-title', { hasText: name }) });
    await section('Alerjiler').getByText("⚠ Alerji bilgisi HBYS'den alınamadı").waitFor();
    await section('Alerjiler').getByText('Lateks').waitFor();
    await section('Uyarılar').getByText('⚠ Uyarı bilgisi alınamadı (önkoşul eksik)').waitFor();
    await section('Uyarılar').getByText('Heparin: kanama riski').waitFor();
    await section('Lab Trend').getByText("⚠ Lab bilgisi HBYS'den alınamadı").waitFor();

    // Cultures that grew: badged, red and open to their organisms; the morning's four bottles in one card.
    const cards = w.locator('.culture-card');
    const urine = cards.filter({ hasText: 'İdrar kültürü' }).filter({ hasText: 'Escherichia coli' });
    await urine.getByText('⚠ Üreme oldu').waitFor();
    await urine.locator('summary').click();
    await urine.getByRole('cell', { name: 'Dirençli' }).waitFor();
    await urine.getByText('Escherichia coli (>100.000 cfu/ml)').waitFor();
    const stool = cards.filter({ hasText: 'Gaita kültürü' });
    await stool.locator('.culture-summary > .culture-badge', { hasText: '⚠ Üreme oldu' }).waitFor();
    await stool.locator('summary', { hasText: 'Salmonella üredi' }).click();
    await stool.getByText('Salmonella spp.').waitFor();
    const blood = cards.filter({ hasText: 'Kan kültürü' });
    assert.equal(await blood.count(), 1);
    assert.deepEqual(await blood.locator('.culture-sub').allInnerTexts(), [
      'Sağ Kol Aerob',
      'Sağ Kol Anaerob',
      'Sol Kol Aerob',
      'Sol Kol Anaerob',
    ]);
    await urine.scrollIntoViewIfNeeded();
    await shot(w, 'report-truth-cultures');

    // The note stored by the earlier version reads with every character; a word added after it, it is saved with
    // them all and reads the same again.
    const lines = ['\\\\hbys-sunucu\\raporlar\\2024-05\\_arsiv', 'C:\\Kayitlar\\.gizli ve D:\\#3'];
    const noteLines = () =>
      w.getByRole('textbox', { name: /Doktor notu/ }).evaluate((a) => [...a.children].map((c) => c.textContent));
    await w.getByRole('button', { name: '▼ Notlar' }).click();
    const area = w.getByRole('textbox', { name: /Doktor notu/ });
    await assertEventually(() => area.isEditable());
    assert.deepEqual(await noteLines(), lines);
    await area.click();
    await w.keyboard.press('Control+End');
    await w.keyboard.type(' ek');
    await w.keyboard.press('Control+s');
    await w.getByText(/✓ otomatik kaydedildi/).waitFor();
    assert.ok((await h.command('note_read', { patientId: 'p-k' })).startsWith('\u2060'));
    await w.reload();
    await list.getByRole('button', { name: /Kader Usta/ }).click();
    await assertEventually(() => area.isEditable());
    assert.deepEqual(await noteLines(), [lines[0], `${lines[1]} ek`]);
    await shot(w, 'report-truth-note');

    // On paper: the patient's whole report, a section closed by hand and the folds open; no list, toolbar or notes.
    await section('Laboratuvar').locator('.report-section-title').click();
    assert.equal(await section('Laboratuvar').locator('.report-section-body').count(), 0);
    const closedFolds = () => w.locator('.report-main details:not([open])').count();
    assert.ok((await closedFolds()) > 0);
    // Printed as Chromium prints (its "beforeprint" and "afterprint" around the layout for paper): what stood closed
    // at that moment, and the pages; afterwards the section and the folds are closed again.
    await w.evaluate(() =>
      window.addEventListener('beforeprint', () => {
        const closed = [...document.querySelectorAll('.report-main details:not([open])')];
        const bodiless = [...document.querySelectorAll('.report-section')].filter(
          (f) => !f.querySelector('.report-section-body'),
        );
        window.closedWhenPrinted = closed.length + bodiless.length;
      }),
    );
    const pdf = (await w.pdf({ format: 'A4' })).toString('latin1');
    assert.equal(await w.evaluate(() => window.closedWhenPrinted), 0);
    assert.ok(Number(/\/Count (\d+)/.exec(pdf)?.[1]) >= 3);
    assert.ok((await closedFolds()) > 0);
    assert.equal(await section('Laboratuvar').locator('.report-section-body').count(), 0);
    // (the same, drawn for a look)
    await w.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
    await w.emulateMedia({ media: 'print' });
    for (const hidden of ['.report-list', '.report-nav', '.report-notes', '.report-header-buttons']) {
      assert.equal(await w.locator(hidden).isVisible(), false, hidden);
    }
    await w.screenshot({ path: path.join(SHOTS, 'report-truth-print.png'), fullPage: true });
    await w.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    await w.emulateMedia({ media: 'screen' });

    await w.close();
    await context.close();
    assert.deepEqual(
      consoleLines.filter((l) => /pageerror|Content Security Policy/.test(l)),
      [],
    );
  });
});
