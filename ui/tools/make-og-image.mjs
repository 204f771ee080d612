// Makes ui/public/og-image.png, the page's 1200 × 630 preview image: the mark of ui/public/favicon.svg, the product's
// name and description in the light theme's colours (read from ui/src/styles/themes.css), drawn by Chromium. Nothing
// is copied: the picture is this script's own HTML. Run it again after changing the mark, the colours or the texts,
// and commit the image with this script.
//
//   node ui/tools/make-og-image.mjs

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const mark = fs.readFileSync(path.join(ui, 'public/favicon.svg'), 'utf8');
const themes = fs.readFileSync(path.join(ui, 'src/styles/themes.css'), 'utf8');

// The light theme's block is the first of the file (":root, [data-theme='light'] { … }").
const light = themes.slice(themes.indexOf('{') + 1, themes.indexOf('}'));
const token = (name) => {
  const m = new RegExp(`--${name}:\\s*([^;]+);`).exec(light);
  if (!m) throw new Error(`themes.css: --${name} not found in the light theme`);
  return m[1].trim();
};
const [bg, surface, border, text, muted, accent, soft] = [
  'bg',
  'surface',
  'border',
  'text',
  'text-muted',
  'accent',
  'accent-soft',
].map(token);

const WIDTH = 1200;
const HEIGHT = 630;
const html = `<!doctype html>
<html lang="tr"><head><meta charset="utf-8"><style>
  html, body { margin: 0; width: ${WIDTH}px; height: ${HEIGHT}px; overflow: hidden; }
  body { background: ${bg}; font-family: 'DejaVu Sans', 'Noto Sans', sans-serif; color: ${text}; }
  .card { position: absolute; left: 80px; top: 80px; right: 80px; bottom: 80px; background: ${surface};
    border: 2px solid ${border}; border-radius: 32px; display: flex; align-items: center; gap: 56px; padding: 0 72px; }
  .mark svg { width: 168px; height: 168px; display: block; }
  h1 { margin: 0; font-size: 92px; line-height: 1; letter-spacing: -1px; }
  p { margin: 20px 0 0; font-size: 36px; color: ${muted}; }
  .line { margin-top: 36px; height: 8px; width: 180px; border-radius: 4px; background: ${accent}; }
  .pulse { position: absolute; left: 0; right: 0; bottom: 0; height: 80px; }
</style></head><body>
  <svg class="pulse" viewBox="0 0 1200 80" preserveAspectRatio="none" aria-hidden="true">
    <path d="M0 44h470l22-30 30 56 22-38 18 12h638" fill="none" stroke="${soft}" stroke-width="6"
      stroke-linecap="round" stroke-linejoin="round"/>
  </svg>
  <div class="card">
    <div class="mark">${mark}</div>
    <div>
      <h1>Helvo</h1>
      <p>İş Akışı Otomasyon Platformu</p>
      <div class="line"></div>
    </div>
  </div>
</body></html>`;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-sync'],
});
const page = await browser.newPage({ viewport: { width: WIDTH, height: HEIGHT } });
await page.setContent(html);
const png = await page.screenshot({ type: 'png' });
await browser.close();
fs.writeFileSync(path.join(ui, 'public/og-image.png'), png);
console.log(`og-image.png: ${WIDTH} × ${HEIGHT} px, ${png.length} bytes`);
