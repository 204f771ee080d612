// Screenshots of the X display (xwd) turned into PNG files, for tests of the real window under Xvfb.

import { execFile, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import zlib from 'node:zlib';

// Reads an xwd dump of 24 or 32 bits per pixel (ZPixmap, the form Xvfb gives) into RGB rows.
export function readXwd(buf) {
  const u32 = (i) => buf.readUInt32BE(i * 4);
  const headerSize = u32(0);
  const width = u32(4);
  const height = u32(5);
  const byteOrder = u32(7); // 0 LSBFirst, 1 MSBFirst
  const bitsPerPixel = u32(11);
  const bytesPerLine = u32(12);
  const ncolors = u32(19);
  if (bitsPerPixel !== 32 && bitsPerPixel !== 24) throw new Error(`xwd: ${bitsPerPixel} bits per pixel`);
  const data = headerSize + ncolors * 12;
  const step = bitsPerPixel / 8;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = data + y * bytesPerLine + x * step;
      const pixel = byteOrder === 0 ? buf.readUIntLE(at, step) : buf.readUIntBE(at, step);
      const o = (y * width + x) * 3;
      rgb[o] = (pixel >> 16) & 255;
      rgb[o + 1] = (pixel >> 8) & 255;
      rgb[o + 2] = pixel & 255;
    }
  }
  return { width, height, rgb };
}

function crc32(buf) {
  let c = ~0;
  for (const b of buf) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

export function pngOf({ width, height, rgb }) {
  const rows = Buffer.alloc(height * (width * 3 + 1));
  for (let y = 0; y < height; y++) rgb.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// Grabs one window (by X id) and writes it as PNG; answers the image for pixel checks.
export function grabWindow(windowId, pngPath) {
  const image = readXwd(execFileSync('xwd', ['-silent', '-id', String(windowId)], { maxBuffer: 64 << 20 }));
  fs.writeFileSync(pngPath, pngOf(image));
  return image;
}

export function pixel(image, x, y) {
  const o = (y * image.width + x) * 3;
  return [image.rgb[o], image.rgb[o + 1], image.rgb[o + 2]];
}

// Waits for a condition that another process (the window) brings about, checking every `step` ms.
export async function until(what, check, ms = 30_000, step = 100) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, step));
  }
}

// One xdotool call; answers its output.
export const xdotool = (...args) =>
  new Promise((resolve, reject) =>
    execFile('xdotool', args, { timeout: 30_000 }, (err, out) => (err ? reject(err) : resolve(out.trim()))),
  );

// The main window of the helvo process `pid`, once it is shown. (xdotool matches any one condition unless told
// otherwise: without --all another helvo's main window would do.)
export const helvoWindow = async (pid) =>
  (await xdotool('search', '--sync', '--onlyvisible', '--all', '--pid', String(pid), '--name', '^Helvo$')).split(
    '\n',
  )[0];

const PAGE_GREY = '243,245,247'; // the page's background (sign-in and loading screens)
const SIDEBAR = '234,238,241'; // the frame's sidebar, light theme

// The sign-in card of the 1200 × 800 window is drawn: the page's grey around it, the card's white and the logo in the
// accent colour. A window not drawn yet is all white and the loading screen all grey; input sent to either is lost.
const signInDrawn = (image) =>
  pixel(image, 50, 50).join() === PAGE_GREY &&
  pixel(image, 400, 400).join() === '255,255,255' &&
  pixel(image, 422, 220).join() === '31,106,138';

// Signs in through the window with real input (XTEST), as a user would: the window takes the focus, the e-mail field
// gets a click, and the password field one straight after the e-mail's last key, both typed quickly (as a password
// manager or a fast typist types: faster than the page takes the keys, which then stay in the field they were typed
// in). Answers once the cloud stand-in has accepted the sign-in. `shot` grabs the window.
export async function signInThroughWindow({ windowId, shot, cloud, email, password }) {
  await until('the sign-in screen', () => signInDrawn(shot()));
  const before = cloud.state.log.length;
  await xdotool('windowfocus', '--sync', windowId);
  await xdotool('mousemove', '--window', windowId, '600', '329', 'click', '1');
  await xdotool('type', '--delay', '20', email);
  await xdotool('mousemove', '--window', windowId, '600', '412', 'click', '1');
  await xdotool('type', '--delay', '20', password);
  await xdotool('key', 'Return');
  const login = await until('the sign-in request', () =>
    cloud.state.log.slice(before).find((r) => r.path === '/auth/login'),
  );
  if (login.status !== 200) throw new Error(`the sign-in was refused (${login.status}): a key went to another field`);
}

// Waits for the frame after a first sign-in and answers its image. The data-protection notice comes a moment after
// the frame (a click sent before it would land on the notice): first a dialog dims the sidebar, then Escape closes
// it (as a user may) until the sidebar's own background stands where the sign-in screen had the page's.
export async function untilFrameDrawn(shot) {
  await until('the data-protection notice', () => ![PAGE_GREY, SIDEBAR].includes(pixel(shot(), 100, 400).join()));
  return until('the frame drawn', async () => {
    const image = shot();
    if (pixel(image, 100, 400).join() === SIDEBAR) return image;
    await xdotool('key', 'Escape');
    return null;
  });
}
