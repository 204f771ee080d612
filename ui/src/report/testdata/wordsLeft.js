// Whether words a masked text must not hold are left in it, as whole words, compared as a reader compares them
// (case, marks, ı and i, the Azerbaijani ə as e, typographic apostrophes): the tests' own rule, apart from the page's
// folding; plain JavaScript, so the page's tests of the tables and the browser suites share it.

const fold = (s) =>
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
const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// The words of `vanish` still standing in `out`.
export const wordsLeft = (out, vanish) =>
  vanish.filter((v) => new RegExp(`(?<![\\p{L}\\p{N}])${escape(fold(v))}(?![\\p{L}\\p{N}])`, 'u').test(fold(out)));
