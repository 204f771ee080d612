// scripts/page-harness as a process: its one line, the page it serves under the program's content policy, a key
// store of its own without the caller's session bus, and its end on the end of its input without leaving
// helvo-bridge, its session or its private home behind. The harness in this process: helvo-bridge's answers read
// as one stream, so a long note of Turkish letters and other multi-byte characters comes back as it was saved.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { it } from 'node:test';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';
import { startHarness } from '../harness/harness.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(process.env.HELVO_BUILD ?? path.join(repo, 'build'));

function children(pid) {
  try {
    return execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' })
      .trim()
      .split('\n')
      .filter(Boolean);
  } catch {
    return [];
  }
}

// One command as the page sends it over the harness's socket.
async function pageCommand(url, cmd, args) {
  const ws = new WebSocket(`${url.replace(/^http/, 'ws')}__harness/socket?label=main`);
  await new Promise((resolve, reject) => (ws.once('open', resolve), ws.once('error', reject)));
  const answer = new Promise((resolve) =>
    ws.on('message', (d) => {
      const m = JSON.parse(d.toString('utf8'));
      if (m.id === 1) resolve(m);
    }),
  );
  ws.send(JSON.stringify({ id: 1, cmd, args }));
  const m = await answer;
  await new Promise((r) => (ws.once('close', r), ws.close()));
  return m;
}

it('prints its line, serves the page under the content policy, and ends with its input leaving no child', async () => {
  // Started without a session bus, as from a console: the harness brings its own.
  const env = { ...process.env };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const harness = spawn(path.join(repo, 'scripts/page-harness'), ['--build', build], {
    env,
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const exited = new Promise((r) => harness.on('exit', (code, signal) => r({ code, signal })));
  const started = new Promise((_, reject) => harness.once('error', reject));
  const line = await new Promise((resolve, reject) => {
    let text = '';
    harness.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.slice(0, text.indexOf('\n')));
    });
    harness.on('exit', () => reject(new Error('page-harness ended before its line')));
    started.catch(reject);
  });
  const info = JSON.parse(line);
  assert.deepEqual(Object.keys(info).sort(), ['cloudProxy', 'cloudSpki', 'home', 'url']);
  assert.ok(fs.statSync(info.home).isDirectory());

  const page = await fetch(new URL('/settings', info.url)); // any route of the page gets the page
  const policy = page.headers.get('content-security-policy');
  const expected = JSON.parse(execFileSync(path.join(build, 'src/helvo-page-context'), { encoding: 'utf8' })).policy;
  const port = new URL(info.url).port;
  assert.equal(policy, expected.replace(/(connect-src [^;]*)/, `$1 ws://127.0.0.1:${port}`));
  const html = await page.text();
  assert.ok(html.indexOf('/__harness/bridge.js') < html.indexOf('type="module"'), 'the bridge comes first');
  assert.ok(!/<script>/.test(html), 'no inline script');

  assert.equal((await pageCommand(info.url, 'set_current_user', { userId: 'u-harness' })).ok, true);
  const key = await pageCommand(info.url, 'crypto_provision_master_key', { userId: 'u-harness' });
  assert.equal(key.ok, true, JSON.stringify(key.value));

  // helvo-bridge runs as the harness's child (node may sit between the wrapper and it).
  const descendants = (pid) => children(pid).flatMap((c) => [c, ...descendants(c)]);
  const before = descendants(harness.pid);
  assert.ok(before.length > 0);
  harness.stdin.end();
  assert.deepEqual(await exited, { code: 0, signal: null });
  const alive = before.filter((pid) => {
    try {
      process.kill(Number(pid), 0);
      return true;
    } catch {
      return false;
    }
  });
  assert.deepEqual(alive, []);
  assert.equal(fs.existsSync(info.home), false);
});

it('a note whose characters straddle the chunks of the pipe reads back unchanged, to a page and to the harness', async () => {
  const h = await startHarness({ build });
  try {
    await h.command('set_current_user', { userId: 'u-uzun' });
    await h.command('crypto_provision_master_key', { userId: 'u-uzun' });
    // Characters of two, three and four bytes, so that a 64 KiB chunk boundary falls inside one again and again:
    // about 1.5 MB in all, some two dozen chunks.
    const text = `${'ş€😀ı'.repeat(140_000)} son`;
    const written = await pageCommand(h.url, 'note_write', { patientId: 'p-uzun', text });
    assert.equal(written.ok, true, JSON.stringify(written.value));
    const read = await pageCommand(h.url, 'note_read', { patientId: 'p-uzun' });
    assert.equal(read.ok, true);
    assert.equal(read.value.length, text.length);
    assert.ok(!read.value.includes('\uFFFD'), 'no character was split');
    assert.equal(read.value, text);
    assert.equal(await h.command('note_read', { patientId: 'p-uzun' }), text);
  } finally {
    await h.close();
    fs.rmSync(h.home, { recursive: true, force: true });
  }
});
