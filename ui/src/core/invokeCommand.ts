// The only way screens call the program's named commands: forwards the call to the host and writes a "slow"
// line for a call of 1,500 ms or more and a "failed" line for a failure.

import { invoke } from '../host';
import { pageLog } from './pageLog';

export const SLOW_MS = 1500;

// Commands that screens poll: a slow answer of theirs writes no line, so a slow engine does not flood the log.
const POLLED = new Set(['frontend_log_batch', 'sidecar_status', 'ping_sidecar', 'alarm_get_state']);

export function errorText(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (err && typeof err === 'object' && typeof (err as { message?: unknown }).message === 'string') {
    return (err as { message: string }).message;
  }
  return String(err);
}

function labelSuffix(name: string, args: unknown): string {
  if (name !== 'sidecar_request' || !args || typeof args !== 'object') return '';
  const type = (args as { msgType?: unknown }).msgType;
  return ` type=${typeof type === 'string' ? type : '?'}`;
}

export async function invokeCommand<T = unknown>(
  name: string,
  args?: Record<string, unknown>,
  now: () => number = () => performance.now(),
): Promise<T> {
  const started = now();
  const suffix = labelSuffix(name, args);
  try {
    const answer = await invoke<T>(name, args);
    const ms = Math.round(now() - started);
    if (ms >= SLOW_MS && !POLLED.has(name)) pageLog.info('ipc', `slow: ${name}${suffix} ${ms}ms`);
    return answer;
  } catch (err) {
    const ms = Math.round(now() - started);
    if (name !== 'frontend_log_batch') pageLog.error('ipc', `failed: ${name}${suffix} ${ms}ms — ${errorText(err)}`);
    throw err;
  }
}
