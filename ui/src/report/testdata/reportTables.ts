// The tables of microbiology reports written by hand (laboratory-reports.txt, unseen-reports.txt,
// independent-reports.txt and the others beside them): a row is "meaning | test | material | words", the meaning a
// microbiologist gives the words. A row the writer found arguable says so ("doubtful: …") and, where its meaning was
// settled later, why ("settled: …"). A row the page still shows wrong stays in its table, marked so with the reason
// ("known: …"): its test holds while the page shows it otherwise than its meaning, and fails once the page shows it
// right, so that the mark is taken off. None of these is part of the words.

import { expect } from 'vitest';
import type { CultureResult } from '../types';

export const MEANINGS = ['grown', 'no growth', 'interim', 'undecided', 'positive', 'negative'] as const;
export type Meaning = (typeof MEANINGS)[number];

export interface Report {
  line: number;
  meaning: Meaning;
  test: string;
  material: string;
  text: string;
  // why the page still shows the row otherwise than its meaning
  known?: string;
}

// "\n" a line break, "\t" a tab, "\uXXXX" the character of that code
const unescape = (s: string) =>
  s.replace(/\\(?:n|t|u([0-9a-fA-F]{4}))/g, (m, code: string | undefined) =>
    code ? String.fromCharCode(parseInt(code, 16)) : m === '\\n' ? '\n' : '\t',
  );

// One row of a table (`file` and `line` name it in an error); a doubtful row must say how it was settled.
export function reportRow(row: string, file: string, line: number): Report {
  const [meaning, test, material, ...rest] = row.split(' | ');
  const words = rest.filter((p) => !/^(?:doubtful|settled|known):/.test(p));
  const known = rest
    .find((p) => p.startsWith('known:'))
    ?.slice('known:'.length)
    .trim();
  if (!(MEANINGS as readonly string[]).includes(meaning) || words.length === 0) {
    throw new Error(`${file}:${line}: not "meaning | test | material | words": ${row}`);
  }
  if (/\| doubtful:/.test(row) && !/\| settled: \S/.test(row)) {
    throw new Error(`${file}:${line}: a doubtful row without the reason it was settled`);
  }
  if (known === '') throw new Error(`${file}:${line}: a known row without its reason`);
  const report = { line, meaning: meaning as Meaning, test, material, text: unescape(words.join(' | ')) };
  return known === undefined ? report : { ...report, known };
}

// Every report row of a table, past blank lines and "#" comments.
export function reportRows(text: string, file: string): Report[] {
  const out: Report[] = [];
  text.split('\n').forEach((row, i) => {
    if (row.trim() !== '' && !row.startsWith('#')) out.push(reportRow(row, file, i + 1));
  });
  return out;
}

// What the page shows of a row, judged against its meaning: the same, or, for a row marked known, not yet the same.
export function expectShown(r: Pick<Report, 'line' | 'known'>, shown: string, meaning: string): void {
  if (r.known === undefined) expect(shown).toBe(meaning);
  else expect(shown, `line ${r.line} is shown right now: take its "known" mark off (${r.known})`).not.toBe(meaning);
}

// A card's badge in the tables' words (a badge the page does not have is left as written).
export const BADGE_MEANING: Record<string, Meaning> = {
  '⚠ Üreme oldu': 'grown',
  'Üreme yok': 'no growth',
  'Üreme yok (ara sonuç)': 'interim',
  'Yoruma bakın': 'undecided',
  '⚠ Pozitif': 'positive',
  Negatif: 'negative',
  'Negatif (ara sonuç)': 'interim',
};

// A row as the laboratory system hands it to the page: a result with no organism listed apart.
export const cultureOf = (r: Report): CultureResult => ({
  tetkikAdi: r.test,
  materyal: r.material,
  sonuc: r.text,
  tarih: '10.03.2025 09:00',
  organizmalar: [],
  panik: [],
});
