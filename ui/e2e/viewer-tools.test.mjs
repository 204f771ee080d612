// The report viewer's tools in Chromium against helvo-bridge: a three-patient run seeded in the signed-in user's
// data folder, opened from "Raporlar ve çıktılar" in its dialog. A note typed and left for the next patient at once
// is stored under the first; a note that cannot be decrypted stays untouched and read-only; the export writes a
// masked page that shows every patient without scripts; the dialog's own buttons. Screenshots of the dialog in all
// four themes land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/viewer-tools.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { before, describe, it } from 'node:test';
import {
  assertEventually,
  AYSE,
  browserSuite,
  menu,
  PASSWORD,
  SHOTS,
  signIn,
  THEMES,
  runDemoVisit,
  seedVisitRun,
} from './browser.mjs';

const NAMES = ['Ayten Kaya', 'Bora Şen', 'Cemal Öztürk'];

const suite = browserSuite();
let h;

before(async () => {
  h = await suite.harness({ users: [AYSE] }, { env: { HELVO_STANDIN_STEP_MS: '100' } });
});

// Screenshots only: the report's chart axes and table dates are drawn below the page's 14 px text rule by design of
// the report itself, so the shared legibility check does not apply to these pictures.
const shot = (page, name) => page.screenshot({ path: path.join(SHOTS, `${name}.png`) });

const patientName = (d) => d.getByRole('heading', { level: 2 }).innerText();

describe('report viewer tools', () => {
  it('notes, an unreadable note, the export and the dialog buttons on a seeded run', async () => {
    const { page, context, consoleLines } = await suite.newPage(h, { width: 1400, height: 900 });
    await page.goto(h.url);
    await signIn(page, AYSE.email, PASSWORD);
    await menu(page).waitFor();
    await runDemoVisit(page);

    const dataDir = await h.command('storage_data_dir_path');
    const runs = fs.readdirSync(path.join(dataDir, 'runs'));
    assert.equal(runs.length, 1);
    seedVisitRun(dataDir, runs[0]);
    // Bora Şen's note: a blob of this program's format that no key opens.
    const broken = path.join(dataDir, 'patients', 'p-b', 'notes.md');
    const brokenBytes = Buffer.concat([Buffer.from([0x01]), crypto.randomBytes(60)]);
    fs.writeFileSync(broken, brokenBytes);

    const section = page.getByRole('region', { name: 'Raporlar ve çıktılar' });
    await section.locator('.run-row').filter({ hasText: 'hasta' }).locator('.run-row-main').click();
    const dialog = page.getByRole('dialog', { name: 'Rapor' });
    await dialog.getByRole('heading', { name: 'Dahiliye YB Klinik Rapor — 2026-03-12' }).waitFor();
    assert.equal(await patientName(dialog), 'Ayten Kaya');

    // Neither Escape nor a click beside the dialog closes it.
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 5);
    assert.equal(await dialog.isVisible(), true);

    // A note typed and left for the next patient within 1.5 s is stored under the first patient.
    await dialog.getByRole('button', { name: '▼ Notlar' }).click();
    const area = dialog.getByRole('textbox', { name: /Doktor notu/ });
    await dialog.getByText('— Ayten Kaya').waitFor();
    // At the drawer's width the notes toolbar stands on one line.
    const tops = await dialog
      .getByRole('toolbar', { name: 'Biçim' })
      .getByRole('button')
      .evaluateAll((buttons) => [...new Set(buttons.map((b) => Math.round(b.getBoundingClientRect().top)))]);
    assert.equal(tops.length, 1, `toolbar rows at ${tops}`);
    // The editor takes keys once the patient's note is read; a click before that leaves the keys to the viewer.
    await assertEventually(() => area.isEditable());
    await area.click();
    await page.keyboard.type('Kontrol CRP yarın');
    await page.keyboard.press('ArrowRight'); // inside the editor: stays on the patient
    assert.equal(await patientName(dialog), 'Ayten Kaya');
    await dialog.getByRole('button', { name: 'Sonraki →' }).click();
    assert.equal(await patientName(dialog), 'Bora Şen');
    // (stored behind the mark of the editor's notes, U+2060)
    await assertEventually(
      async () => (await h.command('note_read', { patientId: 'p-a' })) === '\u2060Kontrol CRP yarın',
    );

    // The unreadable note: the failure is said, the editor stays read-only and the file is left as it was.
    await dialog.getByText('— Bora Şen').waitFor();
    await dialog.getByRole('alert').filter({ hasText: 'Not okunamadı:' }).waitFor();
    assert.equal(await area.getAttribute('contenteditable'), 'false');
    assert.equal(await dialog.getByRole('button', { name: 'Tekrar dene' }).isVisible(), true);
    await shot(page, 'viewer-notes-unreadable');
    await dialog.getByRole('button', { name: 'Sonraki →' }).click();
    await dialog.getByText('— Cemal Öztürk').waitFor();
    await dialog.getByRole('button', { name: '← Önceki' }).click();
    await dialog.getByText('— Bora Şen').waitFor();
    await dialog.getByRole('button', { name: '← Önceki' }).click();
    await dialog.getByText('— Ayten Kaya').waitFor();
    assert.ok(fs.readFileSync(broken).equals(brokenBytes), 'the unreadable note was changed on disk');

    // The dialog in all four themes, the notes drawer open.
    for (const theme of THEMES) {
      await page.evaluate((id) => document.documentElement.setAttribute('data-theme', id), theme);
      await shot(page, `viewer-dialog-${theme}`);
    }
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));

    // The export from the viewer, masked by default: written to the Downloads folder, every patient readable
    // without scripts, no name and no patient id left.
    await dialog.getByRole('button', { name: '⤓ Dışa aktar' }).click();
    const exporter = page.getByRole('dialog', { name: 'Raporu Dışa Aktar' });
    await exporter.getByRole('button', { name: 'Konum seç ve aktar' }).click();
    await exporter.waitFor({ state: 'detached', timeout: 30_000 });
    const file = path.join(h.home, 'kayitlar', 'rapor-dahiliye-vizit-2026-03-12-anonim.html');
    const html = fs.readFileSync(file, 'utf8');
    for (const name of NAMES) {
      for (const form of [name, name.toLocaleUpperCase('tr-TR')])
        assert.ok(!html.includes(form), `"${form}" left in the file`);
    }
    assert.deepEqual(html.match(/(?<![\w-])p-(a|b|c|gone)(?![\w-])/g), null);
    assert.ok(fs.existsSync(path.join(h.home, 'kayitlar', 'rapor-dahiliye-vizit-2026-03-12-anonim-notlar.md')));
    const reader = await suite
      .browser()
      .newContext({ javaScriptEnabled: false, viewport: { width: 1200, height: 800 }, locale: 'tr-TR' });
    const viewer = await reader.newPage();
    await viewer.goto(pathToFileURL(file).href);
    const shown = await viewer.$$eval('section.patient', (all) =>
      all.filter((s) => s.getBoundingClientRect().height > 0).map((s) => s.id),
    );
    assert.deepEqual(shown, ['hasta-h1', 'hasta-h2', 'hasta-h3']);
    assert.equal(
      await viewer
        .locator('#hasta-h1 aside.doctor-note')
        .innerText()
        .then((s) => s.includes('Kontrol CRP yarın')),
      true,
    );
    assert.equal(await viewer.locator('#hasta-h1 .trend-static').count(), 1);
    await shot(viewer, 'viewer-export-noscript');
    await reader.close();

    // Full screen and back, then a window of its own, which closes the dialog.
    await dialog.getByRole('button', { name: 'Tam ekran' }).click();
    await dialog.getByRole('button', { name: 'Küçült' }).waitFor();
    await shot(page, 'viewer-dialog-fullscreen');
    await dialog.getByRole('button', { name: 'Küçült' }).click();
    const opened = context.waitForEvent('page');
    await dialog.getByRole('button', { name: 'Yeni pencere' }).click();
    const w = await opened;
    await w.getByRole('heading', { name: 'Dahiliye YB Klinik Rapor — 2026-03-12' }).waitFor();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await w.getByRole('button', { name: 'Yeni pencere' }).count(), 0);
    await w.close();
    assert.deepEqual(
      consoleLines.filter((l) => /pageerror|Content Security Policy/.test(l)),
      [],
    );
    await context.close();
  });
});
