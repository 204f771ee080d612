// "Raporlar ve çıktılar" in Chromium against helvo-bridge and the stand-in engine: a visit run that completes
// shows its report and its output folder below the list; the folder opens in the run folder dialog with its files;
// the report is deleted after its confirmation and stays gone after a reload. Screenshots in all four themes land
// in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/reports.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import { AYSE, assertEventually, browserSuite, menu, shot, runDemoVisit } from './browser.mjs';

const suite = browserSuite();
let h;

before(async () => {
  h = await suite.harness({ users: [AYSE] }, { env: { HELVO_STANDIN_STEP_MS: '100' } });
});

describe('reports and outputs', () => {
  it('a finished visit run lists its report and folder; the folder opens, the report is deleted', async () => {
    const { page, context, consoleLines } = await suite.signedIn(h);
    // The desktop's opener stands outside the program (here it would start a browser on the folder that outlives the
    // suite): the test records what it is asked to open.
    const opened = [];
    h.override('artifact_open_path', ({ path: asked }) => (opened.push(asked), null));
    await runDemoVisit(page);
    const section = page.getByRole('region', { name: 'Raporlar ve çıktılar' });
    await section.getByRole('button', { name: /Raporlar ve çıktılar \(2\)/ }).waitFor();
    const rows = section.locator('.run-row');
    await rows.filter({ hasText: 'hasta' }).waitFor();
    await rows.filter({ hasText: 'dosya' }).waitFor();
    for (const theme of ['light', 'dark', 'high-contrast', 'reading']) {
      await page.evaluate((id) => document.documentElement.setAttribute('data-theme', id), theme);
      await section.scrollIntoViewIfNeeded();
      await shot(page, `reports-section-${theme}`);
    }
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));

    // The output folder and its files.
    await rows.filter({ hasText: 'dosya' }).locator('.run-row-main').click();
    const dialog = page.getByRole('dialog', { name: 'Örnek Vizit' });
    await dialog.getByText('Bu dosyalar şifrelenmeden bilgisayarınızda saklanır; işiniz bitince silin.').waitFor();
    await dialog.locator('.run-file').first().waitFor();
    assert.equal(await dialog.locator('.run-file').count(), 2);
    assert.match(await dialog.locator('.run-file').first().innerText(), /\d+ (B|KB|MB)/);
    await shot(page, 'reports-run-folder');
    await dialog.getByRole('button', { name: 'Klasörü aç' }).click();
    await assertEventually(() => opened.length === 1);
    await dialog.getByRole('button', { name: 'Kapat' }).click();

    // The report, deleted after its question.
    const report = rows.filter({ hasText: 'hasta' });
    await report.getByRole('button', { name: 'Sil' }).click();
    await report.getByText('Silinsin?').waitFor();
    await shot(page, 'reports-delete-question');
    await report.getByRole('button', { name: 'Evet' }).click();
    await section.getByRole('button', { name: /Raporlar ve çıktılar \(1\)/ }).waitFor();
    await page.reload();
    await menu(page).getByRole('button', { name: 'Vizitler' }).click();
    await section.getByRole('button', { name: /Raporlar ve çıktılar \(1\)/ }).waitFor();

    // A cancelled output folder beside the finished one, as a run stopped half-way leaves it.
    const [done] = await h.command('artifact_run_list');
    assert.deepEqual(opened, [done.dir]);
    const cut = path.join(path.dirname(done.dir), '2026-03-11T00-00-00-000Z__kesik');
    fs.mkdirSync(cut);
    fs.writeFileSync(
      path.join(cut, '_run.json'),
      JSON.stringify({ automationId: done.automationId, startedAt: '2026-03-11T00:00:00.000Z', status: 'cancelled' }),
    );
    fs.writeFileSync(path.join(cut, 'liste.csv'), 'yatak;ad\n');
    await section.getByRole('button', { name: 'Yenile' }).click();
    await rows.filter({ hasText: 'yarıda kesildi' }).waitFor();
    // In a narrow window every row keeps its whole name; date, marks and counts go under it when they must.
    for (const width of [760, 640]) {
      await page.setViewportSize({ width, height: 800 });
      const names = await rows
        .locator('.run-name')
        .evaluateAll((all) => all.map((n) => [n.textContent, n.clientWidth > 0 && n.scrollWidth <= n.clientWidth]));
      assert.deepEqual(names, [
        ['Örnek Vizit', true],
        ['Örnek Vizit', true],
      ]);
      await section.scrollIntoViewIfNeeded();
      await shot(page, `reports-section-${width}`);
    }
    await page.setViewportSize({ width: 1200, height: 800 });

    // Closed, the section is emptied by the next finished run; it keeps its header, which opens to that run.
    await section.getByRole('button', { name: /Raporlar ve çıktılar/ }).click();
    await rows.first().waitFor({ state: 'detached' });
    const demo = page.getByRole('article', { name: 'Örnek Vizit' });
    assert.equal(await demo.getByText('Rapor hazır.').count(), 0);
    await demo.getByRole('button', { name: 'Çalıştır' }).click();
    await demo.getByText('Rapor hazır.').waitFor({ timeout: 60_000 });
    await menu(page).getByRole('button', { name: 'Anasayfa' }).click();
    await menu(page).getByRole('button', { name: 'Vizitler' }).click();
    const header = section.getByRole('button', { name: 'Raporlar ve çıktılar' });
    assert.equal(await header.getAttribute('aria-expanded'), 'false');
    assert.equal(await section.getByText(/Henüz rapor veya çıktı yok/).count(), 0);
    await header.click();
    await rows.filter({ hasText: 'hasta' }).waitFor();
    await section.getByRole('button', { name: /Raporlar ve çıktılar \(4\)/ }).waitFor();
    assert.deepEqual(
      consoleLines.filter((l) => /pageerror|Content Security Policy/.test(l)),
      [],
    );
    await context.close();
  });
});
