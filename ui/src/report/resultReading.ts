// How a culture, swab or panel result text is read: whether the laboratory's words say something grew, nothing
// grew, or neither. Read the way a microbiologist reads them, in the manner of the clinical negation detectors: a
// negation cue has a scope (its own clause), and words that look like a negation but are not one (pseudo-negations:
// "Gram negatif", "koagülaz negatif") are no result.
//
// - The text is read folded and without Turkish letters, so any case and any keyboard read alike.
// - It is cut into clauses at punctuation (brackets too) and at conjunctions. A clause is a predicate with what precedes it: Turkish
//   puts the verb last, so the last predicate of a clause says what the clause says ("üreyen mikroorganizma yoktur"
//   is negative). A stretch without a predicate belongs to the next clause when that goes on listing organisms
//   ("Salmonella, Shigella üremedi"); a named organism before anything else stands as a clause of its own ("Sağ kol:
//   S. aureus, sol kol: üreme yok").
// - Predicates are the verbs of growing and of finding in all their inflections (turkish.ts), and the nominal ones
//   ("yok", "var", "mevcut", "negatif", "pozitif", "steril"), each with its copulas; "değil" turns the one before it.
// - A clause that grows makes the whole result grown. Words that say neither (contamination, flora, mixed growth, an
//   insignificant colony count) are "unclear": never read as "no growth".

import { isOrganismDescriptor, plainFold } from './text';
import { COPULAS, POLARITIES, TENSES, inflect, predicate } from './turkish';

export type Verdict = 'growth' | 'no-growth' | 'unclear' | 'empty';

export interface Reading {
  verdict: Verdict;
  // The organisms the text names, as written ("E. coli", "Klebsiella pneumoniae").
  organisms: string[];
}

// ---- the words

// 'growth': the verb says something grew ("üredi", "izole edildi"). 'finding': it says something was (not) found
// ("saptanmadı", "görüldü"), which is about growth unless all the clause names is a cell or another finding that is
// no microbe. 'weak': a verb or word that says nothing by itself ("oldu", "yok", "bulunamadı", "alındı"): about growth
// only when the clause names growth or a microbe ("üreme olmadı", "sinyal alındı"). 'result': a result word.
type CueKind = 'growth' | 'finding' | 'weak' | 'result';
interface Cue {
  kind: CueKind;
  positive: boolean;
}

// Verbs whose subject is growth itself.
const GROWTH_VERBS = ['üre', 'üretil', 'ürettiril', 'izole edil', 'pozitifleş'];
// Verbs of finding: "üreme gözlenmedi", "etken saptanmadı".
const FINDING_VERBS = ['gözlen', 'görül', 'saptan', 'tespit edil', 'izlen', 'rastlan', 'tanımlan', 'identifiye edil'];
// Verbs that need their subject: "üreme olmadı", "üreme sinyali alındı", "üreme gelişmedi" ("örnek alındı" is none).
const WEAK_VERBS = ['ol', 'bulun', 'alın', 'geliş', 'belirlen'];

const CUES = new Map<string, Cue>();
for (const [stems, kind] of [
  [GROWTH_VERBS, 'growth'],
  [FINDING_VERBS, 'finding'],
  [WEAK_VERBS, 'weak'],
] as const) {
  for (const stem of stems) {
    for (const polarity of POLARITIES) {
      for (const tense of TENSES) {
        CUES.set(plainFold(inflect(stem, polarity, tense)), { kind, positive: polarity === 'positive' });
      }
    }
  }
}
// Nominal predicates, each with its copulas ("yoktur", "mevcuttur", "negatiftir").
const NOMINAL: [string, CueKind, boolean][] = [
  ['yok', 'weak', false],
  ['var', 'weak', true],
  ['mevcut', 'weak', true],
  ['negatif', 'result', false],
  ['pozitif', 'result', true],
  ['negative', 'result', false],
  ['positive', 'result', true],
  ['steril', 'result', false],
];
// The result words that an organism's description also uses ("Gram negatif", "ESBL pozitif").
const RESULT_WORDS = new Set<string>();
for (const [word, kind, positive] of NOMINAL) {
  for (const copula of COPULAS) {
    const form = plainFold(predicate(word, copula));
    CUES.set(form, { kind, positive });
    if (kind === 'result') RESULT_WORDS.add(form);
  }
}
const NOT = new Set(COPULAS.map((c) => plainFold(predicate('değil', c))));

// Words (word beginnings) that say neither growth nor no growth.
const UNCLEAR = ['kontamin', 'contamina', 'flora', 'karışık', 'mikst', 'mixed', 'polimikrobiyal', 'anlamsız', 'tekrar']
  .concat(['kolonizasyon', 'kolonize', 'şüpheli'])
  .map(plainFold);
// What grows (word beginnings): these make a finding verb mean growth.
const GROWTH_NOUNS = ['üreme', 'mikroorganizma', 'bakteri', 'patojen', 'etken', 'organizma', 'koloni', 'izolat']
  .concat(['growth', 'mantar'])
  .map(plainFold);
// What a microscopy line finds that is no microbe.
const NON_MICROBIAL = ['lökosit', 'eritrosit', 'epitel', 'pnl', 'hücre', 'silendir', 'kristal', 'antibiyogram']
  .concat(['parazit', 'kist', 'yumurta', 'trofozoit'])
  .map(plainFold);
// Words that join clauses.
const CONJUNCTIONS = new Set(['ve', 'ama', 'fakat', 'ancak', 'ise', 'and']);
// "... dışında": what stands before it grew (or is flora), the rest is a clause of its own.
const EXCEPT = new Set(['dışında', 'haricinde', 'hariç'].map(plainFold));

const GENERA = new Set(
  [
    'escherichia',
    'klebsiella',
    'pseudomonas',
    'acinetobacter',
    'staphylococcus',
    'streptococcus',
    'enterococcus',
    'enterobacter',
    'proteus',
    'serratia',
    'citrobacter',
    'morganella',
    'providencia',
    'salmonella',
    'shigella',
    'stenotrophomonas',
    'burkholderia',
    'haemophilus',
    'moraxella',
    'neisseria',
    'listeria',
    'clostridium',
    'clostridioides',
    'bacteroides',
    'candida',
    'kandida',
    'aspergillus',
    'cryptococcus',
    'corynebacterium',
    'bacillus',
    'micrococcus',
    'campylobacter',
    'legionella',
    'mycobacterium',
    'nocardia',
    'aeromonas',
    'raoultella',
    'hafnia',
    'achromobacter',
    'elizabethkingia',
    'chryseobacterium',
    'sphingomonas',
    'kocuria',
    'rothia',
    'gemella',
    'granulicatella',
    'aerococcus',
    'pasteurella',
    'brucella',
    'yersinia',
    'vibrio',
    'fusobacterium',
    'prevotella',
    'peptostreptococcus',
    'cutibacterium',
    'propionibacterium',
    'lactobacillus',
    'trichosporon',
    'fusarium',
    'mucor',
    'rhizopus',
    'saccharomyces',
    'pneumocystis',
    'leuconostoc',
    'actinomyces',
    'veillonella',
    'ralstonia',
    'ochrobactrum',
    'pantoea',
    'cronobacter',
    'helicobacter',
    'gardnerella',
    'rhodotorula',
    'geotrichum',
    'scedosporium',
  ].map(plainFold),
);
// Species a genus is written before, or by its initial alone.
const SPECIES = [
  'coli',
  'aureus',
  'epidermidis',
  'haemolyticus',
  'hominis',
  'pneumoniae',
  'oxytoca',
  'aeruginosa',
  'baumannii',
  'maltophilia',
  'faecium',
  'faecalis',
  'marcescens',
  'cloacae',
  'mirabilis',
  'freundii',
  'influenzae',
  'agalactiae',
  'pyogenes',
  'difficile',
  'albicans',
  'glabrata',
  'tropicalis',
  'parapsilosis',
  'krusei',
  'auris',
  'fumigatus',
];
// Organisms by abbreviation, and the forms Turkish reports name microbes by ("Gram negatif basil", "stafilokok").
const ORGANISM_ABBREVIATIONS = new Set(['mrsa', 'mssa', 'mrse', 'vrsa', 'vre', 'kns', 'cons', 'mrkns', ...SPECIES]);
const ORGANISM_FORM =
  /^(?:(?:stafilo|strepto|entero|pnomo|peptostrepto|diplo|mikro)?kok(?:lar|kus)?|kokobasil(?:ler)?|basil(?:ler)?|maya(?:lar)?|kuf|difteroid(?:ler)?|cocci|bacilli|yeast)$/;
// A genus written by its initial: "E. coli", "E.coli", "S. AUREUS", and in lower case before a known species.
const ABBREVIATED = /(?<!\p{L})\p{Lu}\.\s?(?:\p{Ll}{3,}|\p{Lu}{3,})(?!\p{L})/gu;
const ABBREVIATED_LOWER = new RegExp(String.raw`(?<!\p{L})\p{L}\.\s?(?:${SPECIES.join('|')})(?!\p{L})`, 'gu');

// ---- tokens

type Token =
  | { t: 'word'; w: string; at: number; end: number }
  | { t: 'organism'; at: number; end: number }
  | { t: 'number'; at: number; end: number }
  | { t: 'mark'; positive: boolean }
  | { t: 'less' }
  | { t: 'stop' };

const SUPERSCRIPT = '⁰¹²³⁴⁵⁶⁷⁸⁹';
const TOKEN = new RegExp(
  [
    String.raw`(cfu\s*/\s*ml|kob\s*/\s*ml|\p{L}+)`,
    String.raw`(\d+(?:[.,]\d+)*(?:\s*[x×*]\s*10)?(?:\s*\^\s*\d+|[${SUPERSCRIPT}]+)?)`,
    String.raw`(\(\s*[+-]+\s*\))`,
    String.raw`([,;.:/\n?!–—()[\]]|\s-\s)`,
    String.raw`(\+)`,
    String.raw`([<≤])`,
  ].join('|'),
  'gu',
);

function tokenize(raw: string, plain: string): Token[] {
  // genus initials first: their dot is no clause end
  const abbreviated: [number, number][] = [];
  for (const m of raw.matchAll(ABBREVIATED)) abbreviated.push([m.index, m.index + m[0].length]);
  for (const m of plain.matchAll(ABBREVIATED_LOWER)) abbreviated.push([m.index, m.index + m[0].length]);
  const out: Token[] = [];
  let next = 0;
  for (const m of plain.matchAll(TOKEN)) {
    const at = m.index;
    const end = at + m[0].length;
    if (at < next) continue;
    const abbr = abbreviated.find(([a, b]) => at >= a && at < b);
    if (abbr) {
      out.push({ t: 'organism', at: abbr[0], end: abbr[1] });
      next = abbr[1];
      continue;
    }
    if (m[1] !== undefined) out.push({ t: 'word', w: m[1].replace(/\s*\/\s*ml$/, ''), at, end });
    else if (m[2] !== undefined) out.push({ t: 'number', at, end });
    else if (m[3] !== undefined) out.push({ t: 'mark', positive: m[3].includes('+') });
    else if (m[4] !== undefined) out.push({ t: 'stop' });
    else if (m[5] !== undefined) out.push({ t: 'mark', positive: true });
    else out.push({ t: 'less' });
  }
  return out;
}

// ---- clauses

interface Clause {
  cues: Cue[];
  // growth or a microbe is what the clause is about
  target: boolean;
  // enough for growth without a predicate: an organism, a colony count, a culture bottle's signal
  decisive: boolean;
  nonMicrobial: boolean;
  unclear: boolean;
  empty: boolean;
  organisms: string[];
}

const newClause = (): Clause => ({
  cues: [],
  target: false,
  decisive: false,
  nonMicrobial: false,
  unclear: false,
  empty: true,
  organisms: [],
});

const startsWithAny = (w: string, list: string[]) => list.some((p) => w.startsWith(p));

// Cuts the tokens into segments at stops and conjunctions ("dışında" ends a segment too, and is kept).
function segments(tokens: Token[]): Token[][] {
  const out: Token[][] = [[]];
  for (const tok of tokens) {
    if (tok.t === 'stop' || (tok.t === 'word' && CONJUNCTIONS.has(tok.w))) out.push([]);
    else {
      out[out.length - 1].push(tok);
      if (tok.t === 'word' && EXCEPT.has(tok.w)) out.push([]);
    }
  }
  return out.filter((s) => s.length > 0);
}

function isOrganismWord(w: string): boolean {
  return GENERA.has(w) || ORGANISM_ABBREVIATIONS.has(w) || ORGANISM_FORM.test(w);
}

// Reads one segment into a clause (added to what the clause already holds).
function readSegment(seg: Token[], raw: string, into: Clause): void {
  const previousWord = (i: number): string | null => {
    for (let j = i - 1; j >= 0; j--) {
      const p = seg[j];
      if (p.t === 'number') continue;
      return p.t === 'word' ? p.w : null;
    }
    return null;
  };
  let speciesEnd = -1;
  seg.forEach((tok, i) => {
    into.empty = false;
    // the species of a genus just named
    if (tok.t === 'word' && tok.end === speciesEnd) return;
    if (tok.t === 'organism') {
      into.decisive = into.target = true;
      into.organisms.push(raw.slice(tok.at, tok.end));
      return;
    }
    if (tok.t === 'number') {
      const unit = seg[i + 1];
      if (unit?.t === 'word' && /^(?:cfu|kob|koloni|colon)/.test(unit.w)) {
        const less = seg[i - 1]?.t === 'less';
        const below = seg[i + 2]?.t === 'word' && (seg[i + 2] as { w: string }).w === plainFold('altında');
        if (less || below) into.unclear = true;
        else into.decisive = into.target = true;
      }
      return;
    }
    if (tok.t === 'mark') {
      const d = previousWord(i);
      if (d !== null && isOrganismDescriptor(d)) {
        if (tok.positive) into.decisive = into.target = true;
      } else into.cues.push({ kind: 'result', positive: tok.positive });
      return;
    }
    if (tok.t !== 'word') return;
    const w = tok.w;
    const before = seg[i - 1];
    const pair = before?.t === 'word' ? CUES.get(`${before.w} ${w}`) : undefined;
    const cue = pair ?? CUES.get(w);
    if (cue) {
      const d = previousWord(i);
      if (RESULT_WORDS.has(w) && d !== null && isOrganismDescriptor(d)) {
        // a property of an organism: a positive one still says something was there
        if (cue.positive) into.decisive = into.target = true;
      } else into.cues.push(cue);
      return;
    }
    if (NOT.has(w)) {
      const last = into.cues.pop();
      into.cues.push(last ? { ...last, positive: !last.positive } : { kind: 'weak', positive: false });
      return;
    }
    if (w === 'no' && seg[i + 1]?.t === 'word' && (seg[i + 1] as { w: string }).w === 'growth') {
      into.cues.push({ kind: 'weak', positive: false });
      return;
    }
    if (startsWithAny(w, UNCLEAR)) into.unclear = true;
    else if (isOrganismWord(w)) {
      into.decisive = into.target = true;
      if (GENERA.has(w)) {
        // the genus with its species ("Klebsiella pneumoniae", "Candida spp.")
        const species = seg[i + 1];
        const isSpecies =
          species?.t === 'word' &&
          /^[a-z]+$/.test(raw.slice(species.at, species.end)) &&
          !CUES.has(species.w) &&
          !startsWithAny(species.w, GROWTH_NOUNS);
        const end = isSpecies ? species.end : tok.end;
        speciesEnd = end;
        into.organisms.push(raw.slice(tok.at, end));
      } else into.organisms.push(raw.slice(tok.at, tok.end));
    } else if (w.startsWith('sinyal')) into.decisive = into.target = true;
    else if (startsWithAny(w, GROWTH_NOUNS)) into.target = true;
    else if (startsWithAny(w, NON_MICROBIAL)) into.nonMicrobial = true;
  });
}

const hasPredicate = (c: Clause) => c.cues.length > 0 || c.unclear;

// A segment that starts with an organism or with a predicate.
function continuesList(seg: Token[]): boolean {
  const [first, second] = seg;
  if (first.t === 'organism' || first.t === 'mark') return true;
  if (first.t !== 'word') return false;
  return isOrganismWord(first.w) || CUES.has(first.w) || (second?.t === 'word' && CUES.has(`${first.w} ${second.w}`));
}

function clauses(tokens: Token[], raw: string): Clause[] {
  const out: Clause[] = [];
  let current = newClause();
  for (const seg of segments(tokens)) {
    // A finished clause, or an organism named on its own before a segment with a subject of its own; what goes on
    // listing organisms or brings the predicate belongs to it ("Salmonella, Shigella üremedi", "E. faecium (VRE)
    // izole edilmedi").
    if (hasPredicate(current) || (current.decisive && !continuesList(seg))) {
      out.push(current);
      current = newClause();
    }
    readSegment(seg, raw, current);
    const last = seg[seg.length - 1];
    if (last.t === 'word' && EXCEPT.has(last.w)) {
      out.push(current);
      current = newClause();
    }
  }
  if (!current.empty) out.push(current);
  return out;
}

type ClauseVerdict = 'growth' | 'no-growth' | 'unclear' | 'none';

function clauseVerdict(c: Clause): ClauseVerdict {
  if (c.unclear) return 'unclear';
  const cue = c.cues[c.cues.length - 1];
  if (cue) {
    if (cue.kind === 'weak' && !c.target) return 'none';
    if (cue.kind === 'finding' && c.nonMicrobial && !c.target) return 'none';
    return cue.positive ? 'growth' : 'no-growth';
  }
  return c.decisive ? 'growth' : 'none';
}

function readUncached(text: string): Reading {
  const raw = text.trim();
  if (raw === '') return { verdict: 'empty', organisms: [] };
  const all = clauses(tokenize(raw, plainFold(raw)), raw);
  const verdicts = all.map(clauseVerdict);
  const organisms = [...new Set(all.flatMap((c) => c.organisms))];
  const verdict: Verdict = verdicts.includes('growth')
    ? 'growth'
    : verdicts.includes('unclear')
      ? 'unclear'
      : verdicts.includes('no-growth')
        ? 'no-growth'
        : 'unclear';
  return { verdict, organisms };
}

// Result texts repeat (a few wordings across hundreds of cultures): each is read once.
const cache = new Map<string, Reading>();

export function readResult(text: string): Reading {
  let r = cache.get(text);
  if (!r) {
    r = readUncached(text);
    if (cache.size > 10_000) cache.clear();
    cache.set(text, r);
  }
  return r;
}
