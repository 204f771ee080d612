// The plain rules behind the automation lists and run cards: what the engine's list entries hold, list order and
// hiding, which runs are visit runs, setting values and their summaries, unit choices, limits, durations and the
// observation output a run may hand back.

import { unitDirectory, type HospitalUnit } from './units';

export interface FieldOption {
  value: string;
  label: string;
}

export interface FieldSpec {
  type?: string;
  label?: string;
  required?: boolean;
  default?: unknown;
  hint?: string;
  options?: FieldOption[];
  filter?: string;
}

export interface AutomationInfo {
  id: string;
  name: string;
  version?: string;
  description?: string;
  guide?: string;
  category?: string;
  configSchema?: Record<string, FieldSpec>;
  session?: { kind?: string };
}

export type ConfigValues = Record<string, unknown>;

export const VISIT_CATEGORY = 'vizit';
export const MOCK_AUTOMATION_ID = 'vizit-mock';
export const RESUME_MARKER = '__helvoCardResume';

// Entries that are no objects or carry no id are dropped; everything else is read as the engine sent it.
export function readAutomationList(answer: unknown): AutomationInfo[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(
    (a): a is AutomationInfo => Boolean(a) && typeof a === 'object' && typeof (a as { id?: unknown }).id === 'string',
  );
}

// Stored ids still present first, in stored order, then the rest in the order of the answer. A stored value that
// does not read as a list is ignored.
export function mergeOrder<T extends { id: string }>(items: readonly T[], stored: string | null): T[] {
  if (!stored) return [...items];
  let ids: unknown;
  try {
    ids = JSON.parse(stored);
  } catch {
    return [...items];
  }
  if (!Array.isArray(ids)) return [...items];
  const byId = new Map(items.map((i) => [i.id, i]));
  const out: T[] = [];
  for (const id of ids) {
    const item = typeof id === 'string' ? byId.get(id) : undefined;
    if (item) {
      out.push(item);
      byId.delete(id);
    }
  }
  return out.concat(items.filter((i) => byId.has(i.id)));
}

export function isHiddenAutomation(id: string, hiddenToolIds: readonly string[]): boolean {
  return hiddenToolIds.some((h) => id === h || id.startsWith(`${h}-`));
}

// Whether a run belongs to the visit automations: its category when known, else its automation id against the
// visit automations' ids, else "vizit" as a whole hyphen-separated word of the id.
export function isVisitRun(
  run: { category?: string | null; automationId?: string | null },
  visitIds: readonly string[],
): boolean {
  if (typeof run.category === 'string' && run.category !== '') return run.category === VISIT_CATEGORY;
  const id = run.automationId ?? '';
  if (visitIds.some((v) => id === v || id.startsWith(`${v}-`))) return true;
  return id.split('-').includes(VISIT_CATEGORY);
}

// ---- settings

export function fieldsOf(a: AutomationInfo): [string, FieldSpec][] {
  const schema = a.configSchema;
  if (!schema || typeof schema !== 'object') return [];
  return Object.entries(schema).filter(([, f]) => Boolean(f) && typeof f === 'object');
}

export function defaultConfig(a: AutomationInfo): ConfigValues {
  const out: ConfigValues = {};
  for (const [key, f] of fieldsOf(a)) if (f.default !== undefined) out[key] = f.default;
  return out;
}

export function parseConfig(stored: string | null, a: AutomationInfo): ConfigValues {
  if (stored) {
    try {
      const value = JSON.parse(stored);
      if (value && typeof value === 'object' && !Array.isArray(value)) return value as ConfigValues;
    } catch {
      // unreadable: the defaults
    }
  }
  return defaultConfig(a);
}

export function unitFieldKey(a: AutomationInfo): string | null {
  return fieldsOf(a).find(([, f]) => f.type === 'birim-select')?.[0] ?? null;
}

// The unit ids of a "birim-select" value: a list, or a text of comma-separated numbers; entries that are no whole
// numbers are dropped.
export function unitIds(value: unknown): number[] {
  const parts: unknown[] = Array.isArray(value) ? value : typeof value === 'string' ? value.split(',') : [];
  const out: number[] = [];
  for (const p of parts) {
    const n = typeof p === 'number' ? p : typeof p === 'string' && /^\s*\d+\s*$/.test(p) ? Number(p) : NaN;
    if (Number.isInteger(n)) out.push(n);
  }
  return out;
}

const unitById = new Map(unitDirectory.map((u) => [u.id, u]));

export function unitName(id: number): string {
  return unitById.get(id)?.adi ?? String(id);
}

// The chosen units that the directory knows, in the order chosen.
export function chosenUnits(value: unknown): HospitalUnit[] {
  return unitIds(value)
    .map((id) => unitById.get(id))
    .filter((u): u is HospitalUnit => Boolean(u));
}

// A unit name without its trailing parenthesised location.
export function shortUnitName(name: string): string {
  return name.replace(/\s*\([^()]*\)\s*$/, '');
}

export function cutName(name: string, max = 30): string {
  return name.length > max ? `${name.slice(0, max)}...` : name;
}

// The units the picker lists: the directory, narrowed by the field's filter (chosen units always stay), then by
// the search text (name or id).
export function pickerUnits(filter: string | undefined, chosen: readonly number[], search: string): HospitalUnit[] {
  const f = (filter ?? '').toLocaleLowerCase('tr');
  const q = search.trim().toLocaleLowerCase('tr');
  return unitDirectory.filter((u) => {
    const name = u.adi.toLocaleLowerCase('tr');
    if (f && !name.includes(f) && !chosen.includes(u.id)) return false;
    return !q || name.includes(q) || String(u.id).includes(q);
  });
}

export function needsUnit(a: AutomationInfo, config: ConfigValues): boolean {
  const key = unitFieldKey(a);
  return key !== null && unitIds(config[key]).length === 0;
}

// One line of the details' settings summary. Choices read as the settings dialog shows them: an option by its
// label (its value when the field no longer offers it), a yes/no setting as "Evet" or "Hayır".
export function fieldSummary(f: FieldSpec, value: unknown): string {
  if (f.type === 'birim-select') {
    const ids = unitIds(value);
    return ids.length === 0 ? 'Tümü' : ids.map(unitName).join(', ');
  }
  if (f.type === 'number') {
    const n = Number(value);
    return value === undefined || value === null || value === '' || !n ? 'Sınır yok' : String(n);
  }
  const shown = (v: unknown) =>
    (f.type === 'select' || f.type === 'multi-select' ? f.options?.find((o) => o.value === v)?.label : undefined) ??
    String(v);
  if (Array.isArray(value)) return value.length === 0 ? 'Tümü' : value.map(shown).join(', ');
  if (value === undefined || value === null || value === '') return '-';
  if (f.type === 'boolean' && typeof value === 'boolean') return value ? 'Evet' : 'Hayır';
  return shown(value);
}

// What leaving the limit field makes of its text: a whole number of at least 1, else 1.
export function limitOnBlur(text: string): number {
  const n = Number(text.trim());
  return text.trim() !== '' && Number.isInteger(n) && n >= 1 ? n : 1;
}

// What typing into the limit field makes of its text at once: a whole number of at least 1, else no change.
export function limitOnInput(text: string): number | null {
  const n = Number(text.trim());
  return text.trim() !== '' && Number.isInteger(n) && n >= 1 ? n : null;
}

// ---- display choices

export const CARD_COLOURS: readonly { name: string; value: string }[] = [
  { name: 'Yok', value: '' },
  { name: 'Mavi', value: '#3b82f6' },
  { name: 'Yeşil', value: '#22c55e' },
  { name: 'Turuncu', value: '#f59e0b' },
  { name: 'Kırmızı', value: '#ef4444' },
  { name: 'Mor', value: '#a855f7' },
  { name: 'Pembe', value: '#ec4899' },
  { name: 'Camgöbeği', value: '#06b6d4' },
  { name: 'Zümrüt', value: '#10b981' },
];

export interface DisplayChoices {
  name?: string;
  color?: string;
}

export function parseDisplay(stored: string | null): DisplayChoices {
  try {
    const v = stored ? JSON.parse(stored) : null;
    if (!v || typeof v !== 'object' || Array.isArray(v)) return {};
    const out: DisplayChoices = {};
    if (typeof v.name === 'string' && v.name !== '') out.name = v.name;
    if (typeof v.color === 'string' && v.color !== '') out.color = v.color;
    return out;
  } catch {
    return {};
  }
}

// ---- runs and their texts

export interface OutputRun {
  dir: string;
  automationId: string;
  startedAt?: string | null;
  finishedAt?: string | null;
  status?: string;
  // Why the program stopped the run ("userSignedOut": its user signed out).
  stopReason?: string | null;
  progress?: number | null;
  fileCount?: number;
  fileCountTruncated?: boolean;
  category?: string | null;
}

export function readOutputRuns(answer: unknown): OutputRun[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(
    (r): r is OutputRun =>
      Boolean(r) && typeof r === 'object' && typeof r.dir === 'string' && typeof r.automationId === 'string',
  );
}

// This automation's runs, newest first by start (as text), at most five.
export function recentRuns(runs: readonly OutputRun[], automationId: string): OutputRun[] {
  return runs
    .filter((r) => r.automationId === automationId)
    .sort((a, b) => {
      const x = a.startedAt ?? '';
      const y = b.startedAt ?? '';
      return x < y ? 1 : x > y ? -1 : 0;
    })
    .slice(0, 5);
}

export function runStatusMark(status: string | undefined, stopReason?: string | null): { mark: string; label: string } {
  if (stopReason === 'userSignedOut' && status !== 'completed')
    return { mark: '⊘', label: 'Oturum kapandığı için durduruldu' };
  switch (status) {
    case 'completed':
      return { mark: '✓', label: 'Tamamlandı' };
    case 'failed':
      return { mark: '✗', label: 'Hata ile durdu' };
    case 'cancelled':
      return { mark: '⊘', label: 'Durduruldu' };
    default:
      return { mark: '●', label: 'Durumu bilinmiyor' };
  }
}

export function durationText(ms: number): string {
  const total = Math.round(ms / 1000);
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  if (h > 0) return m > 0 ? `${h} sa ${m} dk` : `${h} sa`;
  if (m > 0) return s > 0 ? `${m} dk ${s} sn` : `${m} dk`;
  return `${s} sn`;
}

// The duration between two times, when both are known and the end is not before the start.
export function runDuration(startedAt?: string | null, finishedAt?: string | null): string | null {
  if (!startedAt || !finishedAt) return null;
  const ms = Date.parse(finishedAt) - Date.parse(startedAt);
  return Number.isFinite(ms) && ms >= 0 ? durationText(ms) : null;
}

const two = (n: number) => String(n).padStart(2, '0');

// Short date and time in local time: "14.12.2026 09:05".
export function shortDateTime(iso: string | null | undefined): string | null {
  if (!iso) return null;
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return null;
  return `${two(d.getDate())}.${two(d.getMonth() + 1)}.${d.getFullYear()} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

export function fileCountText(run: OutputRun): string {
  return `${run.fileCount ?? 0}${run.fileCountTruncated ? '+' : ''} dosya`;
}

// ---- interrupted runs

export interface Checkpoint {
  key: string;
  updatedAt?: string | null;
}

export interface ResumeState {
  hasCheckpoint: boolean;
  updatedAt?: string | null;
  checkpoints: Checkpoint[];
}

export function readResumeState(answer: unknown): ResumeState | null {
  if (!answer || typeof answer !== 'object') return null;
  const a = answer as Record<string, unknown>;
  const checkpoints = Array.isArray(a.checkpoints)
    ? a.checkpoints.filter((c): c is Checkpoint => Boolean(c) && typeof (c as Checkpoint).key === 'string')
    : [];
  return {
    hasCheckpoint: a.hasCheckpoint === true,
    updatedAt: typeof a.updatedAt === 'string' ? a.updatedAt : null,
    checkpoints,
  };
}

export function checkpointLabel(key: string): string {
  if (key === 'checkpoint') return 'Ana koşu';
  const rest = key.startsWith('checkpoint-') ? key.slice('checkpoint-'.length) : key;
  return rest === 'prova' ? 'Prova' : `Kayıt: ${rest}`;
}

// ---- observation output

export interface ObservationOutput {
  sendDir: string;
  dir: string;
  files: unknown[];
  findings: { file?: string }[];
  screens: { id?: unknown; window?: string; mdiChild?: string | null; visits?: number }[];
  interruptions: { className?: string; kind?: string; buttons?: unknown; count?: number }[];
  transitions?: number;
  marks?: number;
  events?: number;
  mapWritten?: boolean;
  mapProblem?: string | null;
  zipPath?: string | null;
  unreadable: {
    clicks?: number;
    unboundClicks?: number;
    truncatedSkeletons?: number;
    screenErrors?: number;
    dropped?: number;
    targetGone?: boolean;
  };
}

export function acceptObservation(value: unknown): ObservationOutput | null {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  const lists = ['files', 'findings', 'screens', 'interruptions'].every((k) => Array.isArray(v[k]));
  const unreadable = v.unreadable && typeof v.unreadable === 'object' && !Array.isArray(v.unreadable);
  if (typeof v.sendDir !== 'string' || typeof v.dir !== 'string' || !lists || !unreadable) return null;
  return v as unknown as ObservationOutput;
}

// The path of one file of the folder to send, with the separator the folder's own path uses.
export function observationFilePath(o: ObservationOutput, name: string): string {
  return `${o.sendDir}${o.dir.includes('\\') ? '\\' : '/'}${name}`;
}
