// How Turkish is typed on a keyboard without its letters: each written as the plain Latin letter it looks like, in
// its own case ("Işık" as "Isik", "ÇİĞDEM" as "CIGDEM"). The tests' own rule, apart from the page's folding; plain
// JavaScript, so the page's tests and the browser suites share it.

const PLAIN = { ç: 'c', ğ: 'g', ı: 'i', ö: 'o', ş: 's', ü: 'u', Ç: 'C', Ğ: 'G', İ: 'I', Ö: 'O', Ş: 'S', Ü: 'U' };

export const withoutTurkishLetters = (s) => s.replace(/[çğıöşüÇĞİÖŞÜ]/g, (c) => PLAIN[c]);
