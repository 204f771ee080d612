// The consultation screen under load, in Chromium through the harness (run inside scripts/with-test-env after the
// build): 2,000 consultations listed and the event log full (200 entries). Measured is the time from a user's
// click to the first painted frame that shows what it did: opening a card's detail, "Okundu" on a card (the mark
// goes to the program and the list is reloaded), and a rule row (its editor). Goal: p95 at most 100 ms. Also the
// time from an `alarm:state` event reaching the page to the overlay painted and to the sound's play request.
// Prints one JSON object.
//
//   scripts/with-test-env node bench/page/alarm_bench.mjs [--runs N]

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHarness } from '../../ui/harness/harness.mjs';
import { AYSE, launchBrowser, makeCertDir, newPage } from '../../ui/e2e/browser.mjs';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 20;
const COUNT = 2000;
const TRIGGERS = Math.max(5, Math.round(runs / 2));

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: +at(0.5).toFixed(1), p95: +at(0.95).toFixed(1), max: +sorted.at(-1).toFixed(1), n: sorted.length };
};

const TRIAGES = ['Kırmızı', 'Turuncu', 'Sarı', 'Yeşil', 'Beyaz'];
const consultation = (i, patch = {}) => ({
  id: `B-${i}`,
  receivedMinutesAgo: i % 240,
  department: `Servis ${i % 37}`,
  patientRef: `P-${100000 + i}`,
  priority: i % 9 === 0 ? 'urgent' : 'normal',
  status: i % 11 === 0 ? 'accepted' : 'pending',
  requestingDept: 'Acil Servis',
  requestingBranch: `Dal ${i % 13}`,
  patientAge: 20 + (i % 70),
  triage: TRIAGES[i % 5],
  istemSebebi: i % 3 ? 'Değerlendirme istemi' : '',
  ...patch,
});
const list = Array.from({ length: COUNT }, (_, i) => consultation(i));

// A rule that fires only for the trigger department the benchmark adds, and a few that never do.
const rule = (id, name, conditions, extra = {}) => ({
  id,
  name,
  enabled: true,
  conditions,
  sound: 'klasik-alarm',
  volume: 50,
  playMode: 'once',
  periodicIntervalSec: 3,
  periodicCount: 5,
  showOverlay: true,
  color: '#3b82f6',
  schedule: { type: 'always' },
  ...extra,
});
const RULES = {
  rules: [
    rule('tetik', 'Ölçüm kuralı', [{ type: 'department', op: 'in', value: ['Tetik Birimi'] }]),
    ...Array.from({ length: 7 }, (_, k) => rule(`k${k}`, `Kural ${k + 1}`, [{ type: 'accumulation', op: 'gte', value: 100000 + k }])),
  ],
};

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-alarm-bench-'));
const scenarioFile = path.join(dir, 'scenario.json');
fs.writeFileSync(scenarioFile, JSON.stringify({ consultations: list }));

const result = { consultations: COUNT, eventLogLinesShown: null };
const h = await startHarness({
  seed: { users: [AYSE] },
  certDir: makeCertDir(),
  env: { HELVO_STANDIN_SCENARIO: scenarioFile },
});
const browser = await launchBrowser(h.cloudSpki);
const hbys = (await import('node:http')).createServer((_q, s) => s.end('HBYS'));
await new Promise((r) => hbys.listen(0, '127.0.0.1', r));
try {
  await h.command('config_set', { key: 'hbys', value: { url: `http://127.0.0.1:${hbys.address().port}/` } });
  const { page } = await newPage(browser, h, { width: 1360, height: 900 });
  // Times of `alarm:state` arrivals and of play requests, taken in the page.
  await page.addInitScript(() => {
    window.__alarmAt = [];
    window.__playAt = [];
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () {
      window.__playAt.push(performance.now());
      return play.call(this);
    };
    let bridge;
    Object.defineProperty(window, '__HELVO__', {
      configurable: true,
      get: () => bridge,
      // The harness's bridge is frozen: a copy with a listening wrapper stands in for it.
      set(value) {
        const listen = value.listen.bind(value);
        bridge = {
          ...value,
          listen: (event, handler) =>
            listen(event, event === 'alarm:state' ? (e) => (window.__alarmAt.push(performance.now()), handler(e)) : handler),
        };
      },
    });
  });
  await page.goto(h.url);
  await page.getByLabel('Email adresiniz').fill(AYSE.email);
  await page.getByLabel('Parolanız').fill(AYSE.password);
  await page.getByRole('button', { name: 'Giriş Yap' }).click();
  const nav = page.getByRole('navigation', { name: 'Ana menü' });
  await nav.waitFor({ timeout: 15_000 });
  await h.command('alarm_set_rules', { rules: RULES });
  await page.reload();
  await nav.waitFor({ timeout: 15_000 });
  await nav.getByRole('button', { name: 'Konsültasyon Bildirimi' }).click();
  await h.standin('standin.emit', { events: [{ type: 'session.status', payload: { accountId: 'manual-session', state: 'connected', message: '' } }] });
  const cards = page.locator('.consult-list .consult-card');
  await cards.nth(COUNT - 1).waitFor({ state: 'attached', timeout: 60_000 });

  // Fill the event log: every "Şimdi Sorgula" writes two lines.
  const fetchButton = page.getByRole('button', { name: 'Şimdi Sorgula' });
  const lines = () => page.evaluate(() => document.querySelectorAll('.event-log-lines .event-line').length);
  await page.getByRole('checkbox', { name: 'Geliştirici' }).check();
  // The "Sorgulanıyor" line is written during the click; the answer's line follows it.
  for (let i = 0; i < 110; i++) {
    await fetchButton.click();
    await page
      .waitForFunction(() => /bekleyen konsültasyon|Sorgu başarısız/.test(document.querySelector('.event-line')?.textContent ?? ''))
      .catch(async (err) => {
        await page.screenshot({ path: '/tmp/t48-bench-fail.png' });
        console.error(await page.evaluate(() => [...document.querySelectorAll('.event-line')].slice(0, 5).map((e) => e.textContent)));
        throw err;
      });
  }
  result.eventLogLinesShown = await lines();

  const measure = (action) =>
    page.evaluate(
      async ({ action, n }) => {
        const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        const card = (i) => document.querySelectorAll('.consult-list .consult-card')[i];
        const button = (root, text) => [...root.querySelectorAll('button')].find((b) => b.textContent === text);
        const steps = {
          openCard: {
            click: (i) => card(i * 37).click(),
            done: () => Boolean(document.querySelector('[role="dialog"] .consult-detail')),
            after: () => button(document.querySelector('[role="dialog"]'), 'Kapat').click(),
          },
          markRead: {
            click: (i) => {
              const b = card(i * 37).querySelector('button');
              window.__want = b.textContent === 'Okundu' ? 'Okunmadı' : 'Okundu';
              window.__index = i * 37;
              b.click();
            },
            done: () => card(window.__index).querySelector('button').textContent === window.__want,
          },
          ruleRow: {
            click: (i) => document.querySelectorAll('.rule-row button.rule-text')[i % 8].click(),
            done: () => Boolean(document.querySelector('[role="dialog"] .rule-editor')),
            after: () => button(document.querySelector('[role="dialog"]'), 'İptal').click(),
          },
        };
        const step = steps[action];
        const out = [];
        for (let i = 0; i < n; i++) {
          const t0 = performance.now();
          step.click(i);
          do await frame();
          while (!step.done() && performance.now() - t0 < 5000);
          out.push(performance.now() - t0);
          step.after?.();
          await new Promise((r) => setTimeout(r, 150));
        }
        return out;
      },
      { action, n: runs },
    );
  result.openCardMs = stats(await measure('openCard'));
  result.markReadMs = stats(await measure('markRead'));
  result.ruleRowMs = stats(await measure('ruleRow'));

  // Alarms: each round adds one consultation of the trigger department, asks for it at once, and waits for the
  // overlay; "Anlaşıldı" dismisses it (its consultation becomes read, so the next round needs a new one).
  const overlayMs = [];
  const playMs = [];
  const clickFetch = () =>
    page.evaluate(() => [...document.querySelectorAll('.consult-list-actions button')].find((b) => b.textContent === 'Şimdi Sorgula').click());
  for (let k = 0; k < TRIGGERS; k++) {
    // Each round starts without an alarm shown: whatever is shown is acknowledged through the page.
    for (let guard = 0; guard < 10 && (await page.locator('.alarm-box').count()); guard++) {
      if (k === 0 && guard === 0) result.shownBeforeFirstRound = (await page.locator('.alarm-rule').textContent()).trim();
      await page.evaluate(() => [...document.querySelectorAll('.alarm-box button')].find((b) => b.textContent === 'Anlaşıldı')?.click());
      await page.waitForTimeout(300);
    }
    await h.standin('standin.configure', { consultations: [...list, consultation(COUNT + k, { id: `T-${k}`, department: 'Tetik Birimi', receivedMinutesAgo: 1 })] });
    const seen = await page.evaluate(() => window.__alarmAt.length);
    await page.evaluate(() => {
      window.__painted = null;
      const look = () => {
        if (document.querySelector('.alarm-box')) window.__painted = performance.now();
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await clickFetch();
    const painted = await page.waitForFunction(() => window.__painted !== null, null, { timeout: 20_000 }).then(
      () => true,
      () => false,
    );
    if (!painted) {
      result.roundsWithoutOverlay = (result.roundsWithoutOverlay ?? 0) + 1;
      continue;
    }
    const t = await page.evaluate((i) => {
      const at = window.__alarmAt.slice(i).find((x) => x <= window.__painted) ?? window.__alarmAt[i];
      return { overlay: window.__painted - at, play: (window.__playAt.find((p) => p >= at) ?? NaN) - at };
    }, seen);
    overlayMs.push(t.overlay);
    if (Number.isFinite(t.play)) playMs.push(t.play);
  }
  result.alarmStateToOverlayPaintedMs = overlayMs.length ? stats(overlayMs) : null;
  result.alarmStateToSoundRequestedMs = playMs.length ? stats(playMs) : null;
} finally {
  await browser.close();
  await h.close();
  hbys.close();
  fs.rmSync(dir, { recursive: true, force: true });
  console.log(JSON.stringify(result, null, 2));
}
