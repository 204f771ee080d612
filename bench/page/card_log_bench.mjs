// A run card under a busy log, in Chromium through the harness (run inside scripts/with-test-env after the build):
// a run of the visit demo is held open while 5,000 log records are already kept and 200 more arrive every second;
// measured is the time from a user's click (the developer-lines checkbox, the card's title that opens its details)
// to the next painted frame. Goal: at most 100 ms. Prints one JSON object.
//
//   scripts/with-test-env node bench/page/card_log_bench.mjs [--runs N]

import { startHarness } from '../../ui/harness/harness.mjs';
import { AYSE, launchBrowser, makeCertDir, newPage } from '../../ui/e2e/browser.mjs';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 20;
const KEPT = 5000;
const PER_SECOND = 200;

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: +at(0.5).toFixed(1), p90: +at(0.9).toFixed(1), max: +sorted.at(-1).toFixed(1), n: sorted.length };
};

const record = (i) => ({
  message: `Hasta ${i} işlendi`,
  level: i % 50 === 0 ? 'warn' : 'info',
  channel: i % 3 === 0 ? 'debug' : 'user',
  timestamp: new Date().toISOString(),
});

const emitLogs = (h, from, count) =>
  h.command('sidecar_request', {
    msgType: 'standin.emit',
    payload: { events: Array.from({ length: count }, (_, k) => ({ type: 'automation.log', payload: record(from + k) })) },
  });

const result = { keptRecords: KEPT, recordsPerSecond: PER_SECOND };
// The demo's steps are an hour apart, so the run stays open for the whole measurement.
const h = await startHarness({
  seed: { users: [AYSE] },
  certDir: makeCertDir(),
  env: { HELVO_STANDIN_STEP_MS: '3600000', HELVO_STANDIN_TESTING: '1' },
});
const browser = await launchBrowser(h.cloudSpki);
let feeding = null;
try {
  const { page } = await newPage(browser, h);
  await page.addInitScript(() => localStorage.setItem('helvo:config:vizit-mock', '{"birimler":[1529]}'));
  await page.goto(h.url);
  await page.getByLabel('Email adresiniz').fill(AYSE.email);
  await page.getByLabel('Parolanız').fill(AYSE.password);
  await page.getByRole('button', { name: 'Giriş Yap' }).click();
  const nav = page.getByRole('navigation', { name: 'Ana menü' });
  if (!(await nav.waitFor({ timeout: 10_000 }).then(() => true, () => false))) {
    result.skipped = 'sign-in did not reach the frame (account commands not served?)';
  } else {
    await nav.getByRole('button', { name: 'Vizitler' }).click();
    const card = page.getByRole('article', { name: 'Örnek Vizit' });
    await card.getByRole('button', { name: 'Çalıştır' }).click();
    await card.getByRole('button', { name: 'Durdur' }).waitFor();
    for (let i = 0; i < KEPT; i += 500) await emitLogs(h, i, 500);
    await card.getByText(`Hasta ${KEPT - 1} işlendi`).first().waitFor({ timeout: 30_000 });

    const base = 'article[aria-label="Örnek Vizit"]';
    // The same clicks with the 5,000 records kept and nothing arriving, for comparison.
    result.quiet = {};

    let next = KEPT;
    let stop = false;
    const measure = (selector) =>
      page.evaluate(
        async ({ selector, n }) => {
          const nextPaint = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
          const out = [];
          for (let i = 0; i < n; i++) {
            const target = document.querySelector(selector);
            const t0 = performance.now();
            target.click();
            await nextPaint();
            out.push(performance.now() - t0);
            await new Promise((r) => setTimeout(r, 150));
          }
          return out;
        },
        { selector, n: runs },
      );
    result.quiet.toggleDeveloperLinesMs = stats(await measure(`${base} .log-toggle input`));
    result.quiet.openDetailsMs = stats(await measure(`${base} .card-title`));
    feeding = (async () => {
      // 20 records every 100 ms
      while (!stop) {
        const t0 = Date.now();
        await emitLogs(h, next, PER_SECOND / 10);
        next += PER_SECOND / 10;
        await new Promise((r) => setTimeout(r, Math.max(0, 100 - (Date.now() - t0))));
      }
    })();
    result.toggleDeveloperLinesMs = stats(await measure(`${base} .log-toggle input`));
    result.openDetailsMs = stats(await measure(`${base} .card-title`));
    stop = true;
    await feeding;
    result.recordsAtEnd = next;
    await card.getByRole('button', { name: 'Durdur' }).click();
  }
} finally {
  await browser.close();
  await h.close();
}
console.log(JSON.stringify(result, null, 2));
