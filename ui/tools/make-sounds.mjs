// Makes the 25 alarm sounds of the consultation tool: each is synthesised here from sine, square and noise
// partials (nothing is sampled or copied), written as 16-bit mono PCM and encoded to MP3 with Debian's `lame`.
// Urgent sounds alternate loudly and fast, standard ones beep, ring and sweep, informational ones are short soft
// chimes. Output: ui/src/assets/sounds/<category>/<id>.mp3. Run it again after changing a sound, and commit the
// files with this script.
//
//   node ui/tools/make-sounds.mjs

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const RATE = 22050;
const out = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../src/assets/sounds');

// ---- building blocks: each adds into a Float32Array `buf` starting at `at` seconds

const TWO_PI = 2 * Math.PI;

// A deterministic noise source, so that running the script again gives the same files.
let seed = 12345;
const noise = () => {
  seed = (seed * 1103515245 + 12345) & 0x7fffffff;
  return seed / 0x3fffffff - 1;
};

function envelope(t, dur, attack, release) {
  if (t < attack) return t / attack;
  if (t > dur - release) return Math.max(0, (dur - t) / release);
  return 1;
}

// A tone with a few odd harmonics (`bright` 0 = sine, 1 = square-like), a short attack and release.
function tone(buf, at, dur, freq, amp, { bright = 0, attack = 0.005, release = 0.02, freqEnd = freq } = {}) {
  const start = Math.round(at * RATE);
  const n = Math.round(dur * RATE);
  let phase = 0;
  for (let i = 0; i < n && start + i < buf.length; i++) {
    const t = i / RATE;
    const f = freq + (freqEnd - freq) * (i / n);
    phase += (TWO_PI * f) / RATE;
    let v = Math.sin(phase);
    if (bright > 0) v += bright * (Math.sin(3 * phase) / 3 + Math.sin(5 * phase) / 5 + Math.sin(7 * phase) / 7);
    buf[start + i] += amp * envelope(t, dur, attack, release) * v;
  }
}

// A struck bell: inharmonic partials that decay exponentially.
function bell(buf, at, dur, freq, amp, { decay = 3, partials = [1, 2.0, 2.76, 5.4], tremolo = 0 } = {}) {
  const start = Math.round(at * RATE);
  const n = Math.round(dur * RATE);
  for (let i = 0; i < n && start + i < buf.length; i++) {
    const t = i / RATE;
    let v = 0;
    partials.forEach((p, k) => {
      v += (Math.sin(TWO_PI * freq * p * t) * Math.exp(-t * decay * (1 + k * 0.7))) / (k + 1);
    });
    const trem = tremolo ? 0.6 + 0.4 * Math.sin(TWO_PI * tremolo * t) : 1;
    buf[start + i] += amp * trem * Math.min(1, t / 0.002) * v;
  }
}

function hiss(buf, at, dur, amp) {
  const start = Math.round(at * RATE);
  const n = Math.round(dur * RATE);
  for (let i = 0; i < n && start + i < buf.length; i++)
    buf[start + i] += amp * noise() * envelope(i / RATE, dur, 0.002, 0.01);
}

// ---- the sounds, in catalogue order

const sounds = [
  // urgent
  [
    'klasik-alarm',
    'urgent',
    2.4,
    (b) => {
      for (let k = 0; k < 16; k++) tone(b, k * 0.15, 0.14, k % 2 ? 660 : 880, 0.55, { bright: 0.8 });
    },
  ],
  [
    'uyari-alarmi',
    'urgent',
    2.5,
    (b) => {
      for (let k = 0; k < 10; k++) tone(b, k * 0.25, 0.24, 700, 0.55, { bright: 0.6, freqEnd: 1100 });
    },
  ],
  [
    'kritik-alarm',
    'urgent',
    2.0,
    (b) => {
      for (let k = 0; k < 24; k++) tone(b, k * 0.08, 0.075, k % 2 ? 1000 : 1400, 0.55, { bright: 1 });
    },
  ],
  [
    'ikaz-dudugu',
    'urgent',
    2.2,
    (b) => {
      for (let k = 0; k < 3; k++) {
        for (let j = 0; j < 8; j++) tone(b, k * 0.75 + j * 0.07, 0.065, j % 2 ? 2800 : 3200, 0.45, { release: 0.005 });
      }
    },
  ],
  [
    'guvenlik-ihlali',
    'urgent',
    3.0,
    (b) => {
      for (let k = 0; k < 3; k++) {
        tone(b, k * 1.0, 0.5, 600, 0.55, { bright: 0.7, freqEnd: 1400, release: 0.002 });
        tone(b, k * 1.0 + 0.5, 0.5, 1400, 0.55, { bright: 0.7, freqEnd: 600, attack: 0.002 });
      }
    },
  ],
  // standard
  [
    'sabah-alarmi',
    'standard',
    3.0,
    (b) => {
      for (let g = 0; g < 3; g++)
        [523, 659, 784].forEach((f, k) => tone(b, g * 1.0 + k * 0.16, 0.14, f * (1 + g * 0.12), 0.4, { bright: 0.2 }));
    },
  ],
  [
    'calar-saat',
    'standard',
    2.5,
    (b) => {
      bell(b, 0, 1.1, 1800, 0.35, { decay: 1.2, tremolo: 22 });
      bell(b, 1.3, 1.1, 1800, 0.35, { decay: 1.2, tremolo: 22 });
    },
  ],
  [
    'dijital-saat',
    'standard',
    2.4,
    (b) => {
      for (let g = 0; g < 2; g++)
        for (let k = 0; k < 4; k++) tone(b, g * 1.2 + k * 0.12, 0.07, 2000, 0.35, { bright: 0.5, release: 0.004 });
    },
  ],
  [
    'saat-dudugu',
    'standard',
    2.0,
    (b) => {
      for (let k = 0; k < 4; k++) tone(b, k * 0.5, 0.3, k % 2 ? 2000 : 1600, 0.35, { attack: 0.02, release: 0.05 });
    },
  ],
  [
    'alarm-tonu',
    'standard',
    2.0,
    (b) => {
      for (let k = 0; k < 3; k++) tone(b, k * 0.5, 0.3, 1000, 0.4, { bright: 0.4 });
    },
  ],
  [
    'kisa-klasik-alarm',
    'standard',
    1.2,
    (b) => {
      for (let k = 0; k < 8; k++) tone(b, k * 0.15, 0.14, k % 2 ? 660 : 880, 0.4, { bright: 0.6 });
    },
  ],
  [
    'uzun-bip',
    'standard',
    1.6,
    (b) => {
      tone(b, 0, 1.5, 1000, 0.4, { bright: 0.2, attack: 0.01, release: 0.05 });
    },
  ],
  [
    'atari-bipi',
    'standard',
    1.3,
    (b) => {
      [262, 330, 392, 523, 392, 523, 659, 784].forEach((f, k) =>
        tone(b, k * 0.13, 0.12, f * 2, 0.3, { bright: 1, release: 0.004 }),
      );
    },
  ],
  [
    'acil-ton-dongusu',
    'standard',
    2.7,
    (b) => {
      for (let k = 0; k < 3; k++) tone(b, k * 0.9, 0.7, 500, 0.4, { bright: 0.3, freqEnd: 1000, release: 0.06 });
    },
  ],
  [
    'anons-tonu',
    'standard',
    2.8,
    (b) => {
      [659, 523, 784].forEach((f, k) => bell(b, k * 0.55, 1.6, f, 0.35, { decay: 2, partials: [1, 2, 3] }));
    },
  ],
  // info
  [
    'neseli-canlar',
    'info',
    2.2,
    (b) => {
      [1047, 1319, 1568, 2093].forEach((f, k) => bell(b, k * 0.18, 1.5, f, 0.22, { decay: 3 }));
    },
  ],
  [
    'olumlu-ton',
    'info',
    1.2,
    (b) => {
      tone(b, 0, 0.25, 523, 0.3, { attack: 0.01, release: 0.08 });
      tone(b, 0.22, 0.7, 784, 0.3, { attack: 0.01, release: 0.5 });
    },
  ],
  [
    'onay-tonu',
    'info',
    1.0,
    (b) => {
      tone(b, 0, 0.15, 659, 0.28, { attack: 0.01, release: 0.05 });
      tone(b, 0.15, 0.5, 880, 0.28, { attack: 0.01, release: 0.4 });
    },
  ],
  [
    'yazilim-acilis',
    'info',
    2.6,
    (b) => {
      [262, 330, 392, 523].forEach((f, k) => tone(b, k * 0.12, 2.3 - k * 0.12, f, 0.13, { attack: 0.6, release: 1.2 }));
    },
  ],
  [
    'asansor-tonu',
    'info',
    1.6,
    (b) => {
      bell(b, 0, 1.6, 1175, 0.3, { decay: 2.2, partials: [1, 2, 3.01] });
    },
  ],
  [
    'tek-bip',
    'info',
    1.0,
    (b) => {
      tone(b, 0, 0.18, 1200, 0.3, { release: 0.02 });
    },
  ],
  [
    'hazir-bipi',
    'info',
    1.0,
    (b) => {
      tone(b, 0, 0.1, 880, 0.28);
      tone(b, 0.15, 0.12, 1320, 0.28);
    },
  ],
  [
    'hata-bipi',
    'info',
    1.0,
    (b) => {
      tone(b, 0, 0.18, 440, 0.3, { bright: 0.4 });
      tone(b, 0.24, 0.3, 330, 0.3, { bright: 0.4 });
    },
  ],
  [
    'atm-tus-bipi',
    'info',
    1.0,
    (b) => {
      tone(b, 0, 0.09, 1400, 0.25, { bright: 0.6, release: 0.005 });
      hiss(b, 0, 0.01, 0.05);
    },
  ],
  [
    'hizli-ton',
    'info',
    1.0,
    (b) => {
      for (let k = 0; k < 3; k++) tone(b, k * 0.09, 0.07, 1200 + k * 300, 0.25, { freqEnd: 1500 + k * 300 });
    },
  ],
];

// ---- writing

function wav(samples) {
  const data = Buffer.alloc(samples.length * 2);
  let peak = 0;
  for (const s of samples) peak = Math.max(peak, Math.abs(s));
  const gain = peak > 0.95 ? 0.95 / peak : 1;
  samples.forEach((s, i) => data.writeInt16LE(Math.round(Math.max(-1, Math.min(1, s * gain)) * 32767), i * 2));
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20); // PCM
  head.writeUInt16LE(1, 22); // mono
  head.writeUInt32LE(RATE, 24);
  head.writeUInt32LE(RATE * 2, 28);
  head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-sounds-'));
try {
  for (const [id, category, seconds, make] of sounds) {
    const samples = new Float32Array(Math.round(seconds * RATE));
    make(samples);
    const wavPath = path.join(tmp, `${id}.wav`);
    fs.writeFileSync(wavPath, wav(samples));
    fs.mkdirSync(path.join(out, category), { recursive: true });
    const mp3 = path.join(out, category, `${id}.mp3`);
    // Mono, constant 48 kbit/s, no tags: small files that every web view plays.
    execFileSync('lame', [
      '--quiet',
      '-m',
      'm',
      '-b',
      '48',
      '--cbr',
      '--noreplaygain',
      '--resample',
      '22.05',
      wavPath,
      mp3,
    ]);
    console.log(`${category}/${id}.mp3 ${fs.statSync(mp3).size} B`);
  }
} finally {
  fs.rmSync(tmp, { recursive: true, force: true });
}
