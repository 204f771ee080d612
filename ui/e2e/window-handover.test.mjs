// Two clinicians on one workstation, in the real window (helvo under Xvfb, the cloud stand-in under the built-in
// address): closing the main window ends the clinician's work with every report window, and one clinician's
// resume point outlives the next one's run of the same automation. Screenshots go to $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/window-handover.test.mjs (inside scripts/with-test-env, after the C++ and the page build).

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { privateHomeEnv, standinEnv } from '../harness/harness.mjs';
import { SHOTS } from './browser.mjs';
import { seedUserVisitRun } from './visitRun.mjs';
import { closeLikeTheUser } from './xclose.mjs';
import { grabWindow, helvoWindow, pixel, signInThroughWindow, until, untilFrameDrawn, xdotool } from './xwd.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(process.env.HELVO_BUILD ?? path.join(repo, 'build'));
const standin = createRequire(import.meta.url)(path.join(repo, 'cloud-standin/server.js'));
const SELIN = {
  id: 'u-selin',
  email: 'selin@hastane.test',
  password: 'Pencere-Deneme-2026',
  firstName: 'Selin',
  lastName: 'Kaya',
};
const CAN = { id: 'u-can', email: 'can@hastane.test', password: 'Nobet-Devri-2026', firstName: 'Can', lastName: 'Ak' };

const cleanups = [];
after(async () => {
  for (const c of cleanups.reverse()) await c();
});

function privateHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-handover-'));
  cleanups.push(() => fs.rmSync(home, { recursive: true, force: true }));
  return privateHomeEnv(home);
}

async function cloudWith(users) {
  const certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-handover-cert-'));
  cleanups.push(() => fs.rmSync(certDir, { recursive: true, force: true }));
  const cloud = await standin.start({ seed: { users }, certDir });
  cleanups.push(() => cloud.close());
  return cloud;
}

// Commands through helvo-bridge over the same home, one session; answers the answers by id.
function bridgeSession(env, lines) {
  const out = execFileSync(path.join(build, 'src/helvo-bridge'), {
    env: { ...process.env, ...env },
    input: lines.map((l, i) => JSON.stringify({ id: i + 1, ...l })).join('\n'),
    stdio: ['pipe', 'pipe', 'ignore'],
    encoding: 'utf8',
  });
  const answers = {};
  for (const line of out.split('\n')) {
    if (!line.startsWith('{"id":')) continue;
    const a = JSON.parse(line);
    answers[a.id] = a;
  }
  return answers;
}

// The note the program stores for a patient of the user, or null.
function storedNote(env, userId, patientId) {
  const answers = bridgeSession(env, [
    { cmd: 'set_current_user', args: { userId } },
    { cmd: 'note_read', args: { patientId } },
  ]);
  assert.ok(answers[2] && 'ok' in answers[2], JSON.stringify(answers));
  return answers[2].ok;
}

// The processes below `pid` now (the engine, the web processes), by id.
function descendants(pid) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const walk = (p) => {
    for (const [child, parent] of parents) {
      if (parent === p) {
        found.push(child);
        walk(child);
      }
    }
  };
  walk(pid);
  return found;
}

const alive = (pid) => {
  try {
    return !/^\S+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
};

function startHelvo(env, cloud) {
  const helvo = spawn(path.join(build, 'src/helvo'), [], {
    env: { ...process.env, ...env, ...standinEnv(cloud) },
    stdio: 'ignore',
  });
  const exited = new Promise((r) => helvo.on('exit', (code, signal) => r({ code, signal })));
  cleanups.push(async () => {
    helvo.kill('SIGKILL');
    await exited;
  });
  return { helvo, exited };
}

const inkIn = (image, x0, y0, x1, y1) => {
  for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) if (pixel(image, x, y).every((v) => v < 120)) return true;
  return false;
};

const click = (windowId, x, y) => xdotool('mousemove', '--window', windowId, String(x), String(y), 'click', '1');

// "Hesap Değiştir" from the user menu of the banner, then the next clinician's sign-in on the sign-in screen (the
// address field holds the last address: it is typed over).
async function handOver({ windowId, shot, cloud, to }) {
  const logins = () => cloud.state.log.filter((r) => r.path === '/auth/login' && r.status === 200).length;
  const before = logins();
  await click(windowId, 1000, 30);
  await until('the user menu', () => inkIn(shot(), 833, 182, 944, 198));
  await click(windowId, 888, 190);
  await until('the sign-in screen', () => pixel(shot(), 600, 475).join() === '255,255,255');
  await click(windowId, 600, 392);
  await xdotool('key', 'ctrl+a');
  await xdotool('type', '--delay', '20', to.email);
  await xdotool('key', 'Tab');
  await xdotool('type', '--delay', '20', to.password);
  await xdotool('key', 'Return');
  await until('the next sign-in', () => logins() > before);
}

// Selin hands the workstation to Can, who opens a report in a window of its own and types a note there; he closes
// the main window at once: the note is stored under his name (not hers), no window is left, and the program, its
// engine and its web processes end as at the program's end.
it('closing the main window with a report window open stores its text and ends the program', async (t) => {
  if (!process.env.DISPLAY) return t.skip('no display');
  const env = privateHome();
  const runId = seedUserVisitRun(env.XDG_CONFIG_HOME, CAN.id);
  const cloud = await cloudWith([SELIN, CAN]);
  const { helvo, exited } = startHelvo(env, cloud);
  const pid = String(helvo.pid);
  const windowId = await helvoWindow(helvo.pid);
  const shot = (name) => grabWindow(windowId, path.join(SHOTS, `${name}.png`));

  await signInThroughWindow({
    windowId,
    shot: () => shot('handover-window-signin'),
    cloud,
    email: SELIN.email,
    password: SELIN.password,
  });
  await untilFrameDrawn(() => shot('handover-window-her-frame'));
  await handOver({ windowId, shot: () => shot('handover-window-menu'), cloud, to: CAN });
  await untilFrameDrawn(() => shot('handover-window-his-frame'));

  // His visit report, from the visit list into its dialog, then into a window of its own.
  await until('the visit list', async () => {
    await click(windowId, 80, 210);
    await new Promise((r) => setTimeout(r, 300));
    return pixel(shot('handover-window-list'), 200, 85).join() === '234,238,241';
  });
  await until('the report row', () => inkIn(shot('handover-window-list'), 320, 350, 410, 370));
  await click(windowId, 365, 360);
  await xdotool('mousemove', '--window', windowId, '4', '790');
  await until('the first patient', () => inkIn(shot('handover-window-dialog'), 268, 240, 400, 262));
  await click(windowId, 1006, 74); // "⧉ Yeni pencere"
  const reportWindow = ['--onlyvisible', '--all', '--pid', pid, '--name', '^Rapor — '];
  const reportId = (await xdotool('search', '--sync', ...reportWindow)).split('\n')[0];
  const title = execFileSync('xdotool', ['getwindowname', reportId], { encoding: 'utf8' }).trim();
  // Titled with the run's automation and date, not with the run's id.
  assert.match(title, /^Rapor — dahiliye-vizit · 12\.03\.2026 \d\d:\d\d$/);
  assert.ok(!title.includes(runId), title);
  const reportShot = (name) => grabWindow(reportId, path.join(SHOTS, `${name}.png`));
  await until('the report window drawn', () => inkIn(reportShot('handover-window-report'), 268, 240, 400, 262));
  await click(reportId, 1143, 141); // "▼ Notlar"
  // (the drawer at the window's right edge, the editor's placeholder below its toolbar)
  await until('the notes editor', () => inkIn(reportShot('handover-window-report-notes'), 870, 262, 1170, 300));
  await xdotool('windowfocus', '--sync', reportId);
  await click(reportId, 1010, 271);
  await xdotool('key', 'ctrl+End');
  await xdotool('type', '--delay', '20', ' EK7 devir sonrasi');
  const typed = Date.now();
  const running = descendants(helvo.pid);
  assert.ok(running.length >= 2, `the engine and the web processes: ${running}`);

  // The main window, closed as a window manager closes it, before the editor's own autosave would come.
  await closeLikeTheUser(windowId);
  assert.ok(Date.now() - typed < 1500, `the close came ${Date.now() - typed} ms after the typing`);
  // (a program that does not end fails here, naming what it left, not at the runner's limit for the whole file)
  let ended = null;
  void exited.then((e) => (ended = e));
  const end = await until(
    `the program to end after its main window closed, with " EK7 devir sonrasi" typed in the report window`,
    () => ended,
    20_000,
  );
  assert.deepEqual([end.code, end.signal], [0, null]);
  assert.equal(await xdotool('search', ...reportWindow).catch(() => ''), '', 'a report window is left');
  await until('every process of the program gone', () => running.every((p) => !alive(p)));
  assert.match(storedNote(env, CAN.id, 'p-a') ?? '', /EK7 devir sonrasi$/);
  assert.equal(storedNote(env, SELIN.id, 'p-a'), null, 'nothing of his went into her notes');
});

// helvo-bridge over the same home, driven call by call while it runs: answers by id, events as they come.
function liveBridge(env) {
  const child = spawn(path.join(build, 'src/helvo-bridge'), [], {
    env: { ...process.env, ...env },
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const exited = new Promise((r) => child.on('exit', r));
  cleanups.push(async () => {
    child.kill('SIGKILL');
    await exited;
  });
  const lines = [];
  let buffered = '';
  child.stdout.on('data', (d) => {
    buffered += d;
    for (let at = buffered.indexOf('\n'); at >= 0; at = buffered.indexOf('\n')) {
      lines.push(JSON.parse(buffered.slice(0, at)));
      buffered = buffered.slice(at + 1);
    }
  });
  let next = 1;
  const send = (cmd, args = {}) => {
    const id = next++;
    child.stdin.write(`${JSON.stringify({ id, cmd, args })}\n`);
    return id;
  };
  const answer = (id) =>
    until(`the answer to ${id}`, () => lines.find((l) => l.id === id && ('ok' in l || 'err' in l)), 30_000);
  return {
    send,
    answer,
    call: async (cmd, args) => {
      const a = await answer(send(cmd, args));
      assert.ok('ok' in a, `${cmd}: ${JSON.stringify(a.err)}`);
      return a.ok;
    },
    mark: () => lines.length,
    event: (from, name, matches = () => true) =>
      until(`${name}`, () => lines.slice(from).find((l) => l.event === name && matches(l.payload))?.payload, 30_000),
    end: async () => {
      child.stdin.end();
      await exited;
    },
  };
}

// Selin's visit run stops half-way as she hands the workstation over; Can runs the same automation and stops it
// in turn. Back at the workstation, in the real window, Selin is offered her own run to go on from.
it("the next clinician's run of the same automation leaves the first one's resume point", async (t) => {
  if (!process.env.DISPLAY) return t.skip('no display');
  const env = privateHome();
  const visit = { automationId: 'hematoloji-vizit', accountId: 'hesap-a', config: { birimler: [1463] } };
  const bridge = liveBridge(env);
  await bridge.event(0, 'sidecar:engine_ready');
  // A run let go some way after its question, then stopped by `stop`.
  const stoppedRun = async (stop) => {
    const mark = bridge.mark();
    const run = bridge.send('automation_run', visit);
    const prompt = await bridge.event(mark, 'sidecar:automation_prompt_request');
    await bridge.call('automation_prompt_response', { promptId: prompt.promptId, value: 'yatan' });
    await bridge.event(mark, 'sidecar:automation_progress', (p) => p.percent > 30);
    await stop();
    assert.equal((await bridge.answer(run)).ok.status, 'cancelled');
  };
  await bridge.call('set_current_user', { userId: SELIN.id });
  await stoppedRun(() => bridge.call('set_current_user', { userId: CAN.id }));
  const stateDir = path.join(env.HOME, '.config/helvo/dev-state/hematoloji-vizit');
  const hers = fs.readFileSync(path.join(stateDir, 'checkpoint.json'), 'utf8');
  await stoppedRun(() => bridge.call('automation_cancel'));
  assert.notEqual(fs.readFileSync(path.join(stateDir, 'checkpoint.json'), 'utf8'), hers, 'his own resume point');
  await bridge.end();

  const cloud = await cloudWith([SELIN, CAN]);
  const { helvo } = startHelvo(env, cloud);
  const windowId = await helvoWindow(helvo.pid);
  const shot = (name) => grabWindow(windowId, path.join(SHOTS, `${name}.png`));
  await signInThroughWindow({
    windowId,
    shot: () => shot('handover-resume-signin'),
    cloud,
    email: SELIN.email,
    password: SELIN.password,
  });
  await untilFrameDrawn(() => shot('handover-resume-frame'));
  // Her visit card: "Sıfırla" and "Kaldığı yerden devam et" (grey without an HBYS session) above the note of a run
  // left half-way, on the note's light blue.
  const offered = (name) =>
    until(`the resume point offered (${name})`, async () => {
      await click(windowId, 80, 210); // "Vizitler"
      await new Promise((r) => setTimeout(r, 300));
      const image = shot(name);
      return pixel(image, 1100, 340).join() === '230,240,245' && pixel(image, 600, 284).join() === '131,172,190';
    });
  await offered('handover-resume-hers');
  // His is his own, after her.
  await handOver({ windowId, shot: () => shot('handover-resume-menu'), cloud, to: CAN });
  await untilFrameDrawn(() => shot('handover-resume-his-frame'));
  await offered('handover-resume-his');
});
