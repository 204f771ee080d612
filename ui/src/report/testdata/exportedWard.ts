// A ward exported anonymised the way the page exports it, into files held in memory, with the program's dictionary
// as Debian's hunspell command reads it: what a reader of the files finds.
import { exportReport, type ExportDeps } from '../export/exportReport';
import { htmlDocumentMaker } from '../export/htmlExport';
import { exportBodyFor } from '../tools/ExportBody';
import type { ReportPatient } from '../types';
import { hunspellAnswer } from './hunspell';
import { programReadingDeps } from './programReading';

export interface ExportedWard {
  doc: Document;
  // the page's text, and the values of its elements' attributes
  page: string;
  attributes: string[];
  // the notes backup
  backup: string;
  // the file names the save dialog was offered
  asked: string[];
  // how many questions the dictionary was asked
  questions: number;
}

// `name` is the run's name (the file name's start), `unit` its unit: both may write the patients' names again.
export async function exportWardAnonymised(
  patients: ReportPatient[],
  notes: Record<string, string>,
  { name, unit }: { name: string; unit: string },
): Promise<ExportedWard> {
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
    ...programReadingDeps,
    makeDocument: htmlDocumentMaker(exportBodyFor(patients)),
    now: () => new Date(2026, 2, 12, 22, 0),
  };
  await exportReport(
    {
      runId: 'run-1',
      defaultName: name,
      runMeta: { scope: { unit } },
      reportDate: '2026-03-12',
      patients,
      anonymize: true,
      includeNotes: true,
      layout: 'classic',
    },
    deps,
  );
  const doc = new DOMParser().parseFromString(files.get('/d/rapor.html')!, 'text/html');
  return {
    doc,
    page: doc.body.textContent ?? '',
    attributes: [...doc.body.querySelectorAll('*')].flatMap((e) => [...e.attributes].map((a) => a.value)),
    backup: files.get('/d/rapor-notlar.md')!,
    asked,
    questions,
  };
}
