// The automations a clinician started are theirs: when they sign out (or hand the workstation over with "Hesap
// Değiştir"), the program stops them before the next clinician is served, and a question one of them left open is
// not shown to anybody else. The page asks for the stop as its user leaves and waits (within a limit) for the runs
// to end, so that they end before the HBYS session they work in is closed; the program stops whatever is left when
// it is told the next user. Threading: the page's one thread.

import type { UserScopedPart } from '../account/userScope';
import { invokeCommand } from '../core/invokeCommand';
import { listen } from '../host';
import { dropPromptsOfOthers } from './prompts';

// How long leaving waits for the stopped runs to end (below the change of user's own limit for one part).
export const RUN_STOP_LIMIT_MS = 6000;

const TERMINAL = new Set(['completed', 'failed', 'cancelled']);

function readRunIds(answer: unknown): string[] {
  const ids = answer && typeof answer === 'object' ? (answer as { runIds?: unknown }).runIds : undefined;
  return Array.isArray(ids) ? ids.filter((id): id is string => typeof id === 'string') : [];
}

let stopping: Promise<void> | null = null;

// Stops the runs of the user the program serves and answers once they have ended or the limit has passed. Calls
// made while one is under way share it.
export function stopUserRuns(): Promise<void> {
  stopping ??= (async () => {
    const open = new Set<string>();
    const ended = new Set<string>();
    let done: () => void = () => undefined;
    const allEnded = new Promise<void>((resolve) => (done = resolve));
    // Heard before the stop is asked for, so that no end slips by in between.
    const stop = await listen<{ runId?: unknown; phase?: unknown }>('sidecar:automation_lifecycle', (e) => {
      const { runId, phase } = e.payload ?? {};
      if (typeof runId !== 'string' || typeof phase !== 'string' || !TERMINAL.has(phase)) return;
      ended.add(runId);
      if (open.size > 0 && [...open].every((id) => ended.has(id))) done();
    }).catch(() => () => undefined);
    let timer: ReturnType<typeof setTimeout> | undefined;
    try {
      const ids = readRunIds(await invokeCommand('automation_stop_user_runs').catch(() => null));
      for (const id of ids) if (!ended.has(id)) open.add(id);
      if (open.size === 0) return;
      const late = new Promise<void>((resolve) => (timer = setTimeout(resolve, RUN_STOP_LIMIT_MS)));
      await Promise.race([allEnded, late]);
    } finally {
      clearTimeout(timer);
      stop();
    }
  })().finally(() => {
    stopping = null;
  });
  return stopping;
}

export const automationsUserPart: UserScopedPart = {
  name: 'otomasyonlar',
  reset: () => dropPromptsOfOthers(),
  leave: () => stopUserRuns(),
};
