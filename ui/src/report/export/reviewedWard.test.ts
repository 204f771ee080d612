import { describe, expect, it } from 'vitest';
import { hunspellLexicon } from '../testdata/hunspell';
import { programCalendar, readWithProgram, textsOf } from '../testdata/programReading';
import keepTable from '../testdata/reviewed-ward/keep.txt?raw';
import maskTable from '../testdata/reviewed-ward/mask.txt?raw';
import ward from '../testdata/reviewed-ward/patients.json';
import { dictionaryQuestions, identityMatcher, maskTexts, maskTree } from './anonymize';
import type { CalendarWords } from './dates';
import type { Lexicon } from './lexicon';
import { exportBaseName, fileSafeName } from './naming';
import { buildNotesBackup } from './notesBackup';
import type { ExportPatient } from './types';

// A ward of 64 patients of thirteen backgrounds, and the texts a privacy reviewer wrote about them before reading
// how the export works (testdata/reviewed-ward): how notes, hand-over lines, laboratory print-outs, refugees' papers
// and mail headers write their names, numbers and birth days, and clinical sentences whose words are their names
// used as words. Each spelling is masked with its patient alone and with the whole ward as the report's patients;
// what a row says must vanish is gone from both outputs, what it says must stay is still there, and every clinical
// sentence of the keep table comes out as it went in. The rows the reviewer marked doubtful carry the verdict taken
// on them and why, in the row's note.

const patients = ward as ExportPatient[];
const byId = new Map(patients.map((p) => [p.id, p]));
const rows = (table: string) =>
  table
    .split('\n')
    .filter((l) => l.trim() && !l.startsWith('#'))
    .map((l) => l.split('|').map((s) => s.trim()));
const list = (s: string | undefined) =>
  s
    ? s
        .split('‖')
        .map((x) => x.trim())
        .filter(Boolean)
    : [];

// The entry point a row's class names: a page's tree, the notes backup, the file name, else a text (read as the
// patient's own section of the report reads it).
function masked(
  cls: string,
  text: string,
  report: ExportPatient[],
  own: ExportPatient,
  lexicon: Lexicon,
  calendar: CalendarWords,
): string {
  const matcher = identityMatcher(report, lexicon, { calendar });
  const mask = (t: string) => maskTexts([t], matcher, report.indexOf(own))[0];
  if (cls === 'dom') {
    const root = document.createElement('div');
    root.innerHTML = text;
    maskTree(root, report, lexicon, calendar);
    return root.innerHTML;
  }
  if (cls === 'backup')
    return buildNotesBackup({
      title: 'Servis',
      patients: report,
      notes: { [own.id]: text },
      anonymize: true,
      now: new Date(2025, 0, 2),
      matcher,
    });
  if (cls === 'filename') return fileSafeName(exportBaseName(text, 'run', mask));
  return mask(text);
}

describe("a ward a privacy reviewer wrote, exported anonymised with the program's dictionary", () => {
  const lexicon = hunspellLexicon(dictionaryQuestions(patients));
  readWithProgram(...textsOf(patients), maskTable, keepTable);
  const calendar = programCalendar();
  const wardMatcher = identityMatcher(patients, lexicon, { calendar });

  it('masks every spelling of a name, number and birth day, and keeps the words beside it', () => {
    const failures: string[] = [];
    for (const [cls, id, text, vanish, stay] of rows(maskTable)) {
      const own = byId.get(id);
      if (!own) throw new Error(`no patient ${id}`);
      const input = text.replaceAll('\\n', '\n');
      for (const [report, label] of [
        [[own], 'alone'],
        [patients, 'ward'],
      ] as const) {
        const out = masked(cls, input, [...report], own, lexicon, calendar);
        const leaked = list(vanish).filter((v) => out.includes(v));
        const lost = list(stay).filter((s) => !out.includes(s));
        if (leaked.length || lost.length)
          failures.push(
            `${id} ${label} ${JSON.stringify(text)} → ${JSON.stringify(out)}` +
              (leaked.length ? ` leaked ${leaked.join(', ')}` : '') +
              (lost.length ? ` lost ${lost.join(', ')}` : ''),
          );
      }
    }
    expect(failures).toEqual([]);
  }, 600_000);

  it('changes no clinical sentence that names nobody', () => {
    const failures: string[] = [];
    for (const [, text, note] of rows(keepTable)) {
      const out = maskTexts([text], wardMatcher, null)[0];
      // a doubtful row decided the other way names the words that must go
      const verdict = /verdict: masked "([^"]+)"/.exec(note ?? '')?.[1];
      if (verdict ? out.includes(verdict) : out !== text)
        failures.push(`${JSON.stringify(text)} → ${JSON.stringify(out)}`);
    }
    expect(failures).toEqual([]);
  }, 600_000);
});
