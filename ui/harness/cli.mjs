// scripts/page-harness: starts the harness and prints one line {"url","cloudProxy","cloudSpki","home"} once
// helvo-bridge and the cloud stand-in answer; ends on the end of its input or on SIGTERM, leaving no child.

import fs from 'node:fs';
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

const harness = await startHarness(options);
process.stdout.write(
  `${JSON.stringify({ url: harness.url, cloudProxy: harness.cloudProxy, cloudSpki: harness.cloudSpki, home: harness.home })}\n`,
);

let ending = false;
const end = async () => {
  if (ending) return;
  ending = true;
  await harness.close();
  process.exit(0);
};
process.on('SIGTERM', end);
process.on('SIGINT', end);
process.stdin.on('end', end);
process.stdin.on('close', end);
process.stdin.resume();
