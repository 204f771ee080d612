// The page's loopback harness: helvo-bridge (the program's commands and services without the window) under a
// private home, behind a small web server that serves the built page under the program's content policy and
// relays each page's `window.__HELVO__` calls over a WebSocket, together with the cloud stand-in, which the
// browser reaches as the built-in cloud address through its proxy.

import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { WebSocketServer } from 'ws';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const require = createRequire(import.meta.url);
const standin = require(path.join(repo, 'cloud-standin/server.js'));

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.ico': 'image/vnd.microsoft.icon',
  '.png': 'image/png',
  '.mp3': 'audio/mpeg',
  '.json': 'application/json',
};

const MAX_HELD_EVENTS = 1000;

function validLabel(label) {
  return typeof label === 'string' && label.length > 0 && label.length <= 128 && /^[A-Za-z0-9_-]+$/.test(label);
}

function validEventName(name) {
  return typeof name === 'string' && /^[A-Za-z0-9\-/:_]+$/.test(name);
}

// The window's rule for a page address a window may open: a path of the application's own origin only.
function appAddress(address) {
  if (!address) return '/index.html';
  const colon = address.indexOf(':');
  const delimiter = address.search(/[/?#]/);
  if (colon >= 0 && (delimiter < 0 || colon < delimiter)) return null;
  if (address.startsWith('//') || address.startsWith('\\')) return null;
  if (/[\0\r\n\t\\]/.test(address)) return null;
  return address.startsWith('/') ? address : `/${address}`;
}

function globMatches(pattern, label) {
  const re = new RegExp(
    `^${pattern
      .split('*')
      .map((p) => p.replace(/[.+?^${}()|[\]\\]/g, '\\$&'))
      .join('.*')}$`,
  );
  return re.test(label);
}

// The environment that keeps helvo or helvo-bridge inside the private home `home`: its configuration, cache, data
// and run outputs.
export function privateHomeEnv(home) {
  return {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_DATA_HOME: path.join(home, '.local/share'),
    HELVO_OUTPUT_ROOT: path.join(home, 'outputs'),
  };
}

// The environment that sends the program's requests for the built-in cloud address to the running stand-in `cloud`,
// as scripts/run gives the window.
export function standinEnv(cloud) {
  return { HELVO_CLOUD_STANDIN: `http://127.0.0.1:${cloud.port}`, HELVO_CLOUD_STANDIN_CERT: cloud.certPath };
}

// The test's end of the stand-in engine's control connection (engine-standin/engine.js, HELVO_STANDIN_CONTROL): a
// Unix socket that every stand-in connects to as it starts, before it announces itself (one started again after a
// restart connects anew). Requests go to the newest connection and answer its result, or fail with its error;
// "standin.exit" answers once the stand-in has gone. helvo-bridge never carries them.
async function standinControl(socketPath, log) {
  const connections = [];
  const arrivals = new Set();
  let nextId = 1;
  const server = net.createServer((socket) => {
    const connection = { socket, closed: false, waiting: new Map() };
    connections.push(connection);
    let buffered = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => {
      buffered += chunk;
      let newline;
      while ((newline = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, newline);
        buffered = buffered.slice(newline + 1);
        let answer;
        try {
          answer = JSON.parse(line);
        } catch {
          continue;
        }
        const waiter = connection.waiting.get(answer.id);
        if (!waiter) continue;
        connection.waiting.delete(answer.id);
        if (answer.type === 'result') waiter.resolve(answer.payload ?? null);
        else waiter.reject(answer.payload ?? new Error('stand-in isteği başarısız'));
      }
    });
    socket.on('error', (err) => log(`stand-in control: ${err.message}`));
    socket.on('close', () => {
      connection.closed = true;
      for (const waiter of connection.waiting.values()) waiter.closed();
      connection.waiting.clear();
    });
    for (const wake of arrivals) wake();
  });
  await new Promise((resolve) => server.listen(socketPath, resolve));

  const newest = () =>
    new Promise((resolve, reject) => {
      const open = () => connections.at(-1);
      if (open() && !open().closed) return resolve(open());
      const timer = setTimeout(() => {
        arrivals.delete(wake);
        reject(new Error('stand-in engine did not connect'));
      }, 20_000);
      const wake = () => {
        if (!open() || open().closed) return;
        clearTimeout(timer);
        arrivals.delete(wake);
        resolve(open());
      };
      arrivals.add(wake);
    });

  return {
    path: socketPath,
    async request(type, payload) {
      const connection = await newest();
      const id = `h${nextId++}`;
      return new Promise((resolve, reject) => {
        connection.waiting.set(id, {
          resolve,
          reject,
          // the stand-in ended without answering: the answer "standin.exit" waits for
          closed: () => (type === 'standin.exit' ? resolve(null) : reject(new Error('stand-in bağlantısı kapandı'))),
        });
        connection.socket.write(`${JSON.stringify(payload === undefined ? { id, type } : { id, type, payload })}\n`);
      });
    },
    close: () =>
      new Promise((resolve) => {
        for (const c of connections) c.socket.destroy();
        server.close(() => resolve());
      }),
  };
}

function text(args, key, fallback) {
  return args && typeof args[key] === 'string' ? args[key] : fallback;
}

// Starts helvo-bridge, the page server and the cloud stand-in. Options: build (the C++ build folder), dist (the
// built page), seed (the stand-in's seed object), home (a private home; made when absent), saveDir (where the
// save dialog answers), certDir (the stand-in's certificate folder, reused when it holds one), env (extra environment for helvo-bridge), log (a function for the harness's own lines).
export async function startHarness(options = {}) {
  const build = path.resolve(options.build ?? path.join(repo, 'build'));
  const dist = path.resolve(options.dist ?? path.join(repo, 'ui/dist'));
  const home = options.home ?? fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-page-'));
  const saveDir = options.saveDir ?? path.join(home, 'kayitlar');
  fs.mkdirSync(saveDir, { recursive: true });
  const log = options.log ?? (() => undefined);
  // Answers in place of helvo-bridge for single commands, for faults the real services cannot be brought to
  // (a token file the disk refuses); set with `override(cmd, fn)`, removed with `override(cmd, null)`.
  const overrides = new Map();

  const context = JSON.parse(execFileSync(path.join(build, 'src/helvo-page-context'), { encoding: 'utf8' }));
  const certDir = options.certDir ?? fs.mkdtempSync(path.join(home, 'cert-'));
  const cloud = await standin.start({ seed: options.seed ?? {}, certDir });
  const control = await standinControl(path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-standin-')), 'c'), log);

  // ---- helvo-bridge
  const env = {
    ...process.env,
    ...privateHomeEnv(home),
    // the program's own requests (problem reports) reach the built-in cloud address through the stand-in
    ...standinEnv(cloud),
    // the stand-in engine takes the tests' requests on a connection of its own
    HELVO_STANDIN_CONTROL: control.path,
    ...(options.env ?? {}),
  };
  // Packages seeded into the stand-in are signed by its own publisher key, which helvo-bridge is told to trust.
  if (cloud.publisherKeys?.length && !env.HELVO_BRIDGE_PUBLISHER_KEYS) {
    const keys = path.join(home, 'publisher-keys.json');
    fs.writeFileSync(keys, JSON.stringify(cloud.publisherKeys));
    env.HELVO_BRIDGE_PUBLISHER_KEYS = keys;
  }
  const bridge = spawn(path.join(build, 'src/helvo-bridge'), [], { env, stdio: ['pipe', 'pipe', 'pipe'] });
  let bridgeEnded = false;
  let bridgeErr = '';
  // A bridge that cannot be started, and a pipe that breaks as it ends (a write after its end), count as its end,
  // never as an error nobody handles.
  const bridgeExit = new Promise((resolve) => {
    bridge.on('exit', (code) => ((bridgeEnded = true), resolve(code)));
    bridge.on('error', (err) => {
      bridgeEnded = true;
      bridgeErr += `${err.message}\n`;
      resolve(null);
    });
  });
  for (const stream of [bridge.stdin, bridge.stdout, bridge.stderr]) {
    stream.on('error', (err) => log(`helvo-bridge pipe: ${err.message}`));
  }
  // Both streams are decoded as streams: a character split between two chunks stays whole.
  bridge.stdout.setEncoding('utf8');
  bridge.stderr.setEncoding('utf8');
  bridge.stderr.on('data', (d) => (bridgeErr += d));

  const calls = new Map(); // bridge id -> {page, id, cmd, at}
  const trace = []; // the pages' answered commands: {cmd, at, ms, ok}, oldest first
  let nextCall = 1;
  const pages = new Map(); // label -> page
  const opening = new Map(); // label -> time requested

  let lineBuffer = '';
  bridge.stdout.on('data', (chunk) => {
    lineBuffer += chunk;
    let nl;
    while ((nl = lineBuffer.indexOf('\n')) >= 0) {
      const line = lineBuffer.slice(0, nl);
      lineBuffer = lineBuffer.slice(nl + 1);
      if (!line.trim()) continue;
      let m;
      try {
        m = JSON.parse(line);
      } catch {
        continue;
      }
      if (m.event !== undefined) {
        for (const page of pages.values()) deliver(page, m.event, m.payload);
        continue;
      }
      const call = calls.get(m.id);
      if (!call) continue;
      calls.delete(m.id);
      if (call.cmd) trace.push({ cmd: call.cmd, at: call.at, ms: Date.now() - call.at, ok: 'ok' in m });
      if (call.resolve) call.resolve(m);
      else reply(call.page, { id: call.id, ok: 'ok' in m, value: 'ok' in m ? m.ok : m.err });
    }
  });

  const toBridge = (cmd, args) =>
    new Promise((resolve, reject) => {
      if (bridgeEnded) return reject(new Error(`helvo-bridge ended: ${bridgeErr.trim()}`));
      const id = `h${nextCall++}`;
      calls.set(id, { resolve });
      bridge.stdin.write(`${JSON.stringify({ id, cmd, args })}\n`);
    });

  // The bridge answers once its start-up has run.
  await Promise.race([
    toBridge('host:probe', {}),
    bridgeExit.then((code) => {
      throw new Error(`helvo-bridge ended at start (${code}): ${bridgeErr.trim()}`);
    }),
  ]);

  // ---- pages

  function reply(page, message) {
    if (page.socket.readyState === 1) page.socket.send(JSON.stringify(message));
  }

  function deliver(page, event, payload) {
    if (page.ready) {
      reply(page, { event, payload });
      return;
    }
    if (page.held.length >= MAX_HELD_EVENTS) page.held.shift();
    page.held.push({ event, payload });
  }

  let nextListener = 1;

  function builtin(page, id, operation, args) {
    const fail = (value) => reply(page, { id, ok: false, value });
    const ok = (value) => reply(page, { id, ok: true, value });
    if (operation === 'ready') {
      page.ready = true;
      for (const e of page.held.splice(0)) reply(page, e);
      return ok(null);
    }
    const patterns = context.grants[operation] ?? [];
    if (!patterns.some((p) => globMatches(p, page.label))) {
      return fail(`İzin verilmeyen işlem: ${operation} (${page.label} penceresi)`);
    }
    switch (operation) {
      case 'app.version':
        return ok(context.version);
      case 'app.name':
        return ok(context.name);
      case 'app.identifier':
        return ok(context.identifier);
      case 'event.listen':
        return ok(nextListener++);
      case 'event.unlisten':
        return ok(null);
      case 'event.emit': {
        const name = text(args, 'event', '');
        if (!validEventName(name)) return fail(`Geçersiz olay adı: ${name}`);
        for (const p of pages.values()) deliver(p, name, args?.payload ?? null);
        return ok(null);
      }
      case 'event.emit_to': {
        const name = text(args, 'event', '');
        if (!validEventName(name)) return fail(`Geçersiz olay adı: ${name}`);
        const target = pages.get(text(args, 'target', ''));
        if (target) deliver(target, name, args?.payload ?? null);
        return ok(null);
      }
      case 'dialog.message':
        return reply(page, { id, confirm: text(args, 'message', '') });
      case 'dialog.open':
        return ok(null);
      case 'dialog.save': {
        const base = path.basename(text(args, 'defaultPath', '') || 'kayit');
        return ok(path.join(saveDir, base));
      }
      case 'path.resolve_directory': {
        // The harness's Downloads folder is its save folder, where its save dialog answers too.
        const directory = text(args, 'directory', '');
        if (directory !== 'download') return fail(`Bu klasör desteklenmiyor: ${directory}`);
        return ok(saveDir);
      }
      case 'webview.create_webview_window': {
        const label = text(args, 'label', '');
        if (!validLabel(label)) return fail(`Geçersiz pencere etiketi: ${label}`);
        const recent = opening.has(label) && Date.now() - opening.get(label) < 10_000;
        if (pages.has(label) || recent) return fail(`Bu etiketle bir pencere zaten açık: ${label}`);
        const address = text(args, 'url', 'index.html');
        const url = appAddress(address);
        if (!url) return fail(`Pencere yalnızca uygulamanın kendi sayfasını açabilir: ${address}`);
        opening.set(label, Date.now());
        const size = (k, d) => (typeof args?.[k] === 'number' && args[k] >= 1 && args[k] <= 100000 ? args[k] : d);
        return reply(page, {
          id,
          openWindow: { url, label, width: size('width', 800), height: size('height', 600) },
        });
      }
      case 'window.close':
      case 'window.set_focus': {
        const label = text(args, 'label', page.label);
        const target = pages.get(label);
        if (!target) return fail(`Pencere bulunamadı: ${label}`);
        reply(target, { effect: operation === 'window.close' ? 'close' : 'focus' });
        return ok(null);
      }
      case 'window.get_all_windows':
        return ok([...pages.keys()]);
      default:
        return fail(`Bu işlem desteklenmiyor: ${operation}`);
    }
  }

  // ---- web server

  const wsOrigin = () => `ws://127.0.0.1:${server.address().port}`;
  const policy = () =>
    context.policy.replace(/connect-src ([^;]*)/, (_m, sources) => `connect-src ${sources} ${wsOrigin()}`);

  function findAsset(requestPath) {
    const name = decodeURIComponent(requestPath).replace(/^\/+/, '') || 'index.html';
    for (const candidate of [name, `${name}.html`, `${name}/index.html`, 'index.html']) {
      const file = path.join(dist, candidate);
      if (!file.startsWith(dist + path.sep)) continue;
      try {
        if (fs.statSync(file).isFile()) return file;
      } catch {
        // next candidate
      }
    }
    return null;
  }

  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/__harness/bridge.js') {
      res.writeHead(200, { 'Content-Type': TYPES['.js'], 'Cache-Control': 'no-store' });
      // The harness's carrier, then the window's own interface script, as the window injects it.
      res.end(
        Buffer.concat([
          fs.readFileSync(path.join(here, 'page-bridge.js')),
          fs.readFileSync(path.join(repo, 'src/platform/page_api.js')),
        ]),
      );
      return;
    }
    const file = findAsset(url.pathname);
    if (!file) {
      res.writeHead(404);
      res.end();
      return;
    }
    const ext = path.extname(file);
    const headers = { 'Content-Type': TYPES[ext] ?? 'application/octet-stream', 'Cache-Control': 'no-store' };
    let body = fs.readFileSync(file);
    if (ext === '.html') {
      headers['Content-Security-Policy'] = policy();
      const html = body.toString('utf8');
      const at = html.search(/<script\b/);
      const tag = '<script src="/__harness/bridge.js"></script>\n    ';
      body = Buffer.from(at >= 0 ? html.slice(0, at) + tag + html.slice(at) : html.replace('</head>', `${tag}</head>`));
    }
    res.writeHead(200, headers);
    res.end(body);
  });

  const wss = new WebSocketServer({ noServer: true });
  wss.on('error', (err) => log(`socket server: ${err.message}`));
  server.on('upgrade', (req, socket, head) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname !== '/__harness/socket') return socket.destroy();
    wss.handleUpgrade(req, socket, head, (ws) => {
      const label = url.searchParams.get('label') || 'main';
      const page = { label, socket: ws, ready: false, held: [] };
      pages.set(label, page);
      opening.delete(label);
      log(`page ${label} connected`);
      // A page that goes away mid-frame (a closed window, a browser that ends) is a page that left.
      ws.on('error', (err) => {
        log(`page ${label}: ${err.message}`);
        ws.terminate();
      });
      ws.on('close', () => {
        if (pages.get(label) !== page) return;
        pages.delete(label);
        // As the window host does: the other windows learn that this one is gone.
        for (const other of pages.values()) deliver(other, 'window:destroyed', { label });
      });
      ws.on('message', (data) => {
        let m;
        try {
          m = JSON.parse(data.toString('utf8'));
        } catch {
          return;
        }
        const cmd = String(m.cmd);
        if (cmd.startsWith('host:')) return builtin(page, m.id, cmd.slice(5), m.args ?? {});
        if (overrides.has(cmd)) {
          Promise.resolve()
            .then(() => overrides.get(cmd)(m.args ?? {}))
            .then(
              (value) => reply(page, { id: m.id, ok: true, value: value ?? null }),
              (value) => reply(page, { id: m.id, ok: false, value }),
            );
          return;
        }
        if (bridgeEnded) return reply(page, { id: m.id, ok: false, value: 'helvo-bridge çalışmıyor' });
        const id = `p${nextCall++}`;
        calls.set(id, { page, id: m.id, cmd, at: Date.now() });
        bridge.stdin.write(`${JSON.stringify({ id, cmd, args: m.args ?? {} })}\n`);
      });
    });
  });

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  // A browser that resets a connection: that connection ends, nothing else.
  server.on('clientError', (err, socket) => socket.destroy());

  let closed = null;
  const close = () => {
    closed ??= (async () => {
      for (const ws of wss.clients) ws.terminate();
      for (const s of sockets) s.destroy();
      await new Promise((r) => server.close(() => r()));
      await new Promise((r) => wss.close(() => r()));
      bridge.stdin.end();
      const timer = setTimeout(() => bridge.kill('SIGKILL'), 5000);
      await bridgeExit;
      clearTimeout(timer);
      await cloud.close();
      await control.close();
      fs.rmSync(path.dirname(control.path), { recursive: true, force: true });
    })();
    return closed;
  };

  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    cloudProxy: `http://127.0.0.1:${cloud.port}`,
    cloudSpki: cloud.spki,
    cloudCert: cloud.certPath,
    home,
    cloud,
    pages,
    policy,
    trace,
    command: async (cmd, args = {}) => {
      const m = await toBridge(cmd, args);
      if ('err' in m) throw m.err;
      return m.ok;
    },
    // One request to the stand-in engine on the test's own connection to it (never through helvo-bridge).
    standin: (type, payload) => control.request(type, payload),
    bridgeStderr: () => bridgeErr,
    override: (cmd, fn) => (fn ? overrides.set(cmd, fn) : overrides.delete(cmd)),
    close,
  };
}
