// The columns a laboratory system prints beside a result, set apart from the result's own words.
//
// - A reference or expected value ("Pozitif   Referans: Negatif", "POZİTİF  Beklenen: NEGATİF", "4350 IU/mL  Normal
//   değer: Negatif", "Reference range: <1.0", and a comparison straight after the label: "412 IU/mL (Ref <200)"): "Beklenen" is the value expected of a healthy person, not a result
//   awaited. What follows such a label, to its line's end, its bracket's end or a ";", says nothing of this sample.
// - The kit's scale ("36,4 S/CO (Negatif <1)", "0,41 Negatif (Pozitif ≥1,0)", "Gri zon 5-10", "cut-off 1,0", "eşik
//   değer ≥0,5"): a verdict word with a comparison and a number is the kit's rule, not the result.
//
// What is left is read as the result. Where the laboratory wrote a verdict word of its own, that word decides; where
// only a value is left, it is weighed against the scale the text states (`againstScale`): strictly beyond a bound on
// its side, that side; at or near a bound, between two, or with any doubt, nothing (the reader leaves it open).

import { plainFold } from './turkish';

type Side = 'negative' | 'positive' | 'grey';
type Comparison = '<' | '≤' | '>' | '≥';

interface Bound {
  side: Side;
  // a comparison with `value`, or the range `value`–`upper`
  comparison: Comparison | 'range';
  value: number;
  upper?: number;
  // a titre ("1/80"), compared only with a titre
  titre: boolean;
}

// (all matched in the text folded to plain letters, which keeps every letter's place)
const REFERENCE_LABEL = new RegExp(
  String.raw`(?<![\p{L}\d])(?:ref(?:erans|erence)?\.?(?:\s*(?:araligi|degeri?|degerleri|range|value|interval))?` +
    String.raw`|beklenen(?:\s*degeri?)?|normal(?:\s*(?:degeri?|degerleri|araligi|range|value))?` +
    String.raw`|olmasi\s+gereken(?:\s*degeri?)?|expected(?:\s*(?:value|result))?)(?:\s*[:=]|(?=\s*[<>≤≥⩽⩾]))`,
  'gu',
);
const WHEN = /(?<!\p{L})(?:gun|saat|hafta|day|hour|week|rapor|report|bildiril|sonuclan)/u;
// a label of the result itself ends a reference part written before it on the same line
const RESULT_LABEL = /(?<![\p{L}\d])(?:sonuc|result)\s*:/u;

// (a count of colonies is the result's own: "Pozitif >100.000 cfu/ml", "(<10^3 KOB/mL)")
const NUMBER = String.raw`(?:1\s*[/:]\s*\d+|\d+(?:[.,]\d+)*)(?![\d^]|[.,]\d)(?!\s*(?:x\s*10|cfu|kob|koloni|colon))`;
const COMPARISON = String.raw`(?:<=|>=|≤|≥|⩽|⩾|<|>)`;
const SIDE_WORD = String.raw`(?:pozitif|negatif|non-?reaktif|reaktif|non-?reactive|reactive|positive|negative|gri\s*zon|gr[ae]y\s*zone|sinirda|borderline|equivocal|supheli|belirsiz|indeterminate)`;
// a unit after a bound's number: "IU/mL", "S/CO", "indeks", "%"
const UNIT = String.raw`(?:\s*(?:[\p{L}µ]+\s*\/\s*[\p{L}µ³]+|indeks|index|odi?|au|ru|ratio|oran|iu|u|mm|%)(?![\p{L}]))?`;
// "Negatif <1", "Pozitif: ≥1/160", "Gri zon 5-10", "pozitif >1,1 IU/mL"
const SIDE_FIRST = new RegExp(
  String.raw`(?<![\p{L}\d])(${SIDE_WORD})\s*[:=]?\s*(?:(${COMPARISON})\s*(${NUMBER})|(${NUMBER})\s*[-–]\s*(${NUMBER}))(?![\d])${UNIT}`,
  'gu',
);
// "<1: Negatif", "≥1,0 = pozitif" (with the colon: "<31 pg/mL Negatif" is a result and its verdict)
const VALUE_FIRST = new RegExp(
  String.raw`(?<![\p{L}\d<>≤≥])(${COMPARISON})\s*(${NUMBER})${UNIT}\s*[:=]\s*(${SIDE_WORD})(?![\p{L}])`,
  'gu',
);
// "cut-off 1,0", "cut-off: 1,00", "eşik değer ≥0,5", "sınır değer 0,35", "threshold 1"
const CUT_OFF = new RegExp(
  String.raw`(?<![\p{L}\d])(?:cut-?off|esik(?:\s*degeri?)?|sinir\s*degeri?|threshold)\s*(?:degeri?)?\s*[:=]?\s*(${COMPARISON})?\s*(${NUMBER})(?![\d])${UNIT}`,
  'gu',
);
// a bracket that holds a comparison and a number alone, the reference beside a value: "0,02 IU/mL (<0,35)"
const BARE_REFERENCE = new RegExp(String.raw`\(\s*(${COMPARISON})\s*(${NUMBER})${UNIT}\s*\)`, 'gu');

function numberOf(written: string): { value: number; titre: boolean } | null {
  const t = /^1\s*[/:]\s*(\d+)$/.exec(written);
  if (t) return { value: Number(t[1]), titre: true };
  // "12.400" and "1.234,5" with the dots of thousands; "11.2" and "0,35" with a decimal point or comma
  const plain = /^\d{1,3}(?:\.\d{3})+(?:,\d+)?$/.test(written)
    ? written.replace(/\./g, '').replace(',', '.')
    : written.replace(',', '.');
  if (!/^\d+(?:\.\d+)?$/.test(plain)) return null;
  return { value: Number(plain), titre: false };
}

const COMPARISONS: Record<string, Comparison> = {
  '<': '<',
  '<=': '≤',
  '≤': '≤',
  '⩽': '≤',
  '>': '>',
  '>=': '≥',
  '≥': '≥',
  '⩾': '≥',
};

function sideOf(word: string): Side {
  if (/^(?:pozitif|reaktif|reactive|positive)$/.test(word)) return 'positive';
  if (/^(?:negatif|non-?reaktif|non-?reactive|negative)$/.test(word)) return 'negative';
  return 'grey';
}

function bound(side: Side, comparison: string, written: string): Bound | null {
  const n = numberOf(written.trim());
  return n && { side, comparison: COMPARISONS[comparison], value: n.value, titre: n.titre };
}

// Where a reference part that starts at `from` ends: at the bracket it did not open, a line break, a ";", a result's
// own label, or a full stop before the next sentence.
function referenceEnd(folded: string, from: number): number {
  let depth = 0;
  for (let i = from; i < folded.length; i++) {
    const c = folded[i];
    if (c === '(') depth++;
    else if (c === ')' && depth-- === 0) return i;
    else if (depth === 0 && (c === '\n' || c === ';')) return i;
    else if (depth === 0 && c === '.' && /\D$/.test(folded.slice(0, i)) && /^\s+\p{L}/u.test(folded.slice(i + 1)))
      return i + 1;
    else if (depth === 0 && RESULT_LABEL.test(folded.slice(i, i + 8)) && /\s/.test(folded[i - 1] ?? ' ')) return i;
  }
  return folded.length;
}

// The scale a part of a text states, and the part with the scale taken out. `reference`: the part is a reference
// column, whose bare comparisons ("Referans: <1/160") state the negative side.
function scaleOf(part: string, reference: boolean): { rest: string; bounds: Bound[] } {
  const bounds: Bound[] = [];
  let rest = part;
  const folded = () => plainFold(rest);
  const cut = (re: RegExp, take: (m: RegExpMatchArray) => (Bound | null)[]) => {
    const spans: [number, number][] = [];
    for (const m of folded().matchAll(re)) {
      const found = take(m).filter((b): b is Bound => b !== null);
      if (found.length === 0) continue;
      bounds.push(...found);
      spans.push([m.index, m.index + m[0].length]);
    }
    for (const [a, b] of spans.reverse()) rest = rest.slice(0, a) + ' ' + rest.slice(b);
  };
  cut(SIDE_FIRST, (m) => {
    // a verdict and its value after a target's label is that target's result ("HBsAg: Pozitif >250 IU/mL; Anti-HBs:
    // Negatif <10"), not a scale
    if (!reference && TARGET_LABEL.test(folded().slice(0, m.index))) return [];
    const side = sideOf(m[1].replace(/\s+/g, ' '));
    if (m[2]) return [bound(side, m[2], m[3])];
    const [lo, hi] = [numberOf(m[4]), numberOf(m[5])];
    if (!lo || !hi || lo.titre !== hi.titre) return [];
    return [{ side, comparison: 'range', value: lo.value, upper: hi.value, titre: lo.titre }];
  });
  cut(VALUE_FIRST, (m) => [bound(sideOf(m[3].replace(/\s+/g, ' ')), m[1], m[2])]);
  // a cut-off with no side: above it the positive side ("cut-off 1,0"), a threshold written as "≥0,5" the same
  cut(CUT_OFF, (m) => (m[1] && /[<≤⩽]/.test(m[1]) ? [] : [bound('positive', m[1] ?? '≥', m[2])]));
  // a reference's bare comparison: below it the normal, negative side (one that gives the normal above, "> 10", is
  // not read: above is not negative for every test)
  const referenceBound = (m: RegExpMatchArray) => (/[<≤⩽]/.test(m[1]) ? [bound('negative', m[1], m[2])] : []);
  cut(BARE_REFERENCE, referenceBound);
  if (reference) {
    cut(new RegExp(String.raw`(${COMPARISON})\s*(${NUMBER})(?![\d])${UNIT}`, 'gu'), referenceBound);
    const range = new RegExp(String.raw`(?<![\p{L}\d.,])(${NUMBER})\s*[-–]\s*(${NUMBER})(?![\d])${UNIT}`, 'u').exec(
      plainFold(rest),
    );
    const [lo, hi] = range ? [numberOf(range[1]), numberOf(range[2])] : [null, null];
    if (lo && hi && lo.titre === hi.titre) {
      bounds.push({ side: 'negative', comparison: 'range', value: lo.value, upper: hi.value, titre: lo.titre });
    }
  }
  return { rest, bounds };
}

// Empty brackets and separators left where a part was taken out: "0,3 ( ;  )" is "0,3".
function tidy(text: string): string {
  let out = text;
  for (let before = ''; before !== out;) {
    before = out;
    out = out.replace(/\(\s*[;,.:]*\s*\)/g, ' ').replace(/[ \t]*[;,:][ \t]*(?=[;,)\n]|$)/g, '');
  }
  return out
    .split('\n')
    .map((l) => l.replace(/[ \t]+/g, ' ').trim())
    .filter((l, i, all) => l !== '' || (i > 0 && all[i - 1] !== ''))
    .join('\n')
    .trim();
}

// a target's label at the start of a line or after a ";" or ",": "IgM:", "HBsAg:", "TB1-Nil:" (not "Sonuç: 14,2 S/CO")
const TARGET_LABEL = /(?:^|[;,\n])\s*\p{L}[\p{L}\d /-]*:\s*$/u;

type Weighed = 'positive' | 'negative' | 'open';

const oneSide = (bounds: Bound[]) => new Set(bounds.map((b) => b.side)).size === 1;

// One line with its reference column and its kit's scale set apart.
function lineApart(line: string): { rest: string; bounds: Bound[]; apart: boolean } {
  const folded = plainFold(line);
  const bounds: Bound[] = [];
  let words = line;
  const spans: [number, number][] = [];
  for (const m of folded.matchAll(REFERENCE_LABEL)) {
    if (spans.some(([a, b]) => m.index >= a && m.index < b)) continue;
    const end = referenceEnd(folded, m.index + m[0].length);
    // (what is expected when: "Beklenen: 5. gün kesin rapor" is a report to come, no reference)
    if (WHEN.test(folded.slice(m.index).split('\n')[0])) continue;
    spans.push([m.index, end]);
    bounds.push(...scaleOf(line.slice(m.index + m[0].length, end), true).bounds);
  }
  for (const [a, b] of spans.reverse()) words = words.slice(0, a) + ' ' + words.slice(b);
  const scaled = scaleOf(words, false);
  bounds.push(...scaled.bounds);
  const apart = spans.length > 0 || scaled.bounds.length > 0;
  const rest = tidy(scaled.rest);
  // a labelled line that is a verdict and its value alone ("IgM: Pozitif >1,1") is the result itself
  if (spans.length === 0 && /^[^:\n]*\p{L}[^:\n]*:\s*$/u.test(scaled.rest.trim()) && oneSide(bounds)) {
    return { rest: line, bounds: [], apart: false };
  }
  return { rest: apart ? rest : line, bounds, apart };
}

export interface ScaleReading {
  // the result's own words, a value that its line's scale decides written as that verdict ("IgG: 0,3 IU/mL (negatif
  // <1)" read as "IgG: negatif")
  words: string;
  // the verdict of a text that is a value alone, weighed against every bound the text states ('open': the stated
  // scale leaves it open, whatever else a reader knows of the test)
  verdict: Weighed | null;
}

// A result text with its reference columns and its kit's scales set apart, and its values weighed against them.
export function apartFromScale(text: string, test: string): ScaleReading {
  // (plainFold keeps each letter's place; a text it cannot keep so is read as written)
  if (plainFold(text).length !== text.length) return { words: text, verdict: null };
  const lines = text.split('\n').map(lineApart);
  if (!lines.some((l) => l.apart)) return { words: text, verdict: null };
  const rest = tidy(lines.map((l) => l.rest).join('\n'));
  // a text that is a verdict and its value alone ("Pozitif >250 IU/mL", "Negatif <1") is the result itself; with the
  // scale's two sides and no value, no result at all
  if (rest === '') {
    return oneSide(lines.flatMap((l) => l.bounds)) ? { words: text, verdict: null } : { words: '', verdict: null };
  }
  const verdict = againstScale(
    rest,
    lines.flatMap((l) => l.bounds),
    test,
  );
  if (verdict) return { words: rest, verdict };
  const weighed = lines.map((l) => {
    const v = l.bounds.length > 0 ? againstScale(l.rest, l.bounds, test) : null;
    return v === 'positive' || v === 'negative'
      ? `${VALUE_ALONE.exec(plainFold(l.rest))?.[1] ?? ''}${v === 'positive' ? 'pozitif' : 'negatif'}`
      : l.rest;
  });
  return { words: tidy(weighed.join('\n')), verdict: null };
}

// A value written alone, with a label before it or none and a unit after it or none: "36,4 S/CO", "1/640", "TB1-Nil:
// 1,45 IU/mL", ">250 IU/mL", "0,2 İndeks"; a mark a system prints after it ("*", "↑", "¦") is no word.
const VALUE_ALONE = new RegExp(
  String.raw`^((?:[^:\d\n]*\p{L}[\p{L}\d -]*:\s*)?)(${COMPARISON})?\s*(${NUMBER})(?![\d])\s*(?:\(?\s*[\p{L}µ%][\p{L}µ%/³]*(?:\s*\/\s*[\p{L}µ³]+)?\s*\)?)?[\s.*!¦|↑↓#]*$`,
  'u',
);
const VERDICT_WORD = new RegExp(String.raw`(?<!\p{L})${SIDE_WORD}|ureme|growth|saptan|detected|tespit`, 'u');
// A test whose low values are the finding (a low avidity is a recent infection): no side of its scale is assumed.
const LOW_IS_FINDING = /avidit/;

// How far from a bound a value is still "at" it: a tenth of the bound.
const NEAR = 0.1;

// The result's value weighed against the scale: 'positive' or 'negative' only where the value lies strictly on one
// side, away from every bound; 'open' for a value alone at or near a bound, between the sides, or in any doubt; null
// when the words are not a value alone or there is no scale to weigh it against.
function againstScale(words: string, bounds: Bound[], test: string): Weighed | null {
  if (bounds.length === 0 || LOW_IS_FINDING.test(plainFold(test))) return null;
  const m = VALUE_ALONE.exec(plainFold(words).trim());
  // (a label with a verdict word in it is the laboratory's word: "Sonuç negatif: 1,45", left to the reader)
  if (!m || VERDICT_WORD.test(m[1])) return null;
  const n = numberOf(m[3].replace(/\s+/g, ''));
  if (!n) return null;
  const written = m[2] ? COMPARISONS[m[2]] : null;
  const usable = bounds.filter((b) => b.titre === n.titre);
  if (usable.length !== bounds.length) return 'open';
  const v = n.value;
  const near = (c: number) => Math.abs(v - c) <= NEAR * c;
  const sides = new Set<Side>();
  for (const b of usable) {
    if (b.comparison === 'range') {
      if (near(b.value) && b.value > 0) return 'open';
      if (near(b.upper!)) return 'open';
      if (v >= b.value && v <= b.upper!) sides.add(b.side);
      continue;
    }
    // a value written "<x" or ">x" is all the values on that side of x
    const below = written === '<' || written === '≤';
    const above = written === '>' || written === '≥';
    if (near(b.value) && !(below && v <= b.value && b.comparison.startsWith('<'))) {
      if (!(above && v >= b.value && b.comparison.startsWith('>'))) return 'open';
    }
    const within = b.comparison.startsWith('<') ? v < b.value || (b.comparison === '≤' && v === b.value) : v > b.value;
    if (within && !(b.comparison.startsWith('<') ? above : below)) sides.add(b.side);
  }
  if (sides.size > 1 || sides.has('grey')) return 'open';
  if (sides.size === 1) return sides.has('positive') ? 'positive' : 'negative';
  // on no stated side: beyond the only side stated is the other one; between a negative and a positive side, or
  // where the value's own comparison leaves it open, no reading
  const stated = new Set(usable.map((b) => b.side));
  if (stated.has('grey') || stated.size !== 1) return 'open';
  // (a value written "<x" or ">x" only where all it stands for lies beyond: ">250" beside "Negatif <0,05")
  const beyond = (b: Bound) => (b.side === 'negative' ? v >= b.value : v <= b.value);
  if (written && !(usable.every(beyond) && (stated.has('negative') ? '>≥' : '<≤').includes(written))) return 'open';
  return stated.has('negative') ? 'positive' : 'negative';
}
