// The report export of a 40-patient run in Chromium: the off-screen render of the printable report with the
// viewer's own patient body (until every part of it is drawn), masking every identity in the
// rendered tree, building the page (its script's hash included) and writing it. Each patient's visit is one of the
// page's test run's visits; drawn and masked in steps, as the export does, with the longest stretch the page could
// not answer a click. Prints one JSON object. Then the viewer with the notes drawer open: click-to-paint of a
// patient switch and of toolbar actions. `--throttle N` runs the export with the page N times slower (an old
// hospital desktop). The export asks helvo-bridge's Turkish dictionary once, as the dialog does (its questions
// and the round trip: `dictionaryMs`); `--no-dictionary` leaves it out. Before that it asks how the program reads
// the letters the page does not read itself and the month words of every language (the words collected from the
// records and the drawing, and the round trips: `readingMs`).
//
//   scripts/with-test-env node bench/page/export_bench.mjs [--runs N] [--patients N] [--throttle N] [--no-dictionary]

import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import {
  AYSE,
  CHROMIUM,
  PASSWORD,
  launchBrowser,
  makeCertDir,
  menu,
  newPage,
  signIn,
} from "../../ui/e2e/browser.mjs";
import { startHarness } from "../../ui/harness/harness.mjs";
import { buildSample } from "../../ui/e2e/sampleBundle.mjs";

const arg = (name, d) =>
  Number(process.argv[process.argv.indexOf(name) + 1]) || d;
const runs = arg("--runs", 10);
const patients = arg("--patients", 40);
const throttle = arg("--throttle", 1);
const ui = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../ui",
);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "helvo-export-bench-"));
// The page's own packages (this file lives outside ui/).
const fromUi = createRequire(path.join(ui, "package.json"));
const { chromium } = fromUi("playwright-core");

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) =>
    sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return {
    median: +at(0.5).toFixed(1),
    p95: +at(0.95).toFixed(1),
    max: +sorted.at(-1).toFixed(1),
    n: sorted.length,
  };
};

const out = path.join(tmp, "bundle");
const { script, css } = await buildSample("exportReport", "HelvoExport", out);

const h = await startHarness({
  seed: { users: [AYSE] },
  certDir: makeCertDir(),
});
const dictionary = !process.argv.includes("--no-dictionary");
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  headless: true,
  args: ["--no-sandbox", "--disable-gpu"],
});
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
if (dictionary)
  await page.exposeFunction("lookUpWords", (words) =>
    h.command("dictionary_words", { words }),
  );
// the program's reading of letters and month words, asked as the export asks them
await page.exposeFunction("foldWords", (words) =>
  h.command("fold_words", { words }),
);
await page.exposeFunction("calendarWords", () =>
  h.command("calendar_words", {}),
);
await page.setContent(
  '<!doctype html><html lang="tr"><head></head><body></body></html>',
);
await page.addStyleTag({ content: css });
await page.addScriptTag({ content: script });
if (throttle > 1)
  await (
    await page.context().newCDPSession(page)
  ).send("Emulation.setCPUThrottlingRate", { rate: throttle });

const render = [];
const dictionaryMs = [];
const readingMs = [];
let questions = 0;
const mask = [];
const doc = [];
const write = [];
const total = [];
const busy = [];
let bytes = 0;
for (let i = 0; i < runs; i++) {
  const r = await page.evaluate(
    (n) =>
      window.HelvoExport.makeTimed(n).then((x) => ({ ...x, html: x.html })),
    patients,
  );
  const w0 = performance.now();
  fs.writeFileSync(path.join(tmp, "rapor.html"), r.html);
  const w = performance.now() - w0;
  render.push(r.renderMs);
  dictionaryMs.push(r.dictionaryMs);
  readingMs.push(r.readingMs);
  questions = r.questions;
  mask.push(r.maskMs);
  doc.push(r.buildMs);
  write.push(w);
  total.push(r.renderMs + r.maskMs + r.buildMs + w);
  busy.push(r.longestBusyMs);
  bytes = Buffer.byteLength(r.html);
}
await browser.close();
fs.rmSync(tmp, { recursive: true, force: true });

// The viewer itself over the harness: the same number of patients (each with the sample visit), the notes drawer
// open. Click-to-paint of moving to the next patient (until its report and its note stand) and of the notes
// toolbar's bold and the header's layout switch; goal: p95 at most 100 ms.
const visit = JSON.parse(
  fs.readFileSync(path.join(ui, "src/report/testdata/visit-run.json"), "utf8"),
).patients["p-a"].visit;
const ids = Array.from({ length: patients }, (_, i) => `b${i + 1}`);
const notes = new Map(
  ids.map((id, i) => [
    id,
    `**Plan** hasta ${i + 1}\n- Hb kontrol\n- CRP yarın`,
  ]),
);
h.override("run_read_meta", () => ({
  automationId: "bench",
  startedAt: "2026-03-12T21:00:00Z",
  scope: { unit: "Dahiliye YB" },
}));
h.override("run_read_patient_ids", () => ids);
h.override("index_read", () =>
  Object.fromEntries(ids.map((id, i) => [id, { ad: `Hasta ${i + 1}` }])),
);
h.override("patient_read_visit", ({ id }) => (ids.includes(id) ? visit : null));
h.override("patient_read_meta", ({ id }) => ({
  ad: `Hasta ${ids.indexOf(id) + 1}`,
  oda: String(ids.indexOf(id) + 1),
  yatak: "1",
}));
h.override("verification_read", () => null);
h.override("note_read", ({ patientId }) => notes.get(patientId) ?? null);
h.override(
  "note_write",
  ({ patientId, text }) => (notes.set(patientId, text), null),
);
const viewerBrowser = await launchBrowser(h.cloudSpki);
const viewer = {};
try {
  const { page: vp } = await newPage(viewerBrowser, h, {
    width: 1400,
    height: 900,
  });
  await vp.addInitScript(() =>
    localStorage.setItem("helvo:notes-drawer-collapsed", "0"),
  );
  // the notes are the signed-in clinician's: the viewer reads them only once the program serves her
  await vp.goto(h.url);
  await signIn(vp, AYSE.email, PASSWORD);
  await menu(vp).waitFor();
  await vp.goto(`${h.url}?reportRun=bench`);
  await vp.getByRole("textbox", { name: /Doktor notu/ }).waitFor();
  const measure = (action) =>
    vp.evaluate(
      async ({ action, n }) => {
        const frame = () =>
          new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        const button = (text) =>
          [...document.querySelectorAll("button")].find(
            (b) => b.textContent === text,
          );
        const heading = () =>
          document.querySelector(".patient-header h2")?.textContent;
        const area = () => document.querySelector(".notes-editor__area");
        const out = [];
        const reportOnly = [];
        for (let i = 0; i < n; i++) {
          let click;
          let done;
          let reportDone = null;
          if (action === "patient" || action === "closed") {
            const next = button("Sonraki →");
            if (next.disabled) {
              // at the end of the list: back to the first patient unmeasured
              document.querySelector(".report-list-item").click();
              while (
                action === "patient" &&
                area()?.getAttribute("contenteditable") !== "true"
              )
                await frame();
              await frame();
              i -= 1;
              continue;
            }
            const name = next.title.replace(" →", "");
            click = () => next.click();
            reportDone = () => heading() === name;
            done = () =>
              heading() === name &&
              (action === "closed" ||
                (document.querySelector(".notes-editor__patient")
                  ?.textContent === `— ${name}` &&
                  area()?.textContent.includes(name.toLocaleLowerCase("tr"))));
          } else if (action === "bold") {
            const range = document.createRange();
            range.selectNodeContents(area());
            document.getSelection().removeAllRanges();
            document.getSelection().addRange(range);
            const bold = document.querySelector(
              '.notes-editor__toolbar button[title="Kalın (Ctrl+B)"]',
            );
            const before = bold.getAttribute("aria-pressed");
            click = () => bold.click();
            done = () => bold.getAttribute("aria-pressed") !== before;
          } else {
            const picker = document.querySelector(
              ".report-layout-picker > button",
            );
            picker.click();
            await frame();
            const items = [
              ...document.querySelectorAll(
                '.report-layout-menu [role="menuitemradio"]',
              ),
            ];
            const target = items.find(
              (b) => b.getAttribute("aria-checked") !== "true",
            );
            const want = target.textContent.includes("Çift")
              ? ".report-two-col"
              : ".report-classic";
            click = () => target.click();
            done = () =>
              document.querySelector(want) &&
              !document.querySelector(".report-layout-menu");
          }
          const t0 = performance.now();
          click();
          let reportAt = null;
          do {
            await frame();
            if (reportDone && reportAt === null && reportDone())
              reportAt = performance.now() - t0;
          } while (!done() && performance.now() - t0 < 5000);
          out.push(performance.now() - t0);
          if (reportAt !== null) reportOnly.push(reportAt);
          await new Promise((r) => setTimeout(r, 50));
        }
        return action === "patient" || action === "closed"
          ? { out, reportOnly }
          : out;
      },
      { action, n: Math.max(runs, 20) },
    );
  const moved = await measure("patient");
  // until the next patient's report and the editor's name stand / until its note is in the editor as well
  viewer.nextPatientReportMs = stats(moved.reportOnly);
  viewer.nextPatientWithNoteMs = stats(moved.out);
  viewer.notesBoldMs = stats(await measure("bold"));
  viewer.layoutSwitchMs = stats(await measure("layout"));
  // the same move with the drawer closed, for comparison
  await vp.evaluate(() =>
    localStorage.setItem("helvo:notes-drawer-collapsed", "1"),
  );
  await vp.addInitScript(() =>
    localStorage.setItem("helvo:notes-drawer-collapsed", "1"),
  );
  await vp.reload();
  await vp.getByRole("button", { name: "▼ Notlar" }).waitFor();
  viewer.nextPatientDrawerClosedMs = stats((await measure("closed")).out);
} finally {
  await viewerBrowser.close();
  await h.close();
}

console.log(
  JSON.stringify({
    patients,
    throttle,
    documentBytes: bytes,
    renderMs: stats(render),
    // the questions to the dictionary and their answer (none without it)
    dictionaryQuestions: questions,
    dictionaryMs: stats(dictionaryMs),
    readingMs: stats(readingMs),
    maskMs: stats(mask),
    buildMs: stats(doc),
    writeMs: stats(write),
    totalMs: stats(total),
    // the longest the page could not answer a click during one export
    longestBusyMs: stats(busy),
    viewer,
  }),
);
