// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { OutputRun } from '../../automations/rules';
import { entryAutomation, mergeRuns, runDateText, sizeText, type ReportSummary } from './mergeRuns';

const report = (run_id: string, started_at: string | null, patient_count: number, readable = true): ReportSummary => ({
  run_id,
  automation_id: readable ? 'visit' : null,
  category: readable ? 'hasta' : null,
  started_at,
  patient_count,
  readable,
});

const output = (
  dir: string,
  startedAt: string | null,
  fileCount: number,
  extra: Record<string, unknown> = {},
): OutputRun =>
  ({
    dir,
    runId: dir,
    automationId: 'epikriz',
    startedAt,
    fileCount,
    fileCountTruncated: false,
    status: 'completed',
    ...extra,
  }) as OutputRun;

describe('mergeRuns', () => {
  it('keeps what can be shown, newest first, runs without a start last', () => {
    const merged = mergeRuns(
      [
        report('r-empty', '2026-03-05T10:00:00Z', 0),
        report('r-old', '2026-03-01T08:00:00Z', 12),
        report('20260302_visit_dahiliye_a', null, 0, false),
      ],
      [
        output('/o/new', '2026-03-04T09:00:00Z', 3),
        output('/o/none', '2026-03-06T09:00:00Z', 0),
        output('/o/dev', '2026-03-07T09:00:00Z', 5, { dev: true }),
        output('/o/mid', '2026-03-03T09:00:00Z', 1, { fileCountTruncated: true, status: 'cancelled', legacy: true }),
      ],
    );
    expect(merged.map((e) => e.key)).toEqual([
      'artifact:/o/new',
      'artifact:/o/mid',
      'report:r-old',
      'report:20260302_visit_dahiliye_a',
    ]);
    expect(merged[1]).toMatchObject({
      kind: 'artifact',
      fileCountTruncated: true,
      status: 'cancelled',
      legacy: true,
      dev: false,
    });
    expect(merged[2]).toMatchObject({
      kind: 'report',
      runId: 'r-old',
      automationId: 'visit',
      category: 'hasta',
      patientCount: 12,
      readable: true,
    });
  });

  it.each<[string, string]>([
    ['20260302_visit_dahiliye_a', 'visit_dahiliye_a'],
    ['no-underscore', ''],
  ])('an unreadable report %s belongs to %j', (runId, automation) => {
    const [e] = mergeRuns([report(runId, null, 0, false)], []);
    expect(entryAutomation(e)).toBe(automation);
  });
});

describe('texts of the run lists', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1535, '1 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [5 * 1048576 + 100000, '5.1 MB'],
  ])('%d bytes is %s', (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  it.each([
    [null, '—'],
    ['', '—'],
    ['dün', '—'],
    ['2026-03-01T08:05:00', '01.03.2026 08:05'],
  ])('%j is shown as %s', (at, text) => {
    expect(runDateText(at)).toBe(text);
  });
});
