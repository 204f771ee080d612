// Click-to-paint while the run-report uploader drains a large queue (run inside scripts/with-test-env after the
// build): a queue of 5,000 reports (held by the harness in place of the program's queue, so it can be that large
// at once) is posted to the cloud stand-in in pages of 100, ten pages per upload, while the user switches the
// settings tabs and opens home. Goal: click-to-paint p95 at most 100 ms. Prints one JSON object.
//
//   scripts/with-test-env node bench/page/upload_bench.mjs [--reports N]

import { startHarness } from '../../ui/harness/harness.mjs';
import { launchBrowser, makeCertDir, newPage } from '../../ui/e2e/browser.mjs';

const at = process.argv.indexOf('--reports');
const total = at > 0 ? Number(process.argv[at + 1]) : 5000;

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const q = (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
  return { median: +q(0.5).toFixed(1), p95: +q(0.95).toFixed(1), max: +sorted.at(-1).toFixed(1), n: sorted.length };
};

const user = { id: 'u-bench', email: 'bench@hastane.test', password: 'Olcum-Parolasi-2026', firstName: 'Ölçüm', lastName: 'Hekim' };
const harness = await startHarness({ seed: { users: [user] }, certDir: makeCertDir() });
const browser = await launchBrowser(harness.cloudSpki);
const result = { reports: total };

// The program's queue: reports as `usage_pending` answers them, 100 at a time.
let queue = Array.from({ length: total }, (_, i) => ({
  runId: `bench-run-${i}`,
  automationId: 'vizit-mock',
  appVersion: '0.8.3',
  platform: 'linux',
  installId: 'bench',
  patientCount: 12,
  durationMs: 4200,
  outcome: 'success',
  startedAt: new Date(Date.now() - i * 60_000).toISOString(),
  finishedAt: new Date(Date.now() - i * 60_000 + 4200).toISOString(),
}));
let pendingCalls = 0;
harness.override('usage_pending', () => {
  pendingCalls += 1;
  return queue.slice(0, 100);
});
harness.override('usage_ack', (args) => {
  const ids = new Set(args.runIds);
  queue = queue.filter((r) => !ids.has(r.runId));
  return ids.size;
});

try {
  const { page } = await newPage(browser, harness);
  await page.goto(harness.url);
  await page.getByLabel('Email adresiniz').fill(user.email);
  await page.getByLabel('Parolanız').fill(user.password);
  await page.getByRole('button', { name: 'Giriş Yap' }).click();
  await page.getByRole('navigation', { name: 'Ana menü' }).waitFor({ timeout: 10_000 });
  // Main-thread tasks of 50 ms or more while the queue drains: the page's own share of a slow click.
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longTasks.push(e.duration);
    }).observe({ type: 'longtask', buffered: false });
  });
  const started = Date.now();

  // Every tenth click announces new reports, as finished runs do; each announcement starts (or joins) an upload.
  const clicks = [];
  for (let round = 0; (queue.length > 0 || round < 30) && Date.now() - started < 120_000; round++) {
    const round = await page.evaluate(async () => {
      const nextPaint = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const timed = async (el) => {
        const t0 = performance.now();
        el.click();
        await nextPaint();
        return performance.now() - t0;
      };
      const entry = (name) =>
        [...document.querySelectorAll('nav[aria-label="Ana menü"] .nav-entry')].find((e) => e.textContent.includes(name));
      const out = [['open settings', await timed(entry('Ayarlar'))]];
      for (const tab of document.querySelectorAll('[role="tab"]')) out.push([`tab ${tab.textContent}`, await timed(tab)]);
      out.push(['open home', await timed(entry('Anasayfa'))]);
      void window.__HELVO__.emit('usage:queued', null);
      return out;
    });
    clicks.push(...round);
  }
  result.drainedMs = queue.length === 0 ? Date.now() - started : null;
  result.left = queue.length;
  result.posts = harness.cloud.state.log.filter((r) => r.path === '/me/usage/runs').length;
  result.queueReads = pendingCalls;
  const longTasks = await page.evaluate(() => window.__longTasks);
  result.longTasks = { count: longTasks.length, totalMs: Math.round(longTasks.reduce((a, b) => a + b, 0)) };
  result.clickToPaintMs = stats(clicks.map(([, ms]) => ms));
  const kinds = {};
  for (const [kind, ms] of clicks) (kinds[kind] ??= []).push(ms);
  result.byClick = Object.fromEntries(Object.entries(kinds).map(([k, v]) => [k, stats(v)]));
} finally {
  await browser.close();
  await harness.close();
}
console.log(JSON.stringify(result, null, 2));
