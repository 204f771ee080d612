import { describe, expect, it } from 'vitest';
import { readPatientMeta, readVisit } from '../read';
import fixture from '../testdata/visit-run.json';
import { hunspellAnswer } from '../testdata/hunspell';
import { findAgain, MANY_TONGUES, plant, type TongueCase } from '../testdata/manyTongues.js';
import { exportBodyFor } from '../tools/ExportBody';
import type { ReportPatient } from '../types';
import { exportReport, type ExportDeps } from './exportReport';
import { htmlDocumentMaker } from './htmlExport';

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
    const files = new Map<string, string>();
    const asked: string[] = [];
    let questions = 0;
    const deps: ExportDeps = {
      downloadsDir: async () => '/indirilenler',
      saveDialog: async ({ defaultPath }) => (asked.push(defaultPath), '/d/rapor.html'),
      fileExists: async () => false,
      noteRead: async (id) => notes[id] ?? null,
      writeText: async (path, content) => void files.set(path, content),
      openPath: async () => null,
      lookUpWords: async (words) => (questions++, hunspellAnswer(words)),
      makeDocument: htmlDocumentMaker(exportBodyFor(patients)),
      now: () => new Date(2026, 2, 12, 22, 0),
    };
    await exportReport(
      {
        runId: 'run-1',
        defaultName: `rapor-${line('n')}`,
        runMeta: { scope: { unit: line('u') } },
        reportDate: '2026-03-12',
        patients,
        anonymize: true,
        includeNotes: true,
        layout: 'classic',
      },
      deps,
    );
    // one question to the dictionary for the whole export
    expect(questions).toBe(1);
    const html = files.get('/d/rapor.html')!;
    const backup = files.get('/d/rapor-notlar.md')!;
    const doc = new DOMParser().parseFromString(html, 'text/html');
    const page = doc.body.textContent ?? '';
    const attributes = [...doc.body.querySelectorAll('*')].flatMap((e) => [...e.attributes].map((a) => a.value));
    expect(findAgain(cases, [[page, ...attributes], [backup]])).toEqual([]);
    const names = nameCases.filter((c) => c.kind === 'spelling' && c.tag.startsWith('n'));
    expect(findAgain(names, [asked, [doc.title], [backup.split('\n')[0]]]), 'file name, title, backup heading').toEqual(
      [],
    );
  }, 120_000);
});
