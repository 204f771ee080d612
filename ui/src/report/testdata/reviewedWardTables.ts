// The tables of a ward a privacy reviewer wrote (testdata/reviewed-ward-2, reviewed-ward-3), checked one way for
// every ward: each spelling of a mask table is masked with the whole ward as the report's patients, through each way
// out (the text, the notes backup, the page's tree, the file name), and no word it names may be left; each clinical
// sentence of a keep table comes out as it went in.
//
// Mask table: `patient ## text ## words that must vanish (|-separated)[ ## the reviewer's note]`, "\n" in a text a
// line break. Keep table: `sentence[ ## the reviewer's note]`. Lines beginning with "#" are comments.

import { expect, it } from 'vitest';
import { identityMatcher, maskTexts, maskTree } from '../export/anonymize';
import { exportBaseName, fileSafeName } from '../export/naming';
import { buildNotesBackup } from '../export/notesBackup';
import type { ExportPatient } from '../export/types';
import { lexiconFor } from './hunspell';

const lines = (table: string) => table.split('\n').filter((l) => l.trim() && !l.startsWith('#'));
// folded as a reader compares: case, marks, ı and i, the Azerbaijani ə as e, typographic apostrophes
const fold = (s: string) =>
  s
    .replace(/İ/g, 'i')
    .replace(/I/g, 'ı')
    .toLowerCase()
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .replace(/ı/g, 'i')
    .replace(/ə/g, 'e')
    .replace(/[’‘`]/g, "'")
    .normalize('NFC');
const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// the words of `vanish` still standing in `out` as whole words
const left = (out: string, vanish: string[]) =>
  vanish.filter((v) => new RegExp(`(?<![\\p{L}\\p{N}])${escape(fold(v))}(?![\\p{L}\\p{N}])`, 'u').test(fold(out)));

// The two checks of a ward, as tests of the enclosing `describe`.
export function checkReviewedWard(patients: ExportPatient[], maskTable: string, keepTable: string): void {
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
      .map((line) => line.split(' ## ')[0])
      .map((text) => [text, mask(text)])
      .filter(([text, out]) => text !== out);
    expect(changed).toEqual([]);
  });
}
