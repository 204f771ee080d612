// A run card under a busy log, in Chromium through the harness (run inside scripts/with-test-env after the build):
// a run of the visit demo is held open while 5,000 log records are already kept and 200 more arrive every second;
// measured is the time from a user's click (the developer-lines checkbox, the card's title that opens its details,
// the settings of the idle card beside it) to the first painted frame that shows what the click did. Goal: at most
// 100 ms. Prints one JSON object.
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
  return { median: +at(0.5).toFixed(1), p90: +at(0.9).toFixed(1), p95: +at(0.95).toFixed(1), max: +sorted.at(-1).toFixed(1), n: sorted.length };
};

const record = (i) => ({
  message: `Hasta ${i} işlendi`,
  level: i % 50 === 0 ? 'warn' : 'info',
  channel: i % 3 === 0 ? 'debug' : 'user',
  timestamp: new Date().toISOString(),
});

const emitLogs = (h, from, count) =>
  h.standin('standin.emit', { events: Array.from({ length: count }, (_, k) => ({ type: 'automation.log', payload: record(from + k) })) });

const result = { keptRecords: KEPT, recordsPerSecond: PER_SECOND };
// The demo's steps are an hour apart, so the run stays open for the whole measurement.
const h = await startHarness({
  seed: { users: [AYSE] },
  certDir: makeCertDir(),
  env: { HELVO_STANDIN_STEP_MS: '3600000' },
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
    // From the click to the first painted frame that shows its effect (not only the click itself): the log lines
    // with or without their times, the details open or closed, the settings dialog open (closed again unmeasured).
    const measure = (action) =>
      page.evaluate(
        async ({ base, action, n }) => {
          const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
          const card = () => document.querySelector(base);
          const steps = {
            toggle: {
              click: () => card().querySelector('.log-toggle input').click(),
              done: () => {
                const on = card().querySelector('.log-toggle input').checked;
                return Boolean(card().querySelector('.log-lines .log-time')) === on;
              },
            },
            details: {
              click: () => card().querySelector('.card-title').click(),
              done: () =>
                Boolean(card().querySelector('.card-details')) ===
                (card().querySelector('.card-title').getAttribute('aria-expanded') === 'true'),
            },
            settings: {
              click: () =>
                [...document.querySelectorAll('article[aria-label="Hematoloji Vizit"] button')]
                  .find((b) => b.textContent === 'Ayarlar')
                  .click(),
              done: () => Boolean(document.querySelector('[role="dialog"][aria-labelledby]')),
              after: () =>
                [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent === 'Vazgeç').click(),
            },
          };
          const step = steps[action];
          const out = [];
          for (let i = 0; i < n; i++) {
            const t0 = performance.now();
            step.click();
            do await frame();
            while (!step.done() && performance.now() - t0 < 5000);
            out.push(performance.now() - t0);
            step.after?.();
            await new Promise((r) => setTimeout(r, 150));
          }
          return out;
        },
        { base, action, n: runs },
      );
    result.quiet.toggleDeveloperLinesMs = stats(await measure('toggle'));
    result.quiet.openDetailsMs = stats(await measure('details'));
    result.quiet.openSettingsMs = stats(await measure('settings'));
    feeding = (async () => {
      // 20 records every 100 ms
      while (!stop) {
        const t0 = Date.now();
        await emitLogs(h, next, PER_SECOND / 10);
        next += PER_SECOND / 10;
        await new Promise((r) => setTimeout(r, Math.max(0, 100 - (Date.now() - t0))));
      }
    })();
    result.toggleDeveloperLinesMs = stats(await measure('toggle'));
    result.openDetailsMs = stats(await measure('details'));
    result.openSettingsMs = stats(await measure('settings'));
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
