// scripts/page-harness: starts the harness and prints one line {"url","cloudProxy","cloudSpki","home"} once
// helvo-bridge and the cloud stand-in answer; ends on the end of its input or on SIGTERM, leaving no child and
// removing its private home.
//
// helvo-bridge keeps keys and saved sign-ins in the system key store, so the harness brings its own: a private
// D-Bus session with an unlocked key store whose files lie in the private home, as scripts/run does for the
// program. Nothing of the user's own session or key store is touched.

import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHarness } from './harness.mjs';

const args = process.argv.slice(2);
const options = {};
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--build') options.build = args[++i];
  else if (args[i] === '--seed') options.seed = JSON.parse(fs.readFileSync(args[++i], 'utf8'));
  else if (args[i] === '--dist') options.dist = args[++i];
  else {
    process.stderr.write(`usage: scripts/page-harness [--build DIR] [--seed FILE] [--dist DIR]\n`);
    process.exit(2);
  }
}

const exited = (child) =>
  new Promise((resolve) =>
    child.exitCode !== null || child.signalCode !== null ? resolve() : child.once('exit', resolve),
  );

// Starts the session bus and the key store; answers the bus address and a function that ends both.
async function privateSession(home) {
  const runtime = path.join(home, 'run');
  fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
  fs.mkdirSync(path.join(home, '.local/share'), { recursive: true });
  const bus = spawn(
    'dbus-daemon',
    ['--session', '--nofork', '--print-address=1', `--address=unix:path=${runtime}/bus`],
    {
      stdio: ['ignore', 'pipe', 'ignore'],
    },
  );
  const address = await new Promise((resolve, reject) => {
    let text = '';
    bus.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.slice(0, text.indexOf('\n')).trim());
    });
    bus.once('exit', () => reject(new Error('dbus-daemon ended at start')));
    bus.once('error', reject);
  });
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_RUNTIME_DIR: runtime,
    DBUS_SESSION_BUS_ADDRESS: address,
  };
  const keyring = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    env,
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  keyring.once('error', () => undefined);
  // (a key store that ends before it read its password breaks the pipe: it is then not there, as below says)
  keyring.stdin.on('error', () => undefined);
  keyring.stdin.end(`${crypto.randomBytes(18).toString('base64')}\n`);
  const end = async () => {
    for (const child of [keyring, bus]) {
      child.kill('SIGTERM');
      await exited(child);
    }
  };
  // The key store is there once it owns its name on the bus.
  const owned = () => {
    try {
      return execFileSync(
        'gdbus',
        [
          'call',
          '--session',
          '--dest',
          'org.freedesktop.DBus',
          '--object-path',
          '/org/freedesktop/DBus',
          '--method',
          'org.freedesktop.DBus.NameHasOwner',
          'org.freedesktop.secrets',
        ],
        { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] },
      ).includes('true');
    } catch {
      return false;
    }
  };
  for (let waited = 0; !owned(); waited += 50) {
    if (waited >= 10_000 || keyring.exitCode !== null) {
      await end();
      throw new Error('the key store of the private session did not start');
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return { address, end };
}

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-page-'));
const removeHome = () => fs.rmSync(home, { recursive: true, force: true });
let session;
let harness;
try {
  session = await privateSession(home);
  process.env.DBUS_SESSION_BUS_ADDRESS = session.address;
  harness = await startHarness({ ...options, home });
} catch (err) {
  await session?.end();
  removeHome();
  process.stderr.write(`page-harness: ${err.message ?? err}\n`);
  process.exit(1);
}
process.stdout.write(
  `${JSON.stringify({ url: harness.url, cloudProxy: harness.cloudProxy, cloudSpki: harness.cloudSpki, home: harness.home })}\n`,
);

let ending = false;
const end = async () => {
  if (ending) return;
  ending = true;
  await harness.close();
  await session.end();
  removeHome();
  process.exit(0);
};
process.on('SIGTERM', end);
process.on('SIGINT', end);
process.stdin.on('end', end);
process.stdin.on('close', end);
process.stdin.resume();
