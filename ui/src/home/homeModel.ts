// The home screen's rules, apart from its drawing: the greeting, a run's name and detail, and the order of the
// quick starts.

import type { AutomationInfo } from '../automations/rules';
import { entryAutomation, type RunEntry } from '../report/runs/mergeRuns';

export function greeting(firstName: string | null | undefined): string {
  const name = firstName?.trim();
  return name ? `Hoşgeldiniz, ${name}.` : 'Hoşgeldiniz.';
}

// An id in words: split at each hyphen, each part with its first letter in Turkish upper case.
export function idInWords(id: string): string {
  return id
    .split('-')
    .filter((p) => p !== '')
    .map((p) => p.charAt(0).toLocaleUpperCase('tr') + p.slice(1))
    .join(' ');
}

export function runName(run: RunEntry, installed: readonly AutomationInfo[]): string {
  const id = entryAutomation(run);
  return installed.find((a) => a.id === id)?.name ?? idInWords(id || run.runId);
}

const two = (n: number) => String(n).padStart(2, '0');

// "<n> dosya", "<n> hasta" or "okunamadı", then " · day.month hour:minute" when the start is known.
export function runDetail(run: RunEntry): string {
  const what =
    run.kind === 'artifact' ? `${run.fileCount} dosya` : run.readable ? `${run.patientCount} hasta` : 'okunamadı';
  const d = run.startedAt ? new Date(run.startedAt) : null;
  if (!d || Number.isNaN(d.getTime())) return what;
  return `${what} · ${two(d.getDate())}.${two(d.getMonth() + 1)} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

export const QUICK_STARTS = 4;

// Up to four visible automations, by the position of their newest run in the run list (newest first); those never
// run follow in their installed order.
export function quickStarts(
  installed: readonly AutomationInfo[],
  runs: readonly RunEntry[],
  visible: (id: string) => boolean,
): AutomationInfo[] {
  const firstSeen = new Map<string, number>();
  runs.forEach((r, i) => {
    const id = entryAutomation(r);
    if (!firstSeen.has(id)) firstSeen.set(id, i);
  });
  return installed
    .map((a, i) => ({ a, i }))
    .filter(({ a }) => visible(a.id))
    .sort((x, y) => {
      const px = firstSeen.get(x.a.id) ?? Infinity;
      const py = firstSeen.get(y.a.id) ?? Infinity;
      return px === py ? x.i - y.i : px - py;
    })
    .slice(0, QUICK_STARTS)
    .map(({ a }) => a);
}
