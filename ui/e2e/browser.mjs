// One Chromium (Debian's, never a downloaded one) for a whole browser suite, and a fresh context per test that
// reaches the built-in cloud address through the stand-in's proxy.

import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after } from 'node:test';
import { chromium } from 'playwright-core';
import { startHarness } from '../harness/harness.mjs';

export const CHROMIUM = process.env.HELVO_CHROMIUM ?? '/usr/bin/chromium';

// Every stand-in of the suite shares one certificate, which the browser trusts for the built-in host alone (by
// its key), so no certificate check is switched off for anything else.
export async function launchBrowser(spki) {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    // per-context proxies need a launch-wide placeholder on Chromium
    proxy: { server: 'http://per-context' },
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-popup-blocking',
      `--ignore-certificate-errors-spki-list=${spki}`,
    ],
  });
}

async function rawPage(browser, harness, { width = 1200, height = 800 } = {}) {
  const context = await browser.newContext({
    viewport: { width, height },
    locale: 'tr-TR',
    proxy: { server: harness.cloudProxy, bypass: '127.0.0.1' },
  });
  const page = await context.newPage();
  const consoleLines = [];
  page.on('console', (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => consoleLines.push(`pageerror: ${e.message}`));
  return { context, page, consoleLines };
}

export function makeCertDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-e2e-cert-'));
}

// The user most suites sign in as.
export const PASSWORD = 'Gece-Vizit-2026!';
export const AYSE = {
  id: 'u-ayse',
  email: 'ayse@hastane.test',
  password: PASSWORD,
  firstName: 'Ayşe',
  lastName: 'Demir',
};

// One browser for a suite file and the harnesses its tests start (one certificate folder for all of them); the
// browser, every harness and its private home are removed when the file's tests are over.
export function browserSuite() {
  const build = process.env.HELVO_BUILD;
  const certDir = makeCertDir();
  let browser;
  const harnesses = [];
  after(async () => {
    await browser?.close();
    for (const h of harnesses) {
      await h.close();
      fs.rmSync(h.home, { recursive: true, force: true });
    }
    fs.rmSync(certDir, { recursive: true, force: true });
  });
  return {
    // `options` go to startHarness as they are (env, ...)
    async harness(seed, options = {}) {
      const h = await startHarness({ ...options, seed, certDir, ...(build ? { build } : {}) });
      harnesses.push(h);
      if (!browser) browser = await launchBrowser(h.cloudSpki);
      return h;
    },
    // a fresh page in the suite's browser (see newPage)
    newPage: (h, options) => newPage(browser, h, options),
    // a fresh page on the frame: signed in as Ayşe, or restored from the sign-in an earlier test saved
    async signedIn(h, options) {
      const made = await newPage(browser, h, options);
      await made.page.goto(h.url);
      const form = made.page.getByLabel('Email adresiniz');
      await Promise.race([form.waitFor(), menu(made.page).waitFor()]);
      if (await form.isVisible()) await signIn(made.page, AYSE.email, PASSWORD);
      await menu(made.page).waitFor();
      return made;
    },
    browser: () => browser,
  };
}

// A loopback stand-in for the HBYS address (it only has to answer the reachability check): its connections end with
// it, and one the program resets ends alone. Answers its address and the function that closes it.
export async function hbysStandin() {
  const server = http.createServer((_req, res) => res.end('HBYS'));
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  server.on('clientError', (_err, socket) => socket.destroy());
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () =>
      new Promise((r) => {
        for (const s of sockets) s.destroy();
        server.close(() => r());
      }),
  };
}

export const SHOTS = process.env.HELVO_SCREENSHOTS ?? path.join(os.tmpdir(), 'helvo-screens');
fs.mkdirSync(SHOTS, { recursive: true });

// Every visible text of the page: a contrast of 4.5:1 against what lies behind it (3:1 for large text), and a size
// of at least 12 px (11 px for a chart's axis and point labels, drawn in SVG). Answers the offenders.
export function textOffenders(page) {
  return page.evaluate(() => {
    const parse = (c) => {
      const m = c.match(/rgba?\(([^)]+)\)/);
      if (!m) return [0, 0, 0, 0];
      const [r, g, b, a = '1'] = m[1].split(/[ ,/]+/).filter(Boolean);
      return [Number(r), Number(g), Number(b), Number(a)];
    };
    const lum = ([r, g, b]) => {
      const f = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
      return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
    };
    const over = (top, bottom) => {
      const a = top[3];
      return [0, 1, 2].map((i) => top[i] * a + bottom[i] * (1 - a)).concat(1);
    };
    const background = (el) => {
      const layers = [];
      for (let e = el; e; e = e.parentElement) {
        const bg = parse(getComputedStyle(e).backgroundColor);
        if (bg[3] > 0) layers.push(bg);
        if (bg[3] >= 1) break;
      }
      let color = [255, 255, 255, 1];
      for (const layer of layers.reverse()) color = over(layer, color);
      return color;
    };
    const out = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      const el = node.parentElement;
      if (!text || !el || el.closest('[hidden], [disabled], [aria-hidden="true"]')) continue;
      const style = getComputedStyle(el);
      if (style.visibility === 'hidden' || el.getClientRects().length === 0) continue;
      const size = parseFloat(style.fontSize);
      const bg = background(el);
      const fg = over(parse(style.color), bg);
      const [hi, lo] = [lum(fg), lum(bg)].sort((a, b) => b - a);
      const ratio = (hi + 0.05) / (lo + 0.05);
      const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
      const floor = el.closest('svg') ? 11 : 12;
      if (size < floor || ratio < (large ? 3 : 4.5)) out.push(`${text} (${size}px, ${ratio.toFixed(2)}:1)`);
    }
    return out;
  });
}

// The visible buttons whose label is broken over more than one line.
export function wrappedButtons(page) {
  return page.evaluate(() => {
    const out = [];
    for (const button of document.querySelectorAll('button')) {
      if (button.getClientRects().length === 0 || !button.textContent.trim()) continue;
      const range = document.createRange();
      range.selectNodeContents(button);
      const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      if (tops.size > 1) out.push(button.textContent.trim());
    }
    return out;
  });
}

export const THEMES = ['light', 'dark', 'high-contrast', 'reading'];

// The page's text checked in every theme, drawn in turn in place (without transitions, so that each check sees the
// theme's final colours); the page's own theme is back afterwards. With HELVO_SCREENSHOT_THEMES=1 each theme's
// drawing is also kept as `<name>-<theme>.png`.
export async function assertLegibleInEveryTheme(page, name) {
  const own = await page.evaluate(() => {
    const style = document.createElement('style');
    style.id = 'helvo-e2e-still';
    style.textContent = '*, *::before, *::after { transition: none !important; animation: none !important; }';
    document.head.append(style);
    return document.documentElement.getAttribute('data-theme');
  });
  try {
    for (const theme of THEMES) {
      await page.evaluate((id) => document.documentElement.setAttribute('data-theme', id), theme);
      if (process.env.HELVO_SCREENSHOT_THEMES === '1') {
        await page.screenshot({ path: path.join(SHOTS, `${name}-${theme}.png`) });
      }
      assert.deepEqual(await textOffenders(page), [], `${name}, ${theme}`);
    }
  } finally {
    await page.evaluate((id) => {
      if (id === null) document.documentElement.removeAttribute('data-theme');
      else document.documentElement.setAttribute('data-theme', id);
      document.getElementById('helvo-e2e-still')?.remove();
    }, own);
  }
}

// A screenshot of what the test shows, whose text must be legible in every theme.
export async function shot(page, name) {
  await page.screenshot({ path: path.join(SHOTS, `${name}.png`) });
  await assertLegibleInEveryTheme(page, name);
}

// A fresh page whose users have read the data-protection notice already, unless the test is about the notice.
export async function newPage(b, h, { showNotice = false, ...size } = {}) {
  const made = await rawPage(b, h, size);
  if (!showNotice) {
    const ids = [...h.cloud.state.users.values()].map((u) => u.id);
    await made.context.addInitScript((list) => {
      for (const id of list) localStorage.setItem(`helvo:kvkk-notice-ack:${id}`, '2');
    }, ids);
  }
  return made;
}

export const menu = (page) => page.getByRole('navigation', { name: 'Ana menü' });

// The form is drawn again when the engine comes up during the sign-in (the account start-up runs again): a fill that
// met the old form is lost, so each field is filled until it holds its text.
async function fillHeld(field, text) {
  await assertEventually(async () => {
    if ((await field.inputValue()) === text) return true;
    await field.fill(text);
    return (await field.inputValue()) === text;
  });
}

export async function signIn(page, email, password, { remember = true } = {}) {
  await fillHeld(page.getByLabel('Email adresiniz'), email);
  await fillHeld(page.getByLabel('Parolanız'), password);
  if (!remember) await page.getByText('Beni hatırla').click();
  await page.getByRole('button', { name: 'Giriş Yap' }).click();
}

export function filesUnder(dir) {
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...filesUnder(p));
    else if (entry.isFile()) out.push(p);
  }
  return out;
}

// The files under `dir` that hold `secret`. A file removed between the listing and its reading (the browser
// engine's storage helpers may still tidy up their journal files just after the program has ended) holds nothing.
export function filesHolding(dir, secret) {
  return filesUnder(dir).filter((f) => {
    try {
      return fs.readFileSync(f).includes(secret);
    } catch (err) {
      if (err.code === 'ENOENT') return false;
      throw err;
    }
  });
}

// No file of the private home (the log included), no console line and nothing helvo-bridge wrote holds `secret`.
export function assertNowhere(h, consoleLines, secret) {
  const holders = filesHolding(h.home, secret);
  assert.deepEqual(holders, []);
  assert.ok(!consoleLines.some((l) => l.includes(secret)), 'a console line holds the password');
  assert.ok(!h.bridgeStderr().includes(secret));
  const logs = filesUnder(h.home).filter((f) => f.endsWith('helvo.log'));
  assert.ok(logs.length > 0, 'helvo.log was written');
}

// Waits until the harness's engine is up: a page started after that sees it up from its start, and its account
// start-up does not run a second time when the engine comes up.
export async function engineReady(h) {
  await assertEventually(async () => {
    const s = await h.command('sidecar_status').catch(() => null);
    return s === true || s?.ready === true;
  });
}

// An engine that is up: its readiness and the key hand-over answered in place of the real engine. Only the user
// the key was handed for is kept.
export function engineUp(h) {
  const handed = [];
  h.override('sidecar_status', () => ({ ready: true }));
  h.override('sidecar_request', (args) => {
    if (args.msgType === 'crypto.set_master_key') handed.push(args.payload?.userId ?? null);
    return null;
  });
  return handed;
}

// Removes a user's key from the session's key store, as on a device that never held it.
export function forgetKeyInKeyStore(userId) {
  const found = execFileSync(
    'gdbus',
    [
      'call',
      '--session',
      '--dest',
      'org.freedesktop.secrets',
      '--object-path',
      '/org/freedesktop/secrets',
      '--method',
      'org.freedesktop.Secret.Service.SearchItems',
      `{'service': 'helvo.master', 'account': 'user:${userId}'}`,
    ],
    { encoding: 'utf8' },
  );
  for (const item of found.match(/\/org\/freedesktop\/secrets\/collection\/[\w/]+/g) ?? []) {
    execFileSync('gdbus', [
      'call',
      '--session',
      '--dest',
      'org.freedesktop.secrets',
      '--object-path',
      item,
      '--method',
      'org.freedesktop.Secret.Item.Delete',
    ]);
  }
}

export async function assertEventually(check, ms = 15000) {
  const until = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > until) assert.fail('condition not reached in time');
    await new Promise((r) => setTimeout(r, 100));
  }
}

// An automation's card in the lists.
export const card = (page, name) => page.getByRole('article', { name });

// Picks a unit in a card's settings and saves them: what is typed into the picker's search and the unit's name
// (a text or a pattern); `onPicked` runs while the picker shows the choice.
export async function chooseUnit(
  page,
  cardName,
  search = '1529',
  unitName = 'Enfeksiyon Hast. Konsültasyon',
  onPicked,
) {
  await card(page, cardName).getByRole('button', { name: 'Ayarlar' }).click();
  const settings = page.getByRole('dialog', { name: `${cardName} — Ayarlar` });
  await settings.getByRole('button', { name: 'Birim seçmek için tıklayın...' }).click();
  const picker = page.getByRole('dialog', { name: 'Birim Seçimi' });
  await picker.getByRole('searchbox').fill(search);
  await picker.getByRole('button', { name: unitName }).click();
  if (onPicked) await onPicked();
  await picker.getByRole('button', { name: 'Tamam' }).click();
  await settings.getByRole('button', { name: 'Kaydet' }).click();
  await settings.waitFor({ state: 'detached' });
}

// Runs the demo visit on unit 1529 from the "Vizitler" list until its report is ready; answers its card.
export async function runDemoVisit(page) {
  await menu(page).getByRole('button', { name: 'Vizitler' }).click();
  await chooseUnit(page, 'Örnek Vizit');
  const demo = card(page, 'Örnek Vizit');
  await demo.getByRole('button', { name: 'Çalıştır' }).click();
  await demo.getByText('Rapor hazır.').waitFor({ timeout: 60_000 });
  return demo;
}

export { VISIT_RUN, seedVisitRun } from './visitRun.mjs';

// An exported report file opened from disk in the suite's browser, as from a mail; every policy violation and page
// error is recorded.
export async function openExported(suite, file, { js = true, width = 1200, height = 800, hash = '' } = {}) {
  const context = await suite
    .browser()
    .newContext({ javaScriptEnabled: js, viewport: { width, height }, locale: 'tr-TR' });
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  await page.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective));
  });
  await page.goto(pathToFileURL(file).href + hash);
  return { page, context, errors };
}
