import { describe, expect, it } from 'vitest';
import { mergeNotes } from './noteMerge';

const note = (...lines: string[]) => lines.join('\n');

describe('mergeNotes', () => {
  it.each([
    [
      'both add below the same text: both additions stay, the other window first',
      note('Plan'),
      note('Plan', 'B: CRP yarın'),
      note('Plan', 'A: ateş yok'),
      note('Plan', 'A: ateş yok', 'B: CRP yarın'),
      false,
    ],
    [
      'changes at different places both apply',
      note('1', '2', '3'),
      note('1', '2 kontrol', '3'),
      note('0', '1', '2', '3'),
      note('0', '1', '2 kontrol', '3'),
      false,
    ],
    [
      'the same change on both sides is kept once',
      note('a', 'b'),
      note('a', 'b!'),
      note('a', 'b!'),
      note('a', 'b!'),
      false,
    ],
    [
      'a side that changed nothing takes the other',
      note('a', 'b'),
      note('a', 'b'),
      note('x', 'b'),
      note('x', 'b'),
      false,
    ],
    [
      'one line changed differently on both sides: both versions',
      note('Hb 8'),
      note('Hb 8,1'),
      note('Hb 7,9'),
      note('Hb 7,9', 'Hb 8,1'),
      true,
    ],
    [
      'a line deleted here that the other kept goes, the other side’s addition stays',
      note('a', 'b', 'c'),
      note('a', 'c'),
      note('a', 'b', 'c', 'd'),
      note('a', 'c', 'd'),
      false,
    ],
    [
      'a line deleted here that the other changed: the change stays',
      note('a', 'b'),
      note('a'),
      note('a', 'b!'),
      note('a', 'b!'),
      true,
    ],
    ['an empty note written in both windows', '', 'ikinci', 'birinci', note('birinci', 'ikinci'), false],
    ['the other emptied the note, this one added below it', note('a'), note('a', 'b'), '', 'b', false],
    [
      'list items added inside one list by both',
      note('- Hb', '- CRP'),
      note('- Hb', '- Lökosit', '- CRP'),
      note('- Hb', '- CRP', '- Ferritin'),
      note('- Hb', '- Lökosit', '- CRP', '- Ferritin'),
      false,
    ],
  ])('%s', (_, base, ours, theirs, text, overlapped) => {
    expect(mergeNotes(base, ours, theirs)).toEqual({ text, overlapped });
  });

  it('a change too wide to compare line by line keeps both whole versions', () => {
    const base = Array.from({ length: 1200 }, (_, k) => `satır ${k}`);
    const ours = base.map((l) => `${l} (biz)`);
    const theirs = base.map((l) => `${l} (onlar)`);
    const merged = mergeNotes(base.join('\n'), ours.join('\n'), theirs.join('\n'));
    expect(merged).toEqual({ text: [...theirs, ...ours].join('\n'), overlapped: true });
  });

  // Edits made as a clinician makes them (lines added, removed, rewritten anywhere) on two copies of one note: every
  // line either side typed is in the result, and a side that changed nothing yields the other side's text.
  it('never drops a line that either side added, over many generated edits', () => {
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    let fresh = 0;
    const edit = (lines: string[], who: string) => {
      const out = [...lines];
      for (let k = random(4); k >= 0; k--) {
        const at = random(out.length + 1);
        const kind = random(3);
        if (kind === 0 || out.length === 0) out.splice(at, 0, `${who} ekledi ${fresh++}`);
        else if (kind === 1) out.splice(Math.min(at, out.length - 1), 1);
        else out[Math.min(at, out.length - 1)] = `${who} düzeltti ${fresh++}`;
      }
      return out;
    };
    for (let round = 0; round < 400; round++) {
      const base = Array.from({ length: random(8) }, (_, k) => `not ${round}.${k}`);
      const ours = edit(base, 'B');
      const theirs = edit(base, 'A');
      const merged = mergeNotes(base.join('\n'), ours.join('\n'), theirs.join('\n')).text.split('\n');
      for (const line of [...ours, ...theirs].filter((l) => !base.includes(l))) {
        expect(merged, `round ${round}`).toContain(line);
      }
      expect(mergeNotes(base.join('\n'), base.join('\n'), theirs.join('\n')).text).toBe(theirs.join('\n'));
      expect(mergeNotes(base.join('\n'), ours.join('\n'), base.join('\n')).text).toBe(ours.join('\n'));
    }
  });
});
