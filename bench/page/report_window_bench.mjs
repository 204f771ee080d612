// The report window in the real window (run inside scripts/with-test-env after the build): a seeded run's report is
// opened from the page as a clinician does it (Vizitler, the run's row under "Raporlar ve çıktılar", then
// "⧉ Yeni pencere" in the report's dialog), and timed from the click to the first frame of the new window whose
// pixels show the first patient's name, as a person sees it (build/bench/bench_window_probe clicks and reads the
// pixels). Beside it, in the same run and taking turns with it, the floor: the least WebKitGTK program that opens a
// second view in its own process and draws a name and a table after one answered call (bench_window_floor
// --second-view), timed the same way. Each window is closed before the next opening, once its web process has
// ended and helvo's view for its next window has started (each opening then starts as a clinician's would, minutes
// after the last one). Then the main window's first frame with a saved sign-in against its own floor (as page_bench.mjs
// --window-only measures it).
// Goals: report window median at most 1.5 × its floor, p95 at most 2 ×. Prints one JSON line.
//
//   HELVO_BENCH_CPUS=6,7 scripts/with-test-env node bench/page/report_window_bench.mjs [--runs N] [--shots DIR]
// --report-only leaves out the main window's first frame. --shots DIR keeps pictures of the main window's frame, the report dialog, the report window and the floor's
// second view (to compare two builds pixel for pixel).

import { execFile } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { seedUserVisitRun } from "../../ui/e2e/visitRun.mjs";
import { grabWindow, pixel } from "../../ui/e2e/xwd.mjs";
import {
  childrenSettle,
  floorProgram,
  launch,
  privateWorld,
  program,
  realWindowFirstFrame,
  repo,
  signInTyped,
  sleep,
  stats,
  stop,
  SIDEBAR,
  webProcesses,
  xdotool,
} from "./real_window.mjs";

const arg = (name) =>
  process.argv.includes(name)
    ? process.argv[process.argv.indexOf(name) + 1]
    : undefined;
const runs = Number(arg("--runs")) || 12;
const shots = arg("--shots");
const probeProgram = path.join(repo, "build/bench/bench_window_probe");
const user = {
  id: "u-bench",
  email: "bench@hastane.test",
  password: "Olcum-Parolasi-2026",
  firstName: "Ölçüm",
  lastName: "Hekim",
};

// Where the name stands: in helvo's report window, the selected patient's heading; in the floor's, its heading.
const REPORT = {
  title: "Rapor — ",
  button: [1000, 74],
  rect: [210, 170, 854, 54],
};
const FLOOR = {
  title: "Rapor — taban",
  button: [600, 400],
  rect: [32, 24, 300, 30],
};

const probe = (...args) =>
  new Promise((resolve, reject) =>
    execFile(
      probeProgram,
      args.map(String),
      { timeout: 40_000 },
      (err, out, errText) =>
        err
          ? reject(new Error(errText || err.message))
          : resolve(out.trim() ? JSON.parse(out) : null),
    ),
  );

// A picture for --shots, once the pointer is off the window and hover effects and scroll bars have faded.
async function shot(windowId, name) {
  if (!shots) return;
  await xdotool("mousemove", "2", "2");
  await sleep(3000);
  grabWindow(windowId, path.join(shots, `${name}.png`));
}

const inkIn = (image, x0, y0, x1, y1) => {
  for (let y = y0; y < y1; y++)
    for (let x = x0; x < x1; x++)
      if (pixel(image, x, y).every((v) => v < 120)) return true;
  return false;
};

async function until(what, check, ms = 30_000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    const value = await check();
    if (value) return value;
  }
  throw new Error(`timed out waiting for ${what}`);
}

const mainGrab = (windowId) =>
  grabWindow(windowId, path.join(os.tmpdir(), "helvo-bench-report-main.png"));
const clickAt = (windowId, x, y) =>
  xdotool(
    "mousemove",
    "--window",
    windowId,
    String(x),
    String(y),
    "click",
    "1",
  );

// From the signed-in frame to the visit list with the run's row under "Raporlar ve çıktılar".
async function openVisitList(windowId) {
  await xdotool("windowraise", windowId);
  // The data-protection notice may still stand over the frame after the first sign-in: closed as a user would.
  await until("the frame without the notice", async () => {
    const clear = pixel(mainGrab(windowId), 100, 400).join() === SIDEBAR;
    if (!clear) await xdotool("key", "Escape");
    return clear;
  });
  await shot(windowId, "main-frame");
  await until("the visit list", async () => {
    await clickAt(windowId, 80, 210);
    await sleep(300);
    return pixel(mainGrab(windowId), 200, 85).join() === SIDEBAR;
  });
  await until("the report row", () =>
    inkIn(mainGrab(windowId), 320, 350, 410, 370),
  );
}

// The run's row, until its report dialog shows the first patient ("⧉ Yeni pencere" closes the dialog, so each
// opening starts here).
async function openReportDialog(windowId) {
  await xdotool("windowraise", windowId);
  await clickAt(windowId, 365, 360);
  await xdotool("mousemove", "--window", windowId, "4", "790");
  await until(
    "the report dialog",
    () => pixel(mainGrab(windowId), 8, 400).join() !== SIDEBAR,
  );
  await until("the first patient", () =>
    inkIn(mainGrab(windowId), 268, 240, 400, 262),
  );
  await sleep(500);
  if (shots && !fs.existsSync(path.join(shots, "main-report-dialog.png")))
    await shot(windowId, "main-report-dialog");
}

// One opening: the click, the window's pixels, then the window closed and its web process gone.
async function openOnce(target, windowId, pid, reference, learn) {
  if (target === REPORT) await openReportDialog(windowId);
  const before = webProcesses(pid).length;
  const [x, y] = target.button;
  let result;
  try {
    result = await probe(
      "open",
      windowId,
      x,
      y,
      target.title,
      ...target.rect,
      learn ? "--learn" : "--expect",
      reference,
    );
  } catch (err) {
    // What the clicked window showed, to see why.
    grabWindow(
      windowId,
      path.join(os.tmpdir(), "helvo-bench-report-failed.png"),
    );
    throw new Error(
      `${target.title}: ${err.message.trim()} (the clicked window is in ${os.tmpdir()}/helvo-bench-report-failed.png)`,
    );
  }
  // HELVO_BENCH_TRACE=1 prints each opening's times: to the window on the display and to the pixels.
  if (process.env.HELVO_BENCH_TRACE)
    console.error(`${target.title}: ${JSON.stringify(result)}`);
  if (learn) {
    await shot(
      result.window,
      target === REPORT ? "report-window" : "floor-second-view",
    );
    if (target === REPORT) await shot(windowId, "main-after-report-window");
  }
  const open = webProcesses(pid);
  await probe("close", result.window);
  await childrenSettle(pid, before, open);
  await sleep(200);
  return result;
}

async function reportWindowFigures() {
  if (
    !process.env.DISPLAY ||
    ![program, floorProgram, probeProgram].every((p) => fs.existsSync(p))
  ) {
    return { skipped: "no display or no built program" };
  }
  if (shots) fs.mkdirSync(shots, { recursive: true });
  const world = await privateWorld(user, (env) =>
    seedUserVisitRun(env.XDG_CONFIG_HOME, user.id),
  );
  const refs = fs.mkdtempSync(
    path.join(os.tmpdir(), "helvo-bench-report-ref-"),
  );
  let helvo;
  let floor;
  try {
    helvo = await signInTyped(world, user);
    if (!helvo) return { skipped: "the typed sign-in did not reach the frame" };
    await openVisitList(helvo.windowId);
    const floorChild = launch(floorProgram, ["--second-view"], world.env);
    floor = {
      child: floorChild,
      exited: new Promise((r) => floorChild.on("exit", r)),
    };
    floor.windowId = await until(
      "the floor window",
      async () =>
        (
          await xdotool(
            "search",
            "--all",
            "--onlyvisible",
            "--pid",
            String(floorChild.pid),
            "--name",
            "^Helvo$",
          )
        ).split("\n")[0],
    );
    await sleep(1000);
    const reportRef = path.join(refs, "report.rgb");
    const floorRef = path.join(refs, "floor.rgb");
    // The pixels to wait for, learnt once each (an opening that is also the warm-up).
    await openOnce(REPORT, helvo.windowId, helvo.child.pid, reportRef, true);
    await openOnce(FLOOR, floor.windowId, floorChild.pid, floorRef, true);
    const report = [];
    const floorTimes = [];
    for (let i = 0; i < runs; i++) {
      const pair = [
        async () =>
          report.push(
            (
              await openOnce(
                REPORT,
                helvo.windowId,
                helvo.child.pid,
                reportRef,
                false,
              )
            ).ms,
          ),
        async () =>
          floorTimes.push(
            (
              await openOnce(
                FLOOR,
                floor.windowId,
                floorChild.pid,
                floorRef,
                false,
              )
            ).ms,
          ),
      ];
      // Turns alternate, so that neither always follows the other.
      for (const step of i % 2 ? pair.reverse() : pair) await step();
    }
    return { report: stats(report), floor: stats(floorTimes) };
  } finally {
    if (floor) await stop(floor);
    if (helvo) await stop(helvo);
    await world.close();
    fs.rmSync(refs, { recursive: true, force: true });
  }
}

const opened = await reportWindowFigures();
const main = process.argv.includes("--report-only")
  ? { skipped: "--report-only" }
  : await realWindowFirstFrame(user, runs);
const line = { runs, cpus: process.env.HELVO_BENCH_CPUS ?? null };
if (opened.skipped) line.report_window_skipped = opened.skipped;
else {
  Object.assign(line, {
    report_open_ms_median: opened.report.median,
    report_open_ms_p95: opened.report.p95,
    floor_open_ms_median: opened.floor.median,
    floor_open_ms_p95: opened.floor.p95,
    report_ratio_median: +(opened.report.median / opened.floor.median).toFixed(
      2,
    ),
    report_ratio_p95: +(opened.report.p95 / opened.floor.p95).toFixed(2),
  });
}
if (main.skipped) line.first_frame_skipped = main.skipped;
else {
  Object.assign(line, {
    first_frame_ms_median: main.helvo.median,
    first_frame_floor_ms_median: main.minimalHost.median,
    first_frame_ratio: main.ratioMedian,
    first_frame_ratio_p95: main.ratioP95,
    first_frame_retried: main.retried,
  });
}
console.log(JSON.stringify(line));
