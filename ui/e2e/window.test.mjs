// The page in the real window (helvo under Xvfb), reaching the cloud stand-in under the built-in address through
// HELVO_CLOUD_STANDIN: the sign-in is typed into the window, the frame appears. Screenshots of the window go to
// $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/window.test.mjs (inside scripts/with-test-env, after the C++ build).

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { privateHomeEnv, standinEnv } from '../harness/harness.mjs';
import { SHOTS, filesHolding, filesUnder } from './browser.mjs';
import { seedUserVisitRun } from './visitRun.mjs';
import { closeLikeTheUser } from './xclose.mjs';
import {
  grabWindow,
  helvoWindow,
  pixel,
  pngOf,
  readXwd,
  signInThroughWindow,
  until,
  untilFrameDrawn,
  xdotool,
} from './xwd.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(process.env.HELVO_BUILD ?? path.join(repo, 'build'));
const standin = createRequire(import.meta.url)(path.join(repo, 'cloud-standin/server.js'));
const PASSWORD = 'Pencere-Deneme-2026';
const USER = {
  id: 'u-pencere',
  email: 'pencere@hastane.test',
  password: PASSWORD,
  firstName: 'Selin',
  lastName: 'Kaya',
};

const cleanups = [];
after(async () => {
  for (const c of cleanups.reverse()) await c();
});

function privateHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-window-'));
  cleanups.push(() => fs.rmSync(home, { recursive: true, force: true }));
  return privateHomeEnv(home);
}

it('signs in through the real window and shows the frame', async (t) => {
  if (!process.env.DISPLAY) return t.skip('no display');
  const env = privateHome();

  // An HBYS address, so that the companion window can be opened from the frame.
  execFileSync(path.join(build, 'src/helvo-bridge'), {
    env: { ...process.env, ...env },
    input: '{"id":1,"cmd":"config_set","args":{"key":"hbys","value":{"url":"http://127.0.0.1:9/"}}}\n',
    encoding: 'utf8',
  });

  const certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-window-cert-'));
  cleanups.push(() => fs.rmSync(certDir, { recursive: true, force: true }));
  const cloud = await standin.start({ seed: { users: [USER] }, certDir });
  cleanups.push(() => cloud.close());

  const helvo = spawn(path.join(build, 'src/helvo'), [], {
    env: {
      ...process.env,
      ...env,
      ...standinEnv(cloud),
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  helvo.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((r) => helvo.on('exit', r));
  cleanups.push(async () => {
    helvo.kill('SIGTERM');
    await exited;
  });

  const windowId = await helvoWindow(helvo.pid);
  const shot = (name) => grabWindow(windowId, path.join(SHOTS, `${name}.png`));
  await signInThroughWindow({
    windowId,
    shot: () => shot('window-signin'),
    cloud,
    email: USER.email,
    password: PASSWORD,
  });
  await until('the frame', () => cloud.state.log.some((r) => r.path === '/catalog/builtins'));
  const frame = await untilFrameDrawn(() => shot('window-frame'));
  assert.equal(frame.width, 1200);

  // The HBYS button (drawn in the accent colour while no session is open) opens the dialog; once the engine is
  // ready its "Tarayıcıyı Aç" button (the dialog's only accent-coloured area) opens the companion window, which
  // stands above the main window.
  const accentIn = (image, x0, y0, x1, y1) => {
    let sx = 0;
    let sy = 0;
    let n = 0;
    for (let y = y0; y < y1; y += 2) {
      for (let x = x0; x < x1; x += 2) {
        if (pixel(image, x, y).join() === '31,106,138') {
          sx += x;
          sy += y;
          n++;
        }
      }
    }
    return n > 20 ? [Math.round(sx / n), Math.round(sy / n)] : null;
  };
  const hbysButton = await until('the HBYS button', () => accentIn(shot('window-frame'), 900, 0, 1200, 60));
  await xdotool('mousemove', '--window', windowId, String(hbysButton[0]), String(hbysButton[1]), 'click', '1');
  // Under the dialog's dimmed backdrop nothing else keeps the pure accent colour.
  const openButton = await until('"Tarayıcıyı Aç" enabled', () => {
    const image = shot('window-hbys-dialog');
    return pixel(image, 1100, 700).join() !== '243,245,247' ? accentIn(image, 260, 60, 1200, 760) : null;
  });
  await xdotool('mousemove', '--window', windowId, String(openButton[0]), String(openButton[1]), 'click', '1');
  const companionId = (await xdotool('search', '--sync', '--onlyvisible', '--name', '^Yetkilendirme — Helvo$')).split(
    '\n',
  )[0];
  const companion = await until('the companion drawn', () => {
    const image = grabWindow(companionId, path.join(SHOTS, 'window-companion.png'));
    return pixel(image, 190, 10).join() === '255,255,255' && accentIn(image, 0, 200, 380, 420) ? image : null;
  });
  assert.deepEqual([companion.width, companion.height], [380, 420]);
  // The companion stands above the main window in the display's stacking order (xwininfo lists the top first)...
  const stacking = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
  const at = (title) => stacking.split('\n').findIndex((line) => line.includes(`"${title}":`));
  assert.ok(at('Yetkilendirme — Helvo') >= 0 && at('Yetkilendirme — Helvo') < at('Helvo'), stacking);
  // ...and a picture of the screen shows it there. Xvfb's image of the root leaves a window of another depth than
  // the root's black, so the companion's own image is laid over the main window's at the companion's place.
  const geometry = await xdotool('getwindowgeometry', companionId);
  const [, cx, cy] = geometry.match(/Position: (\d+),(\d+)/).map(Number);
  const screen = grabWindow(windowId, path.join(SHOTS, 'window-main-under-companion.png'));
  for (let y = 0; y < companion.height && cy + y < screen.height; y++) {
    const row = companion.rgb.subarray(y * companion.width * 3, (y + 1) * companion.width * 3);
    screen.rgb.set(row.subarray(0, Math.min(row.length, (screen.width - cx) * 3)), ((cy + y) * screen.width + cx) * 3);
  }
  fs.writeFileSync(path.join(SHOTS, 'window-companion-on-top.png'), pngOf(screen));

  helvo.kill('SIGTERM');
  await exited;
  const holders = filesHolding(env.HOME, PASSWORD);
  assert.deepEqual(holders, []);
  assert.ok(!stderr.includes(PASSWORD));
  assert.match(
    stderr + fs.readFileSync(filesUnder(env.HOME).find((f) => f.endsWith('helvo.log'))),
    /yerel deneme sunucusu/,
  );
});

// A logout, a shutdown or Ctrl+C ends helvo as closing its window does: the crash marker goes, the next start
// reports no crash. A kill leaves the marker.
it('ends in order on SIGTERM, SIGINT and SIGHUP, and a kill stays a crash', async (t) => {
  if (!process.env.DISPLAY) return t.skip('no display');
  const env = privateHome();
  const marker = path.join(env.XDG_CONFIG_HOME, 'helvo/logs/.running');
  const previousCrash = () =>
    execFileSync(path.join(build, 'src/helvo-bridge'), {
      env: { ...process.env, ...env },
      input: '{"id":1,"cmd":"diagnostic_previous_crash"}\n',
      stdio: ['pipe', 'pipe', 'ignore'],
      encoding: 'utf8',
    })
      .split('\n')
      .find((line) => line.startsWith('{"id":1,'));
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP', 'SIGKILL']) {
    const helvo = spawn(path.join(build, 'src/helvo'), [], { env: { ...process.env, ...env }, stdio: 'ignore' });
    const exited = new Promise((r) => helvo.on('exit', (code, sig) => r({ code, sig })));
    cleanups.push(async () => {
      helvo.kill('SIGKILL');
      await exited;
    });
    await xdotool('search', '--sync', '--onlyvisible', '--pid', String(helvo.pid), '--name', '^Helvo$');
    assert.ok(fs.existsSync(marker), signal);
    helvo.kill(signal);
    const end = await exited;
    if (signal === 'SIGKILL') {
      assert.equal(end.sig, 'SIGKILL');
      assert.equal(previousCrash(), '{"id":1,"ok":true}');
    } else {
      assert.deepEqual(end, { code: 0, sig: null }, signal);
      assert.ok(!fs.existsSync(marker), signal);
      assert.equal(previousCrash(), '{"id":1,"ok":false}', signal);
    }
  }
});

// A visit report in the real window: a run seeded in the signed-in user's data folder (plain JSON, as helvo reads
// it), opened from "Raporlar ve çıktılar" below the visit list, in both layouts.
it("shows a seeded run's report in the real window", async (t) => {
  if (!process.env.DISPLAY) return t.skip('no display');
  const env = privateHome();
  const certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-window-cert-'));
  cleanups.push(() => fs.rmSync(certDir, { recursive: true, force: true }));
  // The run, written beforehand where the user's runs will live (the lists read it at the first sign-in).
  seedUserVisitRun(env.XDG_CONFIG_HOME, USER.id);

  const cloud = await standin.start({ seed: { users: [USER] }, certDir });
  cleanups.push(() => cloud.close());
  const helvo = spawn(path.join(build, 'src/helvo'), [], {
    env: {
      ...process.env,
      ...env,
      ...standinEnv(cloud),
    },
    stdio: 'ignore',
  });
  const exited = new Promise((r) => helvo.on('exit', r));
  cleanups.push(async () => {
    helvo.kill('SIGTERM');
    await exited;
  });
  const windowId = await helvoWindow(helvo.pid);
  const shot = (name) => grabWindow(windowId, path.join(SHOTS, `${name}.png`));
  const click = async (x, y) => xdotool('mousemove', '--window', windowId, String(x), String(y), 'click', '1');
  await signInThroughWindow({
    windowId,
    shot: () => shot('window-report-signin'),
    cloud,
    email: USER.email,
    password: PASSWORD,
  });
  await untilFrameDrawn(() => shot('window-report-frame'));

  // "Vizitler" in the sidebar, until "Anasayfa" is no longer the selected entry.
  await until('the visit list', async () => {
    await click(80, 210);
    await new Promise((r) => setTimeout(r, 300));
    return pixel(shot('window-report-list'), 200, 85).join() === '234,238,241';
  });
  // The report's row (the list's first), until its dialog dims the sidebar.
  const inkIn = (image, x0, y0, x1, y1) => {
    for (let y = y0; y < y1; y++)
      for (let x = x0; x < x1; x++) if (pixel(image, x, y).every((v) => v < 120)) return true;
    return false;
  };
  await until('the report row', () => inkIn(shot('window-report-list'), 320, 350, 410, 370));
  // (the pointer is moved off afterwards: a tooltip is a window of its own, drawn black in the window's image)
  const away = () => xdotool('mousemove', '--window', windowId, '4', '790');
  await click(365, 360);
  await away();
  await until('the report dialog', () => pixel(shot('window-report-classic'), 8, 400).join() !== '234,238,241');
  await until('the first patient', () => inkIn(shot('window-report-classic'), 268, 240, 400, 262));
  await new Promise((r) => setTimeout(r, 1000));
  const classic = shot('window-report-classic');
  // The layout picker ("▦ Klasik ▾"), then its second entry, "Çift sütun".
  await click(570, 74);
  await away();
  await new Promise((r) => setTimeout(r, 500));
  shot('window-report-layout-menu');
  await click(480, 183);
  await away();
  await new Promise((r) => setTimeout(r, 1500));
  const twoCol = shot('window-report-two-col');
  assert.deepEqual([classic.width, twoCol.width], [1200, 1200]);
  // Two columns: the laboratory section's title stands beside the trend chart's, where one column leaves it blank.
  assert.equal(inkIn(classic, 680, 635, 790, 655), false);
  assert.equal(inkIn(twoCol, 680, 635, 790, 655), true);
});

// On a screen smaller than the window's 1200 × 800 (a laptop's 1024 × 640 here, in a display of its own), the window
// opens fitted to the screen's work area, the status bar within reach.
it("fits a window larger than the screen's work area to it", async (t) => {
  if (!process.env.DISPLAY) return t.skip('no display');
  const env = privateHome();
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x640x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const xvfbExited = new Promise((r) => xvfb.on('exit', r));
  cleanups.push(async () => {
    xvfb.kill('SIGTERM');
    await xvfbExited;
  });
  const display = await new Promise((resolve, reject) => {
    let out = '';
    xvfb.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(`:${out.trim()}`);
    });
    xvfb.on('exit', () => reject(new Error('Xvfb ended')));
  });
  const onScreen = { ...process.env, DISPLAY: display };
  const x = (...args) => execFileSync('xdotool', args, { env: onScreen, encoding: 'utf8', timeout: 30_000 }).trim();

  const helvo = spawn(path.join(build, 'src/helvo'), [], { env: { ...onScreen, ...env }, stdio: 'ignore' });
  const exited = new Promise((r) => helvo.on('exit', r));
  cleanups.push(async () => {
    helvo.kill('SIGTERM');
    await exited;
  });
  const windowId = x('search', '--sync', '--onlyvisible', '--pid', String(helvo.pid), '--name', '^Helvo$').split(
    '\n',
  )[0];
  const size = () => {
    const g = x('getwindowgeometry', '--shell', windowId);
    return [Number(/WIDTH=(\d+)/.exec(g)[1]), Number(/HEIGHT=(\d+)/.exec(g)[1])];
  };
  await until('the window mapped at its size', () => size()[0] > 0);
  assert.deepEqual(size(), [1024, 640]);
  // The sign-in card drawn on the page's grey, the whole window inside the screen.
  const grab = () => {
    const image = readXwd(
      execFileSync('xwd', ['-silent', '-display', display, '-id', windowId], { maxBuffer: 64 << 20, env: onScreen }),
    );
    fs.writeFileSync(path.join(SHOTS, 'window-fitted-small-screen.png'), pngOf(image));
    return image;
  };
  const image = await until('the page drawn', () => {
    const shot = grab();
    return pixel(shot, 20, 620).join() === '243,245,247' && pixel(shot, 512, 330).join() === '255,255,255'
      ? shot
      : null;
  });
  assert.deepEqual([image.width, image.height], [1024, 640]);
});

// The note the program stores for a patient of the user, read by helvo-bridge over the same home.
function storedNote(env, userId, patientId) {
  const out = execFileSync(path.join(build, 'src/helvo-bridge'), {
    env: { ...process.env, ...env },
    input: [
      { id: 1, cmd: 'set_current_user', args: { userId } },
      { id: 2, cmd: 'note_read', args: { patientId } },
    ]
      .map((l) => JSON.stringify(l))
      .join('\n'),
    stdio: ['pipe', 'pipe', 'ignore'],
    encoding: 'utf8',
  });
  const answer = out
    .split('\n')
    .filter((line) => line.startsWith('{"id":2,'))
    .map((line) => JSON.parse(line))[0];
  assert.ok(answer && 'ok' in answer, out);
  return answer.ok;
}

// A note typed a moment before its window closes is stored: in the report dialog of the main window, closed at once
// (the program ends), and, after a restart, in a report window of its own, closed at once. Then a note the store
// refuses: closing the main window asks, the clinician keeps it, and the program's end (SIGTERM) stores the text once
// the store takes it. Last, after another restart, the program ended by SIGTERM a moment after typing stores what was
// typed. The close is the one a window manager sends for the close button.
it('stores a note typed just before its window closes or the program ends, in the main and a report window', async (t) => {
  if (!process.env.DISPLAY) return t.skip('no display');
  const env = privateHome();
  const certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-window-cert-'));
  cleanups.push(() => fs.rmSync(certDir, { recursive: true, force: true }));
  seedUserVisitRun(env.XDG_CONFIG_HOME, USER.id);
  const cloud = await standin.start({ seed: { users: [USER] }, certDir });
  cleanups.push(() => cloud.close());
  // The autosave's quiet time: a close later than this would find the note saved already.
  const AUTOSAVE_MS = 1500;

  const start = async () => {
    const helvo = spawn(path.join(build, 'src/helvo'), [], {
      env: { ...process.env, ...env, ...standinEnv(cloud) },
      stdio: 'ignore',
    });
    const exited = new Promise((r) => helvo.on('exit', (code, signal) => r({ code, signal, at: Date.now() })));
    cleanups.push(async () => {
      helvo.kill('SIGKILL');
      await exited;
    });
    const windowId = await helvoWindow(helvo.pid);
    return { windowId, exited, pid: String(helvo.pid), kill: (signal) => helvo.kill(signal) };
  };
  const inkIn = (image, x0, y0, x1, y1) => {
    for (let y = y0; y < y1; y++)
      for (let x = x0; x < x1; x++) if (pixel(image, x, y).every((v) => v < 120)) return true;
    return false;
  };
  // The report of the seeded run in the main window's dialog, its first patient shown.
  const openReport = async (windowId, shot) => {
    const click = async (x, y) => xdotool('mousemove', '--window', windowId, String(x), String(y), 'click', '1');
    await until('the visit list', async () => {
      await click(80, 210);
      await new Promise((r) => setTimeout(r, 300));
      return pixel(shot(), 200, 85).join() === '234,238,241';
    });
    await until('the report row', () => inkIn(shot(), 320, 350, 410, 370));
    await click(365, 360);
    await xdotool('mousemove', '--window', windowId, '4', '790');
    await until('the first patient', () => inkIn(shot(), 268, 240, 400, 262));
    return click;
  };
  // The program's end after a close or a signal that must store `text`, or the test's failure naming the text: at
  // once when the program asks about unsaved text instead of ending (the close did not store it), and after a limit
  // of its own when it neither ends nor asks.
  const endStoring = async (app, text) => {
    let end = null;
    void app.exited.then((e) => (end = e));
    const question = ['--onlyvisible', '--all', '--pid', app.pid, '--name', '^Kaydedilmemiş değişiklik$'];
    const lost = (why) => {
      let holds;
      try {
        holds = JSON.stringify(storedNote(env, USER.id, 'p-a'));
      } catch {
        holds = 'nothing the store can read';
      }
      assert.fail(`"${text.trim()}" was not stored: ${why}; the note holds ${holds}`);
    };
    const limit = Date.now() + 20_000;
    for (;;) {
      if (end) return end;
      if (await xdotool('search', ...question).catch(() => ''))
        lost('the program asked about unsaved text instead of ending');
      if (Date.now() > limit) lost('the program did not end within 20 s');
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  // Types at the end of the note in the editor at (x, y) of the window, then ends it at once (by default asks the
  // window to close); answers how long after the last key that was.
  const typeAndClose = async (windowId, x, y, text, end = () => closeLikeTheUser(windowId)) => {
    await xdotool('mousemove', '--window', windowId, String(x), String(y), 'click', '1');
    await xdotool('key', 'ctrl+End');
    await xdotool('type', '--delay', '20', text);
    const typed = Date.now();
    await end();
    return Date.now() - typed;
  };

  // The main window: the notes drawer opened, a note typed and the window closed.
  const first = await start();
  const shot = (name) => grabWindow(first.windowId, path.join(SHOTS, `${name}.png`));
  await signInThroughWindow({
    windowId: first.windowId,
    shot: () => shot('window-note-signin'),
    cloud,
    email: USER.email,
    password: PASSWORD,
  });
  await untilFrameDrawn(() => shot('window-note-frame'));
  const click = await openReport(first.windowId, () => shot('window-note-report'));
  await click(1127, 180); // "▼ Notlar"
  // The editor's placeholder, once the note is read.
  await until('the notes editor', () => inkIn(shot('window-note-drawer'), 862, 300, 1170, 340));
  const mainClose = await typeAndClose(first.windowId, 1010, 320, ' EK3 kapanis');
  assert.ok(mainClose < AUTOSAVE_MS, `the close came ${mainClose} ms after the typing`);
  const mainEnd = await endStoring(first, ' EK3 kapanis');
  assert.deepEqual([mainEnd.code, mainEnd.signal], [0, null]);
  assert.equal(storedNote(env, USER.id, 'p-a'), '\u2060EK3 kapanis');

  // A report window of its own, after a restart (signed in from before, the drawer open from before).
  const second = await start();
  const again = (name) => grabWindow(second.windowId, path.join(SHOTS, `${name}.png`));
  await until('the frame', () => pixel(again('window-note-restart'), 100, 400).join() === '234,238,241');
  const clickAgain = await openReport(second.windowId, () => again('window-note-report-2'));
  await clickAgain(1006, 74); // "⧉ Yeni pencere"
  await xdotool('mousemove', '--window', second.windowId, '4', '790');
  const reportWindow = ['--onlyvisible', '--all', '--pid', second.pid, '--name', '^Rapor — '];
  const reportId = (await xdotool('search', '--sync', ...reportWindow)).split('\n')[0];
  const reportShot = (name) => grabWindow(reportId, path.join(SHOTS, `${name}.png`));
  // (its drawer stands at the window's right edge, the note's first line below the toolbar)
  await until('the note in the report window', () =>
    inkIn(reportShot('window-note-report-window'), 870, 258, 1170, 284),
  );
  const reportClose = await typeAndClose(reportId, 1010, 271, ' EK4 rapor penceresi');
  assert.ok(reportClose < AUTOSAVE_MS, `the close came ${reportClose} ms after the typing`);
  await until(
    'the report window closing with " EK4 rapor penceresi" stored',
    async () => !(await xdotool('search', ...reportWindow).catch(() => '')),
  );
  assert.equal(storedNote(env, USER.id, 'p-a'), '\u2060EK3 kapanis EK4 rapor penceresi');

  // A store that refuses the note (its file a folder for now): closing the main window asks first, and the
  // clinician keeps the window, the text and its failure on screen.
  await openReport(second.windowId, () => again('window-note-report-3'));
  await until('the note in the dialog', () => inkIn(again('window-note-dialog-3'), 862, 300, 1170, 340));
  const noteFile = path.join(env.XDG_CONFIG_HOME, 'helvo/data/users', USER.id, 'patients/p-a/notes.md');
  fs.renameSync(noteFile, `${noteFile}.kenarda`);
  fs.mkdirSync(noteFile);
  await typeAndClose(second.windowId, 1010, 320, ' EK5 son');
  const question = ['--onlyvisible', '--all', '--pid', second.pid, '--name', '^Kaydedilmemiş değişiklik$'];
  const questionId = (await xdotool('search', '--sync', ...question)).split('\n')[0];
  await until('the question drawn', () => {
    const image = grabWindow(questionId, path.join(SHOTS, 'window-note-close-question.png'));
    return inkIn(image, 0, 0, image.width, image.height) ? image : null;
  });
  await xdotool('windowfocus', '--sync', questionId);
  await xdotool('key', 'Escape'); // "Pencereyi açık tut"
  await until('the question gone', async () => !(await xdotool('search', ...question).catch(() => '')));
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await helvoWindow(second.pid), second.windowId, 'the main window stays');
  // The failure in words, in the editor below its toolbar: text on the light red of a failure.
  await until('the failure in the editor', () => {
    const image = again('window-note-refused');
    for (let y = 300; y < 480; y++) if (pixel(image, 866, y).join() === '251,233,231') return true;
    return false;
  });

  // The program's end (a logout, a shutdown) once the store takes notes again: the text is stored.
  fs.rmdirSync(noteFile);
  fs.renameSync(`${noteFile}.kenarda`, noteFile);
  second.kill('SIGTERM');
  const secondEnd = await endStoring(second, ' EK5 son');
  assert.deepEqual([secondEnd.code, secondEnd.signal], [0, null]);
  assert.equal(storedNote(env, USER.id, 'p-a'), '\u2060EK3 kapanis EK4 rapor penceresi EK5 son');

  // The program's end (a logout, a shutdown) a moment after typing in the main window: the text is stored as well.
  const third = await start();
  const last = (name) => grabWindow(third.windowId, path.join(SHOTS, `${name}.png`));
  await until('the frame', () => pixel(last('window-note-restart-3'), 100, 400).join() === '234,238,241');
  await openReport(third.windowId, () => last('window-note-report-4'));
  await until('the note in the dialog', () => inkIn(last('window-note-dialog-4'), 862, 300, 1170, 340));
  const endClose = await typeAndClose(third.windowId, 1010, 320, ' EK6 sinyal', async () => third.kill('SIGTERM'));
  assert.ok(endClose < AUTOSAVE_MS, `the end came ${endClose} ms after the typing`);
  const thirdEnd = await endStoring(third, ' EK6 sinyal');
  assert.deepEqual([thirdEnd.code, thirdEnd.signal], [0, null]);
  assert.equal(storedNote(env, USER.id, 'p-a'), '\u2060EK3 kapanis EK4 rapor penceresi EK5 son EK6 sinyal');
});
