import { describe, expect, it } from 'vitest';
import { readPatientMeta, readVisit } from '../read';
import fixture from '../testdata/visit-run.json';
import { exportWardAnonymised } from '../testdata/exportedWard';
import { findAgain, MANY_TONGUES, plant, type TongueCase } from '../testdata/manyTongues.js';
import type { ReportPatient } from '../types';

// A ward of patients named in the languages the hospital hears, each name written in the ways notes write it that
// the export was never taught (testdata/manyTongues.js), in the doctor's note and the clinical notes, beside
// sentences whose ordinary words are these names; the run's unit and automation id write them again, so they reach
// the file name, the page's title and the backup's heading. Exported anonymised with the program's dictionary (read
// through Debian's hunspell command), nothing of them is left, and every sentence of ordinary words stays.
function ward() {
  const cases: TongueCase[] = [];
  const notes: Record<string, string> = {};
  const base = fixture.patients['p-a'].visit;
  const patients: ReportPatient[] = MANY_TONGUES.map((patient) => {
    const visit = structuredClone(base);
    const lines = plant(patient, cases);
    const extras = visit.extras as unknown as Record<string, unknown[]>;
    extras.clinicalNotes = lines.map((izlem) => ({ tarih: '2026-03-12 08:00', doktor: 'Dr. Nöbetçi', izlem }));
    notes[patient.id] = lines.join('\n\n');
    return {
      id: patient.id,
      name: patient.meta.ad,
      meta: readPatientMeta(patient.meta),
      visit: readVisit(visit)!,
      unit: null,
    };
  });
  return { cases, notes, patients };
}

describe('an anonymised export of patients named in many languages', () => {
  it('leaves no spelling of their names, numbers or birth days anywhere, and keeps the ordinary words', async () => {
    const { cases, notes, patients } = ward();
    const nameCases: TongueCase[] = [];
    const line = (tag: string) => MANY_TONGUES.flatMap((p) => plant(p, nameCases, tag)).join(' ');
    const { doc, page, attributes, backup, asked, questions } = await exportWardAnonymised(patients, notes, {
      name: `rapor-${line('n')}`,
      unit: line('u'),
    });
    // one question to the dictionary for the whole export
    expect(questions).toBe(1);
    expect(findAgain(cases, [[page, ...attributes], [backup]])).toEqual([]);
    const names = nameCases.filter((c) => c.kind === 'spelling' && c.tag.startsWith('n'));
    expect(findAgain(names, [asked, [doc.title], [backup.split('\n')[0]]]), 'file name, title, backup heading').toEqual(
      [],
    );
  }, 120_000);
});
