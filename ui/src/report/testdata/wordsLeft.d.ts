// Types of wordsLeft.js (plain JavaScript, shared with the browser suites).

export function wordsLeft(out: string, vanish: string[]): string[];
