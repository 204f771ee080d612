// Patients' identities for the export's tests, and every way a clinician or an HBYS writes them: the spellings are
// generated from each identity by the rules people write names, numbers and dates by (order, subsets, initials,
// case, Turkish and plain letters, decomposed letters, unseen characters, dashes, separators, suffixes,
// honorifics, month names and abbreviations, markup), not listed. Shared by the page's tests and the browser
// suite (plain JavaScript, so both can read it).
//
// `leaks(text, identity)` is the tests' own reading of a masked text: it folds the text by itself (it does not use
// the page's code) and answers what of the identity a reader could still recognise in it.

const TR_ASCII = { ç: 'c', ğ: 'g', ı: 'i', ö: 'o', ş: 's', ü: 'u', Ç: 'C', Ğ: 'G', İ: 'I', Ö: 'O', Ş: 'S', Ü: 'U' };
const upper = (s) => s.toLocaleUpperCase('tr-TR');
const lower = (s) => s.toLocaleLowerCase('tr-TR');
const ascii = (s) => s.replace(/[çğıöşüÇĞİÖŞÜ]/g, (c) => TR_ASCII[c]);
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
  return out;
}

// ---- finding a spelling again in a masked output

// Each spelling between marks of its own ("⟦qab⟧ … ⟦⟧"); every spelling is added to `cases` with its identity, rule
// and tag.
export function markedSpellings(identity, options, cases) {
  return spellingsOf(identity, options).map(({ rule, text }) => {
    const n = cases.length;
    const tag = `q${String.fromCharCode(97 + Math.floor(n / 26))}${String.fromCharCode(97 + (n % 26))}`;
    cases.push({ identity, tag, rule, text });
    return `⟦${tag}⟧ ${text} ⟦⟧`;
  });
}

// Every text in which a case's mark stands, each cut at the next mark.
export function segments(texts, tag) {
  const out = [];
  const mark = `⟦${tag}⟧`;
  for (const text of texts) {
    for (let at = text.indexOf(mark); at >= 0; at = text.indexOf(mark, at + 1)) {
      const end = text.indexOf('⟦', at + mark.length);
      out.push(text.slice(at + mark.length, end < 0 ? undefined : end));
    }
  }
  return out;
}

// What of each case's identity a reader could still recognise where its spelling stands: one line per finding, and
// one per case missing from any of the outputs (so that none passes for having been left out).
export function findLeaks(cases, outputs) {
  const failures = [];
  for (const c of cases) {
    const found = outputs.map((texts) => segments(texts, c.tag));
    if (found.some((list) => list.length === 0)) failures.push(`${c.rule} ${JSON.stringify(c.text)}: missing`);
    for (const s of found.flat()) {
      const left = leaks(s, c.identity);
      if (left.length) failures.push(`${c.rule} ${JSON.stringify(c.text)} → ${JSON.stringify(s)}: ${left.join(', ')}`);
    }
  }
  return failures;
}

// ---- the tests' own reading of a masked text

const fold = (s) => {
  let t = s;
  try {
    t = decodeURIComponent(s.replace(/\+/g, ' '));
  } catch {
    // not an address
  }
  return t
    .normalize('NFKD')
    .replace(/[\p{M}\p{Cf}]/gu, '')
    .toLocaleLowerCase('tr-TR')
    .replace(/ı/g, 'i');
};

// What of the identity a reader could still recognise in a masked text: its name words (also the doctor's), the
// initials of its given names before a dot, its numbers' digits and the digits of its birth date, each found
// whatever stands between the digits.
export function leaks(text, identity) {
  const folded = fold(text);
  const names = [...identity.given, identity.surname, ...identity.doctor.given, identity.doctor.surname].map(fold);
  const out = [];
  for (const [word] of folded.matchAll(/\p{L}+/gu)) if (names.includes(word)) out.push(word);
  for (const g of identity.given) {
    const initial = fold(g)[0];
    if (new RegExp(`(?<!\\p{L})${initial}\\.`, 'u').test(folded)) out.push(`${initial}.`);
  }
  const digits = folded.replace(/\D/g, '');
  const numbers = [identity.nationalId, identity.fileNo, identity.protocolNo.replace(/\D/g, '')];
  for (const p of identity.phones) numbers.push(p.replace(/\D/g, '').replace(/^(90|0)/, ''));
  numbers.push(String(identity.birth.year).slice(2));
  for (const n of numbers) if (digits.includes(n)) out.push(n);
  return out;
}
