// The rule above the words: a result reads "no growth" only when each of its clauses bears that out.
//
// The reader of result texts (resultReading.ts) knows many words and carries what it reads from one clause to the
// next (a negation over a list, a label and its value, a smear's scope, a correction). Either can go wrong on a
// wording it never saw. This rule takes no word of that reading on trust when it reassures:
//
// - The text is cut into clauses at ";", at a sentence's full stop, at line breaks, and at the conjunctions and
//   commas that join clauses ("ve", "ama", "ancak", "and", "but", …), each clause read on its own. (A part before a
//   conjunction or a comma that states nothing of its own is a list's member and goes with what follows:
//   "Salmonella ve Shigella üremedi", "Salmonella, Shigella üremedi"; a label on a line of its own goes with the
//   value on the next one.) A word that sets an exception apart always cuts: "No growth except …", "… other than …",
//   "… dışında", "…'den başka": what it excepts is read on its own, and an organism alone grows.
// - A clause that says its subject is there ("var", "mevcut", "pozitif", "(+)", "üredi", "saptandı", "evet") never
//   says nothing, whatever the subject: a bottle, an arm, an abbreviation the reader has no word for. Only a subject
//   the reader knows to be no microbe (cells) leaves it silent.
// - "No growth" (final or so far) stands only when every clause reads no growth or says nothing of growth, at least
//   one reads no growth, each that reads no growth shows a negation of its own, and none names an organism as
//   found. (No growth so far stands too where no clause says anything: a culture said only to go on.)
// - A clause that reads growth makes the result grown, or left open when another clause leaves it open (a hedge, a
//   doubt); anything else is left open.
// - A clause whose own words state growth, a verb of growth or finding in a positive finite form ("üredi", "izole
//   edilmiştir", "saptandı", "sinyal verdi", in English "grew", "was isolated"), is never no growth, whatever the
//   reader made of it: it is grown where the reader reads it so, else left open. Turkish puts its negation on the
//   verb ("üremedi", "izole edilmedi"), so this needs no reading beyond the word itself.
//
// It never makes a result "no growth" that the reader did not read so: it only takes that verdict back.

import { plainFold } from './turkish';

export type ClauseSays = 'growth' | 'no-growth' | 'open' | 'silent';

export interface ClauseReading {
  says: ClauseSays;
  // the organisms the clause names as found
  organisms: string[];
  // the clause states something of its own (a verb, a result word, a negation, a count)
  states: boolean;
}

// A reading of a whole text, as the reader gives it.
export interface RuleReading {
  verdict: 'growth' | 'no-growth' | 'interim' | 'unclear' | 'empty';
  organisms: string[];
}

// Conjunctions and commas that may join two clauses (a comma before white space: "0,02" is a number).
const JOINS = /\s+(?:ve|veya|ya da|ama|fakat|ancak|lakin|ise|and|or|but|however|whereas)\s+|\s*,\s+|\s+\/\s+/giu;
// Words that set what they except apart from the "no growth" beside them: always two clauses ("No growth except S.
// aureus", "No pathogens isolated other than …", "E. coli'den başka üreme olmadı", "Candida dışında üreme olmadı").
// (matched in the text folded without Turkish letters, which keeps its positions)
// What an English exception sets apart follows it, to the next cut ("Except for E. coli, no growth"); a Turkish one
// follows what it sets apart ("1 şişe hariç üreme yok", "Norovirus dışındaki tüm hedefler negatif"); "başka" only after
// the ablative it takes as an exception ("E. coli'den başka"), not as "other" ("başka hastaya ait").
const EXCEPTIONS_BEFORE = /(?:^|\s+)(?:except(?: for)?|besides|apart from|aside from|other than)\s+/gu;
const EXCEPTIONS_AFTER =
  /(?<=\S)\s+(?:disinda|disindaki|haric|haricinde|haricindeki|disi(?=\s+(?:ureme|tum|butun|hic|diger|baska)))\s+|(?<=[dt][ae]n)\s+baska\s+/gu;

type Except = 'before' | 'after' | null;
interface Join {
  at: number;
  end: number;
  except: Except;
}

// Where a part may be cut: its joins outside brackets, and whether the cut is an exception's.
function joinsOf(part: string): Join[] {
  const out: Join[] = [];
  for (const [re, except] of [
    [JOINS, null],
    [EXCEPTIONS_BEFORE, 'before'],
    [EXCEPTIONS_AFTER, 'after'],
  ] as const) {
    for (const m of (except ? plainFold(part) : part).matchAll(re)) {
      const before = part.slice(0, m.index);
      const depth = (before.match(/[([]/g) ?? []).length - (before.match(/[)\]]/g) ?? []).length;
      if (depth <= 0) out.push({ at: m.index, end: m.index + m[0].length, except });
    }
  }
  return out.sort((a, b) => a.at - b.at).filter((j, i, all) => i === 0 || j.at >= all[i - 1].end);
}

// A full stop that ends a sentence: followed by white space and no lower-case letter (or by the end, or by an
// upper-case letter straight after), and not after a genus initial ("E. coli", "S.aureus"), an abbreviation of a
// species ("sp.", "spp.", "subsp.") or an ordinal ("3. gün"). ("var." is the Turkish "there is" that ends a sentence:
// a variety's "var." comes before its lower-case epithet.)
function sentenceEnds(text: string, at: number): boolean {
  const after = text.slice(at + 1);
  if (!/^(?:\s+(?!\p{Ll})|$|\p{Lu})/u.test(after)) return false;
  const before = text.slice(0, at);
  return !/(?:(?<![\p{L}\d])\p{L}|\d|(?<!\p{L})(?:sp|spp|ssp|subsp|dr|no))$/iu.test(before);
}

// The text cut outside brackets wherever `cuts` says a character ends a part, and at every line break (which ends an
// open bracket too: a template's lines stand apart); the parts trimmed.
export function cutOutsideBrackets(text: string, cuts: (text: string, at: number) => boolean): string[] {
  const parts: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '(' || c === '[') depth++;
    else if ((c === ')' || c === ']') && depth > 0) depth--;
    else if (c === '\n' || (depth === 0 && cuts(text, i))) {
      parts.push(text.slice(start, i));
      start = i + 1;
      if (c === '\n') depth = 0;
    }
  }
  parts.push(text.slice(start));
  return parts.map((p) => p.trim());
}

// The text cut at the places that end a clause, outside brackets.
function hardParts(text: string): string[] {
  const ends = (t: string, i: number) => t[i] === ';' || (t[i] === '.' && sentenceEnds(t, i));
  return cutOutsideBrackets(text, ends).filter((p) => /[\p{L}\d+-]/u.test(p));
}

// The clauses of a text: its parts, each further cut at conjunctions and commas where the part before states
// something. `excepted`: what an exception sets apart.
export interface Piece {
  text: string;
  excepted: boolean;
}

export function piecesOf(text: string, read: (clause: string) => ClauseReading): Piece[] {
  const out: Piece[] = [];
  let carried = '';
  for (const part of hardParts(text)) {
    // a label alone on its line ("Üreyen mikroorganizma:") goes with the value on the next
    if (part.endsWith(':')) {
      carried = `${carried}${part} `;
      continue;
    }
    let pending = carried;
    carried = '';
    let from = 0;
    // the piece after an English exception is set apart, and ends at the next cut
    let apart = false;
    for (const join of joinsOf(part)) {
      const piece = part.slice(from, join.at);
      const joint = part.slice(join.at, join.end);
      from = join.end;
      if (join.except !== null || apart || read(pending + piece).states) {
        out.push({ text: pending + piece, excepted: apart || join.except === 'after' });
        pending = '';
        apart = join.except === 'before';
      } else pending += piece + joint;
    }
    out.push({ text: pending + part.slice(from), excepted: apart });
  }
  if (carried.trim()) out.push({ text: carried.trim(), excepted: false });
  return out.map((c) => ({ ...c, text: c.text.trim() })).filter((c) => c.text !== '');
}

export function clausesOf(text: string, read: (clause: string) => ClauseReading): string[] {
  return piecesOf(text, read).map((c) => c.text);
}

// A negation the clause shows by itself: a word that denies ("yok", "değil", "negatif", "steril", "no", "not",
// "none", "neither … nor", "ne … ne", "absent", "TND", "non-reactive", "ÜY", "Ü.Y.", "NG", "Neg"), a Turkish verb
// with the negative "-mA-" in any tense ("olmadı", "üremedi", "saptanmamıştır", "bulunmamaktadır", "olmuyor",
// "olmayıp", "olmadığı", "görülmez", "izole edilemedi", "saptanamayacak"), a "(-)" or a dash as the value, or a count
// of nought.
const DENYING_WORDS =
  /^(?:yok\p{L}*|degil\p{L}*|negati[fv]\p{L}*|steril\p{L}*|no|not|none|nothing|nil|nor|neither|ne|without|absent|tnd|nd|non(?:rea[ck]ti\p{L}*|detect\p{L}*)|uy|hayir|neg|ng|ngtd|ngf|nsg)$/u;
const NEGATIVE_VERB = /\p{L}{2}(?:m[ae](?:d[iu]|m[iu]s|z|m[ae]kt[ae]|y[ae]c[ae][kg]|y[iu]p|y[ae]n|m[ae]s)|m[iu]yor)/u;
const DENYING_MARK =
  /\(\s*-+\s*\)|(?:^|:)\s*[-–—]\s*(?:$|[,;.)])|(?<![\d.,])0(?![\d,]|\.\d)|(?<!\p{L})u\.\s?y(?!\p{L})/u;

// "non-" written apart before a result ("Non-reaktif", "non reactive"); before any other word it is a name's part
// ("Non-tifoidal Salmonella") and denies nothing.
const NON_RESULT = /(?<!\p{L})non[\s-]+(?:rea[ck]ti|detect|significant|anlaml)/u;

// A value below what the assay can find: "tespit limitinin altında", "below the limit of detection".
const BELOW_LIMIT =
  /(?:limit|(?:tespit|saptama|olcum)\s+sinir)\p{L}*\s+(?:alti|altinda)|below\s+(?:the\s+)?(?:limit|detection)/u;

export function showsNegation(clause: string): boolean {
  const t = plainFold(clause);
  if (DENYING_MARK.test(t) || BELOW_LIMIT.test(t) || NON_RESULT.test(t)) return true;
  return (t.match(/\p{L}+/gu) ?? []).some((w) => DENYING_WORDS.test(w) || NEGATIVE_VERB.test(w));
}

// ---- a value the reader could not read
//
// A target given a value ("CRE: Pos", "RSV = DET", "HSV-1 pos", "HBsAg seropozitifliği") says something of that
// target, whether or not the reader knows the value's word: it never says nothing, and a negative about another
// target beside it decides nothing of this one. Only a value read as a negative leaves it with the negatives, and
// one read as positive makes it a finding.

// A word shaped like a result's value (folded): "pos", "POZ", "pozitf", "Pozitiv", "seropozitifliği", "DET",
// "detected", "reaktif".
export const RESULT_SHAPE = /^(?:sero)?(?:pos|poz)(?:i?t\p{L}*)?$|^det(?:ected)?$|^rea[ck]ti\p{L}*$/u;
// A label and its value, at a colon or an equals sign.
const LABELLED = /^([^:=]*\p{L}[^:=]*?)\s*[:=]\s*(\S[^:=]*)$/u;
// Labels of what is no target: the sample, the method, the request, the report's own fields ("Materyal: İdrar",
// "Klinik: …", "Onay: Uzm. Dr.", "Düzeltme: …"), and a smear's, whose findings the reader weighs ("Gram boyama: bol PNL").
const FIELD =
  /^(?:materyal|malzeme|ornek|numune|specimen|sample|source|kaynak|yontem|metod|method|tarih|date|saat|time|test|tetkik|istem|tani|klinik|clinical|diagnosis|not|note|nb|aciklama|comment|yorum|onay|rapor|report|kod|code|duzeltme|correction|birim|unit|bolum|servis|doktor|hekim|dr|gram|boyama|baki|mikroskop|smear|stain|hucre|cells?|internal|ic|dahili|kontrol|control)\p{L}*$/u;

// The target-and-value pieces of a clause (apart at brackets, commas, " / " and "|") whose value the reader could not
// read: no word of it the reader knows, no negation, no number (a time or a count is the reader's to weigh).
function unreadValue(clause: string, read: (clause: string) => ClauseReading): boolean {
  return clause.split(/[()[\]|]|\s+\/\s+|,\s*/).some((piece) => {
    const p = piece.trim();
    const m = LABELLED.exec(p);
    // the value, and what is read to know whether the reader has a word for it (a target's name before its value
    // may hold a digit: "HSV-1 pos")
    let value: string;
    let words = p;
    if (m) {
      if (
        plainFold(m[1])
          .split(/\s+/)
          .some((w) => FIELD.test(w))
      )
        return false;
      value = words = m[2].trim();
    } else {
      const all = p.split(/\s+/);
      value = all.at(-1)!;
      if (all.length < 2 || !RESULT_SHAPE.test(plainFold(value).replace(/\.$/, ''))) return false;
    }
    return !/\d/.test(value) && !showsNegation(words) && !read(words).states;
  });
}

// ---- growth stated by the verb's own word
//
// The verbs a laboratory states growth or a finding with, by the word that starts with the stem (folded as
// plainFold folds); those made with a word before them ("izole edildi", "üreme oldu", "sinyal verdi") by that word.
const GROWTH_VERBS: readonly { stem: string; after?: RegExp }[] = [
  { stem: 'ure' }, // üredi, üremiştir, üremiş olup
  { stem: 'uru' }, // ürüyor
  { stem: 'uretil' }, // üretildi
  { stem: 'saptan' }, // saptandı
  { stem: 'tanimlan' }, // tanımlandı
  { stem: 'pozitifles' }, // pozitifleşti
  { stem: 'edil', after: /^(?:izole|tespit|identifiye|idantifiye)$/ }, // izole edildi, tespit edilmiştir
  { stem: 'ol', after: /^ureme(?:si|leri)?$/ }, // üreme oldu, üremesi olmuştur
  { stem: 'ver', after: /^sinyal(?:i)?$/ }, // sinyal verdi
  { stem: 'saglan', after: /^ureme(?:si|leri)?$/ }, // üreme sağlandı
];
// What follows the stem in a positive finite form: the past "-DI", "-mIş", "-mIştIr", "-mIştI", the present "-Iyor",
// "-mAktAdIr", with a plural after it. A negative ("üremedi", "saptanamadı", "izole edilmemiştir") has "-(y)AmA-"
// there; a noun or a participle ("üreme", "üreyen", "izole edilen", "ürediği") is no finite verb; "üre", "üremi",
// "üretra" are other words.
const POSITIVE_FINITE =
  /^(?:[dt][iu](?:r|l[ae]r)?|m[iu]s(?:t[iu]r?|l[ae]r(?:d[iu]r)?)?|[iu]?yor(?:du|l[ae]r|dur)?|m[ae]kt[ae](?:d[iu]r)?)$/;
// A finding stated of a negative: "Üreme olmadığı saptandı", "üremenin olmaması tespit edilmiştir", "üreme yokluğu
// saptandı". And an assay's own control found: "İç kontrol: saptandı", "Internal control: saptandı", when the words
// before the verb name the control and nothing else.
const FINDING = new Set(['saptan', 'edil']);
const NEGATIVE_COMPLEMENT = /m[ae](?:d[iu][gk]|m[ae]s)|^yoklu/;
const CONTROL = /^(?:ic|internal|interne|dahili|kontrol\p{L}*|controls?)$/u;
// A clause about an earlier culture, by its opening words, when it does not name this one and holds no join to a
// clause of its own ("Önceki kültür (12.03): E. coli üredi", "Önceki kültürde E. coli üremişti", "Hastanın önceki
// kültüründe VRE saptanmıştır").
const EARLIER_OPENING =
  /^(?:hastanin\s+|(?:the\s+)?patient'?s?\s+)?(?:onceki|previous|prior)\s+(?:kultur|ornek|numune|rapor|sonuc|sise|culture|sample|specimen|report|result|bottle)/;
const THIS_ONE = /(?<!\p{L})(?:bu|this|current|simdiki)(?!\p{L})/u;
// A wording a correction quotes to call it wrong ('"üreme oldu" hatalı girilmiştir') is not stated.
const RETRACTING = /(?<!\p{L})(?:hatal|yanlis|iptal|erroneous|incorrect|wrong)/u;
const QUOTED = /["“”„«][^"“”„«»]*["“”»]/g;

// English has its negation apart from the verb ("No … isolated", "Nothing grew", "grew no organisms"), so it is
// read only where no word of the clause denies, asks or supposes: "grew", "was/were/been isolated", "has grown",
// "… isolated" closing its clause or before its colon.
const ENGLISH_GROWTH =
  /(?<!\p{L})(?:grew|(?:was|were|been)\s+(?:isolated|grown|identified)|(?:has|have|had)\s+grown|isolated\s*(?:[:(]|$))/u;
const ENGLISH_DOUBT =
  /(?<!\p{L})(?:nothing|never|if|whether|unless|should|any|didn|wasn|weren|hasn|haven|hadn|cannot|unable|fail\p{L}*)(?!\p{L})|\?/u;

function turkishGrowth(t: string): boolean {
  const words = t.match(/\p{L}+/gu) ?? [];
  // "ne … ne (de)" denies with a positive verb ("Ne Salmonella ne de Shigella üredi"): the pair covers the next verb
  let nes = 0;
  return words.some((w, i) => {
    if (w === 'ne') nes++;
    const verb = GROWTH_VERBS.find(
      (v) =>
        w.startsWith(v.stem) &&
        POSITIVE_FINITE.test(w.slice(v.stem.length)) &&
        (!v.after || v.after.test(words[i - 1] ?? '')),
    );
    if (!verb) return false;
    const before = words.slice(0, i - (verb.after ? 1 : 0));
    const finding = FINDING.has(verb.stem);
    if (
      nes >= 2 ||
      (finding && NEGATIVE_COMPLEMENT.test(before.at(-1) ?? '')) ||
      (finding &&
        before.length > 0 &&
        before.every((b) => CONTROL.test(b)) &&
        before.some((b) => /^[kc]ontrol/.test(b)))
    ) {
      nes = 0;
      return false;
    }
    return true;
  });
}

export function statesGrowth(clause: string): boolean {
  let t = plainFold(clause).trim();
  if (EARLIER_OPENING.test(t) && !THIS_ONE.test(t) && t.search(JOINS) < 0) return false;
  if (RETRACTING.test(t)) t = t.replace(QUOTED, ' ');
  return turkishGrowth(t) || (ENGLISH_GROWTH.test(t) && !ENGLISH_DOUBT.test(t) && !showsNegation(t));
}

// The verdict the clauses bear out: the reader's own, or, where it reassures and a clause does not bear it out,
// growth or an open result.
export function boundByClauses(
  text: string,
  reading: RuleReading,
  read: (clause: string) => ClauseReading,
): RuleReading {
  if (reading.verdict !== 'no-growth' && reading.verdict !== 'interim') return reading;
  // (what an exception sets apart is there, whatever it is: "1 şişe hariç üreme yok")
  const clauses = piecesOf(text, read).map((c) => {
    const r = read(c.text);
    const says = c.excepted && r.says === 'silent' ? ('growth' as const) : r.says;
    // (a verb that states growth makes the clause grown where the reader reads it so, else open)
    if (says !== 'growth' && statesGrowth(c.text)) return { text: c.text, ...r, says: 'open' as const };
    // (a target's value the reader could not read leaves the clause open)
    const unread = (says === 'silent' || says === 'no-growth') && unreadValue(c.text, read);
    return { text: c.text, ...r, says: unread ? ('open' as const) : says };
  });
  const found = clauses.flatMap((c) => (c.says === 'no-growth' ? [] : c.organisms));
  const organisms = [...new Set([...reading.organisms, ...found])];
  if (clauses.some((c) => c.says === 'growth')) {
    return { verdict: clauses.some((c) => c.says === 'open') ? 'unclear' : 'growth', organisms };
  }
  // (a culture said only to go on, "Kültür inkübasyonda", is no growth so far when no clause says anything)
  const bornOut =
    found.length === 0 &&
    ((clauses.some((c) => c.says === 'no-growth') &&
      clauses.every((c) => c.says === 'silent' || (c.says === 'no-growth' && showsNegation(c.text)))) ||
      (reading.verdict === 'interim' && clauses.every((c) => c.says === 'silent')));
  return bornOut ? reading : { verdict: 'unclear', organisms };
}
