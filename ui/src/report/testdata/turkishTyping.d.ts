// Types of turkishTyping.js (plain JavaScript, shared with the browser suites).

export function withoutTurkishLetters(s: string): string;
