// Patients' identities for the export's tests, and every way a clinician or an HBYS writes them: the spellings are
// generated from each identity by the rules people write names, numbers and dates by (order, subsets, initials,
// case, Turkish and plain letters, decomposed letters, unseen characters, dashes, separators, suffixes,
// honorifics, month names and abbreviations, markup), not listed. Beside the spellings of single rules, the
// classes of each kind are combined with each other (`combined`): every pair of choices of two classes (an order
// and a separator, a suffix and an encoding, ...) stands together in at least one spelling. Shared by the page's
// tests and the browser suite (plain JavaScript, so both can read it).
//
// `leaks(text, identity)` is the tests' own reading of a masked text: it folds the text by itself (it does not use
// the page's code) and answers what of the identity a reader could still recognise in it. `keptTexts(identity)`
// are texts that merely look like the identity and must stay as they are.

import { withoutTurkishLetters as ascii } from './turkishTyping.js';

const upper = (s) => s.toLocaleUpperCase('tr-TR');
const lower = (s) => s.toLocaleLowerCase('tr-TR');
const nfd = (s) => s.normalize('NFD');
const MONTHS = [
  'Ocak',
  'Şubat',
  'Mart',
  'Nisan',
  'Mayıs',
  'Haziran',
  'Temmuz',
  'Ağustos',
  'Eylül',
  'Ekim',
  'Kasım',
  'Aralık',
];
const two = (n) => String(n).padStart(2, '0');

export const IDENTITIES = [
  {
    // kept surname first, as many HBYS lists store it; a protocol number kept with letters; two phones in one field
    given: ['Zeynep', 'Aslı'],
    surname: 'Korkmaz',
    // the words of the name the Turkish dictionary knows as words of their own ("aslı", the original); "korkmaz"
    // it reads only as the verb "korkma-" inflected
    ordinary: ['Aslı'],
    stored: 'KORKMAZ ZEYNEP ASLI',
    index: 'Zeynep Aslı Korkmaz',
    nationalId: '10000000146',
    fileNo: '55555',
    protocolNo: 'PRT-73519',
    birth: { day: 9, month: 4, year: 1957, stored: '1957-04-09' },
    phones: ['0532 111 22 33', '0216 444 55 66'],
    email: 'zeynep.korkmaz@posta.test',
    doctor: { titles: 'Doç. Dr.', given: ['Mehmet'], surname: 'Tan' },
    keys: { id: 'tckimlik', birth: 'dogumTarihi', doctor: 'doktor', protocol: 'protokolNo', phone: 'telefon' },
  },
  {
    // a surname that is also a word (the lab test "Demir" must stay); the birth date stored day first
    given: ['Ömer', 'Faruk'],
    surname: 'Demir',
    // a name word that is an ordinary word: it stays where no mark makes it a name, and a weak mark (a suffix
    // glued, "Hasta" before, a word of kin after) makes none
    ordinary: ['Demir'],
    stored: 'Ömer Faruk Demir',
    index: 'Ömer Demir',
    nationalId: '20000000280',
    fileNo: '48213',
    protocolNo: '2024118',
    birth: { day: 3, month: 11, year: 1948, stored: '3/11/1948' },
    phones: ['+90 212 555 11 22'],
    email: 'o.demir@hastane.test',
    doctor: { titles: 'Uzm. Dr.', given: ['Selin'], surname: 'Işık' },
    keys: { id: 'tcKimlik', birth: 'dogum', doctor: 'hekim', protocol: 'protokol_no', phone: 'phone' },
  },
  {
    // a short name of two short words, and a doctor known by one word that other words contain ("Ataköy")
    given: ['Nur'],
    surname: 'Ak',
    ordinary: ['Nur', 'Ak'],
    stored: 'Nur Ak',
    index: 'Nur Ak',
    nationalId: '30000000314',
    fileNo: '61742',
    protocolNo: 'DSY 88231',
    birth: { day: 21, month: 12, year: 1962, stored: '21.12.1962' },
    phones: ['0555-987-65-43'],
    email: 'nurak@posta.test',
    doctor: { titles: 'Dr.', given: [], surname: 'Ata' },
    keys: { id: 'tc', birth: 'dogum_tarihi', doctor: 'doktor', protocol: 'protokolNo', phone: 'telefon' },
  },
  {
    // a surname of two words often written apart ("Kara oğlu"), two short given names that joined are another
    // person's name ("Gülcan"), a birth date stored without leading zeros, a protocol number with its year
    given: ['Gül', 'Can'],
    surname: 'Karaoğlu',
    ordinary: ['Gül', 'Can'],
    split: ['Kara', 'oğlu'],
    stored: 'Gül Can Karaoğlu',
    index: 'Gül Can Karaoğlu',
    nationalId: '40000000412',
    fileNo: '73105',
    protocolNo: 'P-48210/2025',
    birth: { day: 3, month: 3, year: 1961, stored: '1961-3-3' },
    phones: ['0312 555 44 33'],
    email: 'g.karaoglu@posta.test',
    doctor: { titles: 'Op. Dr.', given: ['Hale'], surname: 'Aydın' },
    keys: { id: 'tckimlik', birth: 'dogumTarihi', doctor: 'doktor', protocol: 'protokolNo', phone: 'telefon' },
  },
];

// The records' meta of an identity, each field under the key the identity names.
export function metaOf(identity) {
  const k = identity.keys;
  const doctor = [identity.doctor.titles, ...identity.doctor.given, identity.doctor.surname].join(' ');
  return {
    ad: identity.stored,
    [k.id]: identity.nationalId,
    [k.birth]: identity.birth.stored,
    [k.doctor]: doctor,
    [k.protocol]: identity.protocolNo,
    dosyaNo: identity.fileNo,
    [k.phone]: identity.phones.join(' / '),
    email: identity.email,
  };
}

function permutations(list) {
  if (list.length <= 1) return [list];
  return list.flatMap((x, i) => permutations([...list.slice(0, i), ...list.slice(i + 1)]).map((p) => [x, ...p]));
}

// Every subset of two or more of the words, in every order.
function orders(words) {
  const out = [];
  for (let mask = 0; mask < 1 << words.length; mask++) {
    const subset = words.filter((_, i) => mask & (1 << i));
    if (subset.length >= 2) out.push(...permutations(subset));
  }
  return out;
}

function nameSpellings({ given, surname, stored, index }) {
  const words = [...given, surname];
  const full = words.join(' ');
  const out = [stored, index];
  for (const o of orders(words)) out.push(o.join(' '));
  for (const form of [full, [surname, ...given].join(' '), `${given[given.length - 1]} ${surname}`]) {
    out.push(upper(form), lower(form), upper(ascii(form)), lower(ascii(form)), ascii(form));
  }
  out.push(
    nfd(full),
    nfd(upper(full)),
    `${given.join(' ')} ${surname.slice(0, 2)}\u00ad${surname.slice(2)}`,
    `${given[0].slice(0, 2)}\u200b${given[0].slice(2)} ${surname}`,
    words.join('\u00a0'),
    `${surname}, ${given.join(' ')}`,
    `${upper(surname)}, ${upper(given[0])}`,
    // initials
    `${given[0][0]}. ${surname}`,
    `${given.map((g) => `${g[0]}.`).join('')} ${surname}`,
    `${given.map((g) => `${g[0]}.`).join(' ')} ${upper(surname)}`,
    // the surname where Turkish marks it as a name
    `${surname}'ın`,
    `${surname}\u2019a`,
    `${upper(surname)}'DAN`,
    `Sn. ${surname}`,
    `SN.${upper(surname)}`,
    `Sayın ${surname}`,
    `${surname} Hanım`,
    `${surname} Bey`,
    `${surname} hn.`,
    // separators of files and addresses
    `${lower(ascii(given[0]))}_${lower(ascii(surname))}_akciger.dcm`,
    `${lower(ascii(words.join('.')))}`,
    `https://pacs.test/goruntu?hasta=${encodeURIComponent(full)}&gun=3`,
    `https://pacs.test/goruntu?hasta=${encodeURIComponent(full).replace(/%20/g, '+')}`,
  );
  if (given.length >= 2) {
    const [a, b, ...rest] = given;
    const tail = [...rest, surname].join(' ');
    out.push(
      `${given[0][0]}. ${b} ${surname}`,
      `${a}${lower(b)} ${tail}`,
      `${a}${lower(b)}`,
      `${a}-${b} ${tail}`,
      `${a}\u2013${b} ${tail}`,
      `${a}\u2014${b}`,
      `${upper(a)}-${upper(b)}`,
    );
  }
  return out;
}

// Only where a note's markup can split a name: in the doctor's note.
function markupSpellings({ given, surname }) {
  return [
    `**${given[0]}** ${surname}`,
    `*${given[0]}* **${surname}**`,
    `${given[0]}\n\n${surname}`,
    `${given.join(' ')}\n${surname}`,
  ];
}

function doctorSpellings({ doctor }) {
  const { titles, given, surname } = doctor;
  const out = [`Dr. ${surname}`, `Dr ${surname}'a`, `${titles} ${surname}`, `Doç.Dr. ${surname}`];
  if (given.length) {
    const g = given[0];
    out.push(
      `${g} ${surname}`,
      `${upper(surname)} ${upper(g)}`,
      `${g[0]}. ${surname}`,
      `Doç.Dr. ${g[0]}. ${surname}`,
      `Prof. Dr. ${g} ${surname}`,
      `${lower(ascii(g))} ${lower(ascii(surname))}`,
    );
  } else {
    out.push(surname, upper(surname), `${surname} Bey`);
  }
  return out;
}

function groups(digits, sizes) {
  const out = [];
  let at = 0;
  for (const n of sizes) {
    out.push(digits.slice(at, at + n));
    at += n;
  }
  return out;
}

function numberSpellings({ nationalId, fileNo, protocolNo, phones }) {
  const tc = groups(nationalId, [3, 3, 3, 2]);
  const out = [
    nationalId,
    tc.join(' '),
    tc.join('.'),
    tc.join('\u2013'),
    tc.join('\u2014'),
    `TC:${nationalId}`,
    `${nationalId}/${fileNo}`,
    `${fileNo}`,
    `${fileNo.slice(0, 2)} ${fileNo.slice(2)}`,
  ];
  const kept = protocolNo.match(/^(\p{L}+)[\s.\-_#:/]*(\d+)$/u);
  if (kept) {
    const [, letters, digits] = kept;
    out.push(protocolNo, `${letters} ${digits}`, `${letters}${digits}`, `${lower(letters)}\u2013${digits}`, digits);
    out.push(`Protokol: ${digits}`);
  } else {
    out.push(protocolNo, groups(protocolNo, [4, 3]).join('-'));
  }
  for (const phone of phones) {
    let core = phone.replace(/\D/g, '');
    if (core.startsWith('90') && core.length === 12) core = core.slice(2);
    if (core.startsWith('0')) core = core.slice(1);
    const [a, b, c, d] = groups(core, [3, 3, 2, 2]);
    out.push(phone, `0${core}`, `0${a} ${b} ${c} ${d}`, `(0${a}) ${b} ${c}${d}`, `+90 ${a} ${b} ${c} ${d}`);
    out.push(`0${a}\u2013${b}\u2013${c}\u2013${d}`, `${a}.${b}.${c}.${d}`);
  }
  if (phones.length > 1) out.push(phones.join(' / '), phones.join(' veya '));
  return out;
}

function dateSpellings({ birth }) {
  const { day: d, month: m, year: y } = birth;
  const name = MONTHS[m - 1];
  const abbr = name.slice(0, 3);
  const yy = String(y).slice(2);
  return [
    birth.stored,
    `${two(d)}.${two(m)}.${y}`,
    `${d}.${m}.${y}`,
    `${two(d)}/${two(m)}/${y}`,
    `${y}-${two(m)}-${two(d)}`,
    `${y}/${two(m)}/${two(d)}`,
    `${two(d)}-${two(m)}-${y}`,
    `${d}\u2013${m}\u2013${y}`,
    `${d}.${m}.${yy}`,
    `${two(d)}${two(m)}${y}`,
    `${two(m)}/${two(d)}/${y}`,
    `${d} ${name} ${y}`,
    `${two(d)} ${upper(name)} ${y}`,
    `${d} ${abbr} ${y}`,
    `${d} ${upper(abbr)} ${y}`,
    `${d} ${lower(abbr)}. ${y}`,
    `${d}-${abbr}-${yy}`,
    `${name} ${d}, ${y}`,
    `${abbr} ${d} ${y}`,
    `${two(d)}.${two(m)}.${y}/68`,
    `d. ${d} ${lower(ascii(name))} ${y}`,
    `dt${two(d)}${two(m)}${y}`,
    `DT:${two(d)}${two(m)}${yy}`,
  ];
}

function emailSpellings({ email }) {
  return [
    email,
    upper(email),
    `mailto:${email}`,
    `https://posta.test/yaz?kime=${encodeURIComponent(email)}`,
    `<${email}>`,
  ];
}

// ---- the classes combined

// Choices of several classes, combined so that every pair of choices of two classes stands together in at least one
// case (a greedy all-pairs cover): far fewer cases than every combination, and still each class met with each
// other. `valid(choice)` rules out combinations that do not name the person the way the model reads names (a lone
// surname without a mark); pairs that can never be valid are not asked for.
export function allPairs(classes, valid = () => true) {
  const names = Object.keys(classes);
  const sizes = names.map((n) => classes[n].length);
  const pick = (idx) => Object.fromEntries(names.map((n, k) => [n, classes[n][idx[k]]]));
  const key = (a, i, b, j) => `${a}:${i}|${b}:${j}`;
  const open = new Set();
  for (let a = 0; a < names.length; a++)
    for (let b = a + 1; b < names.length; b++)
      for (let i = 0; i < sizes[a]; i++) for (let j = 0; j < sizes[b]; j++) open.add(key(a, i, b, j));
  const covers = (idx) => {
    const out = [];
    for (let a = 0; a < names.length; a++)
      for (let b = a + 1; b < names.length; b++) if (idx[a] >= 0 && idx[b] >= 0) out.push(key(a, idx[a], b, idx[b]));
    return out;
  };
  const gain = (idx) => covers(idx).filter((k) => open.has(k)).length;
  // a valid case with the choices made, the others at their first choice or, class by class, at the first that
  // makes it valid; null when there is none so
  const complete = (idx) => {
    const full = idx.map((x) => (x >= 0 ? x : 0));
    if (valid(pick(full))) return full;
    for (let k = 0; k < names.length; k++) {
      if (idx[k] >= 0) continue;
      for (let v = 1; v < sizes[k]; v++) {
        full[k] = v;
        if (valid(pick(full))) return full;
      }
      full[k] = 0;
    }
    return null;
  };
  const cases = [];
  while (open.size) {
    const [first] = open;
    const [[a, i], [b, j]] = first.split('|').map((p) => p.split(':').map(Number));
    const idx = names.map(() => -1);
    idx[a] = i;
    idx[b] = j;
    // fill the other classes one by one with the choice that covers most open pairs and can still be valid
    let ok = true;
    for (let k = 0; k < names.length && ok; k++) {
      if (idx[k] >= 0) continue;
      let best = -1;
      let bestGain = -1;
      for (let v = 0; v < sizes[k]; v++) {
        idx[k] = v;
        if (!complete(idx)) continue;
        const g = gain(idx);
        if (g > bestGain) [best, bestGain] = [v, g];
      }
      idx[k] = best;
      ok = best >= 0;
    }
    if (!ok || !valid(pick(idx))) {
      open.delete(first);
      continue;
    }
    for (const k of covers(idx)) open.delete(k);
    cases.push(pick(idx));
  }
  return cases;
}

// Turkish suffixes by vowel harmony and buffer letters, written by the tests themselves.
const VOWELS = 'aeıioöuü';
function suffix(word, kind) {
  const w = lower(word);
  let v = 'e';
  for (const c of w) if (VOWELS.includes(c)) v = c;
  const last = w[w.length - 1];
  const afterVowel = VOWELS.includes(last);
  const A = 'aıou'.includes(v) ? 'a' : 'e';
  const I = 'aı'.includes(v) ? 'ı' : 'ei'.includes(v) ? 'i' : 'ou'.includes(v) ? 'u' : 'ü';
  const D = 'fstkçşhp'.includes(last) ? 't' : 'd';
  const out = {
    gen: `${afterVowel ? 'n' : ''}${I}n`,
    acc: `${afterVowel ? 'y' : ''}${I}`,
    dat: `${afterVowel ? 'y' : ''}${A}`,
    loc: `${D}${A}`,
    abl: `${D}${A}n`,
    plural: `l${A}r`,
    with: `${afterVowel ? 'y' : ''}l${A}`,
    // the "-ki" of belonging after a locative, the plural with a genitive, "-gil" of a family with a plural and an
    // ablative
    lockı: `${D}${A}ki`,
    pluralGen: `l${A}r${A === 'a' ? 'ın' : 'in'}`,
    family: 'gillerden',
    // the possessive of the third person, a plural with a case, and the derivations a word takes: "-CA" of a
    // language or manner, "-lI" of having or coming from, "-lIk", "-CI" of a trade
    poss: `${afterVowel ? 's' : ''}${I}`,
    pluralAcc: `l${A}r${A === 'a' ? 'ı' : 'i'}`,
    pluralLoc: `l${A}rd${A}`,
    equative: `${'fstkçşhp'.includes(last) ? 'ç' : 'c'}${A}`,
    li: `l${I}`,
    lik: `l${I}k`,
    ci: `${'fstkçşhp'.includes(last) ? 'ç' : 'c'}${I}`,
  }[kind];
  return word === upper(word) && /\p{L}/u.test(word) ? upper(out) : out;
}

// A word with a suffix glued, its last p, ç, t or k written soft before a vowel when the word has more than one
// syllable ("çiçeği", "orucu", "Ahmedin"; "Türkü" keeps its k, and so does a borrowed "-at": "hayatı").
const SOFT = { p: 'b', ç: 'c', t: 'd', k: 'ğ', P: 'B', Ç: 'C', T: 'D', K: 'Ğ' };
export function glued(word, kind) {
  return softened(word, suffix(word, kind));
}

// `end` after the word, an apostrophe before it or not ("Ahmed'in", as some write it).
function softened(word, end) {
  const syllables = [...lower(word)].filter((c) => VOWELS.includes(c)).length;
  const vowel = VOWELS.includes(lower(end.replace(/^['\u2019]/, '')[0] ?? ''));
  const soft = syllables > 1 && !/at$/.test(lower(word)) && vowel && SOFT[word.at(-1)];
  return (soft ? word.slice(0, -1) + soft : word) + end;
}

// Letters of other scripts that look like Latin ones, and HTML entities, as the tests write them.
const CYRILLIC = {
  a: 'а',
  e: 'е',
  o: 'о',
  p: 'р',
  c: 'с',
  x: 'х',
  y: 'у',
  A: 'А',
  E: 'Е',
  O: 'О',
  K: 'К',
  M: 'М',
  T: 'Т',
  H: 'Н',
};
const lookalike = (s) => s.replace(/[aeopcxyAEOKMTH]/g, (c) => CYRILLIC[c]);
const ENTITY = { ı: '&#305;', ş: '&scedil;', ğ: '&#x11F;', ü: '&uuml;', ö: '&ouml;', ç: '&ccedil;', e: '&#101;' };
const entities = (s) => s.replace(/[ışğüöçe]/g, (c) => ENTITY[c]).replace(/ /g, '&nbsp;');

// Which of the person's words are written, and how: in full, as initials, joined, apart, as a user name; each
// answers the given names' items and the surname's (null: not written), put in order by `ORDERS`.
function nameWords({ given, surname, split }) {
  const [g, h] = given;
  const ini = (w) => ({ initial: w[0] });
  const words = {
    'every word in full': { given, surname },
    'the first given name and the surname': { given: [g], surname },
    'given names as initials': { given: given.map(ini), surname },
    'the surname as an initial': { given: [g], surname: ini(surname) },
    'the surname as an initial without its dot': { given: [g], surname: { initial: surname[0], bare: true } },
    'the given name as an initial without its dot': { given: [{ initial: g[0], bare: true }], surname },
    'the surname alone': { given: [], surname },
    'the first given name alone': { given: [g], surname: null },
  };
  if (h) words['a middle initial'] = { given: [g, ini(h)], surname };
  if (h && g.length + h.length > 6) words['given names joined'] = { given: [`${g}${lower(h)}`], surname };
  if (h && g.length + h.length <= 6)
    words['short given names joined, with the surname'] = { given: [`${g}${lower(h)}`], surname };
  if (split) words['the surname written apart'] = { given: [g], surname: split.join(' ') };
  if (surname.length >= 3) words['a user name'] = { user: `${lower(ascii(g[0]))}${lower(ascii(surname))}` };
  if (surname.length >= 3)
    words['a user name, the initial after'] = { user: `${lower(ascii(surname))}${lower(ascii(g[0]))}` };
  return words;
}

const ORDERS = {
  'given names first': (w) => [...w.given, ...(w.surname ? [w.surname] : [])],
  'surname first': (w) => [...(w.surname ? [w.surname] : []), ...w.given],
};

function nameItems(order, words) {
  return words.user ? [{ user: words.user }] : ORDERS[order.name](words);
}

const SEPARATORS = {
  space: (items) => items.join(' '),
  'two spaces': (items) => items.join('  '),
  comma: (items) => items.join(', '),
  'table cell': (items) => `| ${items.join(' | ')} |`,
  bar: (items) => items.join('|'),
  'HL7 caret': (items) => items.join('^'),
  semicolon: (items) => items.join('; '),
  underscore: (items) => items.join('_'),
  dot: (items) => items.join('.'),
  'spaced dash': (items) => items.join(' - '),
  'line break': (items) => items.join('\n'),
  'no-break space': (items) => items.join('\u00a0'),
  brackets: (items) => items.map((w, i) => (i === 0 ? `(${w})` : w)).join(' '),
  'square brackets': (items) => items.map((w, i) => (i === items.length - 1 ? `[${w}]` : w)).join(' '),
  quotes: (items) => items.map((w, i) => (i === 0 ? `"${w}"` : w)).join(' '),
  'middle dot': (items) => items.join(' · '),
  bullet: (items) => items.join(' • '),
  colon: (items) => items.join(': '),
  ampersand: (items) => items.join(' & '),
  backslash: (items) => items.join('\\'),
  'Markdown hard break': (items) => items.join('\\\n'),
  'a column padded with spaces': (items) => items.join(' '.repeat(12)),
  'Braille blank': (items) => items.join('\u2800'),
};

// How the name is marked or inflected: by its last word, or by what stands before or after it.
const INFLECTIONS = {
  none: { after: () => '' },
  "genitive after ' ": { after: (w) => `'${suffix(w, 'gen')}` },
  'dative after ’': { after: (w) => `\u2019${suffix(w, 'dat')}` },
  'ablative after `': { after: (w) => `\`${suffix(w, 'abl')}` },
  'locative after ʼ': { after: (w) => `\u02bc${suffix(w, 'loc')}` },
  'genitive glued': { glued: true, after: (w) => suffix(w, 'gen') },
  'genitive glued, the last letter softened': { glued: true, soft: true, after: (w) => suffix(w, 'gen') },
  'dative glued, the last letter softened': { glued: true, soft: true, after: (w) => suffix(w, 'dat') },
  "genitive after ', the last letter softened": { soft: true, after: (w) => `'${suffix(w, 'gen')}` },
  'dative glued': { glued: true, after: (w) => suffix(w, 'dat') },
  'plural glued': { glued: true, after: (w) => suffix(w, 'plural') },
  'with glued': { glued: true, after: (w) => suffix(w, 'with') },
  '-daki glued': { glued: true, after: (w) => suffix(w, 'lockı') },
  'plural genitive glued': { glued: true, after: (w) => suffix(w, 'pluralGen') },
  '-giller glued': { glued: true, after: (w) => suffix(w, 'family') },
  "a space before ' ": { after: (w) => ` '${suffix(w, 'gen')}` },
  "spaces around ' ": { after: (w) => ` ' ${suffix(w, 'dat')}` },
  ailesine: { mark: true, kin: true, after: () => ' ailesine' },
  'Hastamız before': { mark: true, patient: true, before: 'Hastamız ' },
  'Hn.': { mark: true, before: 'Hn. ' },
  'Hanım before': { mark: true, before: 'Hanım ' },
  'Hanım with a suffix': { mark: true, after: () => ` ${'hanım'}${suffix('hanım', 'dat')}` },
  "Bey'in": { mark: true, after: () => " Bey'in" },
  Hanımın: { mark: true, after: () => ` Hanım${suffix('Hanım', 'gen')}` },
  Teyze: { mark: true, after: () => ' Teyze' },
  amcanın: { mark: true, after: () => ` amca${suffix('amca', 'gen')}` },
  Hoca: { mark: true, after: () => ' Hoca' },
  Ağabey: { mark: true, after: () => ' Ağabey' },
  'Sn.': { mark: true, before: 'Sn. ' },
  'Bn.': { mark: true, before: 'Bn. ' },
  Sayın: { mark: true, before: 'Sayın ' },
  'Hasta adı:': { mark: true, before: 'Hasta adı: ' },
  'Adı Soyadı:': { mark: true, before: 'Adı Soyadı: ' },
  'Soyadı:': { mark: true, before: 'Soyadı: ' },
};

// Encodings of the whole text, and those that only a name's words take (its letters spaced apart, markup around
// a word).
const NAME_ENCODINGS = {
  plain: (s) => s,
  capitals: upper,
  'plain letters, lower case': (s) => lower(ascii(s)),
  decomposed: nfd,
  'zero-width inside': (s) => s.replace(/(\p{L})(\p{L})/u, '$1\u200b$2'),
  'soft hyphen inside': (s) => s.replace(/(\p{L}{3})(\p{L})/u, '$1\u00ad$2'),
  'HTML entities': entities,
  'percent-escaped': (s) => encodeURIComponent(s),
  'Cyrillic look-alikes': lookalike,
};
const WORD_ENCODINGS = {
  'letters spaced apart': (s) => s.replace(/\p{L}{2,}/gu, (w) => [...w].join(' ')),
  'bold first word': (s) => s.replace(/[\p{L}\p{N}]{2,}/u, '**$&**'),
  'HTML tag around a word': (s) => s.replace(/[\p{L}\p{N}]{2,}/u, '<b>$&</b>'),
  'Markdown link around a word': (s) => s.replace(/[\p{L}\p{N}]{2,}/u, '[$&](https://pacs.test/k?id=7)'),
  'Markdown link whose address holds the word': (s) => s.replace(/[\p{L}\p{N}]{2,}/u, '[$&](https://x.test/?ad=$&)'),
};

// A lone name word is the person's wherever it stands, unless the dictionary knows it as an ordinary word
// (`identity.ordinary`): such a word only where a mark says so, and a weak mark (a glued suffix, "Hasta" before, a
// word of kin after) is none; a word of two letters alone is no name; a suffix glued without an apostrophe needs a
// word of three letters or more; a join of short given names is another person's name unless the surname stands
// beside it.
function validName(identity, { order, words, separator, inflection, encoding }) {
  const items = nameItems(order, words.parts);
  const lone = items.length === 1 && typeof items[0] === 'string';
  const last = items[items.length - 1];
  const lastWord = typeof last === 'string' ? last.split(' ').pop() : '';
  if (inflection.glued && lastWord.length < 3) return false;
  const ordinary = (identity.ordinary ?? []).includes(lastWord);
  const weak = inflection.glued || inflection.kin || inflection.patient;
  if (lone && lastWord.length < 3) return false;
  if (lone && ordinary && (weak || (!inflection.mark && !inflection.after('x')))) return false;
  // an initial without its dot stands beside a name word that is no ordinary word, apart by spaces, a dot or an
  // underscore, the word whole
  if (items.some((x) => x.bare)) {
    const word = items.find((x) => typeof x === 'string');
    if (!['space', 'two spaces', 'dot', 'underscore', 'a column padded with spaces'].includes(separator.name))
      return false;
    if ((identity.ordinary ?? []).includes(word) || inflection.glued || /\s/.test(word)) return false;
    if (!/^(plain|capitals|plain letters, lower case|decomposed)$/.test(encoding.name)) return false;
  }
  // nobody spaces out the letters of a user name with its initials after
  if (words.name === 'a user name, the initial after' && encoding.name === 'letters spaced apart') return false;
  // a join of short given names stands beside the surname
  if (words.name.startsWith('short given names joined') && items.length < 2) return false;
  return items.some((x) => typeof x === 'string' || x.user);
}

function writeName(identity, { order, words, separator, inflection, encoding }) {
  const yy = String(identity.birth.year).slice(2);
  const parts = nameItems(order, words.parts);
  const items = parts.map((x) =>
    typeof x === 'string' ? x : x.user ? `${x.user}${yy}` : x.bare ? x.initial : `${x.initial}.`,
  );
  const n = items.length - 1;
  const last = parts[n];
  const after = inflection.after(typeof last === 'string' ? last.split(' ').pop() : last.user ? yy : last.initial);
  // a glued suffix is part of the last word; one after an apostrophe and an honorific after follow it, inside a
  // table cell or brackets
  if (inflection.glued)
    items[n] = inflection.soft && typeof last === 'string' ? softened(items[n], after) : items[n] + after;
  const word = WORD_ENCODINGS[encoding.name];
  // letters spaced apart in every word; markup around the first
  if (word)
    items.forEach((item, i) => (items[i] = i === 0 || encoding.name === 'letters spaced apart' ? word(item) : item));
  if (!inflection.glued)
    items[n] = inflection.soft && typeof last === 'string' && !word ? softened(items[n], after) : items[n] + after;
  const text = `${inflection.before ?? ''}${SEPARATORS[separator.name](items)}`;
  return word ? text : NAME_ENCODINGS[encoding.name](text);
}

function combinedNames(identity) {
  const cases = allPairs(
    {
      order: Object.keys(ORDERS).map((name) => ({ name })),
      words: Object.entries(nameWords(identity)).map(([name, parts]) => ({ name, parts })),
      separator: Object.keys(SEPARATORS).map((name) => ({ name })),
      inflection: Object.entries(INFLECTIONS).map(([name, v]) => ({ name, after: () => '', ...v })),
      encoding: [...Object.keys(NAME_ENCODINGS), ...Object.keys(WORD_ENCODINGS)].map((name) => ({ name })),
    },
    (c) => validName(identity, c),
  );
  return cases.map((c) => ({
    rule: `name× ${c.order.name} · ${c.words.name} · ${c.separator.name} · ${c.inflection.name} · ${c.encoding.name}`,
    text: writeName(identity, c),
  }));
}

// ---- birth dates and numbers combined

const ROMAN = ['I', 'II', 'III', 'IV', 'V', 'VI', 'VII', 'VIII', 'IX', 'X', 'XI', 'XII'];
const ENGLISH = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];

const TEXT_ENCODINGS = {
  plain: (s) => s,
  'HTML entities': (s) => s.replace(/ /g, '&nbsp;').replace(/\d/, (d) => `&#${d.charCodeAt(0)};`),
  'percent-escaped': (s) => encodeURIComponent(s),
  'zero-width inside': (s) => s.replace(/(\d)(\d)/, '$1\u200b$2'),
  'no-break spaces': (s) => s.replace(/ /g, '\u00a0'),
};

function combinedDates({ birth }) {
  const { day, month, year } = birth;
  const cases = allPairs(
    {
      order: [
        'day first',
        'month first',
        'year first',
        'month word, day first',
        'month word first',
        'month word, year first',
        'Roman month',
        'Roman month, year first',
        'compact',
        'compact, two-digit year',
      ],
      separator: ['.', '/', '-', ' ', '\u2013', '_', ',', ':', '\\', '|', '\u00b7', '..'],
      // the mark between the second and third part: the first again, or another (a four-digit year is a date
      // however its marks are mixed)
      second: ['the same', '.', '/', '-', ' ', ','],
      monthWord: ['Turkish', 'Turkish abbreviation', 'English', 'English abbreviation', 'Turkish capitals'],
      year: ['four digits', 'two digits', 'apostrophe'],
      zeros: ['leading zeros', 'none'],
      encoding: Object.keys(TEXT_ENCODINGS),
    },
    (c) => {
      const marked = ['day first', 'month first', 'year first', 'Roman month', 'Roman month, year first'];
      // marks of a date written plain, and a mark of the kind twice: a two-digit year is written so
      const plain = ['.', '/', '-', ' ', '\u2013', '_', ','].includes(c.separator) && c.second === 'the same';
      if (!plain && (c.year !== 'four digits' || !marked.includes(c.order))) return false;
      // a colon, bar or backslash marks a date only twice (once, a time or a column goes before the year)
      if ([':', '\\', '|'].includes(c.separator) && c.second !== 'the same') return false;
      if (c.order.startsWith('compact'))
        return c.zeros === 'leading zeros' && c.year === (c.order === 'compact' ? 'four digits' : 'two digits');
      if (c.year === 'apostrophe' && c.order.includes('year first')) return false;
      return c.order !== 'year first' || c.year === 'four digits';
    },
  );
  return cases.map((c) => {
    const pad = (n) => (c.zeros === 'leading zeros' ? two(n) : String(n));
    const yy = String(year).slice(2);
    const y = c.year === 'four digits' ? String(year) : c.year === 'two digits' ? yy : `'${yy}`;
    const tr = MONTHS[month - 1];
    const word = {
      Turkish: tr,
      'Turkish abbreviation': tr.slice(0, 3),
      English: ENGLISH[month - 1],
      'English abbreviation': ENGLISH[month - 1].slice(0, 3),
      'Turkish capitals': upper(tr),
    }[c.monthWord];
    const s = c.separator;
    const join = (a, b, d) => `${a}${s}${b}${c.second === 'the same' ? s : c.second}${d}`;
    const text = {
      'day first': join(pad(day), pad(month), y),
      'month first': join(pad(month), pad(day), y),
      'year first': join(y, pad(month), pad(day)),
      'month word, day first': `${pad(day)} ${word}${c.year === 'apostrophe' ? '' : ' '}${y}`,
      'month word first': `${word} ${pad(day)}, ${y}`,
      'month word, year first': `${y} ${word} ${pad(day)}`,
      'Roman month': join(pad(day), ROMAN[month - 1], y),
      'Roman month, year first': join(y, ROMAN[month - 1], pad(day)),
      compact: `${two(day)}${two(month)}${year}`,
      'compact, two-digit year': `${two(day)}${two(month)}${yy}`,
    }[c.order];
    return {
      rule: `date× ${c.order} · ${JSON.stringify(s)} · ${c.second} · ${c.monthWord} · ${c.year} · ${c.zeros} · ${c.encoding}`,
      text: TEXT_ENCODINGS[c.encoding](text),
    };
  });
}

// A part of the birth date where a label says it is one: the year, the month and year, the day and month, each
// behind a label or before one.
function combinedBirthParts({ birth }) {
  const { day, month, year } = birth;
  const yy = String(year).slice(2);
  const tr = MONTHS[month - 1];
  const cases = allPairs({
    label: [
      ['Doğum tarihi: ', ''],
      ['Doğum yılı: ', ''],
      ['DOĞUM TARİHİ ', ''],
      ['doğ. ', ''],
      ['d. ', ''],
      ['D.T.: ', ''],
      ['Doğ: ', ''],
      ['Doğ.Tar.: ', ''],
      ['Doğum günü ', ''],
      ['doğumlu ', ''],
      ['YOB ', ''],
      ['', ' doğumlu'],
      ['', '-doğumlu'],
      ['', "'de doğdu"],
      ['', "'de doğmuş"],
      ['', ' yılında doğmuş'],
      ['', ' doğ.'],
    ],
    part: [
      ['the year', String(year)],
      ['a two-digit year', yy],
      ['an apostrophe year', `'${yy}`],
      ['the month word and year', `${tr} ${year}`],
      ['the month and year', `${two(month)}/${year}`],
      ['the day and month word', `${day} ${tr}`],
      ['the day and month', `${two(day)}.${two(month)}`],
    ],
    encoding: Object.keys(TEXT_ENCODINGS),
  });
  return cases.map(({ label: [before, after], part: [name, text], encoding }) => ({
    rule: `date part× ${name} · ${JSON.stringify(before || after)} · ${encoding}`,
    text: TEXT_ENCODINGS[encoding](`${before}${text}${after}`),
  }));
}

function combinedNumbers({ nationalId, fileNo, protocolNo, phones }) {
  const numbers = {
    'national id': nationalId,
    'file number': fileNo,
    // the long number of a protocol written with letters or a year
    protocol: protocolNo.match(/\d{5,}/)[0],
    phone: `0${phones[0].replace(/\D/g, '').replace(/^(90|0)/, '')}`,
  };
  const cases = allPairs({
    number: Object.keys(numbers),
    grouping: ['none', 'threes', 'pairs', 'thousands'],
    separator: [' ', '.', '-', ',', '**', '\u2013'],
    label: ['', 'TC: ', 'No: ', 'Tel: ', '#'],
    encoding: Object.keys(TEXT_ENCODINGS),
  });
  return cases.map((c) => {
    const digits = numbers[c.number];
    let groupsOf;
    if (c.grouping === 'none') groupsOf = [digits];
    else if (c.grouping === 'threes') groupsOf = digits.match(/.{1,3}/g);
    else if (c.grouping === 'pairs') groupsOf = digits.match(/.{1,2}/g);
    else groupsOf = digits.match(/^.{1,3}?(?=(?:.{3})*$)|.{3}/g);
    const text = `${c.label}${groupsOf.join(c.separator)}`;
    return {
      rule: `number× ${c.number} · ${c.grouping} · ${JSON.stringify(c.separator)} · ${JSON.stringify(c.label)} · ${c.encoding}`,
      text: TEXT_ENCODINGS[c.encoding](text),
    };
  });
}

// Texts that merely look like an identity and stay: a place whose name begins with the surname, the name words
// that are ordinary words used as words, a name that holds the patient's short names, a year or date of the report.
export function keptTexts({ given, surname, birth, ordinary = [] }) {
  const out = ['Yılmaz ile görüşüldü', `${surname}köy mevkii`];
  for (const word of ordinary) out.push(`tetkik: ${lower(word)} düzeyi normal`);
  if (surname.length < 3) out.push(`${given[0]} ${surname}${suffix(surname, 'gen').replace(/^n/, '')} Bey`);
  if (given.length >= 2 && given[0].length + given[1].length <= 6) {
    const joined = `${given[0]}${lower(given[1])}`;
    out.push(`${joined} Yılmaz geldi`, `hemşire ${joined}`);
  }
  out.push('2025 yılı kontrolü', '13 Aralık 2025');
  // the birth year with no label, and numbers of clinical text that share the birth day's numbers
  const { day, month, year } = birth;
  const yy = String(year).slice(2);
  out.push(
    `${year} yılında opere, ${yy} yaşında`,
    `Hb ${day}.${month} ${yy} yaş`,
    `${two(day)}.${two(month)} ${yy}:15 vizit`,
  );
  out.push(`${day}-${month}-${yy} mg`);
  return out;
}

// Every spelling of an identity, each with the rule that made it. `markup`: also the spellings that only a note's
// markup makes.
export function spellingsOf(identity, { markup = false } = {}) {
  const out = [];
  const add = (rule, list) => list.forEach((text) => out.push({ rule, text }));
  add('name', nameSpellings(identity));
  if (markup) add('markup', markupSpellings(identity));
  add('doctor', doctorSpellings(identity));
  add('number', numberSpellings(identity));
  add('date', dateSpellings(identity));
  add('email', emailSpellings(identity));
  out.push(...combinedNames(identity), ...combinedDates(identity), ...combinedBirthParts(identity));
  out.push(...combinedNumbers(identity));
  return out;
}

// ---- finding a spelling again in a masked output

// Each spelling between marks of its own ("⟦qaab⟧ … ⟦⟧"; `options.tag` another first letter for a second list of
// cases in the same output); every spelling is added to `cases` with its identity, rule and tag.
export function markedSpellings(identity, options, cases) {
  return spellingsOf(identity, options).map(({ rule, text }) => {
    // "q" and the case's number in three letters
    let n = cases.length;
    let tag = '';
    for (let k = 0; k < 3; k++, n = Math.floor(n / 26)) tag = String.fromCharCode(97 + (n % 26)) + tag;
    tag = `${options.tag ?? 'q'}${tag}`;
    cases.push({ identity, tag, rule, text });
    return `⟦${tag}⟧ ${text} ⟦⟧`;
  });
}

// Every text in which a case's mark stands, each cut at the next mark.
export function segments(texts, tag) {
  return segmentIndex(texts).get(tag) ?? [];
}

// The segments of every mark of the texts, by tag.
function segmentIndex(texts) {
  const index = new Map();
  for (const text of texts) {
    for (const m of text.matchAll(/⟦([a-z]+)⟧/g)) {
      const from = m.index + m[0].length;
      const end = text.indexOf('⟦', from);
      const list = index.get(m[1]) ?? [];
      list.push(text.slice(from, end < 0 ? undefined : end));
      index.set(m[1], list);
    }
  }
  return index;
}

// What of each case's identity a reader could still recognise where its spelling stands: one line per finding, and
// one per case missing from any of the outputs (so that none passes for having been left out).
export function findLeaks(cases, outputs) {
  const failures = [];
  const indexes = outputs.map(segmentIndex);
  for (const c of cases) {
    const found = indexes.map((index) => index.get(c.tag) ?? []);
    if (found.some((list) => list.length === 0)) failures.push(`${c.rule} ${JSON.stringify(c.text)}: missing`);
    for (const s of found.flat()) {
      const left = leaks(s, c.identity, c.rule);
      if (left.length) failures.push(`${c.rule} ${JSON.stringify(c.text)} → ${JSON.stringify(s)}: ${left.join(', ')}`);
    }
  }
  return failures;
}

// ---- the tests' own reading of a masked text

const READ_ENTITIES = {
  nbsp: ' ',
  amp: '&',
  lt: '<',
  gt: '>',
  quot: '"',
  uuml: 'ü',
  ouml: 'ö',
  ccedil: 'ç',
  scedil: 'ş',
};
const LATIN_OF = Object.fromEntries(Object.entries(CYRILLIC).map(([latin, other]) => [other, latin]));

// The text as a reader sees it: entities and escapes read, letters of other scripts that look Latin read as Latin,
// accents, case and unseen characters folded away.
const fold = (s) => {
  let t = s.replace(/&(?:#(\d+)|#x([0-9a-f]+)|([a-z]+));/gi, (m, dec, hex, name) =>
    dec
      ? String.fromCodePoint(Number(dec))
      : hex
        ? String.fromCodePoint(parseInt(hex, 16))
        : (READ_ENTITIES[name] ?? m),
  );
  t = t.replace(/(?:%[0-9a-f]{2})+/gi, (m) => {
    try {
      return decodeURIComponent(m);
    } catch {
      return m;
    }
  });
  return t
    .replace(/\+/g, ' ')
    .normalize('NFKD')
    .replace(/[\p{M}\p{Cf}]/gu, '')
    .replace(/./gu, (c) => LATIN_OF[c] ?? c)
    .toLocaleLowerCase('tr-TR')
    .replace(/ı/g, 'i');
};

const NAME_RULES = /^(name|markup|doctor)/;

// What of the identity a reader could still recognise in a masked text: its name words (also the doctor's) and
// their inflected forms, read across any marks and letters spaced apart; for names the initials with a dot or
// after a caret; its numbers' digits and the digits of its birth year, each found whatever stands between the
// digits.
export function leaks(text, identity, rule = 'name') {
  const { longWords, shortForms, initials, numbers, dayMonth } = readingOf(identity);
  const folded = fold(text);
  const out = [];
  // every letter in a row: a long name word is found however it is cut
  const letters = folded.replace(/\P{L}/gu, '');
  for (const w of longWords) if (letters.includes(w)) out.push(w);
  for (const t of folded.match(/\p{L}+/gu) ?? []) if (shortForms.has(t)) out.push(shortForms.get(t));
  if (NAME_RULES.test(rule)) for (const [initial, re] of initials) if (re.test(folded)) out.push(`${initial}.`);
  const digits = folded.replace(/\D/g, '');
  for (const n of numbers) if (digits.includes(n)) out.push(n);
  // a date's day and month, which hold no digit of the year
  if (rule.startsWith('date') && dayMonth.test(folded)) out.push('day and month');
  return out;
}

// What the reading looks for, once per identity.
const readings = new WeakMap();
function readingOf(identity) {
  let r = readings.get(identity);
  if (r) return r;
  const names = [...identity.given, identity.surname, ...identity.doctor.given, identity.doctor.surname];
  const longWords = [];
  // a short word and its inflected forms, each to the word
  const shortForms = new Map();
  for (const name of names) {
    const w = fold(name);
    // also with its last letter softened before a suffix ("Zeynebin", "Faruğa")
    if (w.length >= 4) longWords.push(w, w.slice(0, -1) + ({ p: 'b', c: 'c', t: 'd', k: 'g' }[w.at(-1)] ?? w.at(-1)));
    else
      for (const k of ['', 'gen', 'acc', 'dat', 'loc', 'abl', 'plural', 'with'])
        shortForms.set(fold(k ? name + suffix(name, k) : name), w);
  }
  const initials = [...identity.given, identity.surname].map((word) => {
    const i = fold(word)[0];
    // an initial with its dot, not a letter before an ellipsis ("&n..." of a text cut short)
    return [i, new RegExp(`(?<!\\p{L})${i}\\.(?!\\.)|\\^${i}(?!\\p{L})`, 'u')];
  });
  const numbers = [
    identity.nationalId,
    identity.fileNo,
    ...(identity.protocolNo.match(/\d{5,}/g) ?? [identity.protocolNo.replace(/\D/g, '')]),
  ];
  for (const p of identity.phones) numbers.push(p.replace(/\D/g, '').replace(/^(90|0)/, ''));
  numbers.push(String(identity.birth.year).slice(2));
  const { day, month } = identity.birth;
  const words = [MONTHS[month - 1], MONTHS[month - 1].slice(0, 3), ENGLISH[month - 1].slice(0, 3)].map(fold);
  const dayMonth = new RegExp(`(?<!\\d)0?${day}\\D{1,3}(?:0?${month}(?!\\d)|${words.join('|')})`, 'u');
  r = { longWords, shortForms, initials, numbers, dayMonth };
  readings.set(identity, r);
  return r;
}

// ---- ordinary text that merely reads like a patient and stays

const capital = (w) => upper(w[0]) + w.slice(1);
// Words of clinical text that are also people's names, or read as an initial glued to one (a user name): a surname
// that is a word ("Demir", "Ateş"), a month that is a given name ("Nisan"), "kasım" as K. Asım.
const CLINICAL_WORDS = ['demir', 'ateş', 'şeker', 'yıldız', 'yakın', 'sakin', 'kısık', 'moral', 'demin', 'kasım'];
const NAME_POOL = ['Emir', 'Akın', 'Asım', 'Işık', 'Oral', 'Emin', 'Demir', 'Ateş', 'Şeker', 'Yıldız'];
const GIVEN_POOL = ['Ali', 'Deniz', 'Kemal', 'Murat', 'Selin', 'Yasin', 'Hüseyin', 'Mehmet', 'Şule'];
const ROUTES = ['i.v.', 'p.o.', 's.c.', 'i.m.', 'IV'];
// Name words that are words a note uses (a spouse, life, a holiday, daytime, a sweet, the language, fasting, right,
// a flower, fate, beautiful, yellow, a wish), and the forms of them it writes.
const WORD_NAMES = [
  'Koca',
  'Hayat',
  'Bayram',
  'Gündüz',
  'Tatlı',
  'Oruç',
  'Doğru',
  'Çiçek',
  'Kader',
  'Güzel',
  'Sarı',
  'Yaşam',
  'Dilek',
];
// Common surnames that are words.
const SURNAME_WORDS = ['Kaya', 'Demir', 'Şahin', 'Çelik', 'Yıldız', 'Aydın', 'Arslan', 'Doğan', 'Kılıç', 'Kara'];
const WORD_FORMS = [
  'gen',
  'acc',
  'dat',
  'loc',
  'abl',
  'plural',
  'with',
  'poss',
  'pluralAcc',
  'pluralLoc',
  'equative',
  'li',
  'lik',
  'ci',
];

// Cases of ordinary text beside patients whose names it holds: each { rule, patients (names), text }, generated
// from the classes above (a name word that is a word × the contexts it stands in as a word; a month name × the
// forms of a date; an ordinary word × the names it reads as with an initial glued; two short names × the titles
// of a colleague whose name joins them; a record's short number × the numbers of clinical text).
export function ordinaryCases() {
  const out = [];
  const add = (rule, patients, text) => out.push({ rule, patients, text });
  // name words that are words, in the places a clinician writes the word
  for (const name of NAME_POOL.filter((n) => CLINICAL_WORDS.includes(lower(n)))) {
    const w = lower(name);
    const patients = [`${GIVEN_POOL[w.length % GIVEN_POOL.length]} ${name}`];
    const inflected = ['gen', 'acc', 'dat', 'loc', 'abl', 'plural', 'with'].map((k) => w + suffix(w, k));
    for (const route of ROUTES) add('a route before a word', patients, `${route} ${w} 2x1`);
    add('"hem" for both', patients, `hem ${w} hem ferritin düşük`);
    add('"hala" for still', patients, `${capital(w)} hala yüksek, kan ${inflected[1]} hala yüksek`);
    add('"beyin", the brain', patients, `${capital(w)} beyin zarı tutulumu?`);
    add('a word of kin after a word', patients, `Soygeçmiş: ${capital(w)} annesinde, ${w} babasında.`);
    add('"Hasta" before a word', patients, `Hasta ${w} düzeyi düşük`);
    for (const form of inflected) add('a word with a suffix glued', patients, `serum ${form} düşük`);
  }
  // name words that are words of a note, with the suffixes and derivations the word takes, glued; and a
  // patient whose two names are words, those words in a list of things
  for (const name of WORD_NAMES) {
    const patients = [`${GIVEN_POOL[name.length % GIVEN_POOL.length]} ${name}`];
    for (const kind of WORD_FORMS) {
      const form = glued(lower(name), kind);
      add('a word with a suffix or derivation glued', patients, `${capital(form)} kontrol edildi; ${form} yok`);
    }
  }
  for (const [a, b] of [
    ['Şeker', 'Demir'],
    ['Demir', 'Şeker'],
    ['Kader', 'Koca'],
  ]) {
    const patients = [`${a} ${b}`];
    add('words of a list of things', patients, `Ferritin, ${lower(b)}, ${lower(a)} normal`);
    add('words of a list of things', patients, `${b}, ${lower(a)}, B12 istendi`);
  }
  // a colleague after a doctor's title whose name holds a patient's words: what follows the title is the doctor
  for (const title of ['Dr.', 'Dr', 'Uzm. Dr.', 'Doç. Dr.', 'Prof. Dr.', 'Op.Dr.']) {
    const [given, surname] = ['Deniz', 'Kaya'];
    const patients = [`${given} ${surname}`, 'Ahmet Yılmaz'];
    add('a colleague after a title', patients, `${title} ${given} Aydın vizit yaptı (${title} Umut ${surname})`);
    add('a colleague after a title', patients, `${title} Ahmet ${surname}'${suffix(surname, 'dat')} danışıldı`);
    add('a colleague after a title', patients, `${title} ${given} konsülte etti`);
  }
  // one word of a patient's name after a colleague's title proper is the colleague's
  for (const title of COLLEAGUE_TITLES) {
    for (const word of ['Ahmet', 'Yılmaz']) {
      add('a colleague after a title', ['Ahmet Yılmaz'], `${title} ${word}'${suffix(word, 'dat')} danışıldı`);
      add('a colleague after a title', ['Ahmet Yılmaz'], `${title} ${word} vizit yaptı`);
    }
  }
  // a name word that is also a place or a season, as the word: lowercase, its suffix glued ("baharda")
  for (const place of ['Bahar', 'Bayram']) {
    const patients = [`${place} Er`, `Umut ${place}`];
    const w = lower(place);
    add('a place or a season', patients, `${w}${suffix(w, 'loc')} geldi; ${w}${suffix(w, 'abl')} beri ateşli`);
  }
  // a newborn's record, which writes "Bebek" with the name: the word stays a word
  for (const kind of ['loc', 'gen', 'plural', 'pluralLoc', 'with', 'poss']) {
    const patients = ['BEBEK AYŞE YILMAZ', 'Fatma Demir Bebeği'];
    add(
      '"bebek" of a newborn',
      patients,
      `${capital(glued('bebek', kind))} sarılık; prematüre ${glued('bebek', kind)}`,
    );
  }
  // month names that are given names, in dates
  MONTHS.forEach((month, m) => {
    const patients = [`${month} Yılmaz`];
    const loc = suffix(month, 'loc');
    const abl = suffix(month, 'abl');
    add('a month in a date', patients, `${m + 3} ${month} 2025 kontrol`);
    add('a month in a date', patients, `${m + 3} ${month}'${loc} yatırıldı`);
    add('a month in a date', patients, `${month}'${abl} beri ateşli; ${month}'${loc} opere oldu`);
    add('a month in a date', patients, `${month} ayında yatış; ${upper(month)} 2025'te`);
  });
  // ordinary words that read as an initial glued to a patient's name word
  for (const word of CLINICAL_WORDS) {
    for (const name of NAME_POOL) {
      if (ascii(lower(word)).slice(1) !== ascii(lower(name)) || word === lower(name)) continue;
      const given = GIVEN_POOL.find((g) => lower(g[0]) === word[0]);
      if (!given) continue;
      add('a word that reads as a user name', [`${given} ${name}`], `${capital(word)} takip; serum ${word} 12`);
      add('a word that reads as a user name', [`${given} ${name}`], `12 ${capital(word)} 2025, ${word} düşük`);
    }
  }
  // sentences of clinical notes whose ordinary words are the patient's name words, used as words
  for (const [patient, sentence] of WORDS_OF_A_NOTE)
    add('a sentence of ordinary words that are names', [patient], sentence);
  // a colleague whose name joins a patient's two short names
  for (const [a, b] of [
    ['Nur', 'Can'],
    ['Gül', 'Can'],
  ]) {
    const joined = `${a}${lower(b)}`;
    for (const title of ['Dr.', 'Uzm. Dr.', 'Hem.', 'Sn.'])
      add('a colleague of a joined name', [`${a} ${b}`], `${title} ${joined} Yılmaz'ın notu`);
    add(
      'a colleague of a joined name',
      [`${a} ${b}`],
      `${joined} Hanım aradı; ${joined}'${suffix(joined, 'gen')} notu`,
    );
  }
  return out;
}

// Sentences written from clinical notes, each beside a patient whose name words stand in it as ordinary words: in
// lower case, inflected, after "Hasta" or a word of kin, at the start of a sentence.
const WORDS_OF_A_NOTE = [
  ['Sevgi Tekin', 'Annesinin sevgisiyle beslendi; tablo tekin değil, yakın izlem.'],
  ['Umut Barış', 'Tedaviye yanıt umut verici. Barış içinde uyudu, umudu yüksek.'],
  ['Deniz Yıldız', 'Deniz ürünü alerjisi yok; yıldız çatlağı görülmedi.'],
  ['Bahar Ateş', 'Baharda başlayan ateş yüksekliği; ateşi düştü.'],
  ['Şeker Demir', 'Kan şekeri yüksek, serum demiri düşük; demir tedavisi başlandı.'],
  ['Kaya Güneş', 'Güneş kremi önerildi, kaya gibi sert kitle palpe edildi.'],
  ['Nur Işık', 'Işık refleksi alındı, pupiller izokorik.'],
  ['Çiçek Bulut', 'Su çiçeği aşısı yapılmış; akciğerde bulut görünümü yok.'],
  ['Cemal Kader', 'Hasta kader diyerek tedaviyi reddetti, eşi ikna etti.'],
  ['Songül Sarı', 'Sarı renkli balgam, sarılık yok.'],
  ['Hayat Sağlam', 'Hayati bulgular stabil, cilt sağlam.'],
  ['Derya Toprak', 'Yara toprak ile kirlenmiş, tetanoz aşısı yapıldı.'],
  ['Temel Polat', 'Temel bulgular normal, kızı temel ihtiyaçlarını karşılıyor.'],
  ['Ilgın Soylu', 'Ilık pansuman yapıldı; ağrısı soylu bir sabırla geçti.'],
];

// What stands before a name, as a title or as a word of a note, with the patient's name after it. Only a
// colleague's title proper, directly before capitalised name words, makes one word of a patient's name a colleague's
// ("Dr. Yılmaz'a"); the patient's full name after it, in any form, is still the patient. An abbreviation that is
// also a word ("Op." an operation, "Uzm." an expert's, "Dt.") or a lowercase word after a title names no colleague.
const COLLEAGUE_TITLES = [
  'Dr.',
  'Dr',
  'dr.',
  'Uzm. Dr.',
  'Op. Dr.',
  'Op.Dr.',
  'Doç. Dr.',
  'Prof. Dr.',
  'Hem.',
  'Hemş.',
];
const NO_TITLES = ['Op.', 'Uzm.', 'Dt.'];
const AFTER_A_TITLE = ['sonrası', 'görüşü', 'yok', 'verdi'];

// Patients whose initials are letters that qualify a word in a note, and the words they qualify (with a
// possessive, or a case after it, or bare).
const LETTER_PATIENTS = [
  ['Kemal', 'Demirci'],
  ['Canan', 'Bulutlu'],
  ['Ahmet', 'Yılmaz'],
];
const QUALIFIED_HEADS = [
  ['vitamin', 'poss'],
  ['plan', 'poss'],
  ['grup', 'poss'],
  ['tip', 'poss'],
  ['blok', null],
  ['servis', 'poss'],
];

// A capital letter that qualifies a word is no initial of the name beside it: before the word it qualifies, a head
// with its possessive ("D vitamini", "A planı"), after one ("Hepatit A", "Tip A"), glued to digits ("B12"). Each
// { patients, text, kept }: the name beside it is masked as a name word alone is, and the parts in `kept` stay.
export function qualifiedLetters() {
  const out = [];
  for (const [given, surname] of LETTER_PATIENTS) {
    const patients = [`${given} ${surname}`];
    for (const letter of [given[0], surname[0]]) {
      for (const [head, kind] of QUALIFIED_HEADS) {
        const qualified = `${letter} ${kind ? glued(head, kind) : head} düşük`;
        out.push({ patients, text: `${given} ${qualified}`, kept: [qualified] });
      }
      for (const before of ['Hepatit', 'Tip', 'Yatak', 'Vitamin', 'Grup'])
        out.push({ patients, text: `${before} ${letter} ${surname} ile görüşüldü`, kept: [`${before} ${letter} `] });
      out.push({
        patients,
        text: `${given} ${letter}12 düşük, ${letter}12 ${given}`,
        kept: [`${letter}12 düşük, ${letter}12 `],
      });
    }
  }
  return out;
}

// A name with an initial written without its dot, where it begins a line, an item or a field. Each { patients,
// text, masked }.
export function bareInitials() {
  const out = [];
  for (const [given, surname] of LETTER_PATIENTS) {
    const patients = [`${given} ${surname}`];
    const names = [`${upper(given)} ${surname[0]}`, `${upper(surname)} ${given[0]}`, `${given[0]} ${surname}`];
    for (const name of names)
      for (const item of ['', '- ', '1. ', '| ', 'Hasta: ', 'Hastamız '])
        out.push({ patients, text: `${item}${name}\nvizit`, masked: `${item}Anonim Hasta\nvizit` });
  }
  return out;
}

// Each { patients, text, masked } of a patient's name after a title or a word like one.
export function titledNames() {
  const out = [];
  const [given, surname] = ['Ahmet', 'Yılmaz'];
  const patients = [`${given} ${surname}`];
  const add = (text, masked) => out.push({ patients, text, masked });
  // the full name in the forms a note writes it: either order, an initial, capitals, an HL7 name, over a line
  const full = [
    [`${given} ${surname}`, 'Anonim Hasta'],
    [`${surname} ${given}`, 'Anonim Hasta'],
    [`${given[0]}. ${surname}`, 'Anonim Hasta'],
    [`${upper(given)} ${surname[0]}`, 'Anonim Hasta'],
    [`${upper(surname)}^${upper(given)}`, 'Anonim Hasta'],
    [`${given}\n${surname}`, 'Anonim Hasta\nAnonim Hasta'],
  ];
  for (const title of COLLEAGUE_TITLES)
    for (const [name, masked] of full) add(`${title} ${name} vizitte`, `${title} ${masked} vizitte`);
  // one word of the name, marked by a suffix after an apostrophe, after what is no colleague's title
  for (const word of [given, surname]) {
    const kind = word === given ? 'dat' : 'gen';
    const masked = `Anonim Hasta'${suffix('Hasta', kind)}`;
    for (const before of NO_TITLES) add(`${before} ${word}'${suffix(word, kind)} yarası`, `${before} ${masked} yarası`);
    for (const title of COLLEAGUE_TITLES)
      for (const w of AFTER_A_TITLE)
        add(`${title} ${w} ${word}'${suffix(word, kind)} iletildi`, `${title} ${w} ${masked} iletildi`);
  }
  return out;
}

// The same name words where a mark says they are a name, each with the text masked: after an apostrophe, after an
// honorific, beside the patient's other name, a newborn's name after "Bebek". Each { patients, text, masked }.
export function markedWordNames() {
  const out = [];
  for (const name of WORD_NAMES) {
    const given = GIVEN_POOL[name.length % GIVEN_POOL.length];
    const patients = [`${given} ${name}`];
    const add = (text, masked) => out.push({ patients, text, masked });
    add(`${name}'${suffix(name, 'gen')} eşi aradı`, `Anonim Hasta'${suffix('Hasta', 'gen')} eşi aradı`);
    add(`Sn. ${name} aradı`, 'Sn. Anonim Hasta aradı');
    add(`${given} ${glued(name, 'dat')} anlatıldı`, `Anonim Hasta'${suffix('Hasta', 'dat')} anlatıldı`);
    add(`${upper(given)} ${upper(name)} yattı`, 'Anonim Hasta yattı');
  }
  // a name word that is also a place or a season, after an apostrophe, which marks a proper noun: the person's
  // (a place of the same name masked too is the safe side)
  for (const place of ['Aydın', 'Bahar']) {
    const patients = [`Umut ${place}`];
    for (const kind of ['loc', 'abl']) {
      const masked = `Anonim Hasta'${suffix('Hasta', kind)}`;
      const word = `${place}'${suffix(place, kind)}`;
      out.push({ patients, text: `${word} bilgi alındı`, masked: `${masked} bilgi alındı` });
      out.push({ patients, text: `Hasta ${word} bilgi alındı`, masked: `Hasta ${masked} bilgi alındı` });
      out.push({ patients, text: `${word} (Deniz) bilgi`, masked: `${masked} (Deniz) bilgi` });
    }
  }
  // a name word that is also a word, written as a proper noun: after "Hasta" or "Bebek", or with a capital inside a
  // sentence, also with a suffix glued
  for (const name of [...WORD_NAMES, ...SURNAME_WORDS]) {
    const given = GIVEN_POOL[name.length % GIVEN_POOL.length];
    const patients = [`${given} ${name}`];
    const gen = `Anonim Hasta'${suffix('Hasta', 'gen')}`;
    for (const label of ['Hasta', 'Hastamız'])
      out.push({ patients, text: `${label} ${name} taburcu`, masked: `${label} Anonim Hasta taburcu` });
    out.push({ patients, text: `Hasta ${glued(name, 'gen')} eşi`, masked: `Hasta ${gen} eşi` });
    out.push({ patients, text: `Sabah ${glued(name, 'gen')} oğlu geldi`, masked: `Sabah ${gen} oğlu geldi` });
    const mother = [`Fatma ${name} Bebeği`];
    out.push({ patients: mother, text: `Bebek ${name} sarılık`, masked: 'Bebek Anonim Hasta sarılık' });
  }
  const newborn = ['BEBEK AYŞE YILMAZ'];
  out.push({ patients: newborn, text: 'Bebek Yılmaz sarılık', masked: 'Bebek Anonim Hasta sarılık' });
  out.push({ patients: ['Fatma Demir Bebeği'], text: "Fatma Demir'in bebeği", masked: "Anonim Hasta'nın bebeği" });
  // a newborn's name that is a word, after "Bebek": the newborn's, also with a suffix glued
  out.push({ patients: ['BEBEK AYŞE KARA'], text: 'Bebek Kara sarılık', masked: 'Bebek Anonim Hasta sarılık' });
  out.push({ patients: ['Bebek Yaşam'], text: 'Bebek Yaşamın annesi', masked: "Bebek Anonim Hasta'nın annesi" });
  return out;
}
