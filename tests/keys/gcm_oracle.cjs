// Seals and opens the two stored blob layouts with Node's own AES-256-GCM, as an outside check of ours.
// Reads one request per line on standard input and answers each with one line:
//   seal-engine KEY NONCE PLAIN | seal-crypto KEY NONCEFIELD PLAIN   -> the blob
//   open-engine KEY BLOB        | open-crypto KEY BLOB               -> the plaintext, or FAIL
// Every field is hex; "-" stands for no bytes.
'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');

function seal(key, nonce, plain) {
  const c = crypto.createCipheriv('aes-256-gcm', key, nonce);
  const ct = Buffer.concat([c.update(plain), c.final()]);
  return { ct, tag: c.getAuthTag() };
}
function open(key, nonce, ct, tag) {
  const d = crypto.createDecipheriv('aes-256-gcm', key, nonce);
  d.setAuthTag(tag);
  return Buffer.concat([d.update(ct), d.final()]);
}

function answer(line) {
  const [op, ...fields] = line.trim().split(' ');
  const [key, a, b] = fields.map((s) => Buffer.from(s === '-' ? '' : s, 'hex'));
  try {
    if (op === 'seal-engine') {
      const { ct, tag } = seal(key, a, b);
      return Buffer.concat([Buffer.from([1]), a, ct, tag]).toString('hex');
    }
    if (op === 'seal-crypto') {
      const { ct, tag } = seal(key, a.subarray(0, 12), b);
      return Buffer.concat([a, tag, ct]).toString('hex');
    }
    if (op === 'open-engine') {
      if (a[0] !== 1) return 'FAIL';
      return open(key, a.subarray(1, 13), a.subarray(13, a.length - 16), a.subarray(a.length - 16)).toString('hex');
    }
    if (op === 'open-crypto') return open(key, a.subarray(0, 12), a.subarray(32), a.subarray(16, 32)).toString('hex');
    return 'UNKNOWN';
  } catch (e) {
    return 'FAIL';
  }
}

const lines = fs.readFileSync(0, 'utf8').split('\n').filter((l) => l.trim() !== '');
process.stdout.write(lines.map(answer).join('\n') + '\n');
