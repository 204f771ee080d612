// The visit report window in Chromium: a three-patient run written into the signed-in user's data folder in the
// layout helvo reads, opened from the run card's "Raporu aç" through the page's own window opener.

import fs from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { AYSE, browserSuite, menu, PASSWORD, shot, signIn, runDemoVisit, seedVisitRun, VISIT_RUN } from './browser.mjs';

const THEMES = ['light', 'dark', 'high-contrast', 'reading'];

const suite = browserSuite();
let h;

before(async () => {
  h = await suite.harness({ users: [AYSE] }, { env: { HELVO_STANDIN_STEP_MS: '100', HELVO_STANDIN_TESTING: '1' } });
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

// A run written straight into the signed-in user's data folder, opened in a report window of its own.
async function openReportWindow(context, page, runId, fixture) {
  seedVisitRun(await h.command('storage_data_dir_path'), runId, fixture);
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
      // the header's and the navigation's buttons each on one line
      const wrapped = await w.$$eval('.report-header button, .report-nav button', (buttons) =>
        buttons
          .filter((b) => {
            const range = document.createRange();
            range.selectNodeContents(b);
            return (
              new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size > 1
            );
          })
          .map((b) => b.textContent),
      );
      assert.deepEqual(wrapped, [], `at ${width} px`);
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
});
