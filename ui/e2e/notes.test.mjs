// The doctor's notes editor in Chromium: what an editable area really produces when somebody types, formats,
// pastes and switches patients, read back as Markdown. The editor runs on its own page over a stand-in window
// host (notes in memory); screenshots in all four themes land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/notes.test.mjs (no harness needed; the page's packages must be installed).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { chromium } from 'playwright-core';
import { CHROMIUM, SHOTS } from './browser.mjs';
import { buildSample } from './sampleBundle.mjs';

// What the editor puts in front of every note it stores (U+2060 WORD JOINER).
const MARK = '\u2060';
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-notes-'));
let browser;
let script;
let css;

before(async () => {
  const out = path.join(tmp, 'bundle');
  ({ script, css } = await buildSample('notesSample', 'HelvoNotes', out));
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu'],
  });
});

after(async () => {
  await browser?.close();
  fs.rmSync(tmp, { recursive: true, force: true });
});

async function editorPage({ theme = 'light', stored = {}, unreadable = [] } = {}) {
  const context = await browser.newContext({ viewport: { width: 460, height: 500 }, locale: 'tr-TR' });
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setContent('<!doctype html><html lang="tr"><head></head><body><div id="root"></div></body></html>');
  await page.addStyleTag({ content: css });
  await page.addScriptTag({ content: script });
  await page.evaluate(
    ([s, u, t]) => {
      for (const [id, text] of Object.entries(s)) window.HelvoNotes.notes.set(id, text);
      for (const id of u) window.HelvoNotes.unreadable.add(id);
      window.HelvoNotes.mount(t);
    },
    [stored, unreadable, theme],
  );
  // The editor takes keys once the note is read (or says it could not be read).
  await page.locator('[role=textbox][contenteditable=true], [role=alert]').first().waitFor();
  return { page, context, errors };
}

const area = (page) => page.getByRole('textbox');
const stored = (page) => page.evaluate(() => Object.fromEntries(window.HelvoNotes.notes));
// (without the note each write names as the one it was made from, and the user it was read as)
const writes = (page) =>
  page.evaluate(() =>
    window.HelvoNotes.calls
      .filter((c) => c.cmd === 'note_write')
      .map(({ args: { readText: _read, userId: _user, ...args } }) => args),
  );
const reads = (page) =>
  page.evaluate(() => window.HelvoNotes.calls.filter((c) => c.cmd === 'note_read').map((c) => c.args.patientId));

async function shot(page, name) {
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, `notes-${name}.png`) });
}

describe('doctor notes editor', () => {
  it('text typed and formatted is saved as Markdown under the first patient when the next is opened within 1.5 s', async () => {
    const { page, context, errors } = await editorPage();
    await area(page).click();
    await page.keyboard.type('Hb ');
    await page.keyboard.press('Control+b');
    await page.keyboard.type('düştü');
    await page.keyboard.press('Control+b');
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: 'Madde listesi' }).click();
    await page.keyboard.type('transfüzyon');
    await page.keyboard.press('Enter');
    await page.keyboard.type('kontrol');
    assert.equal(await page.getByText('● kaydedilmemiş').count(), 1);
    assert.equal(await page.getByRole('button', { name: 'Kalın (Ctrl+B)' }).getAttribute('aria-pressed'), 'false');
    assert.equal(await page.getByRole('button', { name: 'Madde listesi' }).getAttribute('aria-pressed'), 'true');
    await shot(page, 'typed-light');

    await page.getByRole('button', { name: 'Sonraki hasta' }).click();
    await page.getByText('— İsmail Çelik').waitFor();
    // A loaded machine that pauses the typing for the autosave's 1.5 s saves a part on the way; the last write holds
    // the whole note, and every write is the first patient's.
    const typed = await writes(page);
    assert.deepEqual(typed.at(-1), { patientId: 'P1', text: `${MARK}Hb **düştü**\n- transfüzyon\n- kontrol` });
    assert.deepEqual(new Set(typed.map((w) => w.patientId)), new Set(['P1']));
    assert.deepEqual(await reads(page), ['P1', 'P2']);

    // Back on the first patient, the note reads back unchanged and saving it again writes nothing.
    await page.getByRole('button', { name: 'Sonraki hasta' }).click();
    await page.getByText('— Ayşe Işık').waitFor();
    await page.getByText('transfüzyon').waitFor();
    await area(page).click();
    await page.keyboard.press('Control+s');
    await area(page).blur();
    assert.equal((await writes(page)).length, typed.length);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('typed characters that are marks survive saving, switching patients and reopening as typed', async () => {
    const lines = [
      '> 38,5 ateş olursa kan kültürü al',
      'Doz 2*3*4 mg … __init__',
      '# 3 numaralı yatak ~~değil~~ `kod` C:\\yol\\',
      '1. doz - 2. doz',
    ];
    const blocks = (page) =>
      area(page).evaluate((a) => [...a.children].map((c) => [c.tagName, c.textContent, c.querySelector('*')?.tagName]));
    const asTyped = lines.map((l) => ['P', l, undefined]);

    const { page, context, errors } = await editorPage();
    await area(page).click();
    for (const [i, line] of lines.entries()) {
      if (i > 0) await page.keyboard.press('Enter');
      await page.keyboard.type(line);
    }
    await page.getByRole('button', { name: 'Sonraki hasta' }).click();
    await page.getByText('— İsmail Çelik').waitFor();
    await page.getByRole('button', { name: 'Sonraki hasta' }).click();
    await page.getByText('— Ayşe Işık').waitFor();
    await page.getByText('Doz 2*3*4 mg').waitFor();
    assert.deepEqual(await blocks(page), asTyped);
    const saved = await stored(page);
    assert.deepEqual(errors, []);
    await context.close();

    // Opened again over what was stored, and saved again unchanged.
    const again = await editorPage({ stored: saved });
    await again.page.getByText('Doz 2*3*4 mg').waitFor();
    assert.deepEqual(await blocks(again.page), asTyped);
    await area(again.page).click();
    await again.page.keyboard.press('End');
    await again.page.keyboard.type('x');
    await again.page.keyboard.press('Backspace');
    await again.page.keyboard.press('Control+s');
    await area(again.page).blur();
    assert.deepEqual(await stored(again.page), saved);
    await again.context.close();
  });

  it('pasting formatted text inserts its plain text only', async () => {
    const { page, context } = await editorPage();
    await area(page).click();
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/html', '<b style="color:red">Kırmızı</b> <a href="x">bağ</a>');
      data.setData('text/plain', 'Kırmızı bağ');
      document
        .querySelector('[role=textbox]')
        .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    assert.equal(await area(page).textContent(), 'Kırmızı bağ');
    assert.doesNotMatch(await area(page).innerHTML(), /<(b|a|span)\b|style=/);
    await page.keyboard.press('Control+s');
    await page.getByText(/✓ otomatik kaydedildi/).waitFor();
    assert.deepEqual(await stored(page), { P1: `${MARK}Kırmızı bağ` });
    await context.close();
  });

  it('a note that cannot be decrypted keeps the editor read-only and the stored note unchanged', async () => {
    const { page, context } = await editorPage({ stored: { P1: 'eski not' }, unreadable: ['P1'] });
    await page.getByRole('alert').waitFor();
    assert.match(await page.getByRole('alert').textContent(), /Not okunamadı: Not çözülemedi: anahtar uyuşmuyor/);
    assert.equal(await area(page).getAttribute('contenteditable'), 'false');
    await area(page).click({ force: true });
    await page.keyboard.type('üzerine yazı');
    await page.keyboard.press('Control+s');
    await page.getByRole('button', { name: 'Sonraki hasta' }).click();
    await page.getByText('— İsmail Çelik').waitFor();
    assert.deepEqual(await writes(page), []);
    assert.deepEqual(await stored(page), { P1: 'eski not' });
    await page.getByRole('button', { name: 'Sonraki hasta' }).click();
    await page.getByRole('alert').waitFor();
    await shot(page, 'unreadable-light');
    await context.close();
  });

  for (const theme of ['light', 'dark', 'high-contrast', 'reading']) {
    it(`draws in the ${theme} theme`, async () => {
      const { page, context } = await editorPage({
        theme,
        stored: { P1: '# Plan\n**Hb** 8,1 → *transfüzyon*\n- CRP yarın\n- kültür sonucu\n> yakını bilgilendirildi' },
      });
      await page.getByText('CRP yarın').waitFor();
      await shot(page, `loaded-${theme}`);
      await context.close();
    });
  }
});
