// Loading one run for the viewer, and the rules of its frame: patient order, title, subtitle, list labels.

import { errorText, invokeCommand } from '../core/invokeCommand';
import { shortUnitName } from './export/types';
import { readPatientMeta, readRunMeta, readVisit, isObject, text } from './read';
import { compareTrNumeric } from './text';
import type { LoadedRun, PatientMeta, ReportPatient, RunMeta, UnreadablePatient, VisitUnit } from './types';

export type Invoke = <T = unknown>(name: string, args?: Record<string, unknown>) => Promise<T>;

export const TEXT_LOADING = 'Rapor yükleniyor...';
export const loadErrorText = (error: string) => `Rapor yüklenemedi: ${error}`;
export const TEXT_RUN_GONE = 'Bu rapor artık yok — silinmiş olabilir.';
export const TEXT_RUN_UNREADABLE =
  'Bu rapor okunamadı — farklı bir kullanıcı hesabının anahtarıyla kaydedilmiş ya da bozulmuş olabilir.';

// Room, then bed, both as Turkish text with numbers in numeric order; a missing room or bed counts as empty.
export function comparePatients(a: Pick<ReportPatient, 'meta'>, b: Pick<ReportPatient, 'meta'>): number {
  return (
    compareTrNumeric(a.meta?.oda ?? '', b.meta?.oda ?? '') || compareTrNumeric(a.meta?.yatak ?? '', b.meta?.yatak ?? '')
  );
}

// Why a run has neither meta nor patients: gone from the user's runs (deleted while its window stayed open), or
// there and unreadable.
async function missingRunText(runId: string, call: Invoke): Promise<string> {
  const runs = await call<unknown>('run_list').catch(() => null);
  const listed = Array.isArray(runs) && runs.some((r) => isObject(r) && r.run_id === runId);
  return Array.isArray(runs) && !listed ? TEXT_RUN_GONE : TEXT_RUN_UNREADABLE;
}

// Of the listed patients the run has no visit for, those whose visit file of the run is there (and so could not be
// read); the others had no visit in this run. A patient whose visits cannot be listed counts as unreadable.
async function unreadableVisits(runId: string, ids: string[], call: Invoke): Promise<Set<string>> {
  const found = await Promise.all(
    ids.map((id) =>
      call<unknown>('patient_list_visits', { id }).then(
        (visits) => Array.isArray(visits) && visits.some((v) => isObject(v) && v.run_id === runId),
        () => true,
      ),
    ),
  );
  return new Set(ids.filter((_, i) => found[i]));
}

// Reads the run in the order the service expects: meta, ids, index, then every patient's visit and meta at once.
// Any failed read fails the whole load; a run with neither meta nor patients fails with the reason. Patients without
// a visit in this run are left out; those whose visit is stored but cannot be read are kept apart as unreadable.
export async function loadRun(runId: string, call: Invoke = invokeCommand): Promise<LoadedRun> {
  const meta = readRunMeta(await call('run_read_meta', { runId }));
  const idsAnswer = await call<unknown>('run_read_patient_ids', { runId });
  const ids = Array.isArray(idsAnswer) ? idsAnswer.map(text).filter((id) => id !== '') : [];
  if (meta === null && ids.length === 0) throw new Error(await missingRunText(runId, call));
  const indexAnswer = await call<unknown>('index_read');
  const index = isObject(indexAnswer) ? indexAnswer : {};
  const read = await Promise.all(
    ids.map(async (id) => {
      const [visit, pmeta] = await Promise.all([
        call<unknown>('patient_read_visit', { id, runId }),
        call<unknown>('patient_read_meta', { id }),
      ]);
      return { id, visit: readVisit(visit), meta: readPatientMeta(pmeta) };
    }),
  );
  const nameOf = (id: string, pmeta: PatientMeta | null) => {
    const entry = index[id];
    const indexName = isObject(entry) ? text(entry.ad) : '';
    return indexName !== '' ? indexName : (pmeta?.ad ?? null);
  };
  const patients: ReportPatient[] = [];
  for (const r of read) {
    if (r.visit)
      patients.push({ id: r.id, name: nameOf(r.id, r.meta), visit: r.visit, meta: r.meta, unit: r.visit.unit });
  }
  patients.sort(comparePatients);
  const without = read.filter((r) => !r.visit);
  const stored =
    without.length > 0
      ? await unreadableVisits(
          runId,
          without.map((r) => r.id),
          call,
        )
      : new Set();
  const unreadable: UnreadablePatient[] = without
    .filter((r) => stored.has(r.id))
    .map((r) => ({ id: r.id, name: nameOf(r.id, r.meta), meta: r.meta }))
    .sort(comparePatients);
  return { runId, meta, patients, unreadable };
}

// Every patient of the run: those shown and those whose visit could not be read.
export function patientCount(run: LoadedRun): number {
  return run.patients.length + (run.unreadable?.length ?? 0);
}

// The patients the viewer lists, in its order: those with a report and those whose visit could not be read.
export function listedPatients(run: LoadedRun): (ReportPatient | UnreadablePatient)[] {
  return run.unreadable?.length ? [...run.patients, ...run.unreadable].sort(comparePatients) : run.patients;
}

// A report window starts reading its run while the viewer's code still loads (prefetchRun); the viewer's first
// load of that run takes the reading over (takeRun, or takeReadRun once the reading has ended well), any later one
// reads anew.
let prefetched: { runId: string; run: Promise<LoadedRun>; read: LoadedRun | null } | null = null;

// Settles (never fails) once the reading has ended.
export function prefetchRun(runId: string): Promise<void> {
  const entry = { runId, run: loadRun(runId), read: null as LoadedRun | null };
  prefetched = entry;
  // (a failure reaches the viewer when it takes the run over)
  return entry.run.then(
    (run) => {
      entry.read = run;
    },
    () => undefined,
  );
}

// The run itself when the early reading has already ended well (the viewer then draws it at once, with no loading
// frame before it); null otherwise, the reading left for takeRun.
export function takeReadRun(runId: string): LoadedRun | null {
  if (prefetched?.runId !== runId || !prefetched.read) return null;
  const { read } = prefetched;
  prefetched = null;
  return read;
}

export function takeRun(runId: string): Promise<LoadedRun> {
  if (prefetched?.runId !== runId) return loadRun(runId);
  const { run } = prefetched;
  prefetched = null;
  return run;
}

export function loadFailure(err: unknown): string {
  return loadErrorText(errorText(err));
}

export function reportDate(meta: RunMeta | null): string {
  return (meta?.startedAt ?? '').slice(0, 10);
}

// The title's name part and its date, which the viewer keeps on one line.
export function reportTitleParts(meta: RunMeta | null): { name: string; date: string } {
  const unit = meta?.scope?.unit;
  return { name: unit ? `${unit} Klinik Rapor` : 'Helvo Raporu', date: reportDate(meta) };
}

export function reportTitle(meta: RunMeta | null): string {
  const { name, date } = reportTitleParts(meta);
  return `${name} — ${date}`;
}

// A unit's name without its trailing parenthesised part: "Dahiliye YB (3. kat)" → "Dahiliye YB".
export const unitLabel = shortUnitName;

// `count`: the patients of the run when some could not be read (else those given).
export function reportSubtitle(
  meta: RunMeta | null,
  patients: { unit?: { name?: string } | null }[],
  count = patients.length,
): string {
  const units: string[] = [];
  for (const p of patients) {
    const n = p.unit?.name;
    if (n && !units.includes(unitLabel(n))) units.push(unitLabel(n));
  }
  const part =
    units.length === 0
      ? meta?.scope?.unit || '—'
      : units.length === 1
        ? units[0]
        : `${units[0]} + ${units.length - 1} daha`;
  return `${part} • ${count} hasta`;
}

// "<oda>/<yatak>", or the one that exists, or the patient id when both are missing.
export function bedLabel(meta: PatientMeta | null, id: string): string {
  const oda = meta?.oda ?? '';
  const yatak = meta?.yatak ?? '';
  if (oda && yatak) return `${oda}/${yatak}`;
  return oda || yatak || id;
}

export function displayName(p: Pick<ReportPatient, 'name' | 'meta'>): string {
  return p.name ?? p.meta?.ad ?? '';
}

export interface UnitChoice {
  key: string;
  label: string;
  fullName: string;
  count: number;
}

// The distinct units of the patients, largest first (for a unit filter).
export function unitChoices(patients: ReportPatient[]): UnitChoice[] {
  const byKey = new Map<string, UnitChoice>();
  for (const p of patients) {
    const u: VisitUnit | null = p.unit;
    const key = u?.id ?? u?.name;
    if (!key) continue;
    const c = byKey.get(key);
    if (c) c.count += 1;
    else byKey.set(key, { key, label: unitLabel(u?.name ?? key), fullName: u?.name ?? key, count: 1 });
  }
  return [...byKey.values()].sort((a, b) => b.count - a.count);
}
