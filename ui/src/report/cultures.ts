// Culture results: growth tests, the category of a culture by its name, statuses, and the cards of the section.

import { dayKey, parseDate, utcTime } from './dates';
import { type Reading, isPreliminaryStatus, isSmearTest, readResult } from './resultReading';
import { compareTr, nameKey, normalizeResultText } from './text';
import { fold, plainFold } from './turkish';
import type { CultureResult } from './types';

export type CultureCategory =
  | 'kan-kulturu'
  | 'kan-kateter'
  | 'balgam'
  | 'idrar'
  | 'gaita'
  | 'doku'
  | 'kateter-ucu'
  | 'mantar'
  | 'viral-panel'
  | 'pcr'
  | 'seroloji'
  | 'mikroskopi'
  | 'diger';

export const CATEGORY_LABELS: Record<CultureCategory, string> = {
  'kan-kulturu': 'Kan kültürü',
  'kan-kateter': 'Kan kateter kültürü',
  balgam: 'Balgam kültürü',
  idrar: 'İdrar kültürü',
  gaita: 'Gaita kültürü',
  doku: 'Doku kültürü',
  'kateter-ucu': 'Kateter ucu kültürü',
  mantar: 'Mantar kültürü',
  'viral-panel': 'Solunum Yolu Viral Panel',
  pcr: 'PCR / antijen testi',
  seroloji: 'Seroloji / immünoloji testi',
  mikroskopi: 'Mikroskopi',
  diger: 'Diğer kültür',
};

// The tests that are no culture: positive or negative, they do not grow.
export const TEST_CATEGORIES: readonly CultureCategory[] = ['pcr', 'seroloji', 'mikroskopi'];

// The growth test reads the words as resultReading.ts does (one reading for the viewer, the viral panel, the
// screening swabs, the export and print), with the test's name and material where the record gives them.
export function isGrowth(result: string, test = ''): boolean {
  return readResult(result, test).verdict === 'growth';
}

const testOf = (c: Partial<Pick<CultureResult, 'tetkikAdi' | 'materyal'>>) =>
  `${c.tetkikAdi ?? ''} ${c.materyal ?? ''}`.trim();

// A record's result read with what its name says of it.
export function readingOf(
  c: Pick<CultureResult, 'sonuc'> & Partial<Pick<CultureResult, 'tetkikAdi' | 'materyal'>>,
): Reading {
  return readResult(c.sonuc, testOf(c));
}

// A name is read folded and without Turkish letters ("Kateter uç", "KATETER UC" and "kateter uc" alike): its words
// are written here once, in plain letters.

// A word of the folded text: letters on neither side.
const word = (w: string) => new RegExp(`(?<!\\p{L})${w}(?!\\p{L})`, 'u');
const W_MAYA = word('maya');
const W_VIRAL = [word('vtm'), word('rsv'), word('hcov')];
const VIRUSES =
  /adenovirus|influenza|parainfluenza|metapneumo|rhinovirus|coronavirus|bocavirus|enterovirus|sars(?:|-|\s+)cov|covid/;
// Blood: the word "kan" or "blood", "hemokültür" written as one word or two, "hemo" as a word of its own; not the
// other words "hemo" begins ("Hemovak drenaj", "Hemodiyaliz kateteri").
const BLOOD = /(?<!\p{L})(?:kan|blood|hemo)(?!\p{L})|(?<!\p{L})hemo\s*kult/u;
// A catheter's tip, by its possessive too: "kateter ucu", "kateteri ucu", "kateter ucunda", "catheter tip".
const CATHETER_TIP = /kateter(?:i|in)?\s*uc|catheter\s*tip/;
// A test that is no culture, by the nouns and names of its kind, read without Turkish letters and in any of the forms
// a test name writes them ("İdrar Antijeni", "Toksini", "Aglütinasyonu", "PCR'ı"):
// - a serology or another test of the immune response: an antibody, an agglutination and its titre ("Brucella Rose
//   Bengal", "Wright", "Coombs'lu", "Gruber-Widal"), a marker ("Anti-HIV", "HBsAg", "IgM", "VDRL"), a combined
//   antigen/antibody screen ("HIV Ag/Ab Combo"), an interferon-gamma release assay ("QuantiFERON", "T-SPOT.TB"), an
//   antistreptolysin titre ("ASO", "ASLO", "Antistreptolizin O");
// - an antigen, toxin or molecular test: "PCR", a target's nucleic acid ("HBV DNA"), a system's name ("Xpert
//   MTB/RIF"), a rapid test ("Hızlı Strep A"), a fungal antigen.
const SEROLOGY =
  /(?<!\p{L})(?:anti(?=[-\s])|hbsag|hbeag|ig[gma]|vdrl|rpr|tpha|elisa|wright|rose\s+bengal|widal|gruber|coombs\p{L}*|monospot|paul.bunnell|weil.felix|igra|quantiferon|t.?spot|interferon|ifn|ag\s*\/\s*ab|kombo|combo|titre|titer|aso|aslo)(?!\p{L})|antikor|antibod|seroloj|aglutinasyon|agglutinat|antistreptoli[sz]in/u;
const ANTIGEN_OR_MOLECULAR =
  /(?<!\p{L})(?:pcr|naat|rt-pcr|dna|rna|x-?pert|genexpert|ag|hizli|rapid)(?:['’]\p{L}+)?(?!\p{L})|antijen|antigen|toksin|toxin|galaktomannan|mannan|glukan|molekuler/u;
// A respiratory panel by any of its names: "Solunum yolu viral panel", "Respiratuvar Panel", "Solunum PCR".
const RESPIRATORY = /(?:solunum|respira(?:tuvar|tuar|tory))\p{L}*.*(?:pcr|viral|panel)/u;
const CULTURE_WORD = /kultur|culture/;
// A molecular panel run on a culture is still a test: "Hemokültür İdentifikasyon Paneli (PCR)" (not "Mikobakteri
// kültürü ve PCR": a culture with its PCR).
const MOLECULAR = /identifi\p{L}*\s+panel|panel\p{L}*\s*\(?\s*(?:pcr|multipleks|multiplex)/u;
// A panel, a set of tests or markers, a virus: "Menenjit/Ensefalit Paneli", "Gastrointestinal Panel", "Sifiliz
// Testleri", "Hepatit Markerları", "TORCH Paneli", "Gaitada Rotavirüs". Of them, the panels of antibodies and
// antigens in serum are serology.
const TEST_NAME =
  /panel|(?<!\p{L})tests?(?:ler|leri)?(?!\p{L})|testler|marker|belirtec|torch|hepatit|sifiliz|syphilis|virus(?!\p{L})|virusu(?!\p{L})/u;
const SEROLOGY_NAME = /marker|belirtec|torch|hepatit|sifiliz|syphilis/u;
// A virus tested in a specimen that is not the respiratory tract's (stool, CSF, blood, urine): a test of its own,
// not the respiratory panel ("Enterovirüs PCR" of CSF, "SARS-CoV-2 Antikor" of serum).
const NOT_RESPIRATORY =
  /(?<!\p{L})(?:gaita|diski|stool|bos|csf|beyin omurilik|kan|blood|serum|plazma|plasma|idrar|urine)(?!\p{L})/u;

// Tests that are no culture and that the kinds above do not name:
// - a look through the microscope: a stain of tissue ("Doku Mantar Boyası (PAS)", "GMS", "Giemsa"), a direct
//   fluorescent antibody ("Pneumocystis DFA"), a stool's ova and parasites ("Stool Ova and Parasites", "O&P");
// - a test of the immune response: a skin test ("Tüberkülin Deri Testi", "PPD", "Mantoux"), an indirect
//   haemagglutination or immunofluorescence ("Hidatik Kist IHA", "ANA (IFA)"), an antibody's dipstick ("Leishmania
//   rK39", "Brucellacapt");
// - an antigen or molecular test: a stool's occult blood or calprotectin ("Gaitada Gizli Kan", "FOBT"), a sequencing
//   ("16S rRNA Dizileme"), an isolate's carbapenemase ("Karbapenemaz Tespiti", "Carba NP", "mCIM").
const STAIN =
  /boyasi|(?<!\p{L})(?:pas|gms|grocott|giemsa|dfa|o\s*&\s*p)(?!\p{L})|parasit|ova\s+(?:and|&|ve)\s+parazit/u;
const IMMUNE_TEST =
  /tuberkulin|tuberculin|mantoux|(?<!\p{L})(?:ppd|iha|ifa|ana|rk\s*-?\s*39)(?!\p{L})|brucellacapt|hemaglutinasyon/u;
const OTHER_TEST =
  /gizli\s+kan|occult\s+blood|(?<!\p{L})fobt(?!\p{L})|kalprotektin|calprotectin|(?<!\p{L})16s(?!\p{L})|dizileme|sekanslama|sequencing|karbapenemaz|carbapenemase|carba\s*np|(?<!\p{L})[em]cim(?!\p{L})/u;

export interface Classified {
  category: CultureCategory;
  sub: string | null;
}

export function classifyCulture(c: Pick<CultureResult, 'tetkikAdi' | 'materyal'>): Classified {
  const t = plainFold(`${c.tetkikAdi} ${c.materyal}`);
  const name = plainFold(c.tetkikAdi);
  const is = (category: CultureCategory, sub: string | null = null): Classified => ({ category, sub });
  const respiratory =
    RESPIRATORY.test(t) || /viral\s*panel/.test(t) || W_VIRAL.some((w) => w.test(t)) || VIRUSES.test(t);
  if (respiratory && (RESPIRATORY.test(t) || !NOT_RESPIRATORY.test(t))) return is('viral-panel');
  if (!CULTURE_WORD.test(t) || MOLECULAR.test(name)) {
    if (isSmearTest(c.tetkikAdi) || STAIN.test(name)) return is('mikroskopi');
    if (SEROLOGY.test(t) || IMMUNE_TEST.test(name)) return is('seroloji');
    if (OTHER_TEST.test(name)) return is('pcr');
    if (ANTIGEN_OR_MOLECULAR.test(t) || respiratory) return is('pcr');
    if (TEST_NAME.test(name)) return is(SEROLOGY_NAME.test(name) ? 'seroloji' : 'pcr');
  }
  if (CATHETER_TIP.test(t)) return is('kateter-ucu');
  const blood = BLOOD.test(t);
  // "Anaerob", and as it is often written, "Anaerop"
  const anaerob = /anaero[bp]/.test(name) ? 'Anaerob' : 'Aerob';
  if (blood && /kateter|catheter/.test(t)) return is('kan-kateter', anaerob);
  // ("Blood Culture", "Hemokültür", "Kan Kültürü", "Blood Cx", and a bottle of it: "BACTEC Aerob Şişe")
  if (blood && /kult|culture|(?<!\p{L})cx(?!\p{L})|sise|bottle|bactec/u.test(t)) {
    const side = /sag\s*kol/.test(name) ? 'Sağ Kol ' : /sol\s*kol/.test(name) ? 'Sol Kol ' : '';
    return is('kan-kulturu', side + anaerob);
  }
  if (/mantar|fungal|fungus|[ck]andida/.test(t) || W_MAYA.test(t)) return is('mantar');
  if (/doku|tissue/.test(t)) return is('doku');
  if (/balgam|sputum/.test(t)) return is('balgam');
  if (/idrar|urine|urin(?!\p{L})/u.test(t)) return is('idrar');
  if (/gaita|stool|diski/.test(t)) return is('gaita');
  return is('diger');
}

// 'unclear': a result whose words say neither growth nor no growth (contamination, flora, mixed growth, or words
// without a verdict): shown as the laboratory wrote it, never as "Üreme yok".
// 'interim': no growth so far in a report that is not the last ("Ön rapor: üreme yok", "inkübasyon devam ediyor").
export type CultureStatus = 'growth' | 'no-growth' | 'interim' | 'unclear' | 'in-analysis' | 'no-result';

// A culture grew when its result says so, and also when it lists an organism (with or without an antibiogram),
// whatever its words: the organism and its antibiogram are what the clinician has to see.
export function grows(
  c: Pick<CultureResult, 'sonuc' | 'organizmalar'> & Partial<Pick<CultureResult, 'tetkikAdi' | 'materyal'>>,
): boolean {
  return c.organizmalar.length > 0 || readingOf(c).verdict === 'growth';
}

// No growth in a record whose status says its work goes on ("Ön rapor", "Çalışılıyor", "İnkübasyonda") is no
// growth so far, whatever the result's words. A status that says the record is final ("Sonuçlandı") closes nothing
// the words leave open, a count of hours or days short of the culture's incubation included ("Üreme olmadı (48
// saat)"): the count is what the laboratory read, the status what its workflow set when it released the reading, and
// a preliminary reading is released too. A laboratory that ends a culture early says so in its words ("Kesin rapor:
// 48 saatte üreme olmadı", "… kültür sonlandırıldı"), and those are read as final.
export function cultureStatus(c: CultureResult): CultureStatus {
  if (grows(c)) return 'growth';
  if (c.sonuc.trim() !== '') {
    const { verdict } = readingOf(c);
    if (verdict === 'no-growth' && isPreliminaryStatus(c.durum ?? '')) return 'interim';
    return verdict === 'no-growth' || verdict === 'interim' ? verdict : 'unclear';
  }
  if ((c.durum ?? '').trim() !== '') return 'in-analysis';
  return 'no-result';
}

// What results that grew nothing say together: one left open leaves them open, one preliminary makes them so.
function withoutGrowth(statuses: CultureStatus[]): 'unclear' | 'interim' | 'no-growth' {
  return statuses.includes('unclear') ? 'unclear' : statuses.includes('interim') ? 'interim' : 'no-growth';
}

export function groupStatus(members: CultureResult[]): CultureStatus {
  const s = members.map(cultureStatus);
  if (s.includes('growth')) return 'growth';
  if (members.every((m) => m.sonuc.trim() !== '')) return withoutGrowth(s);
  if (members.some((m) => m.sonuc.trim() === '' && (m.durum ?? '').trim() !== '')) return 'in-analysis';
  return 'no-result';
}

export const BADGE_TEXT: Record<Exclude<CultureStatus, 'in-analysis'>, string> = {
  growth: '⚠ Üreme oldu',
  'no-growth': 'Üreme yok',
  interim: 'Üreme yok (ara sonuç)',
  unclear: 'Yoruma bakın',
  'no-result': 'Sonuç yok',
};
export const TEXT_IN_ANALYSIS = 'Analiz aşamasında';

// A test that is no culture (a PCR, an antigen test) is positive or negative, it does not grow.
const TEST_BADGE_TEXT: Partial<Record<CultureStatus, string>> = {
  growth: '⚠ Pozitif',
  'no-growth': 'Negatif',
  interim: 'Negatif (ara sonuç)',
};

function badgeText(status: Exclude<CultureStatus, 'in-analysis'>, category?: CultureCategory): string {
  return (category && TEST_CATEGORIES.includes(category) ? TEST_BADGE_TEXT[status] : undefined) ?? BADGE_TEXT[status];
}

// The badge of a group: for "in-analysis" the shared `durum` of the members still waiting, if they share one; when
// some members have their result and the others have neither a result nor a status, what the results say and how
// many are still awaited ("Üreme yok (1/2), 1 bekleniyor").
export function groupBadge(members: CultureResult[]): string {
  const status = groupStatus(members);
  if (status === 'no-result') {
    const decided = members.filter((m) => m.sonuc.trim() !== '');
    if (decided.length === 0) return BADGE_TEXT['no-result'];
    const known = withoutGrowth(decided.map(cultureStatus));
    return `${BADGE_TEXT[known]} (${decided.length}/${members.length}), ${members.length - decided.length} bekleniyor`;
  }
  if (status !== 'in-analysis') return BADGE_TEXT[status];
  const waiting = new Set(members.filter((m) => m.sonuc.trim() === '').map((m) => (m.durum ?? '').trim()));
  const only = [...waiting][0];
  return waiting.size === 1 && only ? only : TEXT_IN_ANALYSIS;
}

// The badge of one result (a single card or a member of a group), in the words of its kind of test.
export function resultBadge(c: CultureResult, category?: CultureCategory): string {
  const status = cultureStatus(c);
  return status === 'in-analysis' ? c.durum?.trim() || TEXT_IN_ANALYSIS : badgeText(status, category);
}

// The laboratory's words beside a badge: the normalised result, left out when empty or when it only repeats the
// badge ("Üreme yok" under "Üreme yok").
export function resultWords(c: Pick<CultureResult, 'sonuc'>, badge: string): string | null {
  const words = normalizeResultText(c.sonuc);
  if (words === '') return null;
  const bare = (t: string) =>
    plainFold(t)
      .replace(/[^\p{L}\p{N}]+/gu, ' ')
      .trim();
  return bare(badge) === bare(words) ? null : words;
}

// The organisms of a result that grew although its words do not say so ("Sonuçlandı", an empty text): named, so
// that what grew can be read without opening the card.
export function organismsNotInWords(
  c: Pick<CultureResult, 'sonuc' | 'organizmalar'> & Partial<Pick<CultureResult, 'tetkikAdi' | 'materyal'>>,
): string[] {
  if (c.organizmalar.length === 0 || readingOf(c).verdict === 'growth') return [];
  const names = c.organizmalar.map((o) => o.organizma.trim()).filter((n) => n !== '');
  return names.length > 0 ? [...new Set(names)] : ['Adı yazılmamış etken'];
}

export function acceptanceDate(c: Pick<CultureResult, 'kabulTarihi' | 'tarih'>): string {
  const k = (c.kabulTarihi ?? '').trim();
  return k !== '' ? k : c.tarih.trim();
}

export function infoScore(c: CultureResult): number {
  return (
    (c.organizmalar.length > 0 ? 10 : 0) + (c.sonuc.trim() !== '' ? 5 : 0) + ((c.durum ?? '').trim() !== '' ? 1 : 0)
  );
}

// Keeps one item per key: the most informative, at the place of the first (the first wins ties).
export function dedupeByScore<T extends CultureResult>(items: T[], key: (c: T) => string): T[] {
  const out: T[] = [];
  const at = new Map<string, number>();
  for (const c of items) {
    const k = key(c);
    const i = at.get(k);
    if (i === undefined) {
      at.set(k, out.length);
      out.push(c);
    } else if (infoScore(c) > infoScore(out[i])) {
      out[i] = c;
    }
  }
  return out;
}

const GROUPED: CultureCategory[] = ['kan-kulturu', 'kan-kateter', 'gaita'];
const BLOOD_ORDER = ['Sağ Kol Aerob', 'Sağ Kol Anaerob', 'Sol Kol Aerob', 'Sol Kol Anaerob', 'Aerob', 'Anaerob'];
const CATHETER_ORDER = ['Aerob', 'Anaerob'];

export interface Member extends CultureResult {
  sub: string | null;
}

export type CultureCard =
  | { kind: 'group'; category: CultureCategory; date: string; members: Member[] }
  | { kind: 'single'; category: CultureCategory; culture: Member };

export interface CultureView {
  cards: CultureCard[];
  viral: CultureResult[];
}

function rank(order: string[], sub: string | null): number {
  const i = order.indexOf(sub ?? '');
  return i < 0 ? order.length : i;
}

function orderMembers(category: CultureCategory, members: Member[]): Member[] {
  if (category === 'gaita') {
    const unique = dedupeByScore(members, (m) => nameKey(m.tetkikAdi));
    return unique.sort((a, b) => compareTr(a.tetkikAdi, b.tetkikAdi));
  }
  const order = category === 'kan-kulturu' ? BLOOD_ORDER : CATHETER_ORDER;
  return [...members].sort((a, b) => rank(order, a.sub) - rank(order, b.sub));
}

const viewCache = new WeakMap<CultureResult[], CultureView>();

// The section's cards, newest acceptance day first, and the viral panel results apart (kept per list).
export function buildCultureView(cultures: CultureResult[]): CultureView {
  let view = viewCache.get(cultures);
  if (!view) viewCache.set(cultures, (view = buildView(cultures)));
  return view;
}

// Bottles of one draw: accepted within an hour of the draw's first bottle, across midnight too (23:50 and 00:05 are
// one draw). A bottle dated without a time joins the draw of its day; a bottle without a readable date joins those
// with the same text.
export const DRAW_WINDOW_MINUTES = 60;

interface Draw {
  card: Extract<CultureCard, { kind: 'group' }>;
  day: number;
  // the minute of the first bottle with a time
  first: number | null;
}

function drawsOf(category: CultureCategory, members: Member[]): Extract<CultureCard, { kind: 'group' }>[] {
  const dated = members
    .map((m, i) => {
      const date = acceptanceDate(m);
      const p = parseDate(date);
      const day = dayKey(date);
      const minute = p?.time ? (utcTime(date) ?? 0) / 60_000 : null;
      return { m, i, date, day, minute, at: minute ?? (p ? (utcTime(date) ?? 0) / 60_000 : 0) };
    })
    .sort((a, b) => a.at - b.at || a.i - b.i);
  const cards: Extract<CultureCard, { kind: 'group' }>[] = [];
  const undated = new Map<string, Extract<CultureCard, { kind: 'group' }>>();
  let last: Draw | null = null;
  for (const d of dated) {
    if (d.day === 0) {
      const g = undated.get(d.date);
      if (g) g.members.push(d.m);
      else {
        const card = { kind: 'group' as const, category, date: d.date, members: [d.m] };
        undated.set(d.date, card);
        cards.push(card);
      }
      continue;
    }
    const joins =
      last !== null &&
      (d.minute === null
        ? last.day === d.day
        : last.first === null
          ? last.day === d.day
          : d.minute - last.first <= DRAW_WINDOW_MINUTES);
    if (last !== null && joins) {
      last.card.members.push(d.m);
      if (last.first === null && d.minute !== null) last.first = d.minute;
    } else {
      last = { card: { kind: 'group', category, date: d.date, members: [d.m] }, day: d.day, first: d.minute };
      cards.push(last.card);
    }
  }
  return cards;
}

function buildView(cultures: CultureResult[]): CultureView {
  const viral: CultureResult[] = [];
  const cards: CultureCard[] = [];
  const grouped = new Map<CultureCategory, Member[]>();
  // where each card's first result stood: cards of one day keep that order
  const position = new Map<CultureCard | Member, number>();
  cultures.forEach((c, i) => {
    const { category, sub } = classifyCulture(c);
    if (category === 'viral-panel') {
      viral.push(c);
      return;
    }
    const member: Member = { ...c, sub };
    position.set(member, i);
    if (GROUPED.includes(category)) {
      const list = grouped.get(category);
      if (list) list.push(member);
      else grouped.set(category, [member]);
    } else {
      cards.push({ kind: 'single', category, culture: member });
    }
  });
  for (const [category, members] of grouped) {
    for (const g of drawsOf(category, members)) {
      position.set(g, Math.min(...g.members.map((m) => position.get(m)!)));
      g.members = orderMembers(g.category, g.members);
      cards.push(g);
    }
  }
  const cardDate = (c: CultureCard) => dayKey(c.kind === 'group' ? c.date : acceptanceDate(c.culture));
  const cardPosition = (c: CultureCard) => position.get(c.kind === 'group' ? c : c.culture)!;
  cards.sort((a, b) => cardDate(b) - cardDate(a) || cardPosition(a) - cardPosition(b));
  return { cards, viral };
}

export type Susceptibility = 'resistant' | 'intermediate' | 'susceptible' | 'unknown';

export function susceptibility(text: string): Susceptibility {
  const t = fold(text);
  if (t.includes('diren')) return 'resistant';
  if (t.includes('orta')) return 'intermediate';
  if (t.includes('duyar')) return 'susceptible';
  return 'unknown';
}
