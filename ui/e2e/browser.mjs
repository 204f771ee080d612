// One Chromium (Debian's, never a downloaded one) for a whole browser suite, and a fresh context per test that
// reaches the built-in cloud address through the stand-in's proxy.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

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

export async function newPage(browser, harness, { width = 1200, height = 800 } = {}) {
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

export const SHOTS = process.env.HELVO_SCREENSHOTS ?? path.join(os.tmpdir(), 'helvo-screens');
fs.mkdirSync(SHOTS, { recursive: true });

export async function shot(page, name) {
  await page.screenshot({ path: path.join(SHOTS, `${name}.png`) });
}
