// Laboratory results: merging repeated results into one row with a history, finding the panel tests, the
// reference-range classification, the cut of the history at a long gap, and the screening splits.

import { dayNumber, minuteKey } from './dates';
import { readResult } from './resultReading';
import { nameKey } from './text';
import { fold, plainFold } from './turkish';
import type { HistoryEntry, LabResult } from './types';
import { converted, countsWhole, sameUnit, unitFactor } from './units';

export const LAB_PANEL = ['CRP', 'WBC', 'NEU#', 'LYM#', 'PLT', 'Procalcitonin', 'Kreatinin', 'e-GFR', 'ALT', 'LDH'];
export const HISTORY_COLUMNS = 10;

export interface MergedLab extends LabResult {
  history: HistoryEntry[];
  // the date of a result newer than the current one and still awaited
  awaited?: string;
}

// Newest first by minute key (stable); each date is read once, not once per comparison.
function newestFirst<T extends { tarih: string }>(items: T[]): T[] {
  const keyed = items.map((item, i) => ({ item, key: minuteKey(item.tarih), i }));
  keyed.sort((a, b) => b.key - a.key || a.i - b.i);
  return keyed.map((k) => k.item);
}

// The kind of specimen a result was measured in, as its tube, its name or its unit tells: blood (the tubes
// "Biyokimya", "Acil Biyokimya", "Hemogram", "Kırmızı Kapaklı Boş Tüp", … and unnamed ones) or a body fluid. Glucose
// in urine or CSF is another test than glucose in blood, whatever they are named. Words are matched from their start,
// in the folded text (the tube, then the name) without Turkish letters; "asit" is the fluid only as a tube or a
// qualifier ("Lökosit (Asit)", not "Ürik asit"); a count per high- or low-power field is of urine sediment; CSF by
// its letters as written: "BOS" in capitals (not "boş", not "BOS TÜP"), "beyin omurilik", "CSF".
const SPECIMENS: [string, RegExp][] = [
  ['idrar', /(?<!\p{L})(?:idrar|urin|spot(?!\p{L}))/u],
  ['bos', /(?<!\p{L})(?:beyin omurilik|csf(?!\p{L}))/u],
  ['plevra', /(?<!\p{L})(?:plevr|pleural)/u],
  ['periton', /(?<!\p{L})(?:periton|asit sivi|assit)|(?:^|[(,\-–—/]\s*)asit(?!\p{L})/u],
  ['sinovyal', /(?<!\p{L})(?:sinovyal|eklem sivi)/u],
  ['perikard', /(?<!\p{L})perikard/u],
  ['gaita', /(?<!\p{L})(?:gaita|diski|stool)/u],
  ['balgam', /(?<!\p{L})(?:balgam|sputum)/u],
  ['bal', /(?<!\p{L})(?:bal(?!\p{L})|bronkoalveol)/u],
  ['dren', /(?<!\p{L})(?:dren|drain)/u],
  ['sivi', /(?<!\p{L})(?:vucut sivi|body fluid)/u],
];
const CSF = /(?<!\p{L})BOS(?!\p{L})(?!\s*(?:T[ÜU]P|t[üu]p))/u;
const FIELD_COUNT = /\/?[hl]pf$/;

export function specimenOf(r: Pick<LabResult, 'tup' | 'tetkikAdi' | 'birim'>): string {
  const t = `${plainFold(r.tup ?? '')}\n${plainFold(r.tetkikAdi)}`;
  const found = SPECIMENS.find(([, re]) => re.test(t))?.[0];
  if (found) return found;
  if (FIELD_COUNT.test(plainFold(r.birim ?? '').replace(/\s+/g, ''))) return 'idrar';
  return CSF.test(`${r.tup ?? ''} ${r.tetkikAdi}`) ? 'bos' : '';
}

// Qualifiers a laboratory adds to a test's name for the way it was ordered or measured: "CRP (Acil)", "CRP - Acil",
// "Acil CRP", "CRP (STAT)", "CRP (Kantitatif)"; for the blood it was measured in: "Kreatinin, serum", "Kreatinin
// (Serum)", "Serum kreatinin", "Kreatinin (Kan)"; and, in brackets or after a comma or dash, the method of its
// analyser: "CRP (Türbidimetrik)", "CRP (İmmünoturbidimetrik)", "Kreatinin (Jaffe)", "Kreatinin (Enzimatik)", "ALT
// (IFCC)", "Prokalsitonin (ECLIA)", several in one bracket too ("(Acil, Türbidimetrik)"). The same test, one series
// (values in a unit no known factor turns into the series' stay apart; a body fluid named in the test is another
// specimen, see specimenOf). "Kan" stands alone only in brackets or after a comma or dash ("Kan şekeri" is a name
// of its own). Whole blood is a qualifier only of the blood counts ("Lökosit (Tam kan)"), which are counted in
// nothing else: a chemistry test in whole blood is measured otherwise, often another measure ("Kalsiyum (Tam kan)"
// is the ionised calcium of a blood gas). A high-sensitivity assay ("CRP (hs)") reports another range: another test.
const QUALIFIER = String.raw`(?:acil|stat|urgent|cito|ivedi|kantitatif|quantitative|serum|plazma|plasma)`;
// (an equation is how an estimate was reached: "e-GFR (CKD-EPI)" is the e-GFR; one of a creatinine clearance in
// mL/dk is kept apart by its unit)
// (the method's noun as its adjective: "Nefelometri", "Türbidimetri", "Lateks Türbidimetri"; a count by impedance or
// by optics; a creatinine "IDMS izlenebilir", an ALT "P5P ile")
const METHOD = String.raw`(?:ckd-?epi(?:\s*\(?(?:19|20)\d\d\)?)?|mdrd|(?:lateks\s+|latex\s+)?(?:imm?uno)?(?:turbidimetri|nefelometri|nephelometri)(?:k|c)?|lateks|latex|empedans|impedans|impedance|optik|optical|idms(?:\s+(?:izlenebilir|traceable))?|kinetik|kinetic|enzimatik|enzymatic|(?:kompanse\s+|compensated\s+)?jaffe(?:\s+kinetik)?|kolorimetrik|colorimetric|(?:spektro)?fotometrik|(?:spectro)?photometric|ifcc|(?:elektro)?kemil[uü]minesans|(?:electro)?chemiluminescen(?:ce|t)|eclia|ecl|clia|cmia|elfa|elisa|eia|immunoassay|imm[uü]noassay|otomatik|automated|p5p'?\s*(?:siz|li|suz|lu|ile|with|without)?)`;
const BLOOD = String.raw`(?:${QUALIFIER}|${METHOD}|kan)`;
const QUALIFIED = [
  new RegExp(String.raw`\s*[([]\s*${BLOOD}(?:\s*[,;/]\s*${BLOOD})*\s*[)\]]`, 'g'),
  new RegExp(String.raw`\s*[,\-–—/]\s*${BLOOD}$`),
  new RegExp(String.raw`^${QUALIFIER}\s+(?=\S)`),
  new RegExp(String.raw`(?<=\S)\s+${QUALIFIER}$`),
];
const WHOLE_BLOOD = [/\s*[([]\s*tam kan\s*[)\]]/g, /\s*[,\-–—/]\s*tam kan$/];
const BLOOD_COUNTS = ['WBC', 'NEU#', 'LYM#', 'PLT'];

// The names a panel test is written under besides its own, Turkish and English: one table for the panel row, the
// series of the table and the chart's list. A name here is the panel test in every writing the other names have
// (case, Turkish letters, qualifiers). Only names of the one measure: "Nötrofil" alone may be the percentage.
const TEST_NAMES: Record<string, string[]> = {
  CRP: ['C-Reaktif Protein', 'C Reaktif Protein', 'C-Reactive Protein'],
  WBC: ['Lökosit', 'Lökosit sayısı', 'Beyaz küre', 'White Blood Cell', 'White Blood Cells', 'White Blood Cell Count'],
  // (an analyser's "NE#", "LY#"; "Nötrofil (#)", "Nötrofil (Mutlak)" are "Nötrofil#")
  'NEU#': ['Nötrofil#', 'Nötrofil sayısı', 'Mutlak nötrofil sayısı', 'NEUT#', 'NE#', 'ANC'],
  'LYM#': ['Lenfosit#', 'Lenfosit sayısı', 'Mutlak lenfosit sayısı', 'LYMPH#', 'LY#'],
  PLT: ['Trombosit', 'Trombosit sayısı', 'Platelet'],
  // "PCT" alone is the plateletcrit of a blood count (in %), never procalcitonin
  Procalcitonin: ['Prokalsitonin', 'Prokalsitonin (PCT)'],
  Kreatinin: ['Creatinine'],
  // ("GFR (CKD-EPI)": a GFR by an equation is the estimate)
  'e-GFR': ['eGFR', 'Tahmini GFR', 'GFR'],
  ALT: ['SGPT', 'GPT', 'ALAT', 'Alanin aminotransferaz'],
  LDH: ['Laktat dehidrogenaz', 'Laktik dehidrogenaz', 'Lactate dehydrogenase', 'LD'],
  // not a panel test: the international normalised ratio is of the prothrombin time, however it is named
  INR: ['PT-INR', 'PT INR', 'PT/INR', 'INR (PT)'],
};

// A count or a share written in brackets or in words: "Nötrofil (#)", "Nötrofil (Mutlak)", "Lenfosit (abs)",
// "Mutlak nötrofil", "Lenfosit mutlak sayısı", "Nötrofil (%)".
const COUNT_SIGN = /\s*[([]\s*(?:#|mutlak|abs|absolute|sayi|sayisi)\s*[)\]]/;
const COUNT_WORDS = /(?:^|\s+)(?:mutlak|absolute|abs\.?)(?:\s+sayi(?:si)?)?(?=\s|$)/;
const SHARE_SIGN = /\s*[([]\s*%\s*[)\]]/;

function withCountSign(n: string): string {
  return n
    .replace(COUNT_SIGN, '#')
    .replace(SHARE_SIGN, '%')
    .replace(/\s+(?=[#%])/g, '')
    .replace(/#+/g, '#');
}

// "Mutlak nötrofil sayısı", "Lenfosit mutlak": the count, after its qualifiers are gone
function withCountWords(n: string): string {
  if (!COUNT_WORDS.test(n)) return n;
  return `${n
    .replace(COUNT_WORDS, '')
    .replace(/\s+sayi(?:si)?$/, '')
    .replace(/#$/, '')
    .trim()}#`;
}

function plainTestName(name: string): string {
  // "Nötrofil #", "NEU #": the count sign belongs to the name
  let n = withCountSign(nameKey(name));
  for (const q of QUALIFIED) n = n.replace(q, '');
  n = n.trim();
  let counted = n;
  for (const q of WHOLE_BLOOD) counted = counted.replace(q, '');
  counted = withCountWords(counted.trim());
  n = withCountWords(n);
  return counted !== n && countNames().has(counted) ? counted : n;
}

// the folded names of the blood counts, each written under any of its names
let COUNT_NAMES: Set<string> | null = null;
const countNames = () => (COUNT_NAMES ??= new Set(BLOOD_COUNTS.flatMap((p) => namesOf(p)).map(plainTestName)));

// the folded name of each written name → the folded panel name
const SYNONYMS = new Map<string, string>();
for (const [panel, names] of Object.entries(TEST_NAMES)) {
  for (const n of names) SYNONYMS.set(plainTestName(n), plainTestName(panel));
}

// The names a test is known by: the panel test's own and those of the table.
export function namesOf(panelName: string): string[] {
  return [panelName, ...(TEST_NAMES[panelName] ?? [])];
}

// The name a test is known by: the shared folding of names, without the qualifiers of how it was ordered or of the
// blood it was measured in, a name of the table as its panel test's.
export function testName(name: string, birim?: string): string {
  const byUnit = procalcitoninByUnit(name, birim);
  if (byUnit !== null) return byUnit;
  const n = plainTestName(name);
  const known = SYNONYMS.get(n);
  if (known !== undefined) return known;
  // one test under two of its names: "ALT/SGPT", "SGPT/ALT" (not a ratio of two tests: "BUN/Kreatinin")
  const parts = n.split('/').map((p) => p.trim());
  if (parts.length === 2 && parts.every((p) => p !== '')) {
    const [a, b] = parts.map((p) => SYNONYMS.get(plainTestName(p)) ?? plainTestName(p));
    if (a === b) return a;
  }
  return n;
}

// "PCT" is the plateletcrit of a blood count (in %); in a mass concentration ("PCT 9,8 ng/mL", "PCT (ECLIA)" in ng/mL)
// it is the procalcitonin.
const MASS_CONCENTRATION = /^(?:ng|pg|µg|μg|ug|mcg)\/(?:ml|l|dl)$/;
function procalcitoninByUnit(name: string, birim?: string): string | null {
  if (!birim || !MASS_CONCENTRATION.test(foldUnit(birim)) || plainTestName(name) !== 'pct') return null;
  return testName('Procalcitonin');
}

// A long history repeats a few names, tubes and units thousands of times: each is folded once.
function memo(f: (s: string) => string): (s: string) => string {
  const seen = new Map<string, string>();
  return (s) => {
    let v = seen.get(s);
    if (v === undefined) {
      if (seen.size > 10_000) seen.clear();
      seen.set(s, (v = f(s)));
    }
    return v;
  };
}
const testKey = memo((tupNameUnit) => {
  const [tup, name, birim] = tupNameUnit.split('\u0000');
  return `${specimenOf({ tup, tetkikAdi: name, birim })}\u0000${testName(name, birim)}`;
});
// A name ending in an abbreviation in brackets: "C-Reaktif Protein (CRP)", "Sodyum (Na)".
const BRACKETED = /^.+?\s*\(([^()]+)\)$/;
const abbreviationKey = memo((key) => {
  const [specimen, name] = key.split('\u0000');
  const m = BRACKETED.exec(name);
  return m ? `${specimen}\u0000${testName(m[1])}` : '';
});
// The name before a bracket that holds its own abbreviation ("Sodyum (Na)", "Hemoglobin (HGB)", "Procalcitonin
// (PCT)", "Aspartat aminotransferaz (AST)"): the letters of the abbreviation are the name's own, first letter first and
// in order, or its element's symbol. What else a bracket holds is another test or a qualifier: "Bilirubin (D)",
// "Troponin T (hs)", "Hemoglobin (A1c)", "Kalsiyum (iyonize)", "Kolesterol (HDL)".
const ELEMENTS: Record<string, RegExp> = {
  na: /^(?:sodyum|sodium|natrium)/,
  k: /^(?:potasyum|potassium|kalium)/,
  ca: /^(?:kalsiyum|calcium)/,
  cl: /^(?:klor|chlor)/,
  p: /^(?:fosfor|fosfat|phosph)/,
  fe: /^(?:demir|iron)/,
  zn: /^(?:cinko|zinc)/,
  cu: /^(?:bakir|copper)/,
};
function ownAbbreviation(bare: string, abbreviation: string): boolean {
  // (a Latin "c" is a Turkish "k": "Hematokrit (HCT)")
  const symbol = abbreviation.replace(/[^\p{L}]/gu, '');
  const a = symbol.replace(/c/g, 'k');
  const name = bare.replace(/[^\p{L}]/gu, '').replace(/c/g, 'k');
  if (a === '' || /\d/.test(abbreviation) || a.length > 5 || name.length <= a.length) return false;
  if (ELEMENTS[symbol]?.test(bare)) return true;
  if (a[0] !== name[0]) return false;
  let at = 0;
  for (const c of a) {
    at = name.indexOf(c, at) + 1;
    if (at === 0) return false;
  }
  return true;
}
const ownNameKey = memo((key) => {
  const [specimen, name] = key.split('\u0000');
  const m = /^(.+?)\s*\(([^()]+)\)$/.exec(name);
  return m && ownAbbreviation(m[1], m[2]) ? `${specimen}\u0000${testName(m[1])}` : '';
});
// The name a panel test is looked up by: a name ending in a panel test's abbreviation is that test.
const panelKey = memo((name) => {
  const n = testName(name);
  const inBrackets = BRACKETED.exec(n)?.[1];
  const abbreviation = inBrackets === undefined ? undefined : testName(inBrackets);
  return abbreviation !== undefined && PANEL_KEYS.includes(abbreviation) ? abbreviation : n;
});
const foldUnit = memo((birim) => plainFold(birim).replace(/\s+/g, ''));
const unitOf = (r: LabResult) => foldUnit(r.birim ?? '');

// The results of one test: the same name (any case, spacing or keyboard) in the same kind of specimen, whatever tube
// or panel they came in, in units a known factor turns into one another (CRP in mg/L and in mg/dL: one series).
// Values in a unit no factor turns into the others' stay apart, each a series of its own; a result without a unit
// joins the newest series with a unit.
// A name ending in an abbreviation in brackets is the test of that name when another result of the list is named so,
// or when it is a panel test's ("C-Reaktif Protein (CRP)" beside "CRP"); and it is the test named before the bracket
// when the bracket holds that name's own abbreviation and another result is named so ("Sodyum (Na)" beside "Sodyum").
function sameTestGroups(results: LabResult[]): LabResult[][] {
  const keys = results.map((r) => testKey(`${r.tup ?? ''}\u0000${r.tetkikAdi}\u0000${r.birim ?? ''}`));
  const named = new Set(keys);
  const byTest = new Map<string, LabResult[]>();
  for (let i = 0; i < results.length; i++) {
    const r = results[i];
    let key = keys[i];
    const short = abbreviationKey(key);
    const own = ownNameKey(key);
    if (own && named.has(own)) key = own;
    else if (short && (named.has(short) || PANEL_KEYS.includes(short.slice(short.indexOf('\u0000') + 1)))) key = short;
    const g = byTest.get(key);
    if (g) g.push(r);
    else byTest.set(key, [r]);
  }
  const out: LabResult[][] = [];
  for (const group of byTest.values()) {
    const units = new Set(group.map(unitOf).filter((u) => u !== ''));
    if (units.size <= 1) {
      out.push(group);
      continue;
    }
    // each unit, newest first, joins the first series whose unit it turns into
    const test = testName(group[0].tetkikAdi, group[0].birim);
    const series: { unit: string; members: LabResult[] }[] = [];
    const seriesOf = (unit: string) => series.find((x) => unitFactor(unit, x.unit, test) !== null);
    for (const r of newestFirst(group)) {
      const unit = r.birim?.trim() ?? '';
      if (unit !== '' && !seriesOf(unit)) series.push({ unit, members: [] });
    }
    for (const r of group) {
      const unit = r.birim?.trim() ?? '';
      (unit === '' ? series[0] : seriesOf(unit)!).members.push(r);
    }
    out.push(...series.map((x) => x.members));
  }
  return out;
}

// The factor that turns an earlier value of a row into the row's unit: 1 when it was written in the row's unit (or
// without one), null when no factor is known.
export function historyFactor(lab: Pick<MergedLab, 'tetkikAdi' | 'birim'>, h: HistoryEntry): number | null {
  if (!h.birim || !lab.birim) return 1;
  return unitFactor(h.birim, lab.birim, testName(lab.tetkikAdi, lab.birim));
}

// The same list is merged for the table and for the chart: the answer is kept per list.
const mergedCache = new WeakMap<LabResult[], MergedLab[]>();

// `mergeLabResults`: one row per test, the newest result with a value current and the rest its history (of a group,
// the ten newest dated values: the table's columns and the chart's points; values whose date cannot be read follow
// them, never dropped). A result still awaited that is newer than the current one is named on the row.
export function mergeLabResults(results: LabResult[]): MergedLab[] {
  let merged = mergedCache.get(results);
  if (!merged) mergedCache.set(results, (merged = mergeUncached(results)));
  return merged;
}

function mergeUncached(results: LabResult[]): MergedLab[] {
  return sameTestGroups(results).map(mergeGroup);
}

interface Entry {
  sonuc: string;
  tarih: string;
  owner: LabResult;
  own: boolean;
  key: number;
  accepted: number;
  i: number;
}

const hasValue = (sonuc: string) => sonuc.trim() !== '';

// Newest first by the minute of each value; of one minute (two tubes drawn together), the result accepted later by
// the laboratory, then the one listed first.
function byNewest(a: Entry, b: Entry): number {
  return b.key - a.key || b.accepted - a.accepted || a.i - b.i;
}

function mergeGroup(group: LabResult[]): MergedLab {
  const entries: Entry[] = [];
  for (const r of group) {
    const accepted = minuteKey(r.kabulTarihi);
    entries.push({ sonuc: r.sonuc, tarih: r.tarih, owner: r, own: true, key: minuteKey(r.tarih), accepted, i: 0 });
    for (const h of r.onceki ?? []) {
      entries.push({
        sonuc: h.sonuc,
        tarih: h.tarih,
        owner: r,
        own: false,
        key: minuteKey(h.tarih),
        accepted: 0,
        i: 0,
      });
    }
  }
  entries.forEach((e, i) => (e.i = i));
  entries.sort(byNewest);
  const current =
    entries.find((e) => e.key !== 0 && hasValue(e.sonuc)) ?? entries.find((e) => hasValue(e.sonuc)) ?? entries[0];
  const awaited = entries.find((e) => e.key > current.key && !hasValue(e.sonuc));
  // one value once: the same value at the same minute (or under the same unread date) repeated by another member
  const seen = new Set<string>([`${current.key || current.tarih}\u0000${current.sonuc.trim()}`]);
  const dated: HistoryEntry[] = [];
  const undated: HistoryEntry[] = [];
  const owners = new Map<HistoryEntry, LabResult>();
  const full = group.length > 1 ? HISTORY_COLUMNS : Infinity;
  for (const e of entries) {
    // past the ten newest dated values of a group only the undated ones (sorted last) are still taken
    if (e === current || !hasValue(e.sonuc) || (e.key !== 0 && dated.length >= full)) continue;
    const k = `${e.key || e.tarih}\u0000${e.sonuc.trim()}`;
    if (seen.has(k)) continue;
    seen.add(k);
    const h = { sonuc: e.sonuc, tarih: e.tarih };
    owners.set(h, e.owner);
    (e.key === 0 ? undated : dated).push(h);
  }
  const history = [...dated, ...undated];
  // the row's unit: its current value's, else the newest written with one; an earlier value in another unit keeps
  // its own
  const unit =
    current.owner.birim?.trim() ||
    newestFirst(group)
      .find((r) => unitOf(r) !== '')
      ?.birim?.trim();
  if (unit) {
    for (const h of history) {
      const owner = owners.get(h);
      const own = owner?.birim?.trim();
      if (!own || sameUnit(own, unit)) continue;
      h.birim = own;
      const range = owner?.referansAralik?.trim();
      if (range) h.referansAralik = range;
    }
  }
  const merged: MergedLab = { ...current.owner, sonuc: current.sonuc, tarih: current.tarih, history };
  if (unit) merged.birim = unit;
  if (!current.own) delete merged.kabulTarihi;
  if (awaited) merged.awaited = awaited.tarih;
  return merged;
}

// How a name goes on from one of a panel test's names: 'qualified' by what follows in brackets or after a comma
// ("CRP (hs)", "Kreatinin (enzimatik)", "Kreatinin, idrar": the test measured so, or in a body fluid), 'continued'
// by another word, after brackets too ("Kreatinin klerensi", "Prokalsitonin (PCT) Kontrol": another test), or not
// at all.
function goesOn(name: string, key: string): 'qualified' | 'continued' | null {
  let how: 'qualified' | 'continued' | null = null;
  for (const p of writtenAs(key)) {
    if (!name.startsWith(p)) continue;
    const rest = name.slice(p.length);
    if (/^,/.test(rest) || /^(?:\s*\([^()]*\))+$/.test(rest)) return 'qualified';
    if (/^\s/.test(rest)) how = 'continued';
  }
  return how;
}
const writtenAs = (key: string): string[] => [key, ...[...SYNONYMS].filter(([, k]) => k === key).map(([n]) => n)];
const beginsWith = (name: string, key: string) => goesOn(name, key) !== null;

// The results standing for a panel test: those named as the panel test (by the name a test is known by:
// "KREATİNİN", "CRP (Acil)", "Lökosit") or so with how it was measured ("<panel> (…)", "<panel>, …"), never one
// whose name goes on with another word ("Lökosit esteraz", "Kreatinin klerensi": other tests); a blood result
// before a body fluid's, then one with a value before one awaited, then the newest, then one named as the panel
// test. Every series of blood stands (CRP in a unit no factor turns into the other's, "CRP (hs)" beside "CRP": no
// value hidden); a body fluid's only when there is none.
export function findPanelTests<
  T extends { tetkikAdi: string; sonuc?: string; tarih?: string; tup?: string; birim?: string },
>(results: T[], panelName: string): T[] {
  const p = panelKey(panelName);
  const ranked = results
    .map((r, i) => {
      const k = procalcitoninByUnit(r.tetkikAdi, r.birim) ?? panelKey(r.tetkikAdi);
      const how = k === p ? 'exact' : goesOn(k, p);
      const blood = specimenOf(r) === '';
      const rank = [blood ? 1 : 0, hasValue(r.sonuc ?? '') ? 1 : 0, minuteKey(r.tarih ?? ''), how === 'exact' ? 1 : 0];
      return { r, i, how, blood, rank };
    })
    .filter((n) => n.how === 'exact' || n.how === 'qualified')
    .sort((a, b) => {
      const d = a.rank.findIndex((x, k) => x !== b.rank[k]);
      return d < 0 ? a.i - b.i : b.rank[d] - a.rank[d];
    });
  if (ranked.length === 0) return [];
  return ranked[0].blood ? ranked.filter((n) => n.blood).map((n) => n.r) : [ranked[0].r];
}

// The result standing for a panel test: the first of findPanelTests.
export function findPanelTest<
  T extends { tetkikAdi: string; sonuc?: string; tarih?: string; tup?: string; birim?: string },
>(results: T[], panelName: string): T | undefined {
  return findPanelTests(results, panelName)[0];
}

// The panel position of a test name (exact names before prefixed ones); names outside the panel come after it.
const PANEL_KEYS = LAB_PANEL.map((p) => testName(p));

// The name a test is shown by: the panel's name when the laboratory's is the same test written otherwise
// ("KREATİNİN", "CRP (Acil)"), else the laboratory's own ("CRP (hs)", "Kreatinin, serum", "Glukoz").
export function shownName(name: string, birim?: string): string {
  const i = PANEL_KEYS.indexOf(procalcitoninByUnit(name, birim) ?? panelKey(name));
  return i >= 0 ? LAB_PANEL[i] : name;
}

export function panelPosition(name: string, birim?: string): number {
  const n = procalcitoninByUnit(name, birim) ?? panelKey(name);
  const exact = PANEL_KEYS.indexOf(n);
  if (exact >= 0) return exact;
  const prefixed = PANEL_KEYS.findIndex((p) => beginsWith(n, p));
  return prefixed >= 0 ? prefixed : LAB_PANEL.length;
}

// ---- numbers as the laboratory writes them ----

// How a laboratory writes its numbers: with the decimal comma and the thousands dot ("12,5", "1.250"), as Turkish
// laboratories do, or with the decimal point and the thousands comma ("12.5", "1,250"); 'unclear' when its texts
// show both. ' spaced' when its texts show thousands grouped by spaces beyond doubt (a number of two groups or more:
// "1 250 000", or one in its reference range: "3 500 - 10 000"): only then is a number of one spaced group ("1 250")
// a thousands grouping; elsewhere it may as well be two numbers ("138 142") or a lost superscript ("8 103/µL").
type Separators = 'comma' | 'point' | 'unclear';
export type NumberStyle = Separators | `${Separators} spaced`;

type Separator = '.' | ',';

// One number as written: read whole, with the separator it shows to be its decimal one (null when it shows none),
// or `either` when one separator is followed by exactly three digits after one to three digits ("1.250", "12,500"):
// that may be a thousands group or three decimals, and only the style of its laboratory tells.
// `spaced`: the number of space-grouped thousands it shows.
type Written =
  | { value: number; decimal: Separator | null; spaced?: number }
  | { either: Separator; grouped: number; decimal: number };

const GROUPED = /^[1-9]\d{0,2}(?:([.,])\d{3})(?:\1\d{3})*$/;
const other = (sep: Separator): Separator => (sep === '.' ? ',' : '.');

// Thousands grouped by a space (also a no-break or a thin one): "1 250", "12 500,5". The separator after the groups,
// if any, is the decimal one.
const SPACE = '[ \u00a0\u202f]';
const SPACED = new RegExp(`^(\\d{1,3}(?:${SPACE}\\d{3})+)(?:([.,])(\\d+))?$`);

function readWritten(token: string): Written | null {
  const spaced = SPACED.exec(token);
  if (spaced) {
    const whole = spaced[1].replace(/\D/g, '');
    const sep = (spaced[2] ?? null) as Separator | null;
    const groups = spaced[1].split(new RegExp(SPACE)).length - 1;
    return { value: Number(sep ? `${whole}.${spaced[3]}` : whole), decimal: sep, spaced: groups };
  }
  const seps = token.replace(/\d/g, '') as string;
  if (seps === '') return { value: Number(token), decimal: null };
  if (seps.length === 1) {
    const sep = seps as Separator;
    const [whole, part] = token.split(sep);
    const decimal = Number(`${whole}.${part}`);
    if (part.length === 3 && /^[1-9]\d{0,2}$/.test(whole))
      return { either: sep, grouped: Number(whole + part), decimal };
    return { value: decimal, decimal: sep };
  }
  const last = seps[seps.length - 1] as Separator;
  // the same separator throughout groups thousands ("1.250.000"), and only in groups of three
  if (!seps.includes(other(last))) {
    return GROUPED.test(token) ? { value: Number(token.replace(/[.,]/g, '')), decimal: other(last) } : null;
  }
  // both: the last is the decimal one, the others group the whole part ("1.250,5", "1,250.5")
  const at = token.lastIndexOf(last);
  const whole = token.slice(0, at);
  if (whole.includes(last) || !GROUPED.test(whole)) return null;
  return { value: Number(`${whole.replace(/[.,]/g, '')}.${token.slice(at + 1)}`), decimal: last };
}

// A number as written: its digits with their separators, thousands grouped by spaces among them.
const NUMBER = `(?:\\d{1,3}(?:${SPACE}\\d{3})+(?:[.,]\\d+)?(?![.,]?\\d)|\\d+(?:[.,]\\d+)*)`;
// A flag some laboratories write before an abnormal value: "H 152", "L 2,1", "HH 7,2", "(*) 450", "* 450", "↑ 152"
// ("Y"/"D" for "yüksek"/"düşük", "K" for "kritik"; "HL", "LH" are none). A letter flag stands apart from the number;
// the value's colour is its range's.
const LETTER_FLAG = String.raw`(?:HH|LL|H|L|Y|D|K)`;
const FLAG = String.raw`(?:\(\s*(?:\*{1,3}|${LETTER_FLAG}|!)\s*\)|\*{1,3}|[↑↓]|!|${LETTER_FLAG}(?=\s))`;
const LEADING = new RegExp(String.raw`^\s*(?:${FLAG}\s*)?([<>≤≥])?\s*([+-])?(${NUMBER})`);
const NUMBERS = new RegExp(NUMBER, 'g');

// The style the texts of one test show: its values' leading numbers and every number of its reference range. A
// laboratory that shows neither separator as a decimal one is read as Turkish laboratories write.
export function numberStyle(values: Iterable<string>, range?: string): NumberStyle {
  let comma = false;
  let point = false;
  let spaced = false;
  const note = (token: string, inRange: boolean) => {
    const w = readWritten(token);
    if (!w || !('value' in w)) return;
    if (w.decimal === ',') comma = true;
    else if (w.decimal === '.') point = true;
    if ((w.spaced ?? 0) >= (inRange ? 1 : 2)) spaced = true;
  };
  for (const v of values) {
    const m = LEADING.exec(v);
    if (m) note(m[3], false);
  }
  for (const m of (range ?? '').matchAll(NUMBERS)) note(m[0], true);
  const style: Separators = comma && point ? 'unclear' : point ? 'point' : 'comma';
  return spaced ? `${style} spaced` : style;
}

const separators = (style: NumberStyle) => style.split(' ')[0] as Separators;

// What, besides its laboratory's style, tells a thousands group from three decimals ("11.400"): `whole`, the value
// counts single things (cells per µL), which have no decimals; `size`, the size of the other values of its row, in
// the value's unit (null when none is known).
interface Beside {
  whole: boolean;
  size: () => number | null;
}

function numberIn(token: string, style: NumberStyle, beside?: Beside): number | null {
  const w = readWritten(token);
  if (!w) return null;
  if ('value' in w) return w.spaced === 1 && !style.endsWith(' spaced') ? null : w.value;
  if (beside?.whole) return w.grouped;
  if (separators(style) !== 'unclear')
    return (w.either === '.') === (separators(style) === 'comma') ? w.grouped : w.decimal;
  const size = beside?.size() ?? null;
  return size === null ? null : nearerInSize(w.grouped, w.decimal, size);
}

// Of a thousands group and three decimals (a thousand times apart), the one of the size of the other values: only
// when it lies at least ten times nearer to their size than the other does (by ratio), else neither.
function nearerInSize(grouped: number, decimal: number, size: number): number | null {
  if (!(size > 0)) return null;
  const away = (v: number) => Math.abs(Math.log10(v / size));
  const [g, d] = [away(grouped), away(decimal)];
  if (Math.abs(g - d) < 1) return null;
  return g < d ? grouped : decimal;
}

export interface LabNumber {
  value: number;
  // "> 200", "<0,05": the value lies beyond this number
  bound: '<' | '>' | null;
}

// The number a result text starts with, read in its laboratory's style, with the bound written before it; null
// when it starts with none, or with one its style leaves undecided.
export function readLabNumber(text: string, style: NumberStyle = 'comma', beside?: Beside): LabNumber | null {
  const m = LEADING.exec(text);
  if (!m) return null;
  const n = numberIn(m[3], style, beside);
  if (n === null) return null;
  const bound = m[1] === undefined ? null : m[1] === '<' || m[1] === '≤' ? '<' : '>';
  return { value: m[2] === '-' ? -n : n, bound };
}

export interface Range {
  low: number | null;
  high: number | null;
}

const NUM = `(${NUMBER})`;
const UPPER = new RegExp(String.raw`^[<≤]\s*${NUM}`);
const LOWER = new RegExp(String.raw`^[>≥]\s*${NUM}`);
// each bound with its sign, either in brackets: "0-5", "-2 - +2", "(-2)-(+2)", "-5 – -1"
const SIGNED = String.raw`\(?\s*([+-]?)\s*${NUM}\s*\)?`;
const BETWEEN = new RegExp(String.raw`^${SIGNED}\s*[-–—]\s*${SIGNED}`);

// A reference range read in the style of its test; a bound its style leaves undecided leaves the range unread.
export function parseRange(range: string | undefined, style: NumberStyle = 'comma', beside?: Beside): Range | null {
  const r = (range ?? '').trim();
  const num = (t: string) => numberIn(t, style, beside);
  let m: RegExpExecArray | null;
  if ((m = UPPER.exec(r))) {
    const high = num(m[1]);
    return high === null ? null : { low: null, high };
  }
  if ((m = LOWER.exec(r))) {
    const low = num(m[1]);
    return low === null ? null : { low, high: null };
  }
  if ((m = BETWEEN.exec(r))) {
    const [low, high] = [num(m[2]), num(m[4])];
    if (low === null || high === null) return null;
    return { low: m[1] === '-' ? -low : low, high: m[3] === '-' ? -high : high };
  }
  return null;
}

// The style of one test's values and range (the row's and the chart's), read once per merged row.
const styleCache = new WeakMap<object, NumberStyle>();

export function labStyle(lab: Pick<MergedLab, 'sonuc' | 'referansAralik' | 'history'>): NumberStyle {
  let style = styleCache.get(lab);
  if (!style) {
    // (the ranges earlier values in another unit came with are written by the same laboratories)
    const ranges = [lab.referansAralik, ...lab.history.map((h) => h.referansAralik)].filter((r) => r !== undefined);
    style = numberStyle([lab.sonuc, ...lab.history.map((h) => h.sonuc)], ranges.join(' ; '));
    styleCache.set(lab, style);
  }
  return style;
}

// ---- the values of a row

// The unit a value of a row was written in: an earlier value's own, else its row's (the current value's).
export function unitOfValue(lab: Pick<MergedLab, 'birim'>, entry: HistoryEntry): string {
  return (entry.birim ?? lab.birim ?? '').trim();
}

// The size of a row's values in its unit: the median of those read beyond doubt (turned into the row's unit), else
// of its range's bounds above zero; null when there is none.
const sizeCache = new WeakMap<object, number | null>();

function rowSize(lab: MergedLab): number | null {
  if (sizeCache.has(lab)) return sizeCache.get(lab)!;
  const style = labStyle(lab);
  const values: number[] = [];
  for (const entry of [lab, ...lab.history]) {
    const v = readLabNumber(entry.sonuc, style);
    const factor = historyFactor(lab, entry);
    if (v !== null && v.bound === null && factor !== null && v.value > 0) values.push(converted(v.value, factor));
  }
  if (values.length === 0) {
    const r = parseRange(lab.referansAralik, style);
    for (const b of [r?.low, r?.high]) if (b != null && b > 0) values.push(b);
  }
  values.sort((a, b) => a - b);
  const n = values.length;
  const size = n === 0 ? null : n % 2 === 1 ? values[(n - 1) / 2] : Math.sqrt(values[n / 2 - 1] * values[n / 2]);
  sizeCache.set(lab, size);
  return size;
}

// A value of a row (its current value or one of its history) as a number in the unit it was written in: read in the
// style of the row's texts; a value that style leaves open between a thousands group and three decimals ("11.400"
// beside "9,8" and "10.2") is settled by what its unit counts and by its size beside the row's other values, and
// stays unread (shown as written, neither coloured nor charted) where neither tells.
export function rowNumber(lab: MergedLab, entry: HistoryEntry): LabNumber | null {
  return readLabNumber(entry.sonuc, labStyle(lab), besideIn(lab, entry));
}

// What settles a number of a row written in the unit of `entry`: what that unit counts, and the row's size in it.
function besideIn(lab: MergedLab, entry: HistoryEntry): Beside {
  const factor = historyFactor(lab, entry);
  return {
    whole: countsWhole(unitOfValue(lab, entry)),
    size: () => {
      const size = rowSize(lab);
      return size === null || factor === null ? null : size / factor;
    },
  };
}

// A row's reference range, read as its values are (the table's colours and the chart's band).
export function rowRange(lab: MergedLab): Range | null {
  return parseRange(lab.referansAralik, labStyle(lab), besideIn(lab, lab));
}

// A value of a row against the range of its own unit: an earlier value written in another unit against the range it
// came with, else against its row's range (turned into its unit by the factor between them; not coloured when no
// factor is known).
export function rowClass(lab: MergedLab, entry: HistoryEntry): LabClass {
  const v = rowNumber(lab, entry);
  if (v === null) return 'normal';
  const own =
    entry.birim && entry.referansAralik ? parseRange(entry.referansAralik, labStyle(lab), besideIn(lab, entry)) : null;
  if (own) return rangeClass(v, own);
  const r = rowRange(lab);
  const factor = historyFactor(lab, entry);
  if (r === null || factor === null) return 'normal';
  return rangeClass({ ...v, value: converted(v.value, factor) }, r);
}

// Whether a table row shows values written in more than one unit: then every value is shown with its unit.
export function mixesUnits(lab: Pick<MergedLab, 'tarih' | 'history'>): boolean {
  return tableHistory(lab).some((h) => h.birim !== undefined);
}

export type LabClass = 'high' | 'low' | 'normal';

// A value against its range, both read in the style of the test's texts (of the value and its range when no more
// is known). A bounded value is out of range only when its bound is ("> 200" against "0-5"); a value or a range
// its style leaves undecided is not coloured.
// `factor`: what turns the value into the unit of its range (an earlier value in mg/dL against a range in mg/L);
// null when nothing does, and the value is not coloured.
export function classifyValue(
  value: string,
  range: string | undefined,
  style: NumberStyle = numberStyle([value], range),
  factor: number | null = 1,
): LabClass {
  const v = readLabNumber(value, style);
  const r = parseRange(range, style);
  if (v === null || r === null || factor === null) return 'normal';
  return rangeClass({ ...v, value: converted(v.value, factor) }, r);
}

export function rangeClass(v: LabNumber, r: Range): LabClass {
  if (v.bound === '>') return r.high !== null && v.value >= r.high ? 'high' : 'normal';
  if (v.bound === '<') return r.low !== null && v.value <= r.low ? 'low' : 'normal';
  if (r.high !== null && v.value > r.high) return 'high';
  if (r.low !== null && v.value < r.low) return 'low';
  return 'normal';
}

// The history ends before the first entry lying more than 10 days before the date listed before it (the current
// result's date for the first entry). Entries without a readable date neither cut nor break the walk, and stay.
export function cutHistoryAtGap(currentDate: string, history: HistoryEntry[]): HistoryEntry[] {
  let last = dayNumber(currentDate);
  for (let i = 0; i < history.length; i++) {
    const d = dayNumber(history[i].tarih);
    if (d === null) continue;
    if (last !== null && Math.abs(last - d) > 10) {
      return [...history.slice(0, i), ...history.slice(i).filter((h) => dayNumber(h.tarih) === null)];
    }
    last = d;
  }
  return history;
}

// The history of a table row: after the cut, as many dated values as leave room for the undated ones at the end.
export function tableHistory(lab: Pick<MergedLab, 'tarih' | 'history'>): HistoryEntry[] {
  const kept = cutHistoryAtGap(lab.tarih, lab.history);
  const undated = kept.filter((h) => dayNumber(h.tarih) === null).slice(0, HISTORY_COLUMNS);
  const dated = kept.filter((h) => dayNumber(h.tarih) !== null);
  return [...dated.slice(0, HISTORY_COLUMNS - undated.length), ...undated];
}

// A screening value's chips: split at ", ", ";" or "/" when it holds any of them; empty parts dropped.
export function splitChips(value: string): string[] {
  if (!/,\s|;|\//.test(value)) return [value];
  return value
    .split(/,\s+|;|\//)
    .map((p) => p.trim())
    .filter((p) => p !== '');
}

// A carrier culture names a rectal swab, VRE or CRE (as a word at the start or after white space) in its name or
// its material: the signals that move a culture to the screening results, and that make a screening result a swab.
const SCREENING_WORD = /(?:^|\s)(?:vre|cre)(?!\p{L})/u;

export function namesScreening(text: string): boolean {
  const f = nameKey(text);
  return SCREENING_WORD.test(f) || f.includes('rektal');
}

// A swab of the screening section: named as one by its name or its tube (a culture moved here keeps its material as
// its tube: "Karbapenem Dirençli Enterobacterales Taraması" of "Rektal sürüntü"), or carrying the organisms it grew.
export function isSwab(r: Pick<LabResult, 'tetkikAdi' | 'tup' | 'organizmalar'>): boolean {
  return namesScreening(r.tetkikAdi) || namesScreening(r.tup ?? '') || (r.organizmalar?.length ?? 0) > 0;
}

// A swab's tile: its latest result, and when that has not found the carrier (pending, negative, undecided) the
// latest earlier one that did: a known carrier stays in sight.
export interface SwabTileData {
  latest: LabResult;
  earlierPositive: Pick<LabResult, 'sonuc' | 'tarih' | 'organizmalar'> | null;
}

export interface ScreeningView {
  tests: MergedLab[];
  swabs: SwabTileData[];
}

const screeningCache = new WeakMap<LabResult[], ScreeningView>();

export function screeningView(results: LabResult[]): ScreeningView {
  let view = screeningCache.get(results);
  if (!view) screeningCache.set(results, (view = buildScreeningView(results)));
  return view;
}

function buildScreeningView(results: LabResult[]): ScreeningView {
  const tests: LabResult[] = [];
  const series = new Map<string, LabResult[]>();
  for (const r of results) {
    if (!isSwab(r)) {
      tests.push(r);
      continue;
    }
    const key = testName(r.tetkikAdi);
    const s = series.get(key);
    if (s) s.push(r);
    else series.set(key, [r]);
  }
  const swabs = [...series.values()].map((members) => {
    const [latest, ...earlier] = newestFirst(members);
    if (swabStatus(latest) === 'positive') return { latest, earlierPositive: null };
    const past: Pick<LabResult, 'sonuc' | 'tarih' | 'organizmalar'>[] = [...(latest.onceki ?? [])];
    for (const e of earlier) past.push(e, ...(e.onceki ?? []));
    const positive = newestFirst(past.filter((p) => p.tarih && swabStatus(p) === 'positive'));
    return { latest, earlierPositive: positive[0] ?? null };
  });
  return { tests: mergeLabResults(tests), swabs };
}

export type SwabStatus = 'negative' | 'positive' | 'undecided';

// A swab is positive when its words read as growth or it names an organism that grew; negative only when its words
// say nothing grew; undecided otherwise (pending, contamination, words without a verdict).
export function swabStatus(
  s: Pick<LabResult, 'sonuc' | 'organizmalar'> & Partial<Pick<LabResult, 'tetkikAdi' | 'tup'>>,
): SwabStatus {
  if ((s.organizmalar?.length ?? 0) > 0) return 'positive';
  // read with what its name and tube say of it, as a culture's words are
  const test = `${s.tetkikAdi ?? ''} ${s.tup ?? ''}`.trim();
  const { verdict } = readResult(s.sonuc, test);
  if (verdict === 'growth' && (carrierDenied(s.sonuc, test) || carrierPending(s.sonuc, test))) return 'undecided';
  return verdict === 'growth' ? 'positive' : verdict === 'no-growth' ? 'negative' : 'undecided';
}

// What a swab screens for, by its name: "VRE Taraması", "CRE", "MRSA".
const CARRIERS = /(?<!\p{L})(?:vre|cre|mrsa|esbl|crab|crpa|kpc)(?!\p{L})/gu;

// A swab whose words deny the carrier it screens for while something else grew ("VRE izole edilmedi; vankomisine
// duyarlı E. faecalis üredi"): the carrier is not found, yet nothing growing is no negative swab. Growth that names a
// carrier ("CRE saptanmadı; VRE üredi") finds it.
function carrierDenied(text: string, test: string): boolean {
  const carriers = new Set(plainFold(test).match(CARRIERS) ?? []);
  if (carriers.size === 0) return false;
  const names = (part: string) => (plainFold(part).match(CARRIERS) ?? []).some((c) => carriers.has(c));
  const parts = text.split(/[;\n]|\.\s/).filter((p) => p.trim() !== '');
  const denied = parts.some((p) => names(p) && readResult(p, test).verdict === 'no-growth');
  const found = parts.some((p) => names(p) && readResult(p, test).verdict === 'growth');
  return denied && !found;
}

// A swab on which something grew whose resistance, the carrier's mark, is still being tested, the carrier not named
// ("Enterokok üredi, vankomisin duyarlılığı çalışılıyor"): an enterococcus is no VRE until its vancomycin result is in.
const SUSCEPTIBILITY_PENDING =
  /(?:duyarlil|direnc|antibiyogram|susceptibilit|resistance)\p{L}*\s+(?:\p{L}+\s+)?(?:calisiliyor|calisilmaktadir|calisilacak|devam|bekleniyor|pending|in\s+progress|to\s+follow)/u;

function carrierPending(text: string, test: string): boolean {
  const carriers = new Set(plainFold(test).match(CARRIERS) ?? []);
  if (carriers.size === 0) return false;
  const t = plainFold(text);
  return SUSCEPTIBILITY_PENDING.test(t) && !(t.match(CARRIERS) ?? []).some((c) => carriers.has(c));
}

const SWAB_SUFFIX = fold('-Rektal Sürüntü Kültürü');

// A swab tile's label: the test name without "-Rektal Sürüntü Kültürü" (any case), trimmed.
export function swabLabel(name: string): string {
  const at = fold(name).indexOf(SWAB_SUFFIX);
  return (at < 0 ? name : name.slice(0, at) + name.slice(at + SWAB_SUFFIX.length)).trim();
}
