import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { defineConfig } from 'vitest/config';
import { EXPORT_SCRIPT_TEXT } from './src/report/export/script';

// The cloud service's built-in address comes from the program's own constant, so the page, the configuration
// default and the content policy never disagree.
function cloudServiceUrl(): string {
  const header = readFileSync(new URL('../src/app_context.h', import.meta.url), 'utf8');
  const m = header.match(/cloud_service_url\s*=\s*"([^"]+)"/);
  if (!m) throw new Error('cloud_service_url not found in src/app_context.h');
  return m[1];
}

// A saved sign-in's first requests ("me.get" and the hidden tools, each after its preflight) need connections to
// the service: a tunnel, a TLS handshake, the certificate checks. The document asks for them as it is parsed, while
// the script still loads, so that set-up is off the path to the signed-in frame; nothing is sent on them until a
// route is called. One link per credentials mode, so either kind of request finds one waiting. The built-in
// address is the one the page uses unless the configuration names another.
const cloudPreconnect = {
  name: 'helvo-cloud-preconnect',
  transformIndexHtml: (html: string) => html.replaceAll('%HELVO_CLOUD_URL%', cloudServiceUrl()),
};

// The exported report's one script is allowed by the hash of its text; the text is a constant of the page's
// sources, hashed here as the file will hold it (UTF-8).
function exportScriptHash(): string {
  return `'sha256-${createHash('sha256').update(EXPORT_SCRIPT_TEXT, 'utf8').digest('base64')}'`;
}

// The page is served by the program from its embedded asset table, under its own origin's root. No script is
// inlined into index.html (the content policy allows only the page's own files). Each window loads the code of its
// own view, in chunks the entry imports when they are needed; the style sheet stays one file for every window
// (index.html loads it before any script runs), its rules in the order of the entry's imports.
export default defineConfig({
  base: '/',
  plugins: [cloudPreconnect],
  define: {
    __HELVO_CLOUD_URL__: JSON.stringify(cloudServiceUrl()),
    __EXPORT_SCRIPT_HASH__: JSON.stringify(exportScriptHash()),
  },
  oxc: { jsx: { runtime: 'automatic' } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
  },
  // Component tests render whole screens in jsdom; on a loaded two-core machine a first render can take seconds.
  // jsdom takes over a second to set up for every file in a fresh worker: each file runs in its own VM context in a
  // worker that keeps jsdom loaded (on two CPUs the page's tests take 20 s instead of 84), and a file that needs no
  // DOM says so at its top (`// @vitest-environment node`).
  test: { environment: 'jsdom', pool: 'vmThreads', include: ['src/**/*.test.{ts,tsx}'], testTimeout: 30000 },
});
