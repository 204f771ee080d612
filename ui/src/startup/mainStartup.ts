// The main window's start-up, in its fixed order, as the main view is first shown. Steps 1, 4, 5, 7, 8, 9 and 10
// belong to other parts of the page, which fill their hooks; a missing hook is skipped. The page tells the host it
// is ready once every subscription is made, so no held event is lost.

import { startCloudAccount } from '../cloud/baseUrl';
import { invokeCommand } from '../core/invokeCommand';
import { installLogBridge, pageLog } from '../core/pageLog';
import { navigationStore } from '../frame/navigation';
import { listen, ready } from '../host';
import { engineStore } from './engine';

type Hook = () => void | Promise<unknown>;

export const startupHooks: {
  uploads?: Hook; // 1: run-report uploads
  nightDuty?: Hook; // 4
  updates?: Hook; // 5: update check now and hourly
  keySetup?: Hook; // 7
  hbysSession?: Hook; // 8
  runPrompts?: Hook; // 9: the questions of running automations, heard whatever screen shows
  inbox?: Hook; // 10
} = {};

async function runHook(name: keyof typeof startupHooks): Promise<void> {
  try {
    await startupHooks[name]?.();
  } catch (err) {
    console.error(`[startup] ${name} başlatılamadı:`, err);
  }
}

let started = false;

export async function runMainStartup(): Promise<void> {
  if (started) return;
  started = true;

  await runHook('uploads');
  installLogBridge();
  navigationStore.subscribe((s, prev) => {
    if (s.screen !== prev.screen) pageLog.info('nav', `sayfa: ${s.screen}`);
  });
  await runHook('nightDuty');
  await runHook('updates');

  await Promise.all([
    listen('sidecar:engine_ready', () => engineStore.setState({ sidecarReady: true })).catch(() => undefined),
    listen('sidecar:restarting', () => engineStore.setState({ sidecarReady: false })).catch(() => undefined),
  ]);
  // The engine's current state is known before the account start-up first runs, so that an engine that is already
  // up does not count as a change and restore the account a second time.
  await invokeCommand<unknown>('sidecar_status')
    .then((answer) => engineStore.setState({ sidecarReady: readyFrom(answer) }))
    .catch(() => undefined);

  await runHook('keySetup');
  await runHook('hbysSession');
  await runHook('runPrompts');

  // Cloud account: at once, and again whenever the engine's readiness changes.
  engineStore.subscribe((s, prev) => {
    if (s.sidecarReady !== prev.sidecarReady) void startCloudAccount();
  });
  void startCloudAccount();

  await runHook('inbox');
  await ready().catch(() => undefined);
}

// `sidecar_status` answers the engine's status; a boolean, or an object with `ready`.
function readyFrom(answer: unknown): boolean {
  if (typeof answer === 'boolean') return answer;
  if (answer && typeof answer === 'object' && 'ready' in answer) return Boolean((answer as { ready: unknown }).ready);
  return false;
}
