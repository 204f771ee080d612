// The capture preview's editor on a 1 MB record in Chromium through the harness and the stand-in engine (run inside
// scripts/with-test-env after the build): keystroke-to-paint, from the key going down to the next painted frame,
// with the suspicious-pattern scan and a search running on every change. Goal: at most 100 ms. Prints one JSON
// object.
//
//   scripts/with-test-env node bench/page/preview_bench.mjs [--runs N]

import { startHarness } from '../../ui/harness/harness.mjs';
import { launchBrowser, makeCertDir, newPage } from '../../ui/e2e/browser.mjs';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 30;

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: +at(0.5).toFixed(1), p90: +at(0.9).toFixed(1), max: +sorted.at(-1).toFixed(1), n: sorted.length };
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

const harness = await startHarness({ certDir: makeCertDir(), env: { HELVO_STANDIN_TESTING: '1' } });
const browser = await launchBrowser(harness.cloudSpki);
const result = {};
try {
  const record = bigRecord();
  await harness.command('sidecar_request', { msgType: 'standin.configure', payload: { captureRecord: record } });
  await harness.command('sidecar_request', {
    msgType: 'capture.start',
    payload: { accountId: 'guided-capture', url: 'http://his.test/' },
  });
  const stopped = await harness.command('sidecar_request', { msgType: 'capture.stop', payload: { accountId: 'guided-capture' } });
  const { page } = await newPage(browser, harness, { width: 760, height: 660 });
  await page.goto(`${harness.url}index.html?capturePreview=${encodeURIComponent(stopped.captureId)}`);
  const editor = page.getByLabel('Kayıt');
  await editor.waitFor({ timeout: 30_000 });
  result.recordBytes = Buffer.byteLength(await editor.inputValue());
  await page.getByLabel('Ara').fill('hasta');
  result.searchMatches = await page.getByLabel('Eşleşme').textContent();
  result.hints = await page.locator('.preview-hints').textContent();

  await page.evaluate(() => {
    window.__paints = [];
    const area = document.querySelector('textarea.preview-editor');
    area.addEventListener(
      'keydown',
      () => {
        const t0 = performance.now();
        requestAnimationFrame(() => setTimeout(() => window.__paints.push(performance.now() - t0), 0));
      },
      true,
    );
    area.focus();
    area.setSelectionRange(area.value.length / 2, area.value.length / 2);
  });
  for (let i = 0; i < runs; i++) {
    await page.keyboard.press(i % 2 ? 'Backspace' : 'x');
    await page.waitForFunction((n) => window.__paints.length >= n, i + 1);
  }
  result.keystrokeToPaintMs = stats(await page.evaluate(() => window.__paints));
} finally {
  await browser.close();
  await harness.close();
}
console.log(JSON.stringify(result, null, 2));
