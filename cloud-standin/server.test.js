// The stand-in cloud service as its clients meet it: tokens that expire and rotate, CORS, the Accept check,
// scripted answers, the request log, and the proxy that tunnels the built-in host alone.
// Run: node --test cloud-standin/
'use strict';

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { start, hashPassword, passwordMatches } = require('./server.js');

const ACCEPT = 'application/vnd.helvo.v1+json';
const certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'standin-test-'));
const servers = [];

after(async () => {
  for (const s of servers) await s.close();
  fs.rmSync(certDir, { recursive: true, force: true });
});

async function standin(seed, options = {}) {
  const s = await start({ seed, certDir, ...options });
  servers.push(s);
  const call = async (method, p, { body, token, accept = ACCEPT, origin } = {}) => {
    const headers = {};
    if (accept) headers.Accept = accept;
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    if (token) headers.Authorization = `Bearer ${token}`;
    if (origin) headers.Origin = origin;
    const r = await fetch(`http://127.0.0.1:${s.port}${p}`, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await r.text();
    return { status: r.status, body: text ? JSON.parse(text) : undefined, headers: r.headers };
  };
  return { s, call };
}

const USER = { id: 'u1', email: 'Ayse@Hastane.test', password: 'Parola-123456', firstName: 'Ayşe', lastName: 'Demir' };

describe('accounts and tokens', () => {
  it('stores passwords as scrypt hashes', () => {
    const h = hashPassword('gizli');
    assert.match(h, /^scrypt\$/);
    assert.ok(!h.includes('gizli'));
    assert.ok(passwordMatches('gizli', h));
    assert.ok(!passwordMatches('Gizli', h));
  });

  it('signs in, refreshes once per refresh token, and refuses expired access tokens', async () => {
    const { call } = await standin({ users: [USER], accessTtlMs: -1 });
    const wrong = await call('POST', '/auth/login', { body: { email: 'ayse@hastane.test', password: 'x' } });
    assert.deepEqual([wrong.status, wrong.body.code], [401, 'INVALID_CREDENTIALS']);
    const ok = await call('POST', '/auth/login', { body: { email: ' ayse@hastane.test ', password: USER.password } });
    assert.equal(ok.status, 200);
    assert.equal(ok.body.user.email, 'ayse@hastane.test');
    assert.ok(!('passwordHash' in ok.body.user));
    const me = await call('GET', '/me', { token: ok.body.tokens.accessToken });
    assert.deepEqual([me.status, me.body.code], [401, 'TOKEN_EXPIRED']);
    const fresh = await call('POST', '/auth/refresh', { body: { refreshToken: ok.body.tokens.refreshToken } });
    assert.equal(fresh.status, 200);
    assert.notEqual(fresh.body.tokens.refreshToken, ok.body.tokens.refreshToken);
    const again = await call('POST', '/auth/refresh', { body: { refreshToken: ok.body.tokens.refreshToken } });
    assert.deepEqual([again.status, again.body.code], [401, 'TOKEN_INVALID']);
  });

  it('changes a password, keeps key backups, and answers the hidden built-in tools by workplace', async () => {
    const { call } = await standin({
      users: [{ ...USER, workplace: { orgId: 'o1' }, mustChangePassword: true }],
      builtins: [{ id: 'a', orgIds: ['o1'] }, { id: 'b', orgIds: ['o2'] }, { id: 'c' }],
    });
    const { body } = await call('POST', '/auth/login', { body: { email: USER.email, password: USER.password } });
    const token = body.tokens.accessToken;
    assert.equal(body.user.mustChangePassword, true);
    const builtins = await call('GET', '/catalog/builtins', { token });
    assert.deepEqual(builtins.body.items, [
      { id: 'a', audienceMatched: true },
      { id: 'b', audienceMatched: false },
      { id: 'c', audienceMatched: true },
    ]);
    const bad = await call('POST', '/me/password-change', { token, body: { currentPassword: 'x', newPassword: 'Yeni-Parola-99' } });
    assert.equal(bad.body.code, 'INVALID_CREDENTIALS');
    const changed = await call('POST', '/me/password-change', {
      token,
      body: { currentPassword: USER.password, newPassword: 'Yeni-Parola-99' },
    });
    assert.equal(changed.status, 204);
    assert.equal((await call('GET', '/me', { token })).body.user.mustChangePassword, false);
    assert.equal((await call('GET', '/me/key-backup', { token })).status, 404);
    await call('PUT', '/me/key-backup', { token, body: { blob: 'QUJD', kdfParams: { algo: 'argon2id' }, keyVersion: 2 } });
    assert.deepEqual((await call('GET', '/me/key-backup', { token })).body, { blob: 'QUJD', kdfParams: { algo: 'argon2id' } });
    const status = await call('GET', '/me/key-backup/status', { token });
    assert.equal(status.body.exists, true);
    assert.equal(status.body.keyVersion, 2);
    assert.ok(status.body.lastReadAt);
  });

  it('"sends" verification mails that the test can read', async () => {
    const { s, call } = await standin({ users: [{ ...USER, emailVerifyRequired: true }] });
    await call('POST', '/auth/verify-email/resend', { body: { email: USER.email } });
    const [mail] = (await call('GET', '/__standin/mail')).body;
    assert.equal(mail.to, 'ayse@hastane.test');
    const verified = await call('POST', '/auth/verify-email', { body: { token: mail.token } });
    assert.ok(verified.body.user.emailVerifiedAt);
    assert.equal(s.state.mail.length, 1);
  });
});

describe('a state file', () => {
  it('keeps accounts, tokens and key backups across a restart, the seed adding only users it does not know', async () => {
    const file = path.join(certDir, 'state.json');
    const seed = { users: [USER] };
    const first = await standin(seed, { stateFile: file });
    const { body } = await first.call('POST', '/auth/login', { body: { email: USER.email, password: USER.password } });
    const token = body.tokens.accessToken;
    await first.call('PUT', '/me/key-backup', { token, body: { blob: 'QUJD', kdfParams: {}, keyVersion: 1 } });
    await first.call('POST', '/me/password-change', {
      token,
      body: { currentPassword: USER.password, newPassword: 'Yeni-Parola-99' },
    });
    assert.equal(fs.statSync(file).mode & 0o777, 0o600);
    assert.ok(!fs.readFileSync(file, 'utf8').includes('Yeni-Parola-99'), 'only the hash is kept');
    await first.s.close();

    // The restarted service (as after a restart of the demo) knows the remembered sign-in and the new password.
    const second = await standin({ users: [USER, { ...USER, id: 'u2', email: 'zeynep@hastane.test' }] }, { stateFile: file });
    const refreshed = await second.call('POST', '/auth/refresh', { body: { refreshToken: body.tokens.refreshToken } });
    assert.equal(refreshed.status, 200);
    const again = { token: refreshed.body.tokens.accessToken };
    assert.equal((await second.call('GET', '/me/key-backup/status', again)).body.exists, true);
    const seedPassword = await second.call('POST', '/auth/login', { body: { email: USER.email, password: USER.password } });
    assert.equal(seedPassword.status, 401, "the file's record outlives the seed's");
    assert.deepEqual([...second.s.state.users.keys()].sort(), ['u1', 'u2']);
    // The refresh token was spent: a third start refuses it.
    await second.s.close();
    const third = await standin(seed, { stateFile: file });
    const spent = await third.call('POST', '/auth/refresh', { body: { refreshToken: body.tokens.refreshToken } });
    assert.equal(spent.status, 401);
  });

  it('refuses to start on a file it cannot read, rather than start empty and overwrite it', async () => {
    const file = path.join(certDir, 'broken.json');
    fs.writeFileSync(file, '{"version":1,"users":');
    await assert.rejects(() => start({ seed: { users: [USER] }, certDir, stateFile: file }));
    assert.equal(fs.readFileSync(file, 'utf8'), '{"version":1,"users":');
  });
});

describe('protocol', () => {
  let call;
  before(async () => ({ call } = await standin({ users: [USER] })));

  it('answers CORS preflights for any origin and refuses a request without the service Accept type', async () => {
    const pre = await call('OPTIONS', '/me', { accept: null, origin: 'helvo://localhost' });
    assert.equal(pre.status, 204);
    assert.equal(pre.headers.get('access-control-allow-origin'), 'helvo://localhost');
    assert.match(pre.headers.get('access-control-allow-headers'), /Authorization/);
    const r = await call('GET', '/catalog/workplaces', { accept: 'application/json' });
    assert.deepEqual([r.status, r.body.code], [415, 'UNSUPPORTED_MEDIA_TYPE']);
  });

  it('answers scripted statuses the given number of times, cuts connections, and logs every request in order', async () => {
    await call('POST', '/__standin/script', { body: { path: '/catalog/workplaces', status: 503, code: 'DOWN', times: 2 } });
    await call('POST', '/__standin/script', { body: { method: 'GET', path: '/releases/latest', cut: true } });
    const first = await call('GET', '/catalog/workplaces');
    const second = await call('GET', '/catalog/workplaces');
    const third = await call('GET', '/catalog/workplaces');
    assert.deepEqual([first.status, first.body.code, second.status, third.status], [503, 'DOWN', 503, 200]);
    await assert.rejects(call('GET', '/releases/latest'));
    const log = (await call('GET', '/__standin/requests')).body;
    assert.deepEqual(log.slice(-4), [
      { method: 'GET', path: '/catalog/workplaces', status: 503 },
      { method: 'GET', path: '/catalog/workplaces', status: 503 },
      { method: 'GET', path: '/catalog/workplaces', status: 200 },
      { method: 'GET', path: '/releases/latest', status: 0 },
    ]);
  });
});

describe('proxy', () => {
  function connect(port, target) {
    return new Promise((resolve, reject) => {
      const req = http.request({ host: '127.0.0.1', port, method: 'CONNECT', path: target });
      req.on('connect', (res, socket) => resolve({ status: res.statusCode, socket }));
      req.on('error', reject);
      req.end();
    });
  }

  it('tunnels the built-in host over TLS with its own certificate, and nothing else', async () => {
    const { s } = await standin({ users: [USER] });
    const other = await connect(s.port, 'example.org:443');
    assert.equal(other.status, 403);
    other.socket.destroy();
    const { status, socket } = await connect(s.port, 'helvo.invalid:443');
    assert.equal(status, 200);
    const answer = await new Promise((resolve, reject) => {
      https
        .get(
          {
            host: 'helvo.invalid',
            path: '/catalog/workplaces',
            headers: { Accept: ACCEPT },
            createConnection: () => require('node:tls').connect({ socket, servername: 'helvo.invalid', ca: fs.readFileSync(s.certPath) }),
          },
          (res) => {
            let text = '';
            res.on('data', (d) => (text += d));
            res.on('end', () => resolve({ status: res.statusCode, body: JSON.parse(text) }));
          },
        )
        .on('error', reject);
    });
    assert.deepEqual(answer, { status: 200, body: { orgs: [], units: [] } });
  });
});

describe('inbox packages, catalogue and requests', () => {
  it('serves seeded packages signed by its own publisher key, and acquires only free catalogue items', async () => {
    const { s, call } = await standin({
      users: [USER],
      packages: [{ id: 'epikriz', version: '1.2.0', name: 'Epikriz', files: { 'manifest.json': '{"id":"epikriz"}', 'index.js': '1' } }],
      catalog: [
        { id: 'tarama', name: 'Tarama', version: '2.0.0', acquisition: 'free', packageId: 'epikriz' },
        { id: 'ozel', name: 'Özel', version: '1.0.0', acquisition: 'request' },
      ],
    });
    const token = (await call('POST', '/auth/login', { body: { email: USER.email, password: USER.password } })).body.tokens.accessToken;
    const inbox = await call('GET', '/marketplace/packages', { token });
    assert.equal(inbox.status, 200);
    assert.deepEqual(inbox.body.items.map((e) => [e.id, e.version, e.signerKeyId]), [['epikriz', '1.2.0', 'standin-publisher']]);

    const artifact = (await call('GET', '/marketplace/packages/epikriz/1.2.0/download', { token })).body;
    assert.equal(inbox.body.items[0].sizeBytes, Buffer.byteLength(JSON.stringify(artifact)));
    // The token verifies with the published key, over the hash of the files as served.
    const [key] = s.publisherKeys;
    const publicKey = crypto.createPublicKey({
      key: Buffer.concat([Buffer.from('302a300506032b6570032100', 'hex'), Buffer.from(key.publicKey, 'base64url')]),
      format: 'der',
      type: 'spki',
    });
    const [h, c, sig] = artifact.signature.split('.');
    assert.ok(crypto.verify(null, Buffer.from(`${h}.${c}`), publicKey, Buffer.from(sig, 'base64url')));
    assert.equal(JSON.parse(Buffer.from(c, 'base64url')).h, artifact.contentHash);
    assert.equal(Buffer.from(artifact.files['index.js'], 'base64').toString(), '1');
    assert.equal((await call('GET', '/marketplace/packages/epikriz/9.9.9/download', { token })).status, 404);

    const catalog = await call('GET', '/catalog', { token });
    assert.ok(catalog.body.items.every((i) => !('packageId' in i)));
    assert.deepEqual((await call('POST', '/catalog/tarama/acquire', { token })).body, { packageId: 'epikriz', version: '2.0.0' });
    assert.equal((await call('POST', '/catalog/ozel/acquire', { token })).status, 403);
    assert.equal((await call('POST', '/catalog/yok/acquire', { token })).status, 404);

    const made = await call('POST', '/requests', { token, body: { kind: 'workflow', title: 'T', description: 'D' } });
    assert.equal(made.body.status, 'new');
    assert.deepEqual((await call('GET', '/requests', { token })).body.items.map((r) => r.status), ['new']);
  });

  it('has no publisher key without packages', async () => {
    const { s } = await standin({ users: [USER] });
    assert.deepEqual(s.publisherKeys, []);
  });
});
