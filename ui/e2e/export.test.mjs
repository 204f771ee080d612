// An exported report as a clinician opens it: made in Chromium by the real off-screen render (with a stand-in for
// the viewer's patient body), written to a file, then opened from disk with scripts off (every patient one below
// the other, no identity and no patient id left), with scripts on (one patient at a time, the address's fragment
// honoured) and on a phone-sized screen. Screenshots land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/export.test.mjs (no harness needed; the page's packages must be installed).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { CHROMIUM, SHOTS } from './browser.mjs';
import { buildSample } from './sampleBundle.mjs';

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-export-'));
let browser;
let script;
let css;

const IDENTITIES = [
  'Ayşe Işık',
  'AYŞE IŞIK',
  'İsmail Çelik',
  'İSMAİL ÇELİK',
  'Nur Ak',
  'NUR AK',
  '12345678901',
  '23456789012',
  '1950-03-05',
  '5 Mart 1950',
];
const IDS = ['PID-9000'];

before(async () => {
  const out = path.join(tmp, 'bundle');
  ({ script, css } = await buildSample('exportSample', 'HelvoExport', out));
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

async function exportFile(anonymize, theme) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setContent('<!doctype html><html lang="tr"><head></head><body></body></html>');
  await page.addStyleTag({ content: css });
  await page.addScriptTag({ content: script });
  assert.deepEqual(errors, []);
  const html = await page.evaluate(([a, t]) => window.HelvoExport.makeSample(a, t), [anonymize, theme]);
  await page.close();
  const file = path.join(tmp, `rapor-${theme}${anonymize ? '-anonim' : ''}.html`);
  fs.writeFileSync(file, html);
  return { file, html };
}

async function open(file, { js = true, width = 1200, height = 800, hash = '' } = {}) {
  const context = await browser.newContext({ javaScriptEnabled: js, viewport: { width, height }, locale: 'tr-TR' });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  await page.goto(pathToFileURL(file).href + hash);
  return { page, context, errors };
}

const visiblePatients = (page) =>
  page.$$eval('section.patient', (all) =>
    all.filter((s) => s.getBoundingClientRect().height > 0 && getComputedStyle(s).display !== 'none').map((s) => s.id),
  );

async function shot(page, name) {
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, `export-${name}.png`), fullPage: false });
}

let lightBg;
async function lightBackground() {
  if (!lightBg) {
    const { file } = await exportFile(true, 'light');
    const { page, context } = await open(file);
    lightBg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    await context.close();
  }
  return lightBg;
}

describe('exported report', () => {
  it('masked: no identity and no patient id anywhere; without scripts every patient shows, one below the other', async () => {
    const { file, html } = await exportFile(true, 'light');
    for (const s of [...IDENTITIES, ...IDS]) assert.ok(!html.includes(s), `"${s}" left in the file`);
    assert.ok(html.includes('Anonim Hasta'));
    const { page, context, errors } = await open(file, { js: false });
    assert.deepEqual(await visiblePatients(page), ['hasta-h1', 'hasta-h2', 'hasta-h3']);
    const tops = await page.$$eval('section.patient', (all) => all.map((s) => s.getBoundingClientRect().top));
    assert.ok(tops[0] < tops[1] && tops[1] < tops[2], `patients not one below the other: ${tops}`);
    assert.equal(await page.locator('html.js').count(), 0);
    // The note is beside its patient and sanitised.
    assert.equal(await page.locator('#hasta-h2 aside.doctor-note strong').textContent(), 'Troponin');
    await shot(page, 'noscript-light');
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('with scripts shows one patient at a time, follows the list and the fragment, and keeps the policy quiet', async () => {
    const { file } = await exportFile(false, 'light');
    const { page, context, errors } = await open(file);
    assert.deepEqual(await visiblePatients(page), ['hasta-h1']);
    await page.locator('a.pl-link[href="#hasta-h2"]').click();
    assert.deepEqual(await visiblePatients(page), ['hasta-h2']);
    assert.ok(page.url().endsWith('#hasta-h2'));
    assert.equal(await page.locator('a.pl-link.active').getAttribute('href'), '#hasta-h2');
    await page.locator('#hasta-h2 .strip-next').click();
    assert.deepEqual(await visiblePatients(page), ['hasta-h3']);
    await shot(page, 'script-light');
    await context.close();

    const again = await open(file, { hash: '#hasta-h3' });
    assert.deepEqual(await visiblePatients(again.page), ['hasta-h3']);
    await again.context.close();
    assert.deepEqual(errors, []);
    assert.deepEqual(again.errors, []);
  });

  it('on a 390 px phone the list folds away, patients scroll sideways and long sections start closed', async () => {
    const { file } = await exportFile(true, 'light');
    const { page, context } = await open(file, { width: 390, height: 844 });
    assert.equal(await page.locator('.pl-body').isVisible(), false);
    await page.locator('.pl-label').click();
    assert.equal(await page.locator('.pl-body').isVisible(), true);
    await page.locator('.pl-label').click();
    const strip = await page.$eval('.patients', (el) => ({ scroll: el.scrollWidth, client: el.clientWidth }));
    assert.ok(strip.scroll > strip.client * 2, `patients do not scroll sideways: ${JSON.stringify(strip)}`);
    assert.equal(await page.locator('#hasta-h1 details[data-section="Kültür Sonuçları"]').getAttribute('open'), null);
    // The page itself never scrolls sideways; the wide table scrolls inside its own box.
    const doc = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(doc <= 390, `page is ${doc}px wide`);
    await shot(page, 'phone-light');
    await context.close();
  });

  for (const theme of ['dark', 'high-contrast', 'reading']) {
    it(`carries the ${theme} theme's colours`, async () => {
      const { file, html } = await exportFile(true, theme);
      assert.ok(html.includes('/* Aktif tema renkleri'));
      const { page, context } = await open(file);
      // The colours of the theme that was on screen, not the light theme the page's sheets also declare.
      const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.notEqual(bg, await lightBackground(), `${theme} export has the light background`);
      await shot(page, `script-${theme}`);
      await context.close();
    });
  }
});
