#!/usr/bin/env node
// The stand-in cloud account service, for scripts/run and the tests. Plain Node.js, no dependencies, loopback only.
//
//   node cloud-standin/server.js [--port N] [--seed FILE] [--cert-dir DIR] [--state-file FILE]
//
// It answers the account routes the page calls (sign-in, tokens with expiry and rotating refresh, profile,
// password change, key backups, workplaces, built-in tools, usage runs, feedback, notifications, catalogue,
// marketplace and requests; lists are empty unless seeded), with CORS for any origin and the service's Accept
// check. It is also an HTTP proxy that accepts CONNECT for helvo.invalid:443 only and serves the same routes there
// over TLS, with a certificate made at start by openssl, so a browser or the window reaches it under the built-in
// address. On start it prints one line: {"port":N,"cert":PATH,"spki":BASE64}. It ends on SIGTERM or SIGINT.
//
// With --state-file (`stateFile` of `start`) what the service's clients made survives a restart: the accounts
// (password hashes), tokens, key backups, notifications, requests, run reports, feedback, diagnostics and mails
// are read from the file at start and written back whole (owner-only, temporary file then rename) after every
// service request. Seeded users whose e-mail the file already knows keep the file's record; organisations, units,
// built-in tools, catalogue and packages always come from the seed.
//
// Seed (JSON): {users:[{email,password,firstName,lastName,id?,phoneNumber?,workplace?,mustChangePassword?,
//   emailVerifyRequired?,passwordChangedAt?}], orgs:[{id,name}], units:[{id,orgId,name}],
//   builtins:[{id,orgIds?,unitIds?}], accessTtlMs?, refreshTtlMs?,
//   packages:[{id,version,name,description?,minHelvoVersion?,files:{name:text}}],
//   catalog:[{id,name,description?,version?,category?,acquisition?,packageId?}]}
// Seeded packages are signed at start with a publisher key made for this process (key id "standin-publisher");
// `publisherKeys` of the started server is the key table that makes helvo-bridge trust them
// (HELVO_BRIDGE_PUBLISHER_KEYS). Every user's inbox holds every seeded package. "catalog.acquire" of an item with
// acquisition "free" answers the package to install (`packageId`, else the item's id, and `version`).
//
// Test routes (no Accept check):
//   GET  /__standin/mail       the mails "sent" so far, oldest first
//   GET  /__standin/requests   [{method,path,status}] of every service request, oldest first
//   GET  /__standin/diagnostics  the problem reports received so far ({id, body}), oldest first
//   POST /__standin/script     {method?, path, status?, code?, message?, details?, delayMs?, cut?, times?}: the next
//                              `times` (default 1) requests to that route answer so (or are delayed, or cut)

'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const ACCEPT = 'application/vnd.helvo.v1+json';
const SERVICE_HOST = 'helvo.invalid';

function parseArgs(argv) {
  const out = { port: 0, seed: null, certDir: null, stateFile: null };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--port') out.port = Number(argv[++i]);
    else if (argv[i] === '--seed') out.seed = argv[++i];
    else if (argv[i] === '--cert-dir') out.certDir = argv[++i];
    else if (argv[i] === '--state-file') out.stateFile = argv[++i];
    else throw new Error(`unknown argument: ${argv[i]}`);
  }
  return out;
}

// ---- passwords

function hashPassword(password) {
  const salt = crypto.randomBytes(16);
  const hash = crypto.scryptSync(password, salt, 32);
  return `scrypt$${salt.toString('base64')}$${hash.toString('base64')}`;
}

function passwordMatches(password, stored) {
  const [, salt, hash] = stored.split('$');
  const expected = Buffer.from(hash, 'base64');
  const actual = crypto.scryptSync(String(password), Buffer.from(salt, 'base64'), expected.length);
  return crypto.timingSafeEqual(expected, actual);
}

// ---- state

function createState(seed, saved = null) {
  const state = {
    users: new Map(), // id -> user (with passwordHash)
    orgs: seed.orgs ?? [],
    units: seed.units ?? [],
    builtins: seed.builtins ?? [],
    catalog: seed.catalog ?? [],
    publisher: null,
    packages: [],
    accessTtlMs: seed.accessTtlMs ?? 15 * 60_000,
    refreshTtlMs: seed.refreshTtlMs ?? 30 * 24 * 3_600_000,
    access: new Map(), // token -> {userId, expiresAt}
    refresh: new Map(), // token -> {userId, expiresAt}
    verifyTokens: new Map(), // token -> {userId, expiresAt}
    resetTokens: new Map(),
    keyBackups: new Map(), // userId -> {blob, kdfParams, keyVersion, updatedAt, lastReadAt}
    notifications: new Map(), // userId -> []
    requests: new Map(), // userId -> []
    usageRuns: [],
    feedback: [],
    diagnostics: [],
    mail: [],
    log: [],
    scripts: [],
  };
  if (saved) restoreState(state, saved);
  for (const u of seed.users ?? []) if (!userByEmail(state, u.email)) addUser(state, u);
  if (Array.isArray(seed.packages) && seed.packages.length) {
    state.publisher = crypto.generateKeyPairSync('ed25519');
    state.packages = seed.packages.map((p) => signedPackage(state.publisher, p));
  }
  return state;
}

// ---- the state kept across restarts (--state-file)

const KEPT_MAPS = ['users', 'access', 'refresh', 'verifyTokens', 'resetTokens', 'keyBackups', 'notifications', 'requests'];
const KEPT_LISTS = ['usageRuns', 'feedback', 'diagnostics', 'mail'];

function savedForm(state) {
  const out = { version: 1 };
  for (const key of KEPT_MAPS) out[key] = [...state[key].entries()];
  for (const key of KEPT_LISTS) out[key] = state[key];
  return out;
}

function restoreState(state, saved) {
  if (saved?.version !== 1) throw new Error('state file: unknown version');
  for (const key of KEPT_MAPS) if (Array.isArray(saved[key])) state[key] = new Map(saved[key]);
  for (const key of KEPT_LISTS) if (Array.isArray(saved[key])) state[key] = saved[key];
}

// Reads the kept state; a missing file is a first start. A file that cannot be read is an error: starting empty
// would throw the accounts in it away at the next write.
function readStateFile(file) {
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (err) {
    if (err.code === 'ENOENT') return null;
    throw err;
  }
  return JSON.parse(text);
}

function writeStateFile(file, state) {
  const temp = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(temp, JSON.stringify(savedForm(state)), { mode: 0o600 });
  fs.renameSync(temp, file);
}

// ---- signed packages, as the program verifies them: the files (base64), the hash of their sorted names and
// texts, and a compact EdDSA token over that hash.

const PUBLISHER_KEY_ID = 'standin-publisher';

function b64url(buf) {
  return Buffer.from(buf).toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function signedPackage(pair, p) {
  const files = {};
  for (const [name, text] of Object.entries(p.files ?? {})) files[name] = Buffer.from(String(text)).toString('base64');
  const names = Object.keys(files).sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  const hash = crypto.createHash('sha256');
  for (const n of names) hash.update(Buffer.concat([Buffer.from(n), Buffer.from('\n'), Buffer.from(files[n]), Buffer.from('\n')]));
  const contentHash = hash.digest('hex');
  const header = b64url(JSON.stringify({ alg: 'EdDSA', typ: 'JWT' }));
  const claims = b64url(JSON.stringify({ aud: 'helvo-package', h: contentHash, iss: 'helvo-publisher' }));
  const signature = b64url(crypto.sign(null, Buffer.from(`${header}.${claims}`), pair.privateKey));
  const artifact = { files, contentHash, signature: `${header}.${claims}.${signature}`, signerKeyId: PUBLISHER_KEY_ID };
  const entry = {
    id: p.id,
    version: p.version,
    name: p.name ?? p.id,
    description: p.description ?? '',
    sizeBytes: Buffer.byteLength(JSON.stringify(artifact)),
    signerKeyId: PUBLISHER_KEY_ID,
  };
  if (p.minHelvoVersion) entry.minHelvoVersion = p.minHelvoVersion;
  return { entry, artifact };
}

function publisherKeys(state) {
  if (!state.publisher) return [];
  const raw = state.publisher.publicKey.export({ format: 'der', type: 'spki' }).subarray(12);
  return [{ keyId: PUBLISHER_KEY_ID, publicKey: b64url(raw), validFrom: '2020-01-01T00:00:00Z', validUntil: null }];
}

function addUser(state, u) {
  const id = u.id ?? crypto.randomUUID();
  const user = {
    id,
    email: String(u.email).trim().toLowerCase(),
    firstName: u.firstName ?? '',
    lastName: u.lastName ?? '',
    phoneNumber: u.phoneNumber ?? '',
    workplace: u.workplace ?? null,
    mustChangePassword: Boolean(u.mustChangePassword),
    emailVerifyRequired: Boolean(u.emailVerifyRequired),
    emailVerifiedAt: u.emailVerifyRequired ? null : new Date().toISOString(),
    passwordChangedAt: u.passwordChangedAt ?? null,
    passwordHash: hashPassword(u.password),
  };
  state.users.set(id, user);
  return user;
}

function publicUser(u) {
  const { passwordHash, phoneNumber, ...rest } = u;
  return rest;
}

function userByEmail(state, email) {
  const e = String(email ?? '').trim().toLowerCase();
  for (const u of state.users.values()) if (u.email === e) return u;
  return null;
}

function issueTokens(state, userId) {
  const now = Date.now();
  const accessToken = `at_${crypto.randomBytes(24).toString('base64url')}`;
  const refreshToken = `rt_${crypto.randomBytes(24).toString('base64url')}`;
  state.access.set(accessToken, { userId, expiresAt: now + state.accessTtlMs });
  state.refresh.set(refreshToken, { userId, expiresAt: now + state.refreshTtlMs });
  return {
    accessToken,
    refreshToken,
    accessExpiresAt: new Date(now + state.accessTtlMs).toISOString(),
    refreshExpiresAt: new Date(now + state.refreshTtlMs).toISOString(),
  };
}

function sendMail(state, to, kind, subject, token) {
  state.mail.push({ to, kind, subject, token, at: new Date().toISOString() });
}

// ---- errors and answers

class ServiceError extends Error {
  constructor(status, code, message, details) {
    super(message);
    this.status = status;
    this.code = code;
    this.details = details;
  }
}

const fail = (status, code, message, details) => {
  throw new ServiceError(status, code, message, details);
};

function authUser(state, req) {
  const header = req.headers.authorization ?? '';
  const m = /^Bearer (.+)$/.exec(header);
  if (!m) fail(401, 'TOKEN_INVALID', 'Token gerekli');
  const entry = state.access.get(m[1]);
  if (!entry) fail(401, 'TOKEN_INVALID', 'Geçersiz token');
  if (entry.expiresAt <= Date.now()) fail(401, 'TOKEN_EXPIRED', 'Token süresi doldu');
  const user = state.users.get(entry.userId);
  if (!user) fail(401, 'TOKEN_INVALID', 'Geçersiz token');
  return user;
}

function requireText(body, key) {
  const v = body?.[key];
  if (typeof v !== 'string' || v.trim() === '') fail(400, 'VALIDATION', `Eksik alan: ${key}`, { field: key });
  return v;
}

function builtinMatches(b, user) {
  const w = user.workplace;
  if (b.orgIds && !(w && b.orgIds.includes(w.orgId))) return false;
  if (b.unitIds && !(w && w.unitId && b.unitIds.includes(w.unitId))) return false;
  return true;
}

function backupStatus(b) {
  return b
    ? { exists: true, keyVersion: b.keyVersion, updatedAt: b.updatedAt, lastReadAt: b.lastReadAt }
    : { exists: false, keyVersion: null, updatedAt: null, lastReadAt: null };
}

// Route table: "METHOD /path/:param" -> handler(ctx) answering [status, body] (body undefined: 204).
function routes(state) {
  const list = (map, user) => map.get(user.id) ?? [];
  return {
    'POST /auth/register': ({ body }) => {
      const email = requireText(body, 'email');
      const password = requireText(body, 'password');
      if (body.kvkkAccepted !== true) fail(400, 'KVKK_REQUIRED', 'KVKK onayı gerekli');
      if (password.length < 8) fail(400, 'PASSWORD_WEAK', 'Parola en az 8 karakter olmalı');
      if (userByEmail(state, email)) fail(409, 'EMAIL_TAKEN', 'Bu email zaten kayıtlı');
      const user = addUser(state, {
        email,
        password,
        firstName: requireText(body, 'firstName'),
        lastName: requireText(body, 'lastName'),
        phoneNumber: body.phoneNumber,
        workplace: body.workplace ?? null,
      });
      return [201, { user: publicUser(user), tokens: issueTokens(state, user.id) }];
    },
    'POST /auth/login': ({ body }) => {
      const user = userByEmail(state, body?.email);
      if (!user || typeof body?.password !== 'string' || !passwordMatches(body.password, user.passwordHash)) {
        fail(401, 'INVALID_CREDENTIALS', 'Email veya parola hatalı');
      }
      return [200, { user: publicUser(user), tokens: issueTokens(state, user.id) }];
    },
    'POST /auth/refresh': ({ body }) => {
      const entry = state.refresh.get(body?.refreshToken);
      if (!entry) fail(401, 'TOKEN_INVALID', 'Geçersiz yenileme tokeni');
      state.refresh.delete(body.refreshToken); // rotation: a refresh token works once
      if (entry.expiresAt <= Date.now()) fail(401, 'TOKEN_EXPIRED', 'Yenileme tokeninin süresi doldu');
      return [200, { tokens: issueTokens(state, entry.userId) }];
    },
    'POST /auth/logout': ({ req }) => {
      const user = authUser(state, req);
      for (const [t, e] of state.access) if (e.userId === user.id) state.access.delete(t);
      for (const [t, e] of state.refresh) if (e.userId === user.id) state.refresh.delete(t);
      return [204];
    },
    'POST /auth/password-reset/request': ({ body }) => {
      const user = userByEmail(state, body?.email);
      if (!user) fail(404, 'EMAIL_NOT_FOUND', 'Bu email kayıtlı değil');
      const token = `reset_${crypto.randomBytes(16).toString('base64url')}`;
      state.resetTokens.set(token, { userId: user.id, expiresAt: Date.now() + 3_600_000 });
      sendMail(state, user.email, 'password-reset', 'Parola sıfırlama', token);
      return [204];
    },
    'POST /auth/password-reset/confirm': ({ body }) => {
      const entry = state.resetTokens.get(body?.token);
      if (!entry) fail(400, 'TOKEN_INVALID', 'Geçersiz bağlantı');
      if (entry.expiresAt <= Date.now()) fail(400, 'TOKEN_EXPIRED', 'Bağlantı süresi doldu');
      const password = requireText(body, 'newPassword');
      const user = state.users.get(entry.userId);
      user.passwordHash = hashPassword(password);
      user.passwordChangedAt = new Date().toISOString();
      state.resetTokens.delete(body.token);
      return [204];
    },
    'POST /auth/verify-email': ({ body }) => {
      const entry = state.verifyTokens.get(body?.token);
      if (!entry) fail(400, 'TOKEN_INVALID', 'Geçersiz doğrulama tokeni');
      if (entry.expiresAt <= Date.now()) fail(400, 'TOKEN_EXPIRED', 'Bağlantı süresi doldu');
      const user = state.users.get(entry.userId);
      user.emailVerifiedAt = new Date().toISOString();
      state.verifyTokens.delete(body.token);
      return [200, { user: publicUser(user) }];
    },
    'POST /auth/verify-email/resend': ({ body }) => {
      const user = userByEmail(state, body?.email);
      if (!user) fail(404, 'EMAIL_NOT_FOUND', 'Bu email kayıtlı değil');
      const token = `verify_${crypto.randomBytes(16).toString('base64url')}`;
      state.verifyTokens.set(token, { userId: user.id, expiresAt: Date.now() + 24 * 3_600_000 });
      sendMail(state, user.email, 'verify-email', 'E-posta doğrulama', token);
      return [204];
    },
    'GET /me': ({ req }) => [200, { user: publicUser(authUser(state, req)) }],
    'PATCH /me': ({ req, body }) => {
      const user = authUser(state, req);
      if (body && 'workplace' in body) {
        const w = body.workplace;
        if (w !== null && (typeof w !== 'object' || typeof w.orgId !== 'string')) {
          fail(400, 'VALIDATION', 'Geçersiz kurum', { field: 'workplace' });
        }
        user.workplace = w;
      }
      return [200, { user: publicUser(user) }];
    },
    'POST /me/password-change': ({ req, body }) => {
      const user = authUser(state, req);
      if (!passwordMatches(body?.currentPassword ?? '', user.passwordHash)) {
        fail(400, 'INVALID_CREDENTIALS', 'Mevcut parola hatalı');
      }
      const next = requireText(body, 'newPassword');
      if (next.length < 8) fail(400, 'PASSWORD_WEAK', 'Parola en az 8 karakter olmalı');
      user.passwordHash = hashPassword(next);
      user.mustChangePassword = false;
      user.passwordChangedAt = new Date().toISOString();
      return [204];
    },
    'PUT /me/key-backup': ({ req, body }) => {
      const user = authUser(state, req);
      const blob = requireText(body, 'blob');
      if (!body.kdfParams || typeof body.kdfParams !== 'object') fail(400, 'VALIDATION', 'Eksik alan: kdfParams');
      const entry = {
        blob,
        kdfParams: body.kdfParams,
        keyVersion: body.keyVersion ?? 1,
        updatedAt: new Date().toISOString(),
        lastReadAt: null,
      };
      state.keyBackups.set(user.id, entry);
      return [200, backupStatus(entry)];
    },
    'GET /me/key-backup': ({ req }) => {
      const user = authUser(state, req);
      const entry = state.keyBackups.get(user.id);
      if (!entry) fail(404, 'NOT_FOUND', 'Yedek bulunamadı');
      entry.lastReadAt = new Date().toISOString();
      return [200, { blob: entry.blob, kdfParams: entry.kdfParams }];
    },
    'GET /me/key-backup/status': ({ req }) => [200, backupStatus(state.keyBackups.get(authUser(state, req).id))],
    'POST /me/usage/runs': ({ req, body }) => {
      authUser(state, req);
      const runs = Array.isArray(body?.runs) ? body.runs : fail(400, 'VALIDATION', 'Eksik alan: runs');
      state.usageRuns.push(...runs);
      return [200, { accepted: runs.length, rejected: 0 }];
    },
    'POST /me/diagnostics': ({ body }) => {
      const id = crypto.randomUUID();
      state.diagnostics.push({ id, body });
      return [201, { id }];
    },
    'POST /feedback': ({ req, body }) => {
      const user = authUser(state, req);
      const id = crypto.randomUUID();
      state.feedback.push({ id, userId: user.id, type: body?.type, subject: body?.subject, body: body?.body });
      return [201, { id }];
    },
    'GET /releases/latest': () => [204],
    'GET /me/notifications': ({ req }) => [200, { items: list(state.notifications, authUser(state, req)) }],
    'POST /me/notifications': ({ req, body }) => {
      const user = authUser(state, req);
      const item = { id: crypto.randomUUID(), ...body, readAt: null, createdAt: new Date().toISOString() };
      state.notifications.set(user.id, [...list(state.notifications, user), item]);
      return [201, item];
    },
    'POST /me/notifications/:id/read': ({ req, params }) => {
      const item = list(state.notifications, authUser(state, req)).find((n) => n.id === params.id);
      if (!item) fail(404, 'NOT_FOUND', 'Kayıt bulunamadı');
      item.readAt = new Date().toISOString();
      return [200, item];
    },
    'DELETE /me/notifications/:id': ({ req, params }) => {
      const user = authUser(state, req);
      state.notifications.set(user.id, list(state.notifications, user).filter((n) => n.id !== params.id));
      return [204];
    },
    'GET /marketplace/packages': ({ req }) => (authUser(state, req), [200, { items: state.packages.map((p) => p.entry) }]),
    'GET /marketplace/packages/:id/:version/download': ({ req, params }) => {
      authUser(state, req);
      const p = state.packages.find((x) => x.entry.id === params.id && x.entry.version === params.version);
      return p ? [200, p.artifact] : fail(404, 'NOT_FOUND', 'Paket bulunamadı');
    },
    'GET /catalog': ({ req }) => (
      authUser(state, req),
      [200, { items: state.catalog.map(({ packageId, ...item }) => item) }]
    ),
    'GET /catalog/builtins': ({ req }) => {
      const user = authUser(state, req);
      return [200, { items: state.builtins.map((b) => ({ id: b.id, audienceMatched: builtinMatches(b, user) })) }];
    },
    'GET /catalog/workplaces': () => [200, { orgs: state.orgs, units: state.units }],
    'POST /catalog/:id/acquire': ({ req, params }) => {
      authUser(state, req);
      const item = state.catalog.find((c) => c.id === params.id);
      if (!item) return fail(404, 'NOT_FOUND', 'Kayıt bulunamadı');
      if (item.acquisition !== 'free') return fail(403, 'FORBIDDEN', 'Bu araç talep ile edinilir');
      return [200, { packageId: item.packageId ?? item.id, version: item.version }];
    },
    'POST /requests': ({ req, body }) => {
      const user = authUser(state, req);
      const item = { id: crypto.randomUUID(), ...body, status: 'new', createdAt: new Date().toISOString() };
      state.requests.set(user.id, [...list(state.requests, user), item]);
      return [201, item];
    },
    'GET /requests': ({ req }) => [200, { items: list(state.requests, authUser(state, req)) }],
  };
}

function matchRoute(table, method, pathname) {
  const parts = pathname.split('/');
  for (const [key, handler] of Object.entries(table)) {
    const [m, p] = key.split(' ');
    if (m !== method) continue;
    const pattern = p.split('/');
    if (pattern.length !== parts.length) continue;
    const params = {};
    let ok = true;
    for (let i = 0; i < pattern.length; i++) {
      if (pattern[i].startsWith(':')) params[pattern[i].slice(1)] = decodeURIComponent(parts[i]);
      else if (pattern[i] !== parts[i]) ok = false;
    }
    if (ok) return { handler, params, key };
  }
  return null;
}

// ---- HTTP

function cors(req, res) {
  res.setHeader('Access-Control-Allow-Origin', req.headers.origin ?? '*');
  res.setHeader('Vary', 'Origin');
  res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE, OPTIONS');
  res.setHeader('Access-Control-Allow-Headers', 'Accept, Content-Type, Authorization');
  res.setHeader('Access-Control-Max-Age', '600');
}

function send(res, status, body) {
  if (body === undefined || status === 204) {
    res.writeHead(status === 200 ? 204 : status);
    res.end();
    return;
  }
  const text = JSON.stringify(body);
  res.writeHead(status, { 'Content-Type': `${ACCEPT}; charset=utf-8`, 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > 8 * 1024 * 1024) reject(new ServiceError(413, 'PAYLOAD_TOO_LARGE', 'İstek çok büyük'));
      else chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function takeScript(state, method, pathname) {
  const at = state.scripts.findIndex(
    (s) => (s.method === undefined || s.method === method) && s.path === pathname && s.times > 0,
  );
  if (at < 0) return null;
  const s = state.scripts[at];
  s.times -= 1;
  if (s.times <= 0) state.scripts.splice(at, 1);
  return s;
}

function handler(state, persist = () => undefined) {
  const table = routes(state);
  return async (req, res) => {
    cors(req, res);
    const url = new URL(req.url, 'http://x');
    const pathname = url.pathname;
    if (req.method === 'OPTIONS') {
      res.writeHead(204);
      res.end();
      return;
    }
    if (pathname.startsWith('/__standin/')) return testRoute(state, req, res, pathname);

    const record = (status) => state.log.push({ method: req.method, path: pathname, status });
    try {
      const script = takeScript(state, req.method, pathname);
      if (script?.delayMs) await new Promise((r) => setTimeout(r, script.delayMs));
      if (script?.cut) {
        record(0);
        req.socket.destroy();
        return;
      }
      if (script?.status) {
        record(script.status);
        if (script.code === undefined) send(res, script.status, script.body);
        else send(res, script.status, { code: script.code, message: script.message ?? script.code, details: script.details });
        return;
      }
      const accept = String(req.headers.accept ?? '');
      if (!accept.split(',').some((a) => a.trim().split(';')[0] === ACCEPT)) {
        fail(415, 'UNSUPPORTED_MEDIA_TYPE', `Accept ${ACCEPT} olmalı`);
      }
      const found = matchRoute(table, req.method, pathname);
      if (!found) fail(404, 'NOT_FOUND', 'Kayıt bulunamadı');
      const text = await readBody(req);
      let body;
      if (text) {
        try {
          body = JSON.parse(text);
        } catch {
          fail(400, 'VALIDATION', 'Gövde JSON değil');
        }
      }
      let status;
      let answer;
      try {
        [status, answer] = await found.handler({ req, body, params: found.params, query: url.searchParams });
      } finally {
        // A refused request may have changed the state too (a refresh token is spent before its expiry is checked).
        persist();
      }
      record(answer === undefined ? 204 : status);
      send(res, status, answer);
    } catch (err) {
      const e = err instanceof ServiceError ? err : new ServiceError(500, 'INTERNAL', 'Sunucu hatası');
      if (!(err instanceof ServiceError)) process.stderr.write(`[cloud-standin] ${err?.stack ?? err}\n`);
      record(e.status);
      send(res, e.status, { code: e.code, message: e.message, ...(e.details ? { details: e.details } : {}) });
    }
  };
}

async function testRoute(state, req, res, pathname) {
  if (req.method === 'GET' && pathname === '/__standin/mail') return send(res, 200, state.mail);
  if (req.method === 'GET' && pathname === '/__standin/requests') return send(res, 200, state.log);
  if (req.method === 'GET' && pathname === '/__standin/diagnostics') return send(res, 200, state.diagnostics);
  if (req.method === 'POST' && pathname === '/__standin/script') {
    try {
      const s = JSON.parse((await readBody(req)) || '{}');
      if (typeof s.path !== 'string') return send(res, 400, { code: 'VALIDATION', message: 'path gerekli' });
      state.scripts.push({ ...s, times: Number.isInteger(s.times) && s.times > 0 ? s.times : 1 });
      return send(res, 204);
    } catch {
      return send(res, 400, { code: 'VALIDATION', message: 'Gövde JSON değil' });
    }
  }
  return send(res, 404, { code: 'NOT_FOUND', message: 'Kayıt bulunamadı' });
}

// ---- TLS for the built-in host

// A folder that already holds the pair is reused, so that several stand-ins of one test run share one
// certificate (and a browser trusts it once).
function makeCertificate(dir) {
  const key = path.join(dir, 'standin-key.pem');
  const cert = path.join(dir, 'standin-cert.pem');
  if (!(fs.existsSync(key) && fs.existsSync(cert))) makePair(key, cert);
  const pem = fs.readFileSync(cert);
  const spki = new crypto.X509Certificate(pem).publicKey.export({ type: 'spki', format: 'der' });
  return {
    key: fs.readFileSync(key),
    cert: pem,
    certPath: cert,
    spki: crypto.createHash('sha256').update(spki).digest('base64'),
  };
}

function makePair(key, cert) {
  execFileSync(
    'openssl',
    [
      'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-days', '2',
      '-subj', `/CN=${SERVICE_HOST}`, '-addext', `subjectAltName=DNS:${SERVICE_HOST}`,
      '-keyout', key, '-out', cert,
    ],
    { stdio: 'ignore' },
  );
}

async function start({ port = 0, seed = {}, certDir, stateFile } = {}) {
  const state = createState(seed, stateFile ? readStateFile(stateFile) : null);
  const persist = stateFile ? () => writeStateFile(stateFile, state) : undefined;
  persist?.();
  const dir = certDir ?? fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-cloud-'));
  const tls = makeCertificate(dir);
  const serve = handler(state, persist);
  const tlsServer = https.createServer({ key: tls.key, cert: tls.cert }, serve);
  const server = http.createServer(serve);
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  // Only the built-in host is tunnelled, and only to this process itself. The server hands a tunnel's socket over
  // without an error handler of its own: a client that resets it (a browser dropping a connection it opened ahead)
  // ends that tunnel alone.
  server.on('connect', (req, socket, head) => {
    socket.on('error', () => socket.destroy());
    if (req.url !== `${SERVICE_HOST}:443`) {
      socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
      return;
    }
    socket.write('HTTP/1.1 200 Connection Established\r\n\r\n');
    if (head.length > 0) socket.unshift(head);
    tlsServer.emit('connection', socket);
  });
  server.on('clientError', (err, socket) => socket.destroy());
  tlsServer.on('tlsClientError', (err, socket) => socket.destroy());
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      resolve({
        port: server.address().port,
        certPath: tls.certPath,
        spki: tls.spki,
        state,
        publisherKeys: publisherKeys(state),
        close: () =>
          new Promise((r) => {
            for (const s of sockets) s.destroy();
            server.close(() => r());
          }),
      });
    });
  });
}

module.exports = { start, hashPassword, passwordMatches };

if (require.main === module) {
  const args = parseArgs(process.argv.slice(2));
  const seed = args.seed ? JSON.parse(fs.readFileSync(args.seed, 'utf8')) : {};
  start({ port: args.port, seed, certDir: args.certDir, stateFile: args.stateFile }).then(
    (s) => {
      process.stdout.write(`${JSON.stringify({ port: s.port, cert: s.certPath, spki: s.spki })}\n`);
      const stop = () => s.close().then(() => process.exit(0));
      process.on('SIGTERM', stop);
      process.on('SIGINT', stop);
    },
    (err) => {
      process.stderr.write(`[cloud-standin] başlatılamadı: ${err.message}\n`);
      process.exit(1);
    },
  );
}
