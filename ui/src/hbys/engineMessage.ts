// One engine message through the program's pass-through command.

import { invokeCommand } from '../core/invokeCommand';

export function engineMessage<T = unknown>(msgType: string, payload: Record<string, unknown>): Promise<T> {
  return invokeCommand<T>('sidecar_request', { msgType, payload });
}
