// An alarm in the real window (helvo under Xvfb) rings although nobody clicks: after the sign-in the user touches
// nothing; the stand-in engine reports the HBYS session connected, polling fetches a consultation that has waited
// long enough for the user's rule, the program raises the alarm, and the page plays its sound and opens the
// overlay. The window's media policy must allow that playback: helvo.log holds no refused playback, and the
// overlay is on screen. Screenshots of the window in every theme go to $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/consultation-window.test.mjs (inside scripts/with-test-env, after the C++ build).

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { privateHomeEnv, standinEnv } from '../harness/harness.mjs';
import { SHOTS, filesUnder } from './browser.mjs';
import { grabWindow, helvoWindow, pixel, signInThroughWindow, until as waitUntil, xdotool } from './xwd.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(process.env.HELVO_BUILD ?? path.join(repo, 'build'));
const standin = createRequire(import.meta.url)(path.join(repo, 'cloud-standin/server.js'));
const PASSWORD = 'Alarm-Pencere-2026';
const USER = { id: 'u-alarm', email: 'alarm@hastane.test', password: PASSWORD, firstName: 'Deniz', lastName: 'Ak' };

const SCENARIO = {
  consultations: [
    {
      id: 'K-9001',
      receivedMinutesAgo: 95,
      department: 'Enfeksiyon Hastalıkları',
      patientRef: 'P-9001',
      priority: 'urgent',
      status: 'pending',
      requestingDept: 'Acil Servis',
      requestingBranch: 'Acil Tıp',
      patientAge: 71,
      triage: 'Kırmızı',
      istemSebebi: 'Sepsis şüphesi',
    },
  ],
  // The session comes up while the user is still signing in; the page keeps it until its tool starts polling.
  startup: [
    {
      delayMs: 500,
      events: [
        {
          type: 'session.status',
          payload: { accountId: 'manual-session', state: 'connected', message: 'Giriş başarılı' },
        },
      ],
    },
  ],
};

const RULES = {
  rules: [
    {
      id: 'r-pencere',
      name: 'Bir saatten uzun bekleyen',
      enabled: true,
      conditions: [{ type: 'maxWait', op: 'gte', value: 60 }],
      sound: 'kritik-alarm',
      volume: 80,
      playMode: 'periodic',
      periodicIntervalSec: 2,
      periodicCount: 0,
      showOverlay: true,
      color: '#ef4444',
      schedule: { type: 'always' },
    },
  ],
};

// The alarm's screens come after a sign-in and a poll: a longer wait, checked less often.
const until = (what, check, ms = 40_000) => waitUntil(what, check, ms, 200);

const cleanups = [];
after(async () => {
  for (const c of cleanups.reverse()) await c();
});

function bridge(env, lines) {
  const input = lines.map((l, i) => JSON.stringify({ id: i + 1, ...l })).join('\n') + '\n';
  return execFileSync(path.join(build, 'src/helvo-bridge'), {
    env: { ...process.env, ...env },
    input,
    encoding: 'utf8',
  });
}

it('an alarm raised without a click rings in the real window and opens the overlay', async (t) => {
  if (!process.env.DISPLAY) return t.skip('no display');
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-alarm-window-'));
  cleanups.push(() => fs.rmSync(home, { recursive: true, force: true }));
  const env = privateHomeEnv(home);
  // The user's rules in their own data folder, and an HBYS address so that polling may start. Every command must be
  // served: one that answers "not available" (its service missing after start-up) fails the suite here.
  const out = bridge(env, [
    { cmd: 'cloud_get_api_url', args: {} },
    { cmd: 'config_set', args: { key: 'hbys', value: { url: 'http://127.0.0.1:9/' } } },
    { cmd: 'set_current_user', args: { userId: USER.id } },
    { cmd: 'alarm_set_rules', args: { rules: RULES } },
    { cmd: 'set_current_user', args: {} },
  ]);
  const answers = out
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line))
    .filter((line) => 'id' in line);
  assert.equal(answers.length, 5, out);
  for (const answer of answers) assert.ok('ok' in answer && !('err' in answer), `${JSON.stringify(answer)}\n${out}`);
  assert.equal(answers[0].ok, 'https://helvo.invalid');

  const certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-alarm-cert-'));
  cleanups.push(() => fs.rmSync(certDir, { recursive: true, force: true }));
  const cloud = await standin.start({ seed: { users: [USER] }, certDir });
  cleanups.push(() => cloud.close());

  const helvo = spawn(path.join(build, 'src/helvo'), [], {
    env: {
      ...process.env,
      ...env,
      ...standinEnv(cloud),
      HELVO_STANDIN_SCENARIO: JSON.stringify(SCENARIO),
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  helvo.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((r) => helvo.on('exit', r));
  cleanups.push(async () => {
    if (helvo.exitCode === null) helvo.kill('SIGTERM');
    await exited;
  });

  const windowId = await helvoWindow(helvo.pid);
  const shot = (name) => grabWindow(windowId, path.join(SHOTS, `${name}.png`));
  await signInThroughWindow({
    windowId,
    shot: () => shot('window-alarm-signin'),
    cloud,
    email: USER.email,
    password: PASSWORD,
  });
  // From here on nobody touches the window: the alarm comes from the program alone.
  await xdotool('mousemove', '0', '0');

  const logFile = () => filesUnder(home).find((f) => f.endsWith('helvo.log'));
  // The overlay's header band is the theme's alarm colour (light theme: 179,38,30) across the window's middle.
  const overlay = await until(
    'the alarm overlay',
    () => {
      const image = shot('window-alarm-overlay-light');
      for (let y = 150; y < 500; y += 4) if (pixel(image, 600, y).join() === '179,38,30') return image;
      return null;
    },
    60_000,
  );
  assert.equal(overlay.width, 1200);
  // The notification went to the cloud account, and the page asked for its sound without any click: either the
  // sound started (the page writes that to the log) or the machine has no audio output (GStreamer finds no sink
  // here: "not supported"). What the window's media policy decides is the refusal of playback without a user
  // gesture, which must never appear.
  await until('the cloud notification', () => (cloud.state.notifications.get(USER.id) ?? []).length === 1);
  const log = await until('the play request in the log', () => {
    const text = fs.readFileSync(logFile(), 'utf8');
    return /alarm sesi başladı: kritik-alarm|\[useAlarmSound\] playback failed/.test(text) ? text : null;
  });
  assert.doesNotMatch(log, /not allowed by the user agent|NotAllowedError/);
  if (!log.includes('alarm sesi başladı'))
    t.diagnostic('no audio output on this machine: the sound was asked for, not heard');
  helvo.kill('SIGTERM');
  await exited;
  const after = fs.readFileSync(logFile(), 'utf8');
  assert.doesNotMatch(after, /not allowed by the user agent|NotAllowedError/);
  assert.ok(!stderr.includes(PASSWORD));
});
