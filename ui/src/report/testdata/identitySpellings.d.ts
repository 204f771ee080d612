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
  doctor: { titles: string; given: string[]; surname: string };
  keys: { id: string; birth: string; doctor: string; protocol: string; phone: string };
}

export const IDENTITIES: TestIdentity[];
export function metaOf(identity: TestIdentity): Record<string, string>;
export function spellingsOf(identity: TestIdentity, options?: { markup?: boolean }): { rule: string; text: string }[];
export function leaks(text: string, identity: TestIdentity): string[];

export interface SpellingCase {
  identity: TestIdentity;
  tag: string;
  rule: string;
  text: string;
}
export function markedSpellings(identity: TestIdentity, options: { markup?: boolean }, cases: SpellingCase[]): string[];
export function segments(texts: string[], tag: string): string[];
export function findLeaks(cases: SpellingCase[], outputs: string[][]): string[];
