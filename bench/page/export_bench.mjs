// The report export of a 40-patient run in Chromium: the off-screen render of the printable report (two frames and
// the 350 ms settling wait included), masking every identity, building the page and writing it. The viewer's own
// patient body is stood in for by a small body with a wide table, so these are the export's own costs. Prints one
// JSON object.
//
//   scripts/with-test-env node bench/page/export_bench.mjs [--runs N] [--patients N]

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { CHROMIUM } from '../../ui/e2e/browser.mjs';

const arg = (name, d) => Number(process.argv[process.argv.indexOf(name) + 1]) || d;
const runs = arg('--runs', 10);
const patients = arg('--patients', 40);
const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-export-bench-'));
// The page's own packages (this file lives outside ui/).
const fromUi = createRequire(path.join(ui, 'package.json'));
const { chromium } = fromUi('playwright-core');
const { build } = await import(pathToFileURL(fromUi.resolve('vite')).href);

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: +at(0.5).toFixed(1), p95: +at(0.95).toFixed(1), max: +sorted.at(-1).toFixed(1), n: sorted.length };
};

const out = path.join(tmp, 'bundle');
await build({
  configFile: path.join(ui, 'vite.config.ts'),
  root: ui,
  logLevel: 'error',
  define: { 'process.env.NODE_ENV': JSON.stringify('production') },
  build: {
    outDir: out,
    emptyOutDir: true,
    lib: { entry: path.join(ui, 'e2e/fixtures/exportSample.tsx'), formats: ['iife'], name: 'HelvoExport', fileName: () => 'export.js' },
    cssCodeSplit: false,
  },
});
const script = fs.readFileSync(path.join(out, 'export.js'), 'utf8');
const cssFile = fs.readdirSync(out).find((f) => f.endsWith('.css'));
const css = cssFile ? fs.readFileSync(path.join(out, cssFile), 'utf8') : '';

const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
await page.setContent('<!doctype html><html lang="tr"><head></head><body></body></html>');
await page.addStyleTag({ content: css });
await page.addScriptTag({ content: script });

const render = [];
const mask = [];
const doc = [];
const write = [];
const total = [];
let bytes = 0;
for (let i = 0; i < runs; i++) {
  const r = await page.evaluate((n) => window.HelvoExport.makeTimed(n).then((x) => ({ ...x, html: x.html })), patients);
  const w0 = performance.now();
  fs.writeFileSync(path.join(tmp, 'rapor.html'), r.html);
  const w = performance.now() - w0;
  render.push(r.renderMs);
  mask.push(r.maskMs);
  doc.push(r.buildMs);
  write.push(w);
  total.push(r.renderMs + r.maskMs + r.buildMs + w);
  bytes = Buffer.byteLength(r.html);
}
await browser.close();
fs.rmSync(tmp, { recursive: true, force: true });
console.log(
  JSON.stringify({
    patients,
    documentBytes: bytes,
    renderMs: stats(render),
    maskMs: stats(mask),
    buildMs: stats(doc),
    writeMs: stats(write),
    totalMs: stats(total),
  }),
);
