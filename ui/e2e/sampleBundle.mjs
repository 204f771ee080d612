// A page fixture (a .tsx under e2e/fixtures) built as one script and one style sheet with the page's own Vite
// configuration, for tests and benchmarks that drive a part of the page without the program behind it.

import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Builds `e2e/fixtures/<fixture>.tsx` into `outDir` as the global `name`; answers the script's and the sheet's text.
export async function buildSample(fixture, name, outDir) {
  // Vite as the page's own packages hold it, also for callers outside ui/ (the benchmarks).
  const { build } = await import(pathToFileURL(createRequire(path.join(ui, 'package.json')).resolve('vite')).href);
  await build({
    configFile: path.join(ui, 'vite.config.ts'),
    root: ui,
    logLevel: 'error',
    // A library build leaves React's mode switch to its user: this one is the production page's.
    define: { 'process.env.NODE_ENV': JSON.stringify('production') },
    build: {
      outDir,
      emptyOutDir: true,
      lib: {
        entry: path.join(ui, `e2e/fixtures/${fixture}.tsx`),
        formats: ['iife'],
        name,
        fileName: () => `${fixture}.js`,
      },
      cssCodeSplit: false,
    },
  });
  const script = fs.readFileSync(path.join(outDir, `${fixture}.js`), 'utf8');
  const cssFile = fs.readdirSync(outDir).find((f) => f.endsWith('.css'));
  const css = cssFile ? fs.readFileSync(path.join(outDir, cssFile), 'utf8') : '';
  return { script, css };
}
