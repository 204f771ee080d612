// Home, help and the settings tabs in the real window (helvo under Xvfb) in each of the four themes, driven by
// real input at the places the 1200 × 800 frame draws its entries. Screenshots go to $HELVO_SCREENSHOTS; each is
// checked to differ from the one before, so a click that missed its entry fails the test.
//
// Run: node --test ui/e2e/settings-window.test.mjs (inside scripts/with-test-env, after the C++ build).

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { privateHomeEnv, standinEnv } from '../harness/harness.mjs';
import { SHOTS } from './browser.mjs';
import { grabWindow, helvoWindow, signInThroughWindow, untilFrameDrawn, xdotool } from './xwd.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(process.env.HELVO_BUILD ?? path.join(repo, 'build'));
const standin = createRequire(import.meta.url)(path.join(repo, 'cloud-standin/server.js'));
const USER = {
  id: 'u-ayar',
  email: 'ayar@hastane.test',
  password: 'Pencere-Ayar-2026',
  firstName: 'Deniz',
  lastName: 'Aksoy',
};

const cleanups = [];
after(async () => {
  for (const c of cleanups.reverse()) await c();
});

// Where the frame draws what the tour clicks (the sidebar, the tab row and the theme cards).
const AT = {
  home: [88, 85],
  help: [80, 690],
  settings: [84, 730],
  tabs: { hesap: [326, 103], tema: [410, 103], guncelleme: [518, 103], hakkinda: [643, 103] },
  themes: { light: [405, 240], dark: [611, 240], 'high-contrast': [816, 240], reading: [1022, 240] },
  firstTopic: [700, 220],
};

it('draws home, help and each settings tab in the four themes', async (t) => {
  if (!process.env.DISPLAY) return t.skip('no display');
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-settings-window-'));
  cleanups.push(() => fs.rmSync(home, { recursive: true, force: true }));
  const certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-settings-window-cert-'));
  cleanups.push(() => fs.rmSync(certDir, { recursive: true, force: true }));
  const cloud = await standin.start({ seed: { users: [USER] }, certDir });
  cleanups.push(() => cloud.close());
  const helvo = spawn(path.join(build, 'src/helvo'), [], {
    env: {
      ...process.env,
      ...privateHomeEnv(home),
      ...standinEnv(cloud),
    },
    stdio: ['ignore', 'ignore', 'ignore'],
  });
  const exited = new Promise((r) => helvo.on('exit', r));
  cleanups.push(async () => {
    helvo.kill('SIGTERM');
    await exited;
  });

  const windowId = await helvoWindow(helvo.pid);
  const grab = (name) => grabWindow(windowId, path.join(SHOTS, `${name}.png`));
  await signInThroughWindow({
    windowId,
    shot: () => grab('window-settings-signin'),
    cloud,
    email: USER.email,
    password: USER.password,
  });
  await untilFrameDrawn(() => grab('window-settings-frame'));

  const click = async ([x, y]) => {
    await xdotool('mousemove', '--window', windowId, String(x), String(y), 'click', '1');
    await new Promise((r) => setTimeout(r, 400));
  };
  let previous = null;
  const shot = (name) => {
    const image = grab(name);
    if (previous) assert.ok(!image.rgb.equals(previous.rgb), `${name} looks like the screen before it`);
    previous = image;
  };
  for (const theme of Object.keys(AT.themes)) {
    await click(AT.settings);
    await click(AT.tabs.tema);
    await click(AT.themes[theme]);
    for (const [tab, at] of Object.entries(AT.tabs)) {
      await click(at);
      shot(`window-settings-${tab}-${theme}`);
    }
    await click(AT.home);
    shot(`window-home-${theme}`);
    await click(AT.help);
    await click(AT.firstTopic);
    shot(`window-help-${theme}`);
  }
  await click(AT.settings);
  await click(AT.tabs.tema);
  await click(AT.themes.light);
});
