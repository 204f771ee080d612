// The runs of every automation in one list, newest first: visit reports stored encrypted per user (`run_list`)
// and output folders of plain files (`artifact_run_list`). Used below the automation lists, on a tool's page and
// on the home screen.

import { errorText, invokeCommand } from '../../core/invokeCommand';
import { loadOutputRuns } from '../../automations/runInfo';
import type { RunFilterInput } from '../../automations/AutomationList';
import { readOutputRuns, shortDateTime, type OutputRun } from '../../automations/rules';

export interface ReportSummary {
  run_id: string;
  automation_id?: string | null;
  category?: string | null;
  started_at?: string | null;
  patient_count?: number | null;
  readable?: boolean;
}

export interface ReportEntry {
  kind: 'report';
  key: string;
  runId: string;
  automationId: string;
  category: string | null;
  startedAt: string | null;
  patientCount: number;
  readable: boolean;
}

export interface ArtifactEntry {
  kind: 'artifact';
  key: string;
  runId: string;
  automationId: string;
  category: string | null;
  startedAt: string | null;
  fileCount: number;
  fileCountTruncated: boolean;
  dir: string;
  status: string | null;
  legacy: boolean;
  dev: boolean;
}

export type RunEntry = ReportEntry | ArtifactEntry;

type OutputRunRecord = OutputRun & { runId?: string; legacy?: boolean; dev?: boolean };

function str(v: unknown): string | null {
  return typeof v === 'string' ? v : null;
}

export function readReportSummaries(answer: unknown): ReportSummary[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter((r): r is ReportSummary => Boolean(r) && typeof r === 'object' && typeof r.run_id === 'string');
}

// The automation a run belongs to. An unreadable report has no meta to tell it: its run id ("<stamp>_<automation>")
// does, everything after the first "_".
export function entryAutomation(e: RunEntry): string {
  if (e.kind === 'report' && !e.readable) {
    const i = e.runId.indexOf('_');
    return i >= 0 ? e.runId.slice(i + 1) : '';
  }
  return e.automationId;
}

export function mergeRuns(reports: readonly ReportSummary[], outputs: readonly OutputRun[]): RunEntry[] {
  const entries: RunEntry[] = [];
  for (const r of reports) {
    entries.push({
      kind: 'report',
      key: `report:${r.run_id}`,
      runId: r.run_id,
      automationId: str(r.automation_id) ?? '',
      category: str(r.category),
      startedAt: str(r.started_at),
      patientCount: typeof r.patient_count === 'number' ? r.patient_count : 0,
      readable: r.readable !== false,
    });
  }
  for (const o of outputs as readonly OutputRunRecord[]) {
    if (o.dev === true) continue;
    entries.push({
      kind: 'artifact',
      key: `artifact:${o.dir}`,
      runId: str(o.runId) ?? '',
      automationId: o.automationId,
      category: str(o.category),
      startedAt: str(o.startedAt),
      fileCount: typeof o.fileCount === 'number' ? o.fileCount : 0,
      fileCountTruncated: o.fileCountTruncated === true,
      dir: o.dir,
      status: str(o.status),
      legacy: o.legacy === true,
      dev: false,
    });
  }
  return entries
    .filter((e) => (e.kind === 'report' ? !e.readable || e.patientCount > 0 : e.fileCount > 0))
    .sort((a, b) => {
      if (a.startedAt === b.startedAt) return 0;
      if (a.startedAt === null) return 1;
      if (b.startedAt === null) return -1;
      return a.startedAt < b.startedAt ? 1 : -1;
    });
}

// Both lists at once (each failure counts as empty), merged and filtered.
export async function loadRuns(ownsRun?: (run: RunFilterInput) => boolean): Promise<RunEntry[]> {
  const [reports, outputs] = await Promise.all([
    invokeCommand('run_list').then(readReportSummaries, () => [] as ReportSummary[]),
    loadOutputRuns(),
  ]);
  const merged = mergeRuns(reports, outputs);
  return ownsRun ? merged.filter((e) => ownsRun({ automationId: entryAutomation(e), category: e.category })) : merged;
}

// A list read: its entries, and what could not be read (its entries are missing, not none), said in Turkish.
export interface LoadedRuns {
  entries: RunEntry[];
  failed: string | null;
}

export const TEXT_RUNS_FAILED = 'Raporlar ve çıktılar okunamadı';
export const TEXT_REPORTS_FAILED = 'Raporlar okunamadı';
export const TEXT_OUTPUTS_FAILED = 'Çıktı klasörleri okunamadı';

// Both lists at once, merged and filtered, saying which could not be read: a list that failed to load is never
// shown as an empty one.
export async function loadRunsTelling(ownsRun?: (run: RunFilterInput) => boolean): Promise<LoadedRuns> {
  const [reports, outputs] = await Promise.allSettled([
    invokeCommand('run_list').then(readReportSummaries),
    invokeCommand('artifact_run_list').then(readOutputRuns),
  ]);
  const merged = mergeRuns(
    reports.status === 'fulfilled' ? reports.value : [],
    outputs.status === 'fulfilled' ? outputs.value : [],
  );
  const entries = ownsRun
    ? merged.filter((e) => ownsRun({ automationId: entryAutomation(e), category: e.category }))
    : merged;
  const reason = (r: PromiseSettledResult<unknown>) => (r.status === 'rejected' ? errorText(r.reason) : null);
  const [reportsFailed, outputsFailed] = [reason(reports), reason(outputs)];
  const failed =
    reportsFailed !== null && outputsFailed !== null
      ? `${TEXT_RUNS_FAILED}: ${reportsFailed}`
      : reportsFailed !== null
        ? `${TEXT_REPORTS_FAILED}: ${reportsFailed}`
        : outputsFailed !== null
          ? `${TEXT_OUTPUTS_FAILED}: ${outputsFailed}`
          : null;
  return { entries, failed };
}

// "<n> dosya" ("+" after a cut count) for an output folder, "<n> hasta" for a report, "okunamadı" for a report no
// key of this user opens.
export function runCountText(e: RunEntry): string {
  if (e.kind === 'artifact') return `${e.fileCount}${e.fileCountTruncated ? '+' : ''} dosya`;
  return e.readable ? `${e.patientCount} hasta` : 'okunamadı';
}

// Day.month.year hour:minute in Turkish form, "—" when missing or no date.
export function runDateText(startedAt: string | null | undefined): string {
  return shortDateTime(startedAt) ?? '—';
}

// A file's size: "<n> B" below 1,024, whole kilobytes below 1,048,576, else megabytes with one decimal.
export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}
