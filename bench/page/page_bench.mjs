// The page's speed in Chromium through the harness (run inside scripts/with-test-env after the build):
//   - bundle size of the built page, raw and brotli;
//   - first frame with a saved sign-in: from the start of a reload to the frame's menu being in the document;
//   - click-to-paint: from a click on a menu entry to the next painted frame;
//   - with a display (Xvfb) and the built programs: the real window's first frame with a saved sign-in, from the
//     program's start to the frame's sidebar colour standing in the window's pixels, as a person sees it, beside
//     the same for the least WebKitGTK program that shows a page after one answered call (build/bench/
//     bench_window_floor), started alternately with it; the ratio of the two is the figure to compare.
// Goals: first frame under 1 s, click-to-paint at most 100 ms. Prints one JSON object.
//
//   scripts/with-test-env node bench/page/page_bench.mjs [--runs N] [--window-only]
// --window-only measures the real window alone (no bundle sizes, no Chromium).

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { startHarness } from '../../ui/harness/harness.mjs';
import { launchBrowser, makeCertDir, newPage } from '../../ui/e2e/browser.mjs';
import { realWindowFirstFrame, repo, stats } from './real_window.mjs';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 15;
const windowOnly = process.argv.includes('--window-only');

function bundleSizes() {
  const dir = path.join(repo, 'ui/dist/assets');
  const out = {};
  for (const name of fs.readdirSync(dir)) {
    const raw = fs.readFileSync(path.join(dir, name));
    const kind = path.extname(name).slice(1);
    out[kind] ??= { raw: 0, brotli: 0 };
    out[kind].raw += raw.length;
    out[kind].brotli += zlib.brotliCompressSync(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  return out;
}

const user = { id: 'u-bench', email: 'bench@hastane.test', password: 'Olcum-Parolasi-2026', firstName: 'Ölçüm', lastName: 'Hekim' };
if (windowOnly) {
  console.log(JSON.stringify({ realWindowFirstFrameWithSavedSignInMs: await realWindowFirstFrame(user, runs) }, null, 2));
  process.exit(0);
}
const result = { bundle: bundleSizes() };
const harness = await startHarness({ seed: { users: [user] }, certDir: makeCertDir() });
const browser = await launchBrowser(harness.cloudSpki);
try {
  const { page } = await newPage(browser, harness);
  // Notes the moment the frame's menu enters the document.
  await page.addInitScript(() => {
    new MutationObserver((_m, observer) => {
      if (document.querySelector('nav[aria-label="Ana menü"]')) {
        window.__frameAt = performance.now();
        observer.disconnect();
      }
    }).observe(document, { childList: true, subtree: true });
  });
  await page.goto(harness.url);
  await page.getByLabel('Email adresiniz').fill(user.email);
  await page.getByLabel('Parolanız').fill(user.password);
  await page.getByRole('button', { name: 'Giriş Yap' }).click();
  const signedIn = await page
    .getByRole('navigation', { name: 'Ana menü' })
    .waitFor({ timeout: 10_000 })
    .then(() => true, () => false);
  if (!signedIn) {
    result.skipped = 'sign-in did not reach the frame (account commands not served?)';
  } else {
    const firstFrame = [];
    for (let i = 0; i < runs; i++) {
      await page.reload();
      await page.waitForFunction(() => window.__frameAt !== undefined);
      firstFrame.push(await page.evaluate(() => window.__frameAt));
    }
    result.firstFrameWithSavedSignInMs = stats(firstFrame);

    const clicks = await page.evaluate(async (n) => {
      const entries = [...document.querySelectorAll('nav[aria-label="Ana menü"] .nav-entry')];
      const nextPaint = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const out = [];
      for (let i = 0; i < n * entries.length; i++) {
        const t0 = performance.now();
        entries[i % entries.length].click();
        await nextPaint();
        out.push(performance.now() - t0);
      }
      return out;
    }, runs);
    result.clickToPaintMs = stats(clicks);
  }
} finally {
  await browser.close();
  await harness.close();
}
result.realWindowFirstFrameWithSavedSignInMs = await realWindowFirstFrame(user, runs);
console.log(JSON.stringify(result, null, 2));
