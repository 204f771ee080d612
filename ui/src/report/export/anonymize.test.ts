import { describe, expect, it } from 'vitest';
import { anonymizeText, identityOf, maskTree } from './anonymize';
import {
  bareInitials,
  IDENTITIES,
  markedWordNames,
  ordinaryCases,
  qualifiedLetters,
  titledNames,
} from '../testdata/identitySpellings.js';
import { hunspellLexicon, lexiconFor } from '../testdata/hunspell';
import { readWithProgram } from '../testdata/programReading';
import { formsOf } from './nameForms';
import { MONTHS } from '../dates';
import { readBirthDay } from './dates';
import type { ExportPatient } from './types';

// One patient whose records hold every identity, each under more than one key where the records allow it, and a
// second whose name is two short words, whose doctor's name is a short word that other words contain, and whose
// protocol number is written with its year.
const AYSEGUL: ExportPatient = {
  id: 'P1',
  name: 'Ayşegül Kübra Işıkçı',
  meta: {
    ad: 'Ayşegül Işıkçı',
    tckimlik: '10000000146',
    tcKimlik: '20000000280',
    dogumTarihi: '1957-04-09',
    doktor: 'Prof. Dr. Ata Kaya',
    hekim: 'Uzm. Dr. Selin Er',
    protokolNo: '2024118',
    dosyaNo: '55012',
    telefon: '0532 123 45 67',
    phone: '+90 212 555 11 22',
    email: 'ayse.isikci@hastane.test',
  },
};
const NUR: ExportPatient = {
  id: 'P2',
  meta: { ad: 'Nur Ak', doktor: 'Dr. Ata', dogum: '3/11/1948', protokolNo: 'P-48210/2025' },
};
const PATIENTS = [AYSEGUL, NUR];

// The generated cases, each with the patients it names.
const ORDINARY = ordinaryCases();
const MARKED = markedWordNames();
const BARE = bareInitials();
const TITLED = titledNames();
const LETTERS = qualifiedLetters();
const patientsOf = (names: string[], tag: string): ExportPatient[] =>
  names.map((ad, i) => ({ id: `${tag}${i}`, meta: { ad } }));

// The dictionary's answers for every patient of this file, asked at once.
const LEXICON = lexiconFor(
  PATIENTS,
  ...[ORDINARY, MARKED, BARE, TITLED, LETTERS].flatMap((cases) => cases.map((c) => patientsOf(c.patients, 'X'))),
  [{ id: 'A', meta: { ad: 'Ali Veli' } }],
);

const mask = (text: string) => anonymizeText(text, PATIENTS, LEXICON);

// Each text and what it reads masked as.
const MASKED_CASES: [string, string, string][] = [
  // names: both the index's and the meta's, any case, plain letters, surname first, with a comma
  ['the meta name', 'Hasta Ayşegül Işıkçı yattı', 'Hasta Anonim Hasta yattı'],
  ["the index's longer name", 'Ayşegül Kübra Işıkçı', 'Anonim Hasta'],
  ['capitals', 'AYŞEGÜL IŞIKÇI', 'Anonim Hasta'],
  ['capitals without Turkish letters', 'AYSEGUL ISIKCI', 'Anonim Hasta'],
  ['lower case without Turkish letters', 'aysegul isikci', 'Anonim Hasta'],
  ['surname first', 'Işıkçı Ayşegül', 'Anonim Hasta'],
  ['surname first with a comma', 'IŞIKÇI, AYŞEGÜL', 'Anonim Hasta'],
  ['surname first, the index name', 'Işıkçı Ayşegül Kübra', 'Anonim Hasta'],
  ['other white space between the words', 'Ayşegül\u00a0 Işıkçı', 'Anonim Hasta'],
  ['a suffix after an apostrophe', "Ayşegül Işıkçı'nın kızı", "Anonim Hasta'nın kızı"],
  ['a two-word name of five letters', 'Nur Ak aradı', 'Anonim Hasta aradı'],
  // a name word alone that the dictionary does not know, wherever it stands, whoever else stands beside it
  ['a first name alone', 'Ayşegül aradı · Sabah ayşegül ajite', 'Anonim Hasta aradı · Sabah Anonim Hasta ajite'],
  ['a given name beside words that are no names of hers', 'Ayşegül Yılmaz, Kübraköy', 'Anonim Hasta Yılmaz, Kübraköy'],
  // national ids, under every key, in groups
  ['national id', 'TC 10000000146', 'TC ***********'],
  ['national id in groups', '100 000 001 46', '***********'],
  ['national id with dots', '100.000.001.46', '***********'],
  ['national id with dashes', '100-000-001-46', '***********'],
  ['national id of the second key', 'TC: 20000000280', 'TC: ***********'],
  // birth dates: every numeric order and separator, leading zeros or not, two- or four-digit years, in words
  ['birth date as stored', '1957-04-09', '****-**-**'],
  ['day first with dots', '09.04.1957', '****-**-**'],
  ['without leading zeros', '9.4.1957', '****-**-**'],
  ['with slashes', '09/04/1957', '****-**-**'],
  ['year first with slashes', '1957/04/09', '****-**-**'],
  ['with dashes, day first', '09-04-1957', '****-**-**'],
  ['month first', '04/09/1957', '****-**-**'],
  ['two-digit year', 'd. 9.4.57', 'd. ****-**-**'],
  ['without separators', '09041957', '****-**-**'],
  ['in words', 'Doğum: 9 Nisan 1957', 'Doğum: ****-**-**'],
  ['in words, capitals, leading zero', '09 NİSAN 1957', '****-**-**'],
  [
    'a day-first stored date in other forms',
    '03.11.1948 · 1948-11-03 · 3 Kasım 1948',
    '****-**-** · ****-**-** · ****-**-**',
  ],
  // phones: any grouping, brackets, +90, 0090 or 0 in front; the second key too
  ['phone without spaces', '05321234567', '*** *** ** **'],
  ['phone with the country code', '+90 532 123 45 67', '*** *** ** **'],
  ['phone in brackets', '(0532) 123 45 67', '*** *** ** **'],
  ['phone without the trunk zero', 'Tel: 532 123 4567', 'Tel: *** *** ** **'],
  ['phone with 0090', '0090 5321234567', '*** *** ** **'],
  ['phone with the country code alone', 'Tel: 90 532 123 45 67 / 905321234567', 'Tel: *** *** ** ** / *** *** ** **'],
  ['phone of the second key', '(0212) 555 11 22', '*** *** ** **'],
  // e-mail in any case (I is i, not ı)
  ['e-mail in capitals', 'AYSE.ISIKCI@HASTANE.TEST yazın', 'anonim@*** yazın'],
  // another address whose local part holds the surname, which is no word of the language
  ['a longer e-mail address that holds the surname', 'x.ayse.isikci@hastane.test.tr', 'anonim@***'],
  // doctors behind any run of titles, and without them; both keys
  ['doctor with his titles', 'Prof. Dr. Ata Kaya', 'Anonim Hekim'],
  ['doctor with other titles', 'Doç. Dr. ATA KAYA', 'Anonim Hekim'],
  ['doctor with titles run together', 'Op.Dr. Ata Kaya', 'Anonim Hekim'],
  ['doctor without titles', 'Ata Kaya aradı', 'Anonim Hekim aradı'],
  ['doctor of the second key', 'Dr. Selin Er', 'Anonim Hekim'],
  ['a short doctor name as a word', 'Dr. Ata ile görüşüldü; Ata Bey', 'Anonim Hekim ile görüşüldü; Anonim Hekim Bey'],
  // protocol and file numbers
  ['protocol number', 'Protokol 2024118', 'Protokol ****'],
  ['protocol number in groups', 'Protokol 2024-118', 'Protokol ****'],
  ['file number', 'Dosya 55012', 'Dosya ****'],
  // a number of several parts: whole, and each long part alone
  ['a protocol number written with its year', 'Protokol P-48210/2025; dosya 48210', 'Protokol ****; dosya ****'],
  // initials after a name, and on both sides
  ['initials after the surname', 'IŞIKÇI A.K. yattı', 'Anonim Hasta yattı'],
  ["the surname's initial after a given name", 'Ayşegül I. aradı', 'Anonim Hasta aradı'],
  ['a middle initial', 'Ayşegül K. Işıkçı', 'Anonim Hasta'],
  ['an HL7 name with a middle initial', 'IŞIKÇI^AYŞEGÜL^K', 'Anonim Hasta'],
  // a suffix glued to the name, or after an apostrophe-like mark, written again in the mask's harmony
  ['a glued suffix after a run', 'Ayşegül Işıkçıya söylendi', "Anonim Hasta'ya söylendi"],
  ['a glued suffix after an honorific', 'Sn. Işıkçının', "Sn. Anonim Hasta'nın"],
  ['an apostrophe suffix', "Işıkçı'dan aldık", "Anonim Hasta'dan aldık"],
  ['a backtick for an apostrophe', 'Işıkçı`nın', 'Anonim Hasta`nın'],
  ["a doctor's suffix", "Dr. Kaya'ya danışıldı", "Anonim Hekim'e danışıldı"],
  // honorifics, words of address and labels that mark one word as a name, themselves inflected
  ['an honorific with a suffix', "Ayşegül hanıma; Işıkçı Bey'in", "Anonim Hasta hanıma; Anonim Hasta Bey'in"],
  ['an honorific in the plural', 'Kaya beyleri', 'Anonim Hekim beyleri'],
  ['a word of address', 'Ayşegül Teyzenin kızı', 'Anonim Hasta Teyzenin kızı'],
  ['labels', 'Soyadı: IŞIKÇI · Hasta adı: (Ayşegül)', 'Soyadı: Anonim Hasta · Hasta adı: (Anonim Hasta)'],
  ['Bn.', 'Bn. Işıkçı', 'Bn. Anonim Hasta'],
  // user names: initials glued to a surname, digits after
  ['a user name', 'giriş: aisikci; çıkış: akisikci57', 'giriş: Anonim Hasta; çıkış: Anonim Hasta'],
  // separators a reader reads through; markup written as text stays whole around the mask
  ['a table row', '| Ayşegül | Işıkçı | 70 |', '| Anonim Hasta | 70 |'],
  ['a Markdown link around one word', '[Ayşegül](https://x.test/a) Işıkçı', '[Anonim Hasta](https://x.test/a)'],
  ['an HTML tag written as text', '<i>Ayşegül</i> Işıkçı geldi', '<i>Anonim Hasta</i> geldi'],
  // encodings a reader reads through
  ['HTML entities', 'Ay&scedil;eg&uuml;l&nbsp;I&#351;&#x131;k&ccedil;&#305;', 'Anonim Hasta'],
  ['a percent-escape in running text', 'not: Ay%C5%9Feg%C3%BCl%20I%C5%9F%C4%B1k%C3%A7%C4%B1', 'not: Anonim%20Hasta'],
  ['Cyrillic and Greek look-alikes', 'Аyşеgül Ιşıkçı', 'Anonim Hasta'],
  ['letters spaced apart', 'A y ş e g ü l   I ş ı k ç ı', 'Anonim Hasta'],
  // birth dates in the forms a reader reads
  ['an apostrophe before a two-digit year', "9 Nisan'57 doğumlu", '****-**-** doğumlu'],
  ['the year first with a month word', '1957 Nis 9', '****-**-**'],
  ['English month names', 'born April 9th, 1957 · 09-Apr-57', 'born ****-**-** · ****-**-**'],
  ['a Roman-numeral month', '9.IV.1957', '****-**-**'],
  ['compact day first and year first', '090457 · 570409', '****-**-** · ****-**-**'],
  // the day or the year in words
  ['the day and year in words', 'dokuz Nisan bin dokuz yüz elli yedi', '****-**-**'],
  ['numbers in words written together', 'Doğum: dokuz NİSAN bindokuzyüzelliyedi', 'Doğum: ****-**-**'],
  ['a two-digit year in words', '9 Nisan elli yedi · elli yedi doğumlu', '****-**-** · ****-**-** doğumlu'],
  ['English words', 'born April ninth, nineteen fifty-seven', 'born ****-**-**'],
  // numbers grouped by commas or cut by emphasis marks
  ['a national id with comma groups', '10,000,000,146', '***********'],
  ['a national id cut by emphasis marks', 'TC 100**000**00146', 'TC ***********'],
];
// the program's reading of the letters the page does not read itself (the Cyrillic and Greek look-alikes)
readWithProgram(...MASKED_CASES.map(([, text]) => text));

describe('anonymizeText', () => {
  it.each(MASKED_CASES)('masks %s', (_, text, masked) => {
    expect(mask(text)).toBe(masked);
  });

  it.each<[string, string]>([
    ['words that contain a name', 'Ataköy, Atatürk Cd., Nur Akın, Kayalar'],
    ['a number that another digit continues', '100000001467 · 110000000146 · 20241180'],
    ['the report dates', '12.03.2026 · 2026-03-12 · 9 Nisan 2026 · 09.04.2026 · 9 Nisan'],
    ['a date that contains the birth date', '19.04.1957 · 1957-04-091'],
    ['a date whose year goes on', '09.04.19571'],
    ['a phone of other digits', '0532 123 45 68'],
    ['the masks themselves', 'Anonim Hasta · Anonim Hekim · ***********'],
    ['a surname that is a word alone, unmarked, and doctors named by one word', 'Işıkçı ve Kaya; Er ile'],
    ['a surname that is a word, with a suffix glued', 'Kayaya çıktı, Kayalar mevkii'],
    ["a protocol number's year and other dates of that year", '2025 yılı kontrolü · 13 Aralık 2025 · 2025/48'],
    ['a name that holds two short name words', 'Nurak Yılmaz ile görüşüldü, hemşire Nurak'],
    ['an initial before another word', 'E. coli üredi; S. aureus'],
    ['a percentage that reads like an escape', '%40 FiO2, %95 SpO2'],
    ['numbers in words of other days', 'dokuz Nisan bin dokuz yüz elli sekiz; bir hafta sonra, on gün'],
  ])('keeps %s', (_, text) => {
    expect(mask(text)).toBe(text);
  });

  it.each(ORDINARY.map((c) => [c.rule, c.text, c.patients] as const))(
    'keeps ordinary text: %s, %j',
    (_, text, names) => {
      expect(anonymizeText(text, patientsOf(names, 'O'), LEXICON)).toBe(text);
    },
  );

  it.each(MARKED.map((c) => [c.text, c.masked, c.patients] as const))(
    'masks a name word that is also a word where a mark says it is a name: %j',
    (text, masked, names) => {
      expect(anonymizeText(text, patientsOf(names, 'O'), LEXICON)).toBe(masked);
    },
  );

  it.each(BARE.map((c) => [c.text, c.masked, c.patients] as const))(
    'masks a name with an initial without its dot where it begins a line, an item or a field: %j',
    (text, masked, names) => {
      expect(anonymizeText(text, patientsOf(names, 'I'), LEXICON)).toBe(masked);
    },
  );

  it.each(LETTERS.map((c) => [c.text, c.kept, c.patients] as const))(
    'takes no letter that qualifies a word for an initial of the name beside it: %j',
    (text, kept, names) => {
      const masked = anonymizeText(text, patientsOf(names, 'L'), LEXICON);
      for (const part of kept) expect(masked).toContain(part);
    },
  );

  it.each(TITLED.map((c) => [c.text, c.masked, c.patients] as const))(
    "masks the patient's name after a title or a word like one: %j",
    (text, masked, names) => {
      expect(anonymizeText(text, patientsOf(names, 'T'), LEXICON)).toBe(masked);
    },
  );

  it.each<[string, string, string]>([
    [
      'a suffix glued without an apostrophe',
      'Ayşegülün kızı, AYŞEGÜLLERE dedi, ayşegülgillerden geldi',
      "Anonim Hasta'nın kızı, Anonim Hasta'lara dedi, Anonim Hasta'gillerden geldi",
    ],
    [
      'an apostrophe set apart by a space',
      "Işıkçı 'nın · Işıkçı' dan · Işıkçı ' ya",
      "Anonim Hasta 'nın · Anonim Hasta' dan · Anonim Hasta ' ya",
    ],
    ['an apostrophe after an initial, in the harmony of the mask', "IŞIKÇI A.'nın", "Anonim Hasta'nın"],
    [
      'a genitive written short, as a genitive of the mask',
      "Işıkçı'n kızı, Ayşegül Işıkçın eşi",
      "Anonim Hasta'nın kızı, Anonim Hasta'nın eşi",
    ],
    [
      'emphasis around a part of the name, kept around the mask',
      '**Ayşegül** Işıkçı, ardından Ayşegül __Işıkçı__, ardından ~~Ayşegül Işıkçı~~',
      '**Anonim Hasta**, ardından __Anonim Hasta__, ardından ~~Anonim Hasta~~',
    ],
    [
      "the patient beside a colleague's name after a title; two of the patient's names after one are the patient",
      "Dr. Can Demir vizitte Işıkçı'yı gördü; Dr. Işıkçı'ya danışıldı; Dr. Kübra Işıkçı",
      "Dr. Can Demir vizitte Anonim Hasta'yı gördü; Dr. Işıkçı'ya danışıldı; Dr. Anonim Hasta",
    ],
    ['a word of the family after the name', 'Ayşegül ailesine bilgi verildi', 'Anonim Hasta ailesine bilgi verildi'],
    [
      '"Hasta" before the surname',
      'Hasta Işıkçı ajite; Hastamız Işıkçı',
      'Hasta Anonim Hasta ajite; Hastamız Anonim Hasta',
    ],
    ['honorifics before the surname', 'Hn. Işıkçı, Hanım Işıkçı', 'Hn. Anonim Hasta, Hanım Anonim Hasta'],
    ['brackets around a part of the name', 'Işıkçı (Ayşegül) ve (Ayşegül) Işıkçı', 'Anonim Hasta ve Anonim Hasta'],
    [
      'a Markdown link whose address holds a word',
      '[Ayşegül](https://x.test/?ad=Ayşegül) Işıkçı',
      '[Anonim Hasta](https://x.test/?ad=Anonim%20Hasta)',
    ],
  ])('masks %s', (_, text, masked) => {
    expect(mask(text)).toBe(masked);
  });

  it.each<[string, string, string]>([
    ['after its label', 'Protokol no: 1250 · Dosya 2025 · kayıt #1250', 'Protokol no: **** · Dosya **** · kayıt #****'],
    ['as the whole value, a table cell or a field', '1250\n| 2025 |\nx · 1250', '****\n| **** |\nx · ****'],
    ['nowhere else', 'NT-proBNP 1250 pg/mL; 2025 yılı kontrolü, 13 Aralık 2025, PLT 2025 x10^3', null!],
  ])('masks a short record number %s', (_, text, masked) => {
    const patients: ExportPatient[] = [{ id: 'A', meta: { ad: 'Ali Veli', protokolNo: '1250', dosyaNo: '2025' } }];
    expect(anonymizeText(text, patients)).toBe(masked ?? text);
  });

  // A national id as records keep it, each form generated from the digits: with its label before or after it, as a
  // spreadsheet writes a number, in other digits; every one still masks the id as the text writes it.
  describe('a national id kept in the records', () => {
    const id = '10000000146';
    const grouped = id.replace(/^(\d{3})(\d{3})(\d{3})(\d{2})$/, '$1 $2 $3 $4');
    const records: [string, string][] = [
      ['with a decimal point', `${id}.0`],
      ['in exponent form', `${id[0]}.${id.slice(1)}E${id.length - 1}`],
      ['with its label after it', `${id} (TC)`],
      ['behind a dotted label, in groups', `T.C. ${grouped}`],
      ['behind a long label', `TC Kimlik No: ${id}`],
    ];
    const text = `TC ${id} · ${grouped}`;
    it.each(records)('%s: %j', (_, record) => {
      const patients: ExportPatient[] = [{ id: 'A', meta: { ad: 'Ali Veli', tckimlik: record } }];
      expect(anonymizeText(text, patients)).toBe('TC *********** · ***********');
    });
  });

  // A name word alone: a patient's or relative's, masked wherever it stands unless the dictionary knows it as a
  // word and no mark makes it a name.
  describe('a name word alone, by the dictionary', () => {
    const patients: ExportPatient[] = [
      { id: 'S', meta: { ad: 'Sevgi Tekin', anneAdi: 'Dilan', yakinlar: [{ ad: 'Umut', yakinlik: 'eşi' }] } },
      { id: 'O', meta: { ad: 'Orhan Hepgüler' } },
      { id: 'C', meta: { ad: 'Can Ak' } },
      { id: 'J', meta: { ad: 'Cuma Yıldırım' } },
      { id: 'B', meta: { ad: 'Berfin Kasapyan', babaAdi: 'Mehmet' } },
      { id: 'D', meta: { ad: 'Aram Dubois' } },
    ];
    const lexicon = lexiconFor(patients);
    it.each<[string, string, string]>([
      ['two name words together, whatever their case', 'sevgi tekin geldi', 'Anonim Hasta geldi'],
      ['a capital inside a sentence', 'Hasta Tekin taburcu', 'Hasta Anonim Hasta taburcu'],
      [
        'a suffix after an apostrophe or a hyphen',
        "Tekin'in eşi, Tekin-in kızı",
        "Anonim Hasta'nın eşi, Anonim Hasta-nın kızı",
      ],
      [
        'a relative, by a word of kin or alone',
        "kızı Dilan aradı; Dilan'ın oğlu",
        "kızı Anonim Yakın aradı; Anonim Yakın'ın oğlu",
      ],
      ["a relative's word that is a word, by an honorific", 'Umut Bey aradı', 'Anonim Yakın Bey aradı'],
      [
        'honorifics and forms of address of the languages the hospital hears',
        'Mme Tekin · Herr Tekin · Kak Tekin · Seyyid Tekin · Mr Tekin · Digin Tekin',
        'Mme Anonim Hasta · Herr Anonim Hasta · Kak Anonim Hasta · Seyyid Anonim Hasta · Mr Anonim Hasta · Digin Anonim Hasta',
      ],
      [
        '"adlı" after it, also with a thing named later, a word of kin before it in capitals',
        'Sevgi adlı hasta; Tekin adlı hastaya ilaç verildi; KIZI SEVGİ ARADI',
        'Anonim Hasta adlı hasta; Anonim Hasta adlı hastaya ilaç verildi; KIZI Anonim Hasta ARADI',
      ],
      [
        'a name word the dictionary does not know, alone',
        'Hepgüler ajite; orhan uyuyor',
        'Anonim Hasta ajite; Anonim Hasta uyuyor',
      ],
      [
        'a word split by a hyphen, a slip of dictation',
        'Hep-güler geldi; Orhn aradı',
        'Anonim Hasta geldi; Anonim Hasta aradı',
      ],
      ['a slip that is a word, marked', 'Oran Bey aradı', 'Anonim Hasta Bey aradı'],
      [
        'a word of the name alone, split, after a hyphen, slipped',
        'Berfin bugün daha iyi. Ber fin aradı; Berfin-in annesi; Kasapyan-lar; Kasapian; babası Mehmt',
        'Anonim Hasta bugün daha iyi. Anonim Hasta aradı; Anonim Hasta-nın annesi; Anonim Hasta-lar; Anonim Hasta; babası Anonim Yakın',
      ],
      [
        'forms of address before a name',
        'Kak Aram geldi; Mme Dubois aradı',
        'Kak Anonim Hasta geldi; Mme Anonim Hasta aradı',
      ],
      [
        'a weekday that is a name, marked',
        "Cuma Bey aradı; Cuma'nın eşi",
        "Anonim Hasta Bey aradı; Anonim Hasta'nın eşi",
      ],
    ])('masks %s', (_, text, masked) => {
      expect(anonymizeText(text, patients, lexicon)).toBe(masked);
    });

    it.each<[string, string]>([
      ['ordinary words that are the name words', 'Annesinin sevgisiyle beslendi, tablo tekin değil; umut verici'],
      ['after "Hasta" or with a suffix glued', 'Hasta tekin değil; sevgiyle bakıldı'],
      ['two halves that are words, a slip that is a word, in two sentences', 'Hep güler. Oran düşük.'],
      ['a join that is a word', 'çanak çömlek; canak'],
      [
        'weekdays and months, capitalised',
        "Cuma günü kontrol; Kasım ayında yattı; Hasta Cuma sabahı geldi; Cuma'ya kadar",
      ],
    ])('keeps %s', (_, text) => {
      expect(anonymizeText(text, patients, lexicon)).toBe(text);
    });

    it("the spelling generator's identities call ordinary the name words the dictionary knows as words", () => {
      for (const identity of IDENTITIES) {
        const words = [...identity.given, identity.surname];
        const dictionary = hunspellLexicon(words.flatMap(formsOf));
        const ordinary = words.filter((w) => formsOf(w).some((f) => dictionary.headword(f)));
        expect(ordinary, identity.stored).toEqual(identity.ordinary ?? []);
      }
    });

    it('masks every name word alone without the dictionary', () => {
      expect(anonymizeText('tablo tekin değil', patients)).toBe('tablo Anonim Hasta değil');
    });
  });

  describe('a word the dictionary reads another way than as a name', () => {
    const patients: ExportPatient[] = [
      { id: 'A', meta: { ad: 'Ali Rahimi' } },
      { id: 'B', meta: { ad: 'Ali Berfinoğlu' } },
      { id: 'Z', meta: { ad: 'Zeynep Korkmaz', yakin: 'Kızlık soyadı: Yılmaz' } },
      { id: 'M', meta: { ad: 'Mehmet Kalır' } },
      { id: 'U', meta: { ad: 'Dursun Akar' } },
      { id: 'K', meta: { ad: 'Kader Gelmez' } },
      { id: 'R', meta: { ad: 'Aras Uzun' } },
      { id: 'F', meta: { ad: 'Fatma Kılıç' } },
      { id: 'S', meta: { ad: 'Sakin Tok' } },
      { id: 'C', meta: { ad: 'Bahar Çiçek' } },
      { id: 'O', meta: { ad: 'Chinedu Okafor' } },
    ];
    const lexicon = lexiconFor(patients);
    it.each<[string, string]>([
      // a mask covers whole words: no name read into the word beside it, no suffix left of a word it ate
      ['a word beside a name that reads as a name word with a suffix no name takes', 'Rahimi alınmış, over korunmuş.'],
      ['verb forms that are surnames', 'Burnu akar, hapşırık var; hasta korkmaz; ödem kalır ise diüretik artırılacak'],
      ['such a verb form opening a sentence', 'Korkmaz ve sakin bir şekilde bekledi. Kalır mı, bilinmiyor.'],
      ['words that read as a slip of a name with a suffix', 'Karın sert, karını ağrılı; onur kırıcı davranış yok'],
      ['a word that reads as a name that is no word with a suffix', 'L4-L5 arası disk hernisi; öğün arası atıştırma'],
      ['ordinary words in a list, or the first with a case suffix', 'Hasta sakin, tok. Baharda çiçek polenine alerji.'],
      ["the label of a relative's field", 'Kızlık soyadı bilinmiyor; soyadı değişmiş.'],
      ['a word in camel case that begins with a name word that is a word', 'Sipariş AliExpress üzerinden verildi'],
    ])('keeps %s', (_, text) => {
      expect(anonymizeText(text, patients, lexicon)).toBe(text);
    });

    it.each<[string, string, string]>([
      ['a name beside a word of the language', 'Berfinoğlu alınmış', 'Anonim Hasta alınmış'],
      [
        'a word in camel case with a name word that is no word, whole',
        'OkaforKlinik raporu; ChineduOkafor dosyası',
        'Anonim Hasta raporu; Anonim Hasta dosyası',
      ],
      [
        'a verb form that is a surname, marked',
        "Korkmaz Hanım; HASTAMIZ KORKMAZ; Korkmazın eşi; Korkmaz'a; hn. korkmaz",
        "Anonim Hasta Hanım; HASTAMIZ Anonim Hasta; Anonim Hasta'nın eşi; Anonim Hasta'ya; hn. Anonim Hasta",
      ],
      [
        'a verb form the dictionary also holds as a proper name, with a capital',
        'Dursun ajite.',
        'Anonim Hasta ajite.',
      ],
      ['a verb form beside a name word that is no word', 'Zeynep korkmaz geldi', 'Anonim Hasta geldi'],
      ['a verb form that is a surname, alone as a value', 'Rahimi\n- Kalır', 'Anonim Hasta\n- Anonim Hasta'],
      ["the relative's name after its label", 'Yılmaz ailesi aradı', 'Anonim Yakın ailesi aradı'],
      [
        'a slip with an apostrophe suffix, a slip alone',
        "Kadr'ın eşi; Kılıç'ı",
        "Anonim Hasta'nın eşi; Anonim Hasta'yı",
      ],
    ])('masks %s', (_, text, masked) => {
      expect(anonymizeText(text, patients, lexicon)).toBe(masked);
    });
  });

  // What a mask leaves around it: the suffix in the mask's harmony, the text's own brackets.
  describe('the text around a mask', () => {
    const patients: ExportPatient[] = [
      { id: 'D', meta: { ad: 'Deniz Ak', anneAdi: 'Yağmur Demir', babaAdi: 'Bayram Kuzu' } },
      { id: 'Y', meta: { ad: 'Yağmur Taş', telefon: '0533 210 44 08' } },
    ];
    const lexicon = lexiconFor(patients);
    it.each<[string, string, string[]]>([
      // a name two persons bear takes the suffix of the mask it gets, whichever that is
      ['a suffix after a name a patient and a relative bear', "Yağmur'a", ["Anonim Hasta'ya", "Anonim Yakın'a"]],
      [
        'a suffix glued with more after an apostrophe, once',
        "Babası Bayramı'nda kaldı",
        ["Babası Anonim Yakın'ında kaldı"],
      ],
      ['a bracket the number does not close', 'Kızı aradı (0533 210 44 08).', ['Kızı aradı (*** *** ** **).']],
    ])('keeps %s', (_, text, masked) => {
      expect(masked).toContain(anonymizeText(text, patients, lexicon));
    });
  });

  // The records' numbers written as the text writes them, each form of its own kind of writing.
  describe('numbers and addresses in their other forms', () => {
    const patients: ExportPatient[] = [
      {
        id: 'N',
        meta: {
          ad: 'Berfin Hepgüler',
          tckimlik: '10000000146',
          telefon: '+44 7700 900123',
          phone: '+1 (555) 123-4567',
          protokolNo: 'PRT 4410',
        },
      },
    ];
    const lexicon = lexiconFor(patients);
    it.each<[string, string, string]>([
      ['a national id as a decimal', 'TC 10000000146.0 · 10000000146,00', 'TC *********** · ***********'],
      ['a national id grouped with a decimal comma', 'TC: 10.000.000.146,00', 'TC: ***********'],
      ['a national id with O and l for 0 and 1', 'TC 1OOOOOOO146 · l0000000l46', 'TC *********** · ***********'],
      [
        'a foreign phone under any prefix, or in its national form',
        '07700 900123 · 0044 7700 900123 · +44 (0)7700 900123 · +447700900123',
        '*** *** ** ** · *** *** ** ** · *** *** ** ** · *** *** ** **',
      ],
      [
        'a phone of the one-digit country code',
        'Tel: (555) 123-4567, 001 555 123 4567',
        'Tel: *** *** ** **, *** *** ** **',
      ],
      ['a short record number after its label', 'Protokol: 4410 · prot. no 4410', 'Protokol: **** · prot. no ****'],
      [
        'an e-mail whose local part holds the name, whole',
        'yazan: berfin.hepguler84@posta.test; bhepguler@x.test',
        'yazan: anonim@***; anonim@***',
      ],
    ])('masks %s', (_, text, masked) => {
      expect(anonymizeText(text, patients, lexicon)).toBe(masked);
    });

    it.each<[string, string]>([
      ['another id', 'TC 1OOOOOOO147 · l0000000l47'],
      ['another phone', '07700 900124 · +44 7700 900124'],
      ['the short number without its label', 'Hb 4410 · 4410 mg'],
      ['an address that names nobody', 'servis@hastane.test'],
    ])('keeps %s', (_, text) => {
      expect(anonymizeText(text, patients, lexicon)).toBe(text);
    });
  });

  it('masks overlapping identities of two patients as one', () => {
    const patients: ExportPatient[] = [
      { id: 'A', meta: { ad: 'Ali Veli' } },
      { id: 'B', meta: { ad: 'Veli Kaya', doktor: 'Ali Veli Kaya Demir' } },
    ];
    expect(anonymizeText('Ali Veli Kaya geldi', patients)).toBe('Anonim Hasta geldi');
    expect(anonymizeText('Dr. Ali Veli Kaya Demir', patients)).toBe('Anonim Hekim');
  });

  it('leaves names under three letters and numbers too short to be identities', () => {
    const patients: ExportPatient[] = [{ id: 'A', meta: { ad: 'Al', tc: '1234567', protokolNo: '471' } }];
    expect(anonymizeText('Al geldi, no 1234567, protokol 471', patients)).toBe('Al geldi, no 1234567, protokol 471');
  });

  it('reads every key of a field and both names, numbers as text', () => {
    expect(
      identityOf({ id: 'X', name: 'Veli Er', meta: { ad: 'Veli Er', tc: 12345678901, tcKimlik: ' 2 ', hekim: 'A' } }),
    ).toEqual({
      name: ['Veli Er'],
      nationalId: ['12345678901', '2'],
      birthDate: [],
      doctor: ['A'],
      protocolNo: [],
      phone: [],
      email: [],
      relative: [],
    });
  });
});

// Birth days of a ward, one born this century (its two-digit year reads as an hour of the day), and the numbers of
// clinical text that share a birth day's numbers without being a date: what must stay.
const BIRTH_DAYS = [
  { year: 2001, month: 3, day: 12 },
  { year: 1992, month: 11, day: 7 },
  { year: 1961, month: 3, day: 7 },
];
const wardOf = (days: typeof BIRTH_DAYS): ExportPatient[] =>
  days.map((b, i) => ({
    id: `B${i}`,
    meta: { ad: `Hasta${'abc'[i]} Deneme`, dogumTarihi: `${b.year}-${b.month}-${b.day}` },
  }));

function notDates({ year, month, day }: (typeof BIRTH_DAYS)[number]): [string, string][] {
  const yy = String(year).slice(2);
  const dd = String(day).padStart(2, '0');
  const mm = String(month).padStart(2, '0');
  return [
    ['a day and month before a time', `${dd}.${mm} ${yy}:15 K 6.8 bildirildi`],
    ['a day and month before a time, year first', `${yy}:30 ${dd}.${mm} ateş 38.5`],
    ['a decimal and a number beside it', `Hb ${day}.${month} ${yy} yaş`],
    ['a decimal comma and a number beside it', `WBC ${day},${month} ${yy}`],
    ['a slash and a number beside it', `${day}/${month} ${yy} ml`],
    ['a quantity with its unit', `${day}-${month}-${yy} mg`],
    ['numbers with a unit', `${dd}.${mm}.${yy} mmol`],
    ['a day and month word over a line break', `${day} ${MONTHS[month - 1]}\n${yy}`],
    ['a year with no birth label', `${year} yılında ameliyat; ${yy} yaşında`],
    ['a time before a year', `saat ${dd}:${mm} ${year} yılı kontrolü · ${dd}|${mm}.${year}`],
    ['a day and month word behind a birth label, of another year', `Doğum ${day} ${MONTHS[month - 1]} 2025 (bebek)`],
    ['a day and month behind a birth label, of another year', `Doğum: ${dd}.${mm}.2025 · doğ. ${dd}.${mm} 2025`],
    ['a number with its unit behind a short label', `d. ${yy} mg · d. ${dd}.${mm} ml`],
  ];
}

describe('birth dates among clinical numbers', () => {
  const cases = BIRTH_DAYS.flatMap((b) => notDates(b).map(([rule, text]) => [rule, text, b.year] as const));
  it.each(cases)('keeps %s: %j (born %i)', (_, text) => {
    expect(anonymizeText(text, wardOf(BIRTH_DAYS))).toBe(text);
  });

  // A four-digit year makes a date of the numbers beside it: a unit-like word after it, a line break inside it.
  const fullDates = ({ year, month, day }: (typeof BIRTH_DAYS)[number]) => {
    const dd = String(day).padStart(2, '0');
    const mm = String(month).padStart(2, '0');
    const word = MONTHS[month - 1];
    return { numbers: `${dd}.${mm}.${year}`, words: `${day} ${word} ${year}`, wordFirst: `${word} ${day}, ${year}` };
  };
  const quantityLike = BIRTH_DAYS.flatMap((b) =>
    Object.values(fullDates(b)).flatMap((date) =>
      [' g.', ' ml', ' mL', ' kg', ' L', ' U', ' l', ' g doğum', ' Kg:72', ' mmol'].map(
        (unit) => [`${date}${unit}`, b.year] as const,
      ),
    ),
  );
  it.each(quantityLike)('masks a date with a four-digit year and a unit-like word after it: %j', (text, year) => {
    expect(anonymizeText(text, wardOf(BIRTH_DAYS))).not.toContain(String(year));
  });

  const overLines = BIRTH_DAYS.flatMap((b) =>
    Object.values(fullDates(b)).flatMap((date) =>
      ['\n', '\r\n', ' \n'].map((br) => {
        const at =
          date.lastIndexOf(' ') >= 0 && !/^\d+\.\d+\.\d+$/.test(date)
            ? date.lastIndexOf(' ')
            : date.lastIndexOf('.') + 1;
        return [`Doğum tarihi: ${date.slice(0, at).trimEnd()}${br}${date.slice(at).trimStart()}`, b] as const;
      }),
    ),
  );
  it.each(overLines)('masks a date with a four-digit year over a line break: %j', (text, { year, day }) => {
    const masked = anonymizeText(text, wardOf(BIRTH_DAYS));
    expect(masked).not.toContain(String(year));
    expect(masked).not.toMatch(new RegExp(`(?<!\\d)0?${day}(?!\\d)`));
  });

  it('masks a date over a line break of a page, never over the edge of a table cell', () => {
    const host = document.createElement('div');
    host.innerHTML = BIRTH_DAYS.map((b) => `<p>${b.day} ${MONTHS[b.month - 1]}<br>${b.year} doğumlu</p>`).join('');
    maskTree(host, wardOf(BIRTH_DAYS));
    expect(host.textContent).not.toMatch(/\d/);
  });

  it('reads a two-digit year with a unit after it as a date behind a birth label', () => {
    expect(anonymizeText('Doğum: 7.3.61 gr; doğ. 07.03.61 mg', wardOf(BIRTH_DAYS))).toBe(
      'Doğum: ****-**-** gr; doğ. ****-**-** mg',
    );
  });

  it('reads a part of a birth date under a label with a colon in the line or cell before it', () => {
    const ward = wardOf(BIRTH_DAYS);
    expect(anonymizeText('Doğum Tarihi :\n1961 · Doğum yılı:\r\n92', ward)).toBe(
      'Doğum Tarihi :\n****-**-** · Doğum yılı:\r\n****-**-**',
    );
    const host = document.createElement('div');
    host.innerHTML = '<table><tr><th>Doğum tarihi:</th><td>7 Mart</td></tr><tr><th>Doğ:</th><td>01</td></tr></table>';
    maskTree(host, ward);
    expect([...host.querySelectorAll('td')].map((td) => td.textContent)).toEqual(['****-**-**', '****-**-**']);
  });

  it('reads a lab table cell by cell: a date in one cell takes no year from the next', () => {
    // each result in a cell of its own, the value over the day it was taken; each next cell's value is the year of
    // the birth day the cell before shows
    const yy = (b: (typeof BIRTH_DAYS)[number]) => String(b.year).slice(2);
    const cell = (value: string, b?: (typeof BIRTH_DAYS)[number]) =>
      `<td><div>${value}</div>${b ? `<div>${b.day} ${MONTHS[b.month - 1]}</div>` : ''}</td>`;
    const cells = (values: string[]) =>
      BIRTH_DAYS.map((b, i) => cell(values[i], b)).join('') + cell(values[BIRTH_DAYS.length]);
    const host = document.createElement('div');
    const twoDigits = ['12', ...BIRTH_DAYS.map(yy)];
    const fourDigits = ['12', ...BIRTH_DAYS.map((b) => String(b.year))];
    host.innerHTML = `<table><tr><th>CRP</th>${cells(twoDigits)}</tr><tr><th>ALT</th>${cells(fourDigits)}</tr></table>`;
    const before = host.innerHTML;
    maskTree(host, wardOf(BIRTH_DAYS));
    expect(host.innerHTML).toBe(before);
    // within one cell the same numbers are a birth date
    host.innerHTML = `<table><tr>${BIRTH_DAYS.map((b) => `<td>${b.day} ${MONTHS[b.month - 1]} ${b.year}</td>`).join('')}</tr></table>`;
    maskTree(host, wardOf(BIRTH_DAYS));
    expect([...host.querySelectorAll('td')].map((td) => td.textContent)).toEqual(BIRTH_DAYS.map(() => '****-**-**'));
  });
});

describe('readBirthDay', () => {
  const now = new Date(2026, 2, 12);
  it.each([
    '1961-3-3',
    '1961-03-03T00:00:00Z',
    '1961/03/03',
    '3.3.1961',
    '03-03-61',
    '3 Mart 1961',
    "3 Mart '61",
    'Mar 3, 1961',
    '3.III.1961',
    '1961 Mart 3',
    '19610303',
  ])('reads %s', (text) => {
    expect(readBirthDay(text, now)).toEqual({ year: 1961, month: 3, day: 3 });
  });

  // what the records write around a stored day, each where it may stand: any form takes a weekday, a time, an age
  // or note in brackets and a closing dot; an ISO day takes a zone of its own; a compact day a time glued to it
  const FORMS = ['1961-03-03', '03.03.1961', '3 Mart 1961', 'Mar 3, 1961', '19610303', '03031961', '3/3/61'];
  const AROUND: [string, (day: string) => string | null][] = [
    ['a weekday after', (d) => `${d} Cuma`],
    ['a short weekday after', (d) => `${d} Cum.`],
    ['an English weekday before', (d) => `Fri, ${d}`],
    ['a time after', (d) => `${d} 00:00`],
    ['a time and a weekday after', (d) => `${d} 00:00:00 Cuma`],
    ['an age in brackets', (d) => `${d} (65)`],
    ['a closing dot', (d) => `${d}.`],
    ['a zone', (d) => (/^\d{4}-/.test(d) ? `${d}+03:00` : null)],
    ['a time glued', (d) => (/^\d{8}$/.test(d) && d.startsWith('19') ? `${d}0000` : null)],
    ['seconds glued', (d) => (/^\d{8}$/.test(d) && d.startsWith('19') ? `${d}000000` : null)],
  ];
  const decorated = FORMS.flatMap((form) =>
    AROUND.map(([rule, write]) => [rule, write(form)] as const).filter((c): c is [string, string] => c[1] !== null),
  );
  it.each(decorated)('reads a day with %s: %j', (_, text) => {
    expect(readBirthDay(text, now)).toEqual({ year: 1961, month: 3, day: 3 });
  });

  it('reads a serialised instant on the day of its offset', () => {
    const midnight = Date.UTC(1961, 2, 3) - 3 * 3600_000;
    expect(readBirthDay(`/Date(${midnight}+0300)/`, now)).toEqual({ year: 1961, month: 3, day: 3 });
    expect(readBirthDay(`/Date(${midnight})/`, now)).toEqual({ year: 1961, month: 3, day: 2 });
    expect(readBirthDay(`/Date(${Date.UTC(1961, 2, 3)})/`, now)).toEqual({ year: 1961, month: 3, day: 3 });
  });

  it.each(['31.02.1961', 'Mart 1961', '1961', '3 Marta 1961', '', '(3.3.1961)'])('reads no day in %j', (text) => {
    expect(readBirthDay(text, now)).toBeNull();
  });

  it('takes a two-digit year of this century only once it has come', () => {
    expect(readBirthDay('3.3.25', now)?.year).toBe(2025);
    expect(readBirthDay('3.3.27', now)?.year).toBe(1927);
  });
});

describe('maskTree', () => {
  it('reads a name across inline markup and paragraphs, and escaped in an address', () => {
    const host = document.createElement('div');
    host.innerHTML =
      "<p>Hasta <strong>Ayşegül</strong> Işıkçı geldi. <em>Kübra</em></p><p>Işıkçı'nın kızı; Ata<b>köy</b></p>" +
      '<a href="https://pacs.test/?q=Ay%C5%9Feg%C3%BCl%20I%C5%9F%C4%B1k%C3%A7%C4%B1" title="ayse.isikci%40hastane.test">x</a>';
    maskTree(host, PATIENTS);
    expect([...host.querySelectorAll('p')].map((p) => p.innerHTML)).toEqual([
      'Hasta <strong>Anonim Hasta</strong> geldi. <em>Anonim Hasta</em>',
      "Anonim Hasta'nın kızı; Ata<b>köy</b>",
    ]);
    expect(host.querySelector('a')!.getAttribute('href')).toBe('https://pacs.test/?q=Anonim%20Hasta');
    expect(host.querySelector('a')!.getAttribute('title')).toBe('anonim%40***');
  });

  const render = (html: string) => {
    const host = document.createElement('div');
    host.innerHTML = html;
    return host;
  };

  it("reads the report's own wording apart: a surname that is one of its words leaves it whole", () => {
    const patients: ExportPatient[] = [{ id: 'X', meta: { ad: 'Okan Hasta' } }];
    const lexicon = lexiconFor(patients);
    const host = render(
      '<header data-mask-apart=""><h1>Vizit Raporu</h1><div>Dahiliye YB • 2 hasta</div></header>' +
        '<aside><label data-mask-apart="">Hastalar (2)</label><ul><li>Okan Hasta</li></ul></aside>' +
        "<table><tr><th>Hasta</th><td>Hasta'nın</td></tr></table>",
    );
    maskTree(host, patients, lexicon);
    expect(host.querySelector('header div')!.textContent).toBe('Dahiliye YB • 2 hasta');
    expect(host.querySelector('label')!.textContent).toBe('Hastalar (2)');
    expect([...host.querySelectorAll('li')].map((li) => li.textContent)).toEqual(['Anonim Hasta']);
    // a label in one cell still names the patient in the next
    expect(host.querySelector('td')!.textContent).toBe("Anonim Hasta'nın");
  });

  it('masks a name that runs over blocks in each block, each readable', () => {
    const host = render(
      "<h2>Ayşegül Işıkçı</h2><p>Işıkçı'nın annesi aradı.</p>" +
        '<table><tr><td>Ayşegül</td><td>Işıkçı A.</td></tr></table><ul><li>Ayşegül</li><li>Işıkçı geldi</li></ul>',
    );
    maskTree(host, PATIENTS);
    expect([...host.querySelectorAll('h2, p, td, li')].map((e) => e.textContent)).toEqual([
      'Anonim Hasta',
      "Anonim Hasta'nın annesi aradı.",
      'Anonim Hasta',
      'Anonim Hasta',
      'Anonim Hasta',
      'Anonim Hasta geldi',
    ]);
    // (a word of the name that is a word of the language, alone at a line's start after the name, is read as a word:
    // "Hüseyin Sağ\nSağ alt kadranda")
    expect(
      mask("# Ayşegül Işıkçı\n\n**Işıkçı**'nın annesi\n<https://x.test/?h=Ayşegül.Işıkçı>\nAyşegül\nIşıkçı aradı"),
    ).toBe(
      "# Anonim Hasta\n\n**Anonim Hasta**'nın annesi\n<https://x.test/?h=Anonim%20Hasta>\nAnonim Hasta\nAnonim Hasta aradı",
    );
  });

  it('masks text and attribute values, never markup, and leaves the page geometry alone', () => {
    const room = '" autofocus onfocus="x()" a="';
    const patients: ExportPatient[] = [
      { id: 'A', meta: { ad: 'pl-room">', oda: room, protokolNo: '1234', doktor: 'Dr. Ata' } },
    ];
    const host = render(
      '<section class="patient pl-room" id="hasta-h1" data-section="Ata">' +
        '<span class="pl-name" title="Dr. Ata">x</span><span class="pl-room"></span>' +
        '<svg viewBox="0 0 800 200"><path d="M 10 12.34 L 800 20"/><circle cx="12.34"/>' +
        '<g data-tl-bar="Ataköy · 1234"></g></svg>' +
        '<a href="#hasta-h1">‹</a><a href="mailto:x@y.z?subject=1234">m</a>' +
        '<img src="data:image/png;base64,AB1234cd"></section>',
    );
    host.querySelector('.pl-name')!.textContent = 'pl-room"> · Dr. Ata';
    host.querySelector('span.pl-room')!.textContent = room;
    host.querySelector('section')!.append('Ata', 'köy');
    maskTree(host, patients);
    expect(host.querySelector('.pl-name')!.textContent).toBe('Anonim Hasta · Anonim Hekim');
    expect(host.querySelector('.pl-name')!.getAttribute('title')).toBe('Anonim Hekim');
    expect(host.querySelector('section')!.getAttribute('data-section')).toBe('Anonim Hekim');
    expect(host.querySelector('g')!.getAttribute('data-tl-bar')).toBe('Ataköy · ****');
    // the text React wrote in two pieces is one word that merely begins with the name
    expect(host.querySelector('section')!.textContent).toMatch(/mAtaköy$/);
    expect(host.querySelector('path')!.getAttribute('d')).toBe('M 10 12.34 L 800 20');
    expect(host.querySelector('circle')!.getAttribute('cx')).toBe('12.34');
    expect(host.querySelector('section')!.className).toBe('patient pl-room');
    expect(host.querySelector('a')!.getAttribute('href')).toBe('#hasta-h1');
    expect(host.querySelector('a[href^="mailto"]')!.getAttribute('href')).toBe('mailto:x@y.z?subject=****');
    expect(host.querySelector('img')!.getAttribute('src')).toBe('data:image/png;base64,AB1234cd');
    // written out and read back, the room is still text and nothing gained an attribute
    const back = render(host.innerHTML);
    expect(back.querySelector('span.pl-room')!.textContent).toBe(room);
    const names = [...back.querySelectorAll('*')].flatMap((e) => [...e.attributes].map((a) => a.name));
    expect(names.filter((n) => n.startsWith('on') || n === 'autofocus' || n === 'a')).toEqual([]);
  });
});
