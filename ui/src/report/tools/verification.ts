// The verification result of a run (a comparison against known test data), read defensively: it is a file on disk.

export type Tone = 'good' | 'warn' | 'error';

export const VERDICTS: Record<string, { label: string; tone: Tone }> = {
  EXACT: { label: 'tamam', tone: 'good' },
  CORRECTLY_MISSING: { label: 'yok ✓', tone: 'good' },
  WRONG_VALUE: { label: 'yanlış', tone: 'warn' },
  DATA_LOST: { label: 'kayıp', tone: 'error' },
  HALLUCINATED: { label: 'uyduruk', tone: 'error' },
};

export interface Failure {
  verdict: string;
  patientId: string;
  field: string;
  expected: unknown;
  actual: unknown;
  reason: string | null;
}

export interface Verification {
  summary: string;
  failed: number;
  failures: Failure[];
}

const text = (v: unknown) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

export function readVerification(raw: unknown): Verification | null {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  const failures = Array.isArray(r.failures)
    ? r.failures
        .filter((f): f is Record<string, unknown> => Boolean(f) && typeof f === 'object')
        .map((f) => ({
          verdict: text(f.verdict),
          patientId: text(f.patientId),
          field: text(f.field),
          expected: f.expected,
          actual: f.actual,
          reason: typeof f.reason === 'string' && f.reason ? f.reason : null,
        }))
    : [];
  const failed = typeof r.failed === 'number' && Number.isFinite(r.failed) ? r.failed : failures.length;
  return { summary: text(r.summary), failed, failures };
}

const json = (v: unknown) => JSON.stringify(v === undefined ? null : v) ?? 'null';

export function verdictOf(verdict: string): { label: string; tone: Tone } {
  return VERDICTS[verdict] ?? { label: verdict || '?', tone: 'warn' };
}

// "<patientId> · <field>: beklenen <expected>, bulunan <actual>" and " — <reason>" when given.
export function failureText(f: Failure): string {
  const line = `${f.patientId} · ${f.field}: beklenen ${json(f.expected)}, bulunan ${json(f.actual)}`;
  return f.reason ? `${line} — ${f.reason}` : line;
}
