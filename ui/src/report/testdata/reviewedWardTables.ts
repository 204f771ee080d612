// The tables of a ward a privacy reviewer wrote (testdata/reviewed-ward-2, reviewed-ward-3), checked one way for
// every ward: each spelling of a mask table is masked with the whole ward as the report's patients, through each way
// out (the text, the notes backup, the page's tree, the file name), and no word it names may be left; each clinical
// sentence of a keep table comes out as it went in.
//
// Mask table: `patient ## text ## words that must vanish (|-separated)[ ## the reviewer's note]`, "\n" in a text a
// line break; the text is masked as the patient's own section of the report reads it. Keep table: `sentence[ ## the
// reviewer's note]`, read outside every patient's section, or `@patient ## sentence[ ## note]`, read in that
// patient's section. Lines beginning with "#" are comments.
//
// A row the export still gets wrong stays in its table, its note beginning "known:" and saying why: its check then
// expects the fault (a word left, a sentence changed), and fails once the fault is gone, so that the mark is taken off.

import { expect, it } from 'vitest';
import { identityMatcher, maskTexts, maskTree } from '../export/anonymize';
import { exportBaseName, fileSafeName } from '../export/naming';
import { buildNotesBackup } from '../export/notesBackup';
import type { ExportPatient } from '../export/types';
import { lexiconFor } from './hunspell';
import { programCalendar, readWithProgram, textsOf } from './programReading';
import { wordsLeft } from './wordsLeft.js';

const lines = (table: string) => table.split('\n').filter((l) => l.trim() && !l.startsWith('#'));
// The two checks of a ward, as tests of the enclosing `describe`.
export function checkReviewedWard(patients: ExportPatient[], maskTable: string, keepTable: string): void {
  const lexicon = lexiconFor(patients);
  readWithProgram(...textsOf(patients), maskTable, keepTable);
  const calendar = programCalendar();
  const matcher = identityMatcher(patients, lexicon, { calendar });
  const sectionOf = new Map(patients.map((p, i) => [p.id, i]));
  const mask = (t: string, section?: number | null) => maskTexts([t], matcher, section)[0];
  const known = (note: string | undefined) => note?.trim().startsWith('known:') === true;

  it('leaves no spelling of a name, number or birth day in any way out', () => {
    const failures: string[] = [];
    for (const line of lines(maskTable)) {
      const [id, written, vanish, note] = line.split(' ## ');
      const text = written.replaceAll('\\n', '\n');
      const section = sectionOf.get(id);
      if (section === undefined) throw new Error(`no patient ${id}`);
      const root = document.createElement('div');
      for (const part of text.split('\n')) {
        const item = document.createElement('li');
        item.textContent = part;
        root.append(item);
      }
      maskTree(root, patients, lexicon, calendar);
      const outs = {
        text: mask(text, section),
        backup: buildNotesBackup({
          title: 'Servis',
          patients,
          notes: { [id]: text },
          anonymize: true,
          now: new Date(2026, 11, 17),
          matcher,
        }),
        tree: root.textContent ?? '',
        file: fileSafeName(exportBaseName(text.replaceAll('\n', ' '), 'x', (t) => mask(t, section))),
      };
      const leaks = Object.entries(outs).flatMap(([way, out]) => {
        const leaked = wordsLeft(out, vanish.split('|'));
        return leaked.length ? [`${id} ${way} ${JSON.stringify(written)} → ${JSON.stringify(out)}: ${leaked}`] : [];
      });
      if (!known(note)) failures.push(...leaks);
      else if (leaks.length === 0)
        failures.push(`${id} ${JSON.stringify(written)} is masked now: take off its known mark`);
    }
    expect(failures).toEqual([]);
  }, 600_000);

  it('changes no clinical sentence', () => {
    const failures = lines(keepTable).flatMap((line) => {
      // "@<patient> ## sentence": read in that patient's section
      const [text, note, section] = line.startsWith('@')
        ? [line.split(' ## ')[1], line.split(' ## ')[2], sectionOf.get(line.split(' ## ')[0].slice(1))]
        : [line.split(' ## ')[0], line.split(' ## ')[1], null];
      if (section === undefined) throw new Error(`no patient in ${line}`);
      const out = mask(text, section);
      if (known(note)) return out === text ? [`${JSON.stringify(text)} is kept now: take off its known mark`] : [];
      return out === text ? [] : [`${JSON.stringify(text)} → ${JSON.stringify(out)}`];
    });
    expect(failures).toEqual([]);
  });
}
