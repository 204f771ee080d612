// The page's speed in Chromium through the harness (run inside scripts/with-test-env after the build):
//   - bundle size of the built page, raw and brotli;
//   - first frame with a saved sign-in: from the start of a reload to the frame's menu being in the document;
//   - click-to-paint: from a click on a menu entry to the next painted frame;
//   - with a display (Xvfb) and the built programs: the real window's first frame with a saved sign-in, from the
//     program's start to the frame's sidebar colour standing in the window's pixels, as a person sees it, beside
//     the same for the least WebKitGTK program that shows a page after one answered call (build/bench/
//     bench_window_floor), started alternately with it; the ratio of the two is the figure to compare.
// Goals: first frame under 1 s, click-to-paint at most 100 ms. Prints one JSON object.
//
//   scripts/with-test-env node bench/page/page_bench.mjs [--runs N] [--window-only]
// --window-only measures the real window alone (no bundle sizes, no Chromium).

import { execFile, execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { startHarness } from '../../ui/harness/harness.mjs';
import { launchBrowser, makeCertDir, newPage } from '../../ui/e2e/browser.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 15;
const windowOnly = process.argv.includes('--window-only');

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: +at(0.5).toFixed(1), p90: +at(0.9).toFixed(1), p95: +at(0.95).toFixed(1), max: +sorted.at(-1).toFixed(1), n: sorted.length };
};

function bundleSizes() {
  const dir = path.join(repo, 'ui/dist/assets');
  const out = {};
  for (const name of fs.readdirSync(dir)) {
    const raw = fs.readFileSync(path.join(dir, name));
    const kind = path.extname(name).slice(1);
    out[kind] ??= { raw: 0, brotli: 0 };
    out[kind].raw += raw.length;
    out[kind].brotli += zlib.brotliCompressSync(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  return out;
}

// One pixel of a window, read from an xwd dump without decoding the rest of the image.
function windowPixel(windowId, x, y) {
  const buf = execFileSync('xwd', ['-silent', '-id', String(windowId)], { maxBuffer: 64 << 20 });
  const u32 = (i) => buf.readUInt32BE(i * 4);
  const step = u32(11) / 8;
  const at = u32(0) + u32(19) * 12 + y * u32(12) + x * step;
  if (at + step > buf.length) return null;
  const value = u32(7) === 0 ? buf.readUIntLE(at, step) : buf.readUIntBE(at, step);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255].join();
}

const xdotool = (...args) =>
  new Promise((resolve) => execFile('xdotool', args, { timeout: 30_000 }, (err, out) => resolve(err ? '' : out.trim())));

// The real window: one sign-in typed into it (saved for the later starts), then `runs` starts from exec to the
// frame's sidebar colour at (100, 400) of the 1200 × 800 window.
async function realWindowFirstFrame(user) {
  const program = path.join(repo, 'build/src/helvo');
  const floorProgram = path.join(repo, 'build/bench/bench_window_floor');
  if (!process.env.DISPLAY || !fs.existsSync(program) || !fs.existsSync(floorProgram)) {
    return { skipped: 'no display or no built program' };
  }
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-bench-window-'));
  const certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-bench-window-cert-'));
  const standin = createRequire(import.meta.url)(path.join(repo, 'cloud-standin/server.js'));
  const cloud = await standin.start({ seed: { users: [user] }, certDir });
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_DATA_HOME: path.join(home, '.local/share'),
    HELVO_OUTPUT_ROOT: path.join(home, 'outputs'),
    HELVO_CLOUD_STANDIN: `http://127.0.0.1:${cloud.port}`,
    HELVO_CLOUD_STANDIN_CERT: cloud.certPath,
  };
  const sidebar = '234,238,241';
  const start = async (t0, which = program) => {
    // With HELVO_BENCH_TRACE=1 each start's wall-clock time is printed, to line it up with the program's own log.
    if (process.env.HELVO_BENCH_TRACE) console.error(`spawn ${path.basename(which)} at ${Date.now()}`);
    const helvo = spawn(which, [], { env, stdio: 'ignore' });
    const exited = new Promise((r) => helvo.on('exit', r));
    let windowId = '';
    let frameAt;
    let lastColour = null;
    let seenRequests = cloud.state.log.length;
    for (const end = Date.now() + 30_000; Date.now() < end; ) {
      // With HELVO_BENCH_TRACE=1 the cloud requests are printed as they arrive, too.
      for (; process.env.HELVO_BENCH_TRACE && seenRequests < cloud.state.log.length; seenRequests++) {
        console.error(`cloud ${(performance.now() - (t0 ?? 0)).toFixed(0)} ms: ${cloud.state.log[seenRequests].path}`);
      }
      if (!windowId) windowId = (await xdotool('search', '--onlyvisible', '--pid', String(helvo.pid), '--name', '^Helvo$')).split('\n')[0];
      else {
        let colour = null;
        try {
          colour = windowPixel(windowId, 100, 400);
        } catch {}
        // HELVO_BENCH_TRACE=1 prints each colour change of the watched pixel with its time from the start.
        if (process.env.HELVO_BENCH_TRACE && colour !== lastColour) {
          console.error(`${path.basename(which)} ${(performance.now() - (t0 ?? 0)).toFixed(0)} ms: ${colour}`);
          lastColour = colour;
        }
        if (colour === sidebar) {
          frameAt = performance.now() - t0;
          break;
        }
        if (colour === '243,245,247' && t0 === undefined) return { helvo, exited, windowId, signIn: true };
      }
      await new Promise((r) => setTimeout(r, 2));
    }
    // A start that never showed the frame leaves its window's picture behind (HELVO_BENCH_TRACE=1), to see why.
    if (process.env.HELVO_BENCH_TRACE && frameAt === undefined && windowId) {
      const dump = path.join(os.tmpdir(), `helvo-bench-window-${Date.now()}.xwd`);
      try {
        fs.writeFileSync(dump, execFileSync('xwd', ['-silent', '-id', String(windowId)], { maxBuffer: 64 << 20 }));
        console.error(`no frame: the window is in ${dump}`);
      } catch {}
    }
    return { helvo, exited, windowId, frameAt };
  };
  // Ends a start and waits until its web and network processes are gone too, so that the next start neither shares
  // the CPU with them nor meets their open storage.
  const stop = async ({ helvo, exited }) => {
    let children = [];
    try {
      children = execFileSync('pgrep', ['-P', String(helvo.pid)], { encoding: 'utf8' }).split('\n').filter(Boolean).map(Number);
    } catch {}
    helvo.kill('SIGTERM');
    await exited;
    const alive = (pid) => {
      try {
        process.kill(pid, 0);
        return true;
      } catch {
        return false;
      }
    };
    for (const end = Date.now() + 10_000; children.some(alive) && Date.now() < end; ) await new Promise((r) => setTimeout(r, 10));
  };
  try {
    // The first start shows the sign-in: typed as a user would; the data-protection notice is closed.
    const first = await start(undefined);
    if (!first.signIn) return { skipped: 'the sign-in screen did not appear' };
    await xdotool('windowfocus', '--sync', first.windowId);
    await xdotool('mousemove', '--window', first.windowId, '600', '329', 'click', '1');
    await xdotool('type', '--delay', '20', user.email);
    await xdotool('key', 'Tab');
    await xdotool('type', '--delay', '20', user.password);
    await xdotool('key', 'Return');
    let framed = false;
    for (const end = Date.now() + 30_000; !framed && Date.now() < end; ) {
      await new Promise((r) => setTimeout(r, 200));
      framed = windowPixel(first.windowId, 100, 400) === sidebar;
      if (!framed) await xdotool('key', 'Escape');
    }
    // The web view writes the page's stored values (the notice's acknowledgement among them) a moment after they
    // change; a start ended at once can lose them, and every later start would then show the notice over the frame.
    if (framed) await new Promise((r) => setTimeout(r, 3000));
    await stop(first);
    if (!framed) return { skipped: 'the typed sign-in did not reach the frame' };
    const times = [];
    const floor = [];
    for (let i = 0; i < runs; i++) {
      const bare = await start(performance.now(), floorProgram);
      await stop(bare);
      const run = await start(performance.now());
      await stop(run);
      if (run.frameAt === undefined || bare.frameAt === undefined) return { skipped: 'a start did not reach the frame' };
      times.push(run.frameAt);
      floor.push(bare.frameAt);
    }
    const helvo = stats(times);
    const minimal = stats(floor);
    return {
      helvo,
      minimalHost: minimal,
      ratioMedian: +(helvo.median / minimal.median).toFixed(2),
      ratioP95: +(helvo.p95 / minimal.p95).toFixed(2),
    };
  } finally {
    await cloud.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(certDir, { recursive: true, force: true });
  }
}

const user = { id: 'u-bench', email: 'bench@hastane.test', password: 'Olcum-Parolasi-2026', firstName: 'Ölçüm', lastName: 'Hekim' };
if (windowOnly) {
  console.log(JSON.stringify({ realWindowFirstFrameWithSavedSignInMs: await realWindowFirstFrame(user) }, null, 2));
  process.exit(0);
}
const result = { bundle: bundleSizes() };
const harness = await startHarness({ seed: { users: [user] }, certDir: makeCertDir() });
const browser = await launchBrowser(harness.cloudSpki);
try {
  const { page } = await newPage(browser, harness);
  // Notes the moment the frame's menu enters the document.
  await page.addInitScript(() => {
    new MutationObserver((_m, observer) => {
      if (document.querySelector('nav[aria-label="Ana menü"]')) {
        window.__frameAt = performance.now();
        observer.disconnect();
      }
    }).observe(document, { childList: true, subtree: true });
  });
  await page.goto(harness.url);
  await page.getByLabel('Email adresiniz').fill(user.email);
  await page.getByLabel('Parolanız').fill(user.password);
  await page.getByRole('button', { name: 'Giriş Yap' }).click();
  const signedIn = await page
    .getByRole('navigation', { name: 'Ana menü' })
    .waitFor({ timeout: 10_000 })
    .then(() => true, () => false);
  if (!signedIn) {
    result.skipped = 'sign-in did not reach the frame (account commands not served?)';
  } else {
    const firstFrame = [];
    for (let i = 0; i < runs; i++) {
      await page.reload();
      await page.waitForFunction(() => window.__frameAt !== undefined);
      firstFrame.push(await page.evaluate(() => window.__frameAt));
    }
    result.firstFrameWithSavedSignInMs = stats(firstFrame);

    const clicks = await page.evaluate(async (n) => {
      const entries = [...document.querySelectorAll('nav[aria-label="Ana menü"] .nav-entry')];
      const nextPaint = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const out = [];
      for (let i = 0; i < n * entries.length; i++) {
        const t0 = performance.now();
        entries[i % entries.length].click();
        await nextPaint();
        out.push(performance.now() - t0);
      }
      return out;
    }, runs);
    result.clickToPaintMs = stats(clicks);
  }
} finally {
  await browser.close();
  await harness.close();
}
result.realWindowFirstFrameWithSavedSignInMs = await realWindowFirstFrame(user);
console.log(JSON.stringify(result, null, 2));
