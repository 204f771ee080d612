// The visit report window in Chromium: a three-patient run written into the signed-in user's data folder in the
// layout helvo reads, opened from the run card's "Raporu aç" through the page's own window opener.

import fs from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { AYSE, browserSuite, menu, PASSWORD, shot, signIn, runDemoVisit, seedVisitRun } from './browser.mjs';

const THEMES = ['light', 'dark', 'high-contrast', 'reading'];

const suite = browserSuite();
let h;

before(async () => {
  h = await suite.harness({ users: [AYSE] }, { env: { HELVO_STANDIN_STEP_MS: '100', HELVO_STANDIN_TESTING: '1' } });
});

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
});
