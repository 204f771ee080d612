// A loopback update server for the browser tests: it offers one release (or none), its manifest naming a package
// that it serves itself, signed with a fresh Ed25519 key by Node's crypto in the signature-file format the
// program's updater checks (prehashed with BLAKE2b-512, a trusted comment naming the package file and version).
// A download can be held after half the package and then cut, to show progress and a failed install.

import crypto from 'node:crypto';
import http from 'node:http';

const b64 = (b) => Buffer.from(b).toString('base64');

function makeKey() {
  const pair = crypto.generateKeyPairSync('ed25519');
  const raw = pair.publicKey.export({ format: 'der', type: 'spki' }).subarray(12);
  const keyId = crypto.randomBytes(8);
  const file = `untrusted comment: helvo test update key\n${b64(Buffer.concat([Buffer.from('Ed'), keyId, raw]))}\n`;
  return { privateKey: pair.privateKey, keyId, publicKey: b64(file) };
}

function sign(key, data, version) {
  const signature = crypto.sign(null, crypto.createHash('blake2b512').update(data).digest(), key.privateKey);
  const trusted = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:helvo-${version}.pkg\tversion:${version}`;
  const global = crypto.sign(null, Buffer.concat([signature, Buffer.from(trusted)]), key.privateKey);
  const file =
    'untrusted comment: signature from helvo test key\n' +
    `${b64(Buffer.concat([Buffer.from('ED'), key.keyId, signature]))}\n` +
    `trusted comment: ${trusted}\n${b64(global)}\n`;
  return b64(file);
}

export async function startUpdateServer() {
  const key = makeKey();
  let release = null; // {version, notes, data, signature}
  let hold = false;
  let held = null; // the response of a held download
  let heldWaiters = [];
  const requests = [];

  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    requests.push(url.pathname);
    if (url.pathname === '/latest') {
      if (!release) {
        res.writeHead(204);
        res.end();
        return;
      }
      const base = `http://127.0.0.1:${server.address().port}`;
      const platform = url.searchParams.get('target') ?? 'linux-x86_64';
      const manifest = {
        version: release.version,
        notes: release.notes,
        pub_date: new Date().toISOString(),
        platforms: { [platform]: { url: `${base}/pkg/helvo-${release.version}.pkg`, signature: release.signature } },
      };
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(manifest));
      return;
    }
    if (release && url.pathname === `/pkg/helvo-${release.version}.pkg`) {
      const data = release.data;
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': data.length });
      if (!hold) {
        res.end(data);
        return;
      }
      res.write(data.subarray(0, data.length / 2));
      held = res;
      for (const w of heldWaiters.splice(0)) w();
      return;
    }
    res.writeHead(404);
    res.end();
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const port = server.address().port;
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });

  return {
    endpoint: `http://127.0.0.1:${port}/latest?target={{target}}-{{arch}}&current={{current_version}}`,
    publicKey: key.publicKey,
    requests,
    // Offers `version` with `notes` and a package of `size` bytes (even); null offers nothing.
    offer(version, { notes = null, size = 2 * 1_048_576 } = {}) {
      if (version === null) {
        release = null;
        return;
      }
      const data = crypto.randomBytes(size);
      release = { version, notes, data, signature: sign(key, data, version) };
    },
    // Downloads from now on stop after half the package until `cutHeld`.
    holdAtHalf(on = true) {
      hold = on;
    },
    whenHeld: () => (held ? Promise.resolve() : new Promise((r) => heldWaiters.push(r))),
    // Ends a held download before its end, so the install fails.
    cutHeld() {
      held?.socket?.destroy();
      held = null;
    },
    close: () =>
      new Promise((r) => {
        for (const s of sockets) s.destroy();
        server.close(() => r());
      }),
  };
}
