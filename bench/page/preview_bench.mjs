// The capture preview's editor on a 2 MB record in Chromium through the harness and the stand-in engine (run inside
// scripts/with-test-env after the build), with a search for a word the record holds 9,000 times. Goal: at most
// 100 ms from a key going down to the next painted frame. Prints one JSON object with three figures:
//   keystrokeToPaintMs   keys in quick succession;
//   keysDuringScanMs     each key just after the pause that starts the pattern scan and the search, so that it
//                        meets them at work;
//   keyToHintsMs         from a key to the frame showing the hints it changed (the pause and the scan included).
//
//   scripts/with-test-env node bench/page/preview_bench.mjs [--runs N]

import { startHarness } from '../../ui/harness/harness.mjs';
import { launchBrowser, makeCertDir, newPage } from '../../ui/e2e/browser.mjs';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 30;

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: +at(0.5).toFixed(1), p90: +at(0.9).toFixed(1), p95: +at(0.95).toFixed(1), max: +sorted.at(-1).toFixed(1), n: sorted.length };
};

// A record of about 1 MB: many service calls, a few with values the scan flags.
function bigRecord() {
  const requests = [];
  for (let i = 0; requests.length < 9000; i++) {
    requests.push({
      method: i % 3 ? 'GET' : 'POST',
      path: `/api/servis/${i % 40}/hasta-listesi/ozet`,
      query: { birimId: String(i % 90), sayfa: String(i % 7), siralama: 'gelisTarihi' },
      status: 200,
      ...(i % 500 === 0 ? { not: `protokol ${100000000 + i}` } : {}),
    });
  }
  return { host: 'his.test', requests, navigation: [{ path: '/masaustu', title: 'Masaüstü' }] };
}

const harness = await startHarness({ certDir: makeCertDir() });
const browser = await launchBrowser(harness.cloudSpki);
const result = {};
try {
  // helvo-bridge starts the engine on its own; its messages are refused until it reports ready.
  for (const until = Date.now() + 30_000; ; await new Promise((r) => setTimeout(r, 100))) {
    const status = await harness.command('sidecar_status', {}).catch(() => null);
    if (status === true || status?.ready === true) break;
    if (Date.now() > until) throw new Error(`engine not ready: ${JSON.stringify(status)}`);
  }
  const record = bigRecord();
  await harness.standin('standin.configure', { captureRecord: record });
  await harness.command('sidecar_request', {
    msgType: 'capture.start',
    payload: { accountId: 'guided-capture', url: 'http://his.test/' },
  });
  const stopped = await harness.command('sidecar_request', { msgType: 'capture.stop', payload: { accountId: 'guided-capture' } });
  const { page } = await newPage(browser, harness, { width: 760, height: 660 });
  await page.goto(`${harness.url}index.html?capturePreview=${encodeURIComponent(stopped.captureId)}`);
  const editor = page.getByLabel('Kayıt');
  await editor.waitFor({ timeout: 30_000 });
  result.recordBytes = await page.evaluate(() =>
    new TextEncoder().encode([...document.querySelector('.preview-editor').children].map((c) => c.textContent).join('\n')).length);
  await page.getByLabel('Ara').fill('hasta');
  result.searchMatches = await page.getByLabel('Eşleşme').textContent();
  result.hints = await page.locator('.preview-hints').textContent();

  const hintsText = page.locator('.preview-hints');
  await page.evaluate(() => {
    window.__paints = [];
    window.__hintPaints = [];
    const area = document.querySelector('.preview-editor');
    area.addEventListener(
      'keydown',
      () => {
        const t0 = performance.now();
        requestAnimationFrame(() => setTimeout(() => window.__paints.push(performance.now() - t0), 0));
        // the first frame after the hint counter changed
        const before = document.querySelector('.preview-hints').textContent;
        const watch = new MutationObserver(() => {
          if (document.querySelector('.preview-hints').textContent === before) return;
          watch.disconnect();
          requestAnimationFrame(() => setTimeout(() => window.__hintPaints.push(performance.now() - t0), 0));
        });
        watch.observe(document.querySelector('.preview'), { subtree: true, childList: true, characterData: true });
        window.__watch?.disconnect();
        window.__watch = watch;
      },
      true,
    );
    // the caret in the middle of the record
    area.focus();
    const middle = area.children[area.children.length >> 1].firstChild;
    getSelection().collapse(middle, 10);
  });
  for (let i = 0; i < runs; i++) {
    await page.keyboard.press(i % 2 ? 'Backspace' : 'x');
    await page.waitForFunction((n) => window.__paints.length >= n, i + 1);
  }
  result.keystrokeToPaintMs = stats(await page.evaluate(() => window.__paints));

  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  await pause(400);
  await page.evaluate(() => (window.__paints = []));
  for (let i = 0; i < runs; i++) {
    await pause(150 + (i % 4) * 10);
    await page.keyboard.press(i % 2 ? 'Backspace' : 'x');
    await page.waitForFunction((n) => window.__paints.length >= n, i + 1);
  }
  result.keysDuringScanMs = stats(await page.evaluate(() => window.__paints));

  // Keys that split a nine-digit number and join it again, each changing the hint count.
  await pause(400);
  await page.evaluate(() => {
    window.__hintPaints = [];
    const area = document.querySelector('.preview-editor');
    const chunk = [...area.children].find((c) => c.textContent.includes('protokol 1'));
    getSelection().collapse(chunk.firstChild, chunk.textContent.indexOf('protokol 1') + 'protokol '.length + 4);
  });
  const hintRuns = Math.max(6, runs >> 2);
  for (let i = 0; i < hintRuns; i++) {
    const shown = await hintsText.textContent();
    await page.keyboard.press(i % 2 ? 'Backspace' : 'x');
    await page.waitForFunction((n) => window.__hintPaints.length >= n, i + 1);
    if ((await hintsText.textContent()) === shown) throw new Error('the hints did not follow the text');
  }
  result.keyToHintsMs = stats(await page.evaluate(() => window.__hintPaints));
} finally {
  await browser.close();
  await harness.close();
}
console.log(JSON.stringify(result, null, 2));
