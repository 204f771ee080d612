// What an export works on: the report's patients as the viewer loaded them. Only the members the export reads are
// named here, so the viewer's own records fit without conversion.

export interface PatientMeta {
  ad?: unknown;
  oda?: unknown;
  yatak?: unknown;
  [key: string]: unknown;
}

export interface ReportUnit {
  id?: string;
  name?: string;
}

export interface ExportPatient {
  id: string;
  name?: string | null;
  meta?: PatientMeta | null;
  unit?: ReportUnit | null;
  visit?: unknown;
  // A patient of the run whose visit could not be read: listed with "okunamadı", as the viewer lists it.
  unreadable?: boolean;
}

export function textOf(value: unknown): string | null {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return null;
}

// "<oda>/<yatak>", the room alone, or nothing.
export function roomText(meta: PatientMeta | null | undefined): string {
  const room = textOf(meta?.oda)?.trim() ?? '';
  const bed = textOf(meta?.yatak)?.trim() ?? '';
  if (room && bed) return `${room}/${bed}`;
  return room;
}

// A unit's name without a trailing parenthesised part: "Dahiliye YB (3. Kat)" → "Dahiliye YB".
export function shortUnitName(name: string): string {
  return name.replace(/\s*\([^()]*\)\s*$/, '').trim() || name;
}

export interface UnitGroup<P> {
  // null: the patients without a unit.
  unit: ReportUnit | null;
  patients: P[];
}

function unitKey(unit: ReportUnit | null | undefined): string | null {
  if (!unit) return null;
  return unit.id ?? unit.name ?? null;
}

export function distinctUnitCount(patients: ExportPatient[]): number {
  return new Set(patients.map((p) => unitKey(p.unit)).filter((k) => k !== null)).size;
}

// Units in order of first appearance, the patients without a unit last.
export function groupByUnit<P extends ExportPatient>(patients: P[]): UnitGroup<P>[] {
  const groups = new Map<string, UnitGroup<P>>();
  const none: P[] = [];
  for (const p of patients) {
    const key = unitKey(p.unit);
    if (key === null) {
      none.push(p);
      continue;
    }
    let g = groups.get(key);
    if (!g) groups.set(key, (g = { unit: p.unit!, patients: [] }));
    g.patients.push(p);
  }
  const out = [...groups.values()];
  if (none.length) out.push({ unit: null, patients: none });
  return out;
}
