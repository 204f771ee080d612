// The real window for the page benchmarks (run inside scripts/with-test-env, with the built programs): helvo under
// Xvfb in a private home, signed in once by typing as a user would, started and ended as a person does, and timed by
// the window's own pixels. With HELVO_BENCH_CPUS (a taskset CPU list, e.g. "6,7") helvo and the floor programs run
// on those CPUs only, away from the benchmark and other work on the machine.

import { execFile, execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { privateHomeEnv, standinEnv } from '../../ui/harness/harness.mjs';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// HELVO_BUILD names another build's folder for helvo itself (to compare two builds); the floors and the probe
// always come from this checkout's build.
export const program = path.join(path.resolve(process.env.HELVO_BUILD ?? path.join(repo, 'build')), 'src/helvo');
export const floorProgram = path.join(repo, 'build/bench/bench_window_floor');
export const SIDEBAR = '234,238,241';
const PAGE_GREY = '243,245,247';

export const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: +at(0.5).toFixed(1), p90: +at(0.9).toFixed(1), p95: +at(0.95).toFixed(1), max: +sorted.at(-1).toFixed(1), n: sorted.length };
};

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// One pixel of a window, read from an xwd dump without decoding the rest of the image. The dump is awaited, never
// waited for in place: the cloud stand-in answers from this process, and a synchronous dump (tens of milliseconds
// each, taken every few) held back its TLS handshakes and answers, so that the signed-in start waited on the
// benchmark rather than on the program.
export async function windowPixel(windowId, x, y) {
  const buf = await new Promise((resolve, reject) =>
    execFile('xwd', ['-silent', '-id', String(windowId)], { encoding: 'buffer', maxBuffer: 64 << 20 }, (err, out) =>
      err ? reject(err) : resolve(out),
    ),
  );
  const u32 = (i) => buf.readUInt32BE(i * 4);
  const step = u32(11) / 8;
  const at = u32(0) + u32(19) * 12 + y * u32(12) + x * step;
  if (at + step > buf.length) return null;
  const value = u32(7) === 0 ? buf.readUIntLE(at, step) : buf.readUIntBE(at, step);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255].join();
}

export const xdotool = (...args) =>
  new Promise((resolve) => execFile('xdotool', args, { timeout: 30_000 }, (err, out) => resolve(err ? '' : out.trim())));

// Without a GPU render node helvo draws its windows through shared memory, not DMA-BUF (webkit_window_host.cpp);
// the floors draw the same way, or they would pay for a path helvo does not take.
const renderNode = () => {
  try {
    return fs.readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
  } catch {
    return false;
  }
};

// Starts a program, pinned to HELVO_BENCH_CPUS when set (taskset execs it: the pid is the program's own).
export function launch(which, args, env) {
  const cpus = process.env.HELVO_BENCH_CPUS;
  const drawing = renderNode() ? env : { WEBKIT_DISABLE_DMABUF_RENDERER: '1', ...env };
  const options = { env: drawing, stdio: 'ignore' };
  return cpus ? spawn('taskset', ['-c', cpus, which, ...args], options) : spawn(which, args, options);
}

// The process's children, or those of them named `name` alone.
const childrenOf = (pid, name) => {
  const only = name ? ['-x', name] : [];
  try {
    const found = execFileSync('pgrep', ['-P', String(pid), ...only], { encoding: 'utf8' });
    return found.split('\n').filter(Boolean).map(Number);
  } catch {
    return [];
  }
};

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

// Ends a start and waits until its web and network processes are gone too, so that the next start neither shares
// the CPU with them nor meets their open storage.
export async function stop({ child, exited }) {
  const children = childrenOf(child.pid);
  child.kill('SIGTERM');
  await exited;
  for (const end = Date.now() + 10_000; children.some(alive) && Date.now() < end; ) await sleep(10);
}

// The processor time the process's children have used so far, in clock ticks.
const childTicks = (pid) =>
  childrenOf(pid).reduce((sum, child) => {
    try {
      const stat = fs.readFileSync(`/proc/${child}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      return sum + Number(fields[11]) + Number(fields[12]);
    } catch {
      return sum;
    }
  }, 0);

// The process's web processes (WebKit names them so, cut to 15 letters).
export const webProcesses = (pid) => childrenOf(pid, 'WebKitWebProces');

// After a window of the process has closed: waits until one of the web processes that ran while it was open
// (`open`) has ended, the process has at least `count` web processes again, and its children have used no processor
// time for 300 ms. The closed window's web process has then ended, and the view helvo makes ahead for its next
// window has started and gone idle.
export async function childrenSettle(pid, count, open) {
  const end = Date.now() + 10_000;
  const settled = () => open.some((p) => !alive(p)) && webProcesses(pid).length >= count;
  while (!settled() && Date.now() < end) await sleep(10);
  for (let quiet = 0, ticks = -1; quiet < 30 && Date.now() < end; await sleep(10)) {
    const now = childTicks(pid);
    quiet = now === ticks ? quiet + 1 : 0;
    ticks = now;
  }
}

// A private home for helvo and the cloud stand-in with `user`; `seed(home)` may write files before the first start.
export async function privateWorld(user, seed) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-bench-window-'));
  const certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-bench-window-cert-'));
  const standin = createRequire(import.meta.url)(path.join(repo, 'cloud-standin/server.js'));
  const cloud = await standin.start({ seed: { users: [user] }, certDir });
  const env = {
    ...process.env,
    ...privateHomeEnv(home),
    ...standinEnv(cloud),
  };
  seed?.(env);
  return {
    env,
    cloud,
    close: async () => {
      await cloud.close();
      fs.rmSync(home, { recursive: true, force: true });
      fs.rmSync(certDir, { recursive: true, force: true });
    },
  };
}

// One start of helvo (or a floor program) until the frame's sidebar colour stands at (100, 400) of its 1200 × 800
// window: `frameAt` is the time from `t0`. Without `t0` it stops at the sign-in screen instead (`signIn`).
export async function start(world, t0, which = program, args = []) {
  const { env, cloud } = world;
  // With HELVO_BENCH_TRACE=1 each start's wall-clock time is printed, to line it up with the program's own log.
  if (process.env.HELVO_BENCH_TRACE) console.error(`spawn ${path.basename(which)} at ${Date.now()}`);
  const child = launch(which, args, env);
  const exited = new Promise((r) => child.on('exit', r));
  let windowId = '';
  let frameAt;
  let lastColour = null;
  let seenRequests = cloud.state.log.length;
  for (const end = Date.now() + 30_000; Date.now() < end; ) {
    // With HELVO_BENCH_TRACE=1 the cloud requests are printed as they arrive, too.
    for (; process.env.HELVO_BENCH_TRACE && seenRequests < cloud.state.log.length; seenRequests++) {
      console.error(`cloud ${(performance.now() - (t0 ?? 0)).toFixed(0)} ms: ${cloud.state.log[seenRequests].path}`);
    }
    if (!windowId) windowId = (await xdotool('search', '--all', '--onlyvisible', '--pid', String(child.pid), '--name', '^Helvo$')).split('\n')[0];
    else {
      let colour = null;
      try {
        colour = await windowPixel(windowId, 100, 400);
      } catch {}
      // HELVO_BENCH_TRACE=1 prints each colour change of the watched pixel with its time from the start.
      if (process.env.HELVO_BENCH_TRACE && colour !== lastColour) {
        console.error(`${path.basename(which)} ${(performance.now() - (t0 ?? 0)).toFixed(0)} ms: ${colour}`);
        lastColour = colour;
      }
      if (colour === SIDEBAR) {
        frameAt = performance.now() - t0;
        break;
      }
      if (colour === PAGE_GREY && t0 === undefined) return { child, exited, windowId, signIn: true };
    }
    await sleep(2);
  }
  // A start that never showed the frame leaves its window's picture behind (HELVO_BENCH_TRACE=1), to see why.
  if (process.env.HELVO_BENCH_TRACE && frameAt === undefined && windowId) {
    const dump = path.join(os.tmpdir(), `helvo-bench-window-${Date.now()}.xwd`);
    try {
      fs.writeFileSync(dump, execFileSync('xwd', ['-silent', '-id', String(windowId)], { maxBuffer: 64 << 20 }));
      console.error(`no frame: the window is in ${dump}`);
    } catch {}
  }
  return { child, exited, windowId, frameAt };
}

// The first start shows the sign-in: typed as a user would; the data-protection notice is closed. Answers the
// running start with the frame shown, or null when the frame did not come.
export async function signInTyped(world, user) {
  const first = await start(world, undefined);
  if (!first.signIn) {
    await stop(first);
    return null;
  }
  await xdotool('windowfocus', '--sync', first.windowId);
  await xdotool('mousemove', '--window', first.windowId, '600', '329', 'click', '1');
  await xdotool('type', '--delay', '20', user.email);
  await xdotool('key', 'Tab');
  await xdotool('type', '--delay', '20', user.password);
  await xdotool('key', 'Return');
  let framed = false;
  for (const end = Date.now() + 30_000; !framed && Date.now() < end; ) {
    await sleep(200);
    framed = (await windowPixel(first.windowId, 100, 400)) === SIDEBAR;
    if (!framed) await xdotool('key', 'Escape');
  }
  // The web view writes the page's stored values (the notice's acknowledgement among them) a moment after they
  // change; a start ended at once can lose them, and every later start would then show the notice over the frame.
  if (framed) await sleep(3000);
  if (!framed) {
    await stop(first);
    return null;
  }
  return first;
}

// The real window's first frame with a saved sign-in: `runs` starts of helvo from exec to the frame's sidebar colour
// at (100, 400) of the 1200 × 800 window, each after a start of the least WebKitGTK program that shows a page after
// one answered call; the ratio of the two is the figure to compare.
export async function realWindowFirstFrame(user, runs) {
  if (!process.env.DISPLAY || !fs.existsSync(program) || !fs.existsSync(floorProgram)) {
    return { skipped: 'no display or no built program' };
  }
  const world = await privateWorld(user);
  try {
    const first = await signInTyped(world, user);
    if (!first) return { skipped: 'the typed sign-in did not reach the frame' };
    await stop(first);
    const times = [];
    const floor = [];
    // A pair whose start did not reach the frame within 30 s (a loaded machine) is run again, twice at most.
    let retried = 0;
    for (let i = 0; i < runs; i++) {
      for (let attempt = 0; ; attempt++) {
        const bare = await start(world, performance.now(), floorProgram);
        await stop(bare);
        const run = await start(world, performance.now());
        await stop(run);
        if (run.frameAt !== undefined && bare.frameAt !== undefined) {
          times.push(run.frameAt);
          floor.push(bare.frameAt);
          break;
        }
        if (attempt === 2) return { skipped: 'a start did not reach the frame three times' };
        retried++;
      }
    }
    const helvo = stats(times);
    const minimal = stats(floor);
    return {
      helvo,
      minimalHost: minimal,
      ratioMedian: +(helvo.median / minimal.median).toFixed(2),
      ratioP95: +(helvo.p95 / minimal.p95).toFixed(2),
      retried,
    };
  } finally {
    await world.close();
  }
}
