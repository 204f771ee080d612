// Types of manyTongues.js (plain JavaScript, shared with the browser suites).

export interface TonguePatient {
  id: string;
  meta: Record<string, string>;
  // each spelling, what of the person it shows (words as written), and the numbers it shows
  spellings: [string, string[], string[]?][];
  kept: string[];
}

export interface TongueCase {
  patient: string;
  kind: 'spelling' | 'kept';
  text: string;
  shows: string[];
  digits: string[];
  tag: string;
}

export const MANY_TONGUES: TonguePatient[];
export function plant(patient: TonguePatient, cases: TongueCase[], tagLetter?: string): string[];
export function findAgain(cases: TongueCase[], outputs: string[][]): string[];
