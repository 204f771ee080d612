// Types of identitySpellings.js (plain JavaScript, shared with the browser suites).

export interface TestIdentity {
  given: string[];
  surname: string;
  stored: string;
  index: string;
  nationalId: string;
  fileNo: string;
  protocolNo: string;
  birth: { day: number; month: number; year: number; stored: string };
  phones: string[];
  email: string;
  split?: string[];
  ordinary?: string[];
  doctor: { titles: string; given: string[]; surname: string };
  keys: { id: string; birth: string; doctor: string; protocol: string; phone: string };
}

export const IDENTITIES: TestIdentity[];
export function metaOf(identity: TestIdentity): Record<string, string>;
export function spellingsOf(identity: TestIdentity, options?: { markup?: boolean }): { rule: string; text: string }[];
export function leaks(text: string, identity: TestIdentity, rule?: string): string[];
export function keptTexts(identity: TestIdentity): string[];
export function glued(word: string, kind: string): string;
export function titledNames(): { patients: string[]; text: string; masked: string }[];
export function bareInitials(): { patients: string[]; text: string; masked: string }[];
export function markedWordNames(): { patients: string[]; text: string; masked: string }[];
export function ordinaryCases(): { rule: string; patients: string[]; text: string }[];
export function qualifiedLetters(): { patients: string[]; text: string; kept: string[] }[];
export function allPairs<T extends Record<string, unknown[]>>(
  classes: T,
  valid?: (choice: { [K in keyof T]: T[K][number] }) => boolean,
): { [K in keyof T]: T[K][number] }[];

export interface SpellingCase {
  identity: TestIdentity;
  tag: string;
  rule: string;
  text: string;
}
export function markedSpellings(
  identity: TestIdentity,
  options: { markup?: boolean; tag?: string },
  cases: SpellingCase[],
): string[];
export function segments(texts: string[], tag: string): string[];
export function findLeaks(cases: SpellingCase[], outputs: string[][]): string[];
