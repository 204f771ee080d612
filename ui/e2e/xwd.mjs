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
