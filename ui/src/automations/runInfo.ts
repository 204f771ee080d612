// What a card shows about earlier runs: the output folders of every run (one call shared by every card), the
// interrupted run's checkpoints and the engine's current run. Each failure counts as nothing known.

import { invokeCommand } from '../core/invokeCommand';
import { readOutputRuns, readResumeState, type OutputRun, type ResumeState } from './rules';

let inFlight: Promise<OutputRun[]> | null = null;

// Cards asking while a list call is in flight wait for that call instead of making their own.
export function loadOutputRuns(): Promise<OutputRun[]> {
  if (!inFlight) {
    inFlight = invokeCommand('artifact_run_list')
      .then(readOutputRuns, () => [] as OutputRun[])
      .finally(() => {
        inFlight = null;
      });
  }
  return inFlight;
}

export interface EngineCurrent {
  state?: string;
  automationId?: string;
  runId?: string;
}

export async function engineCurrent(): Promise<EngineCurrent | null> {
  try {
    const answer = await invokeCommand<{ current?: EngineCurrent | null }>('automation_status');
    const current = answer && typeof answer === 'object' ? answer.current : null;
    return current && typeof current === 'object' ? current : null;
  } catch {
    return null;
  }
}

export function runsHere(current: EngineCurrent | null, automationId: string): boolean {
  return Boolean(current && current.state === 'running' && current.automationId === automationId);
}

export async function resumeState(automationId: string): Promise<ResumeState | null> {
  try {
    return readResumeState(await invokeCommand('automation_resume_state', { automationId }));
  } catch {
    return null;
  }
}

export interface RunInfo {
  resume: ResumeState | null;
  current: EngineCurrent | null;
  runs: OutputRun[];
}

export async function loadRunInfo(automationId: string): Promise<RunInfo> {
  const [resume, current, runs] = await Promise.all([resumeState(automationId), engineCurrent(), loadOutputRuns()]);
  return { resume, current, runs };
}
