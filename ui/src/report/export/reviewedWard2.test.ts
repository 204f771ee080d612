import { describe, expect, it } from 'vitest';
import { lexiconFor } from '../testdata/hunspell';
import keepTable from '../testdata/reviewed-ward-2/keep.txt?raw';
import maskTable from '../testdata/reviewed-ward-2/mask.txt?raw';
import ward from '../testdata/reviewed-ward-2/patients.json';
import { identityMatcher, maskTexts, maskTree } from './anonymize';
import { exportBaseName, fileSafeName } from './naming';
import { buildNotesBackup } from './notesBackup';
import type { ExportPatient } from './types';

// A second ward a privacy reviewer wrote before reading how the export works (testdata/reviewed-ward-2): 50 patients
// of Turkish, Kurdish, Arabic, Armenian, Laz, Irish, West African, Indian and German names, among them names that are
// ordinary words ("Cuma Sabah", "Nefes Can"), proper names the dictionary also spells as words ("Sabri"), surnames
// with an apostrophe after a letter ("O'Brien", "N'Diaye") and a newborn named for its family ("Yağmur Kuru
// Bebeği"). Every spelling is masked with the whole ward as the report's patients, through each way out: the text,
// the notes backup, the page's tree and the file name; every clinical sentence comes out as it went in.

const patients = ward as ExportPatient[];
const lines = (table: string) => table.split('\n').filter((l) => l.trim() && !l.startsWith('#'));
// folded as a reader compares: case, marks, ı and i, typographic apostrophes
const fold = (s: string) =>
  s
    .replace(/İ/g, 'i')
    .replace(/I/g, 'ı')
    .toLowerCase()
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .replace(/ı/g, 'i')
    .replace(/[’‘`]/g, "'")
    .normalize('NFC');
const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// the words of `vanish` still standing in `out` as whole words
const left = (out: string, vanish: string[]) =>
  vanish.filter((v) => new RegExp(`(?<![\\p{L}\\p{N}])${escape(fold(v))}(?![\\p{L}\\p{N}])`, 'u').test(fold(out)));

describe('a second ward a privacy reviewer wrote, exported anonymised with the dictionary', () => {
  const lexicon = lexiconFor(patients);
  const matcher = identityMatcher(patients, lexicon);
  const mask = (t: string) => maskTexts([t], matcher)[0];

  it('leaves no spelling of a name, number or birth day in any way out', () => {
    const failures: string[] = [];
    for (const line of lines(maskTable)) {
      const [id, written, vanish] = line.split(' ## ');
      const text = written.replaceAll('\\n', '\n');
      const root = document.createElement('div');
      for (const part of text.split('\n')) {
        const item = document.createElement('li');
        item.textContent = part;
        root.append(item);
      }
      maskTree(root, patients, lexicon);
      const outs = {
        text: mask(text),
        backup: buildNotesBackup({
          title: 'Servis',
          patients,
          notes: { [id]: text },
          anonymize: true,
          now: new Date(2026, 11, 17),
          matcher,
        }),
        tree: root.textContent ?? '',
        file: fileSafeName(exportBaseName(text.replaceAll('\n', ' '), 'x', mask)),
      };
      for (const [way, out] of Object.entries(outs)) {
        const leaked = left(out, vanish.split('|'));
        if (leaked.length) failures.push(`${id} ${way} ${JSON.stringify(written)} → ${JSON.stringify(out)}: ${leaked}`);
      }
    }
    expect(failures).toEqual([]);
  }, 600_000);

  it('changes no clinical sentence', () => {
    const changed = lines(keepTable)
      .map((text) => [text, mask(text)])
      .filter(([text, out]) => text !== out);
    expect(changed).toEqual([]);
  });
});
