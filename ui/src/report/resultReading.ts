// How a culture, swab or panel result text is read: whether the laboratory's words say something grew, nothing
// grew, or neither. Read the way a microbiologist reads them, in the manner of the clinical negation detectors: a
// negation cue has a scope (its own clause), and words that look like a negation but are not one (pseudo-negations:
// "Gram negatif", "koagülaz negatif") are no result.
//
// - The text is read folded and without Turkish letters, so any case and any keyboard read alike.
// - It is cut into clauses at punctuation (brackets too) and at conjunctions. A clause is a predicate with what
//   precedes it: Turkish puts the verb last, so the last predicate of a clause says what the clause says ("üreyen
//   mikroorganizma yoktur" is negative). A stretch without a predicate belongs to the next clause when that goes on
//   listing organisms ("Salmonella, Shigella üremedi"); a named organism before anything else stands as a clause of
//   its own ("Sağ kol: S. aureus, sol kol: üreme yok").
// - A laboratory's template is a label and its value: a label has no predicate of its own (a participle names what
//   the value is about: "Üreyen mikroorganizma: yok"), and its value decides. An organism written as the label
//   ("MRSA: üreme olmadı", "Salmonella, Shigella: üreme olmadı") is the subject of the value after it.
// - Predicates are the verbs of growing and of finding in all their inflections (turkish.ts), the verbs that say
//   nothing without their subject ("olmadı", "sinyal vermedi"), and the nominal ones ("yok", "var", "mevcut",
//   "negatif", "pozitif", "steril"), each with its copulas; "değil" turns the one before it. A clause made a noun
//   ("üreme olmadığı") is what the verb governing it ("gözlendi") reports.
// - Organisms are named by a known genus, by the form of a Latin name (a capitalised genus and a lower-case epithet,
//   "sp."/"spp.", a genus initial: "E. coli"), by an abbreviation ("MRSA") or by the words Turkish reports name
//   microbes by ("Gram negatif basil").
// - A clause that grows makes the whole result grown. Words that say neither (contamination, flora, mixed growth, an
//   insignificant colony count, an invalid run, growth called insignificant) are "unclear": never read as "no
//   growth". What a smear shows ("Gram boyama: …", "… görüldü") and what an earlier culture grew ("Önceki kültürde …")
//   say nothing about this culture, unless the test is the smear (its name says so): then its findings are its
//   result. The test's name and material, its medium, and any word of the text that names what was looked for
//   ("Brucella açısından") say how long the culture is read (INCUBATION_BY_KIND): a count of hours, days or weeks
//   short of it, however written ("48 saatlik inkübasyon sonunda", "ikinci gün", "Day 3", "24s", "(D2)"), is no growth
//   so far; so is a report whose final one is still due ("kesin rapor 5. gün", "kontrol edilecek").
// - What the words add up to is checked by the rule above them (clauseRule.ts): a "no growth" each clause, read on
//   its own, does not bear out is taken back.

import {
  type ClauseReading,
  type ClauseSays,
  RESULT_SHAPE,
  boundByClauses,
  showsNegation,
  statesGrowth as growthStated,
} from './clauseRule';
import { grownByClauses } from './grownRule';
import { apartFromScale } from './resultScale';
import { isOrganismDescriptor, isResistanceMarker, readableText } from './text';
import {
  CASES,
  CASE_SUFFIX,
  CASE_SUFFIX_AFTER_POSSESSIVE,
  COPULAS,
  COPULA_SUFFIX,
  NOMINALS,
  POLARITIES,
  POLARITY_SUFFIX,
  TENSES,
  aorist,
  POSSESSIVE,
  attach,
  converb,
  future,
  imperative,
  inflect,
  nominalize,
  plainFold,
  predicate,
  realizeAll,
  soundOf,
} from './turkish';

// 'interim': no growth so far, in a report that says more is to come ("Ön rapor: üreme yok", "24 saatte üreme
// olmadı, inkübasyon devam ediyor"): never the final "no growth".
export type Verdict = 'growth' | 'no-growth' | 'interim' | 'unclear' | 'empty';

export interface Reading {
  verdict: Verdict;
  // The organisms the text names, as written ("E. coli", "Klebsiella pneumoniae").
  organisms: string[];
}

// ---- the words

// 'growth': the verb says something grew ("üredi", "izole edildi"). 'finding': it says something was (not) found
// ("saptanmadı"), which is about growth unless all the clause names is a cell or another finding that is no microbe.
// 'seen': it says something was seen ("görüldü"): about growth only when the clause names growth ("üreme
// görülmedi"); an organism or a cell seen is what a smear shows. 'weak': a verb or word that says nothing by itself
// ("oldu", "yok", "bulunamadı", "alındı", "vermedi"): about growth only when the clause names growth or a microbe
// ("üreme olmadı", "sinyal vermedi"). 'judged': the laboratory's judgement of what grew, never a verdict of its own.
// 'result': a result word.
// 'reported': a verb of saying ("söylenemez": it cannot be said): denied, it leaves what it reports open. 'done': a
// verb of doing ("izolasyon yapılmadı"), about growth only when the clause names growth, and no verb that reports.
// 'confirming': a verb of making certain ("teyit edildi", "kesinleşmedi"): denied over a clause made a noun ("üremenin
// olmadığı doğrulanmadı"), it leaves that clause open; alone it says nothing of growth.
type CueKind = 'growth' | 'finding' | 'seen' | 'weak' | 'judged' | 'result' | 'reported' | 'done' | 'confirming';
interface Cue {
  kind: CueKind;
  positive: boolean;
  // a clause made a noun ("olmadığı"): what a later verb reports
  embedded?: boolean;
  // after a result word, the verb says what that result came out as
  emerging?: boolean;
  // a word that says its subject is there ("var", "mevcut", "present", "evet")
  presence?: boolean;
  // could not ("yapılamadı", "tanımlanamadı")
  unable?: boolean;
  // what is thought, not found ("düşünülüyor")
  belief?: boolean;
  // watched ("izlendi"): of growth or an organism only, not of the bottles watched ("şişeler 5 gün izlendi")
  watched?: boolean;
}

// Verbs whose subject is growth itself ("soyutlandı": was isolated).
const GROWTH_VERBS = ['üre', 'üretil', 'ürettiril', 'izole edil', 'soyutlan', 'pozitifleş'];
// Verbs of finding: "üreme gözlenmedi", "etken saptanmadı", "etken mikroorganizma gösterilemedi" (could not be shown).
const FINDING_VERBS = ['gözlen', 'saptan', 'tespit edil', 'rastlan', 'gösteril'];
// Verbs of identifying: not identified says nothing was found; could not be identified ("tanımlanamadı") says
// something grew that the laboratory could not name.
const IDENTIFYING_VERBS = ['tanımlan', 'identifiye edil'];
const SEEING_VERBS = ['görül'];
// Verbs that need their subject: "üreme olmadı", "üreme sinyali alındı", "üreme gelişmedi", and the auxiliary of a
// noun ("sinyal vermedi"); "örnek alındı" is none.
// ("izlendi": watched, observed; "5 gün izlendi" watched nothing grow, "üreme izlendi" saw it; "üreme sağlandı":
// growth was obtained)
const WEAK_VERBS = ['ol', 'bulun', 'alın', 'geliş', 'belirlen', 'ver', 'izlen', 'sağlan'];
// Verbs that say what came out: of a microbe or growth, that it grew ("Shigella çıkmadı"); after a result word, that
// the result came out so ("negatif çıktı", "pozitif çıkmadı").
const EMERGING_VERBS = ['çık'];
// After a result word, a verb of being found says the result was found so too ("Negatif bulunmuştur", "pozitif
// bulundu"); of growth it is a weak verb ("üreme bulunmadı").
const FOUND_AS = ['bulun'];
// Verbs of judging: what they judge is no growth or no growth ("kontaminasyon olarak değerlendirildi"); denied, they
// deny it ("kontaminasyon düşünülmedi").
const JUDGING_VERBS = ['değerlendiril', 'düşünül', 'kabul edil'];
const REPORTING_VERBS = ['söylen', 'denil', 'den'];
const CONFIRMING_VERBS = ['teyit edil', 'doğrulan', 'kesinleş'];
const DOING_VERBS = ['yapıl', 'çalışıl'];

const CUES = new Map<string, Cue>();
// Participles name what a label is about ("Üreyen mikroorganizma:", "İzole edilen bakteri sayısı:"): no predicate.
const PARTICIPLES = new Set<string>();
for (const [stems, kind] of [
  [GROWTH_VERBS, 'growth'],
  [FINDING_VERBS, 'finding'],
  [SEEING_VERBS, 'seen'],
  [WEAK_VERBS, 'weak'],
  [EMERGING_VERBS, 'weak'],
  [JUDGING_VERBS, 'judged'],
  [IDENTIFYING_VERBS, 'finding'],
  [REPORTING_VERBS, 'reported'],
  [CONFIRMING_VERBS, 'confirming'],
  [DOING_VERBS, 'done'],
] as const) {
  for (const stem of stems) {
    for (const polarity of POLARITIES) {
      const positive =
        polarity === 'positive' || (polarity === 'impotential' && (IDENTIFYING_VERBS as string[]).includes(stem));
      const emerging = [...EMERGING_VERBS, ...FOUND_AS].includes(stem) ? { emerging: true } : {};
      const unable = {
        ...(polarity === 'impotential' ? { unable: true } : {}),
        ...(stem === 'düşünül' ? { belief: true } : {}),
        ...(stem === 'izlen' ? { watched: true } : {}),
      };
      CUES.set(plainFold(aorist(stem, polarity)), { kind, positive, ...emerging, ...unable });
      for (const tense of TENSES) {
        const form = plainFold(inflect(stem, polarity, tense));
        if (tense === 'participle') PARTICIPLES.add(form);
        else CUES.set(form, { kind, positive, ...emerging, ...unable });
      }
      // "saptanamayacak düzeyde" (at a level that cannot be found): the future of a negative, no plan; and the
      // converb that joins a clause to the next ("üreme olmayıp kültür sonlandırıldı")
      const suffix = POLARITY_SUFFIX[polarity];
      const negated = suffix === null ? null : attach(stem, suffix);
      if (negated !== null) {
        for (const form of [future(negated), future(negated, true)]) CUES.set(plainFold(form), { kind, positive });
      }
      CUES.set(plainFold(converb(stem, polarity)), { kind, positive, ...emerging });
      for (const nominal of NOMINALS) {
        // "üremesi", "saptanması" are nouns ("üremesi olmadı"); only their negatives are clauses
        if (nominal === 'verbal' && positive) continue;
        for (const c of CASES)
          CUES.set(plainFold(nominalize(stem, polarity, nominal, c)), { kind, positive, embedded: true });
      }
    }
  }
}
// Becoming negative ("Negatifleşti": a positive test turned negative) says the opposite of becoming positive; not
// yet ("negatifleşmedi") says it is still there.
for (const polarity of POLARITIES) {
  const cue = { kind: 'result' as const, positive: polarity !== 'positive' };
  CUES.set(plainFold(aorist('negatifleş', polarity)), cue);
  for (const tense of TENSES) {
    if (tense !== 'participle') CUES.set(plainFold(inflect('negatifleş', polarity, tense)), cue);
  }
}
// Nominal predicates, each with its copulas ("yoktur", "mevcuttur", "negatiftir").
const NOMINAL: [string, CueKind, boolean][] = [
  ['yok', 'weak', false],
  ['var', 'weak', true],
  ['mevcut', 'weak', true],
  // a template's answer: "Üreme: Evet", "Üreme: Hayır"
  ['evet', 'weak', true],
  ['hayır', 'weak', false],
  ['negatif', 'result', false],
  ['pozitif', 'result', true],
  ['negative', 'result', false],
  ['positive', 'result', true],
  ['steril', 'result', false],
  ['sterile', 'result', false],
  // a run's control passed ("İç kontrol: geçerli", "Internal control: valid"): of nothing else, it says nothing
  ['geçerli', 'weak', true],
  ['valid', 'weak', true],
  // as reports shorten and spell them: "POZ", "Pos", "Neg.", "Pozitiv", the slip "pozitf", a serology's "seropozitif"
  ['poz', 'result', true],
  ['pos', 'result', true],
  ['pozitiv', 'result', true],
  ['negativ', 'result', false],
  ['pozitf', 'result', true],
  ['seropozitif', 'result', true],
  ['neg', 'result', false],
  // a serology's words
  ['reaktif', 'result', true],
  ['nonreaktif', 'result', false],
  ['reactive', 'result', true],
  ['nonreactive', 'result', false],
];
// The result words that an organism's description also uses ("Gram negatif", "ESBL pozitif").
const RESULT_WORDS = new Set<string>();
for (const [word, kind, positive] of NOMINAL) {
  for (const copula of COPULAS) {
    const form = plainFold(predicate(word, copula));
    CUES.set(form, kind === 'weak' && positive ? { kind, positive, presence: true } : { kind, positive });
    if (kind === 'result') RESULT_WORDS.add(form);
  }
}
// English participles that name what a label is about ("Organisms isolated:", "Pathogens detected:").
const ENGLISH_PARTICIPLES = new Set(['isolated', 'detected', 'identified', 'grown', 'recovered']);
// An analyser's English.
for (const [form, kind, positive] of [
  ['detected', 'finding', true],
  ['isolated', 'growth', true],
  ['grew', 'growth', true],
  ['identified', 'finding', true],
  ['absent', 'weak', false],
  // "target not detected"
  ['tnd', 'finding', false],
] as const) {
  CUES.set(form, { kind, positive });
}
// a positivity named as the result ("HBsAg seropozitifliği", "anti-HBc pozitifliği"); an analyser's "DET"
for (const form of ['pozitifligi', 'seropozitifligi', 'det']) CUES.set(form, { kind: 'result', positive: true });
for (const form of ['present', 'yes']) CUES.set(form, { kind: 'weak', positive: true, presence: true });
for (const form of ['confirmed', 'verified']) CUES.set(form, { kind: 'confirming', positive: true });
const NOT = new Set(COPULAS.map((c) => plainFold(predicate('değil', c))));
// "olmayan" (that is not) after a result word.
const NOT_BEING = plainFold(inflect('ol', 'negative', 'participle'));
// The Turkish result words that also stand before a noun: "Pozitif şişe: 0/2", "pozitif sinyal" (the English ones
// lead their sentence as predicates: "Positive blood culture").
const ATTRIBUTIVE = new Set(['pozitif', 'negatif']);

// Words (word beginnings) that say neither growth nor no growth, unless the clause denies them ("Kontaminasyon
// şüphesi yok").
// ("Zayıf pozitif", "zayıf reaktif" are no hedge: the laboratory calls the result positive, its signal weak, as it
// says "düşük pozitif" or "weakly positive"; an equivocal result is called so.)
const UNCLEAR = ['kontamin', 'contamina', 'flora', 'karışık', 'mikst', 'mixed', 'polimikrobiyal', 'anlamsız']
  .concat(['şüpheli', 'geçersiz', 'invalid', 'inhibisyon', 'inhibition'])
  // a result hedged: "sınırda pozitif", "belirsiz", "equivocal"
  .concat(['sınırda', 'belirsiz', 'borderline', 'equivocal', 'ekivokal', 'indetermina'])
  .map(plainFold);
// Of those, contamination, and the words that deny it when they follow it ("olmaksızın", "dışlandı", "excluded", "ruled
// out"), and a participle that denies ("düşünülmeyen").
const CONTAMINATION = /^(?:kontamin|contamina)/;
const DENIAL = /^(?:olmaksizin|without|dislan(?:di|mis|mistir|maktadir|ir)|excluded|ruled)$/;
const NEGATIVE_PARTICIPLE = /m[ae]y[ae]n$/;
// Of those, what names what grew as a flora or a mix.
const FLORA = ['flora', 'karışık', 'mikst', 'mixed', 'polimikrobiyal'].map(plainFold);
// A repeat: asked for ("tekrarı önerilir", "tekrar numune gönderiniz") it leaves the result open; a repeat that grew
// ("Tekrar ekimde A. baumannii üredi", "tekrar bakıldığında üreme var") is this culture's growth.
const REPEAT = ['tekrar', 'repeat'].map(plainFold);
// Of those, the laboratory's judgement of what grew: said of the growth beside it, it leaves that growth open
// ("KNS üredi, kontaminasyon olabilir", "Üreme oldu, anlamsız").
// A hedge, too: "Pozitif (sınırda)".
const JUDGEMENT = ['kontamin', 'contamina', 'anlamsız', 'insignificant']
  .concat(['sınırda', 'belirsiz', 'borderline', 'equivocal', 'ekivokal', 'indetermina'])
  .map(plainFold);
// "Gri zon": a result between the cut-offs.
// (and "sınır" itself, "Sınır pozitif"; not a limit's: "kantitasyon sınırının altında")
const HEDGE_WORDS = new Set(['gri', 'grey', 'gray', 'sinir']);
// What certainty is called: "kesin değil", "belli değil" leave the clause open.
const CERTAIN = new Set(['kesin', 'belli', 'net', 'emin', 'açık', 'certain', 'clear'].map(plainFold));
// The question particle: "üreme oldu mu olmadı mı".
const QUESTION = new Set(['mı', 'mi', 'mu', 'mü'].map(plainFold));
// A count of kinds ("üçten fazla", "üç ve daha fazla tipte mikroorganizma"): mixed growth.
const MANY = new Set(
  ['iki', 'üç', 'dört', ...['bir', 'iki', 'üç', 'dört'].map((n) => attach(n, CASE_SUFFIX.ablative))].map(plainFold),
);
// A dilution's words: "1/20 titrede", "1/160 dilüsyonda".
const TITRE_WORD = /^(?:titre|titer|dilusyon|dilution|sulandirim)/;
// What kinds of organism are counted by: "3 organisms", "3 types", "3 species".
const MIXED_KINDS = /^(?:organisms|types|species|kinds|different)$/;
// Where one arm's or bottle's result stands: a clause that names it is about that arm only.
const PLACE = /^(?:sag|sol|kol|sise|aerob|anaerob|periferik|santral|kateter)/;
const BOTTLE_OR_ARM = /^(?:sag|sol|kolu?|sise\p{L}*|(?:an)?aero[bp]\p{L}*|seti?)$/u;
// A test of an organism, not the organism grown: "C. difficile toksin A/B", "Candida spp. DNA", "CMV DNA".
const TEST_NOUN = /^(?:toksin|toxin|antijen|antigen|dna|rna|pcr|nukleik)|^gen(?:i|leri)?$/;
// Resistance named in words, of a drug or a class: "ekinokandin direnci", "RIF Resistance".
const RESISTANCE_WORD = /^(?:direnc|resistan)/;
// The drugs a molecular test reports resistance to beside its target: "MTB saptandı; RIF direnci: belirsiz".
const RESISTANCE_DRUG = /^(?:rif|rifampisin|rifampin|rifampicin|inh|izoniazid|isoniazid)$/;
// Resistance phenotypes named by their organism's abbreviation: beside an organism, a property of it ("S. aureus,
// MRSA negatif").
const PHENOTYPES = new Set(['mrsa', 'mrse', 'vre', 'vrsa', 'mrkns']);
// A run's control ("İnternal kontrol: pozitif"): says whether the run holds, not what it found.
const CONTROL_WORD = /^(?:kontrol|control)/;
const CONTROL_KIND = new Set(['ic', 'internal', 'dahili', 'ekstraksiyon', 'amplifikasyon', 'extraction']);
const CONTROL_SIGN = new Set(['pozitif', 'negatif', 'positive', 'negative']);
// Growth called of no weight, said in brackets after it: "<10^3 cfu/ml (anlamsız)".
const INSIGNIFICANT = /^(?:anlamsiz|onemsiz|insignificant|nonsignificant)$/;
// Words that set what stands before them beside what follows ("Normal flora ile birlikte S. aureus üredi").
const ALONGSIDE = new Set(['birlikte', 'beraber', 'sıra', 'yanında', 'ilaveten', 'ayrıca'].map(plainFold));
// The organism a mixed growth or a flora is dominated by ("Karışık üreme, baskın: E. coli", "Normal flora yanında
// predominant S. aureus"): grown, whatever grew beside it.
const PREDOMINANT = ['baskın', 'predomina', 'hakim', 'hâkim', 'dominant', 'ağırlıklı'].map(plainFold);
// What a test named for an organism is called after its name ("Leptospira kültürü", "Bordetella pertussis
// kültüründe", "Actinomyces için", "MRSA taraması", "Salmonella aranması"): the organism sought.
// (and the suspicion a culture was asked for: "Brucella şüphesi ile 21 gün inkübe edildi")
// (and the disease it names, of the patient's history: "E. coli bakteriyemisi sonrası kontrol kültür")
const SOUGHT =
  /^(?:kultur(?:u|un|unu|une|unde|unden)?|cultures?|icin|acisindan|tarama(?:si|sinda)?|arastirilma\w*|aranma\w*|screen\w*|suphe\w*|bakteriyemi\w*|fungemi\w*|sepsis\w*|bacteraemia|bacteremia|fungaemia|fungemia)$/;
// A diagnosis named after an organism ("Brucella tanısıyla", "Brucella ön tanısı ile"): the organism suspected.
// ("tanı" alone, never "tanımlandı")
const DIAGNOSIS = /^(?:tani|tanisi\w*|taniyla|taniya)$/;
// What a smear finds by its initials: acid-fast bacilli ("ARB", "AFB").
const SMEAR_ORGANISMS = new Set(['arb', 'afb', 'aarb']);
// The auxiliary that joins a predicate to the next clause: "üreme görülmemiş olup …" says what "görülmemiş" says.
const AUXILIARY = plainFold(converb('ol', 'positive'));
// What growth or a finding is called when the laboratory weighs it: "anlamlı değil", "patojen değil".
const EVALUATIVE = ['anlamlı', 'önemli', 'patojen', 'significant', 'relevant'].map(plainFold);
// The words of an amount of growth ("Bol üreme", "heavy growth").
// And of its purity: "Saf üreme", "pure growth" (insufficient growth is growth too: "yetersiz üreme").
const QUANTITY = new Set(
  ['bol', 'yoğun', 'çok', 'orta', 'az', 'zayıf', 'saf', 'monomikrobiyal', 'yetersiz']
    .concat(['heavy', 'moderate', 'light', 'scanty', 'scant', 'profuse', 'pure', 'few', 'sparse'])
    .map(plainFold),
);
// Colonies are what grew: "Koloniler", "Çok sayıda koloni", "Few colonies of …"; colonisation is talk of carriage, no
// count of colonies ("kolonizasyonu yansıtabilir", "represents colonization").
const COLONY = /^(?:koloni(?!z)|colon(?:y|ies))/;
// A suspicion of growth itself ("üreme şüphesi", "şüpheli koloni", "suspected growth"): what grew is left open, and
// what the clause denies stays denied ("şüpheli koloni saptanmadı"). (Of an organism it names what was asked for:
// "Brucella şüphesi".)
const SUSPECTED = /^(?:suphe|suspect|suspicious)/;
// Words of doubt: what a clause with them says is left open ("Muhtemelen üreme yok", "Üreme olmadığı sanılmaktadır",
// "Üreme olmamış gibi görünüyor", "Probably no growth", "No growth (questionable)", "değerlendirme güç").
const HEDGES = ['muhtemel', 'olasılıkla', 'galiba', 'sanki', 'belki', 'herhalde', 'sanır', 'sanıyor', 'sanıl', 'zannet']
  .concat(['kuşku', 'seem'])
  // a result to be read with care: "interpret with caution", "ihtiyatla değerlendirilmelidir"
  .concat(['caution', 'ihtiyatla', 'temkinle'])
  .concat(['zanned', 'tahmin', 'varsay', 'izlenim', 'görünüyor', 'görünmekte', 'görünmüş', 'şüpheli'])
  // what is thought while something else is said: "… düşünülmekle birlikte", "… düşünülmesine rağmen", "düşünülse de"
  .concat(['düşünülmekle', 'düşünülmesine', 'düşünülse'])
  .concat(['probabl', 'likely', 'possibl', 'perhaps', 'maybe', 'presumabl', 'apparent', 'question', 'doubt'])
  .map(plainFold);
// What is hard to say: "söylemek güç", "değerlendirme zor".
const HARD = new Set(['güç', 'güçtür', 'zor', 'zordur', 'difficult'].map(plainFold));
// The potential mood ("olabilir", "denebilir", "söylenebilir"): after a clause's predicate, it may be so.
const POTENTIAL = /\p{L}{2}[ae]bil(?:ir|mekte|ecek)\p{L}*$/u;
// What grows (word beginnings): these make a finding verb mean growth. Colonisation is carriage: something grew.
const GROWTH_NOUNS = ['üreme', 'mikroorganizma', 'bakteri', 'patojen', 'etken', 'organizma', 'koloni', 'izola']
  .concat(['growth', 'mantar', 'organism', 'bacteria', 'pathogen', 'colon'])
  .map(plainFold);
// What a microscopy line finds that is no microbe.
// (and the scores and tests of a specimen beside its culture: "Bartlett skoru: +2", "Pandy (+)", "nitrit (-)"; a
// report's approval: "ONAY: EVET")
const NON_MICROBIAL = ['lökosit', 'eritrosit', 'epitel', 'pnl', 'hücre', 'silendir', 'kristal', 'antibiyogram']
  .concat(['nitrit', 'skor', 'score', 'bartlett', 'pandy', 'onay'])
  .concat(['parazit', 'kist', 'yumurta', 'trofozoit'])
  .map(plainFold);
// Of those, the forms of a parasite: what a parasite smear or a stool's microscopy looks for ("Parazit görülmedi",
// "Giardia kistleri görüldü").
// (and as English names them: "No cysts, trophozoites or ova seen", "Cryptosporidium oocysts seen")
const PARASITE_FORMS = ['parazit', 'kist', 'yumurta', 'trofozoit', 'ookist', 'larva', 'gametosit', 'şizont', 'helmint']
  .concat(['parasit', 'cyst', 'ova', 'ovum', 'egg', 'trophozoit', 'oocyst', 'schizont'])
  .map(plainFold);
// A smear's heading: what follows, to the end of the sentence, is what the microscope showed.
const SMEAR = /^(?:boyama|boyanma|baki(?!niz)|mikrosko[pb]|preparat|yayma|ezn|arb|smear|stain)/;
// A culture's heading: the smear's part is over.
const CULTURE = /^(?:kultur|culture|ureme)/;
// The request's heading ("Klinik tanı: MRSA sepsisi?", "Klinik:", "İstem nedeni:", "Clinical details:"): what
// follows, to the end of the sentence, is the question asked, not what the culture found.
const REQUEST = /^(?:tani|tanisi|istem|endikasyon|klinik|diagnosis|clinical)$/;
const REQUEST_LABEL = /^\s*(?:nedeni|details?|bilgisi|information)?\s*:/;
// An earlier culture: what follows, to the end of the sentence, is not this one's.
const EARLIER = new Set(['önceki', 'önceden', 'previous', 'prior'].map(plainFold));
// (in English only before what was earlier: "prior culture", not "prior antibiotics")
const EARLIER_ENGLISH = new Set(['previous', 'prior']);
const EARLIER_WHAT = /^(?:cultures?|reports?|results?|samples?|specimens?|isolates?|bottles?)$/;
const RETRACTED = /^(?:hatal|iptal|erroneous|error)/;
const THIS = new Set(['bu', 'this', 'current', 'şimdiki'].map(plainFold));
// A corrected report's heading ("Düzeltilmiş rapor:", "Düzeltme:", "Revize sonuç"): what follows replaces what
// went before.
const CORRECTION = /^(?:duzelt|revize|guncellen|corrected|amended|revised)/;
const SUBCULTURE = /^(?:subkultur|subculture|pasaj)/;
// Work that follows growth: identifying an isolate, testing its susceptibility.
const IDENTIFICATION = /^(?:tanimla|tiplendir|identifi|identify|speciat)/;
const ANTIBIOGRAM = /^(?:antibiyogram|antibiogram|susceptib|duyarlilik)/;
// Words that join clauses.
const CONJUNCTIONS = new Set(['ve', 'veya', 'ama', 'fakat', 'ancak', 'ise', 'and', 'or', 'nor', 'plus']);
// "... dışında": what stands before it grew (or is flora), the rest is a clause of its own. ("dışı" only before what it
// leaves out, "E. coli dışı üreme yok": "değerlendirme dışı" is no exception.)
const EXCEPT = new Set(['dışında', 'dışındaki', 'haricinde', 'haricindeki', 'hariç'].map(plainFold));
const EXCEPT_BEFORE_GROWTH = plainFold('dışı');
const ALL_OF = new Set(['tüm', 'bütün', 'hiç', 'diğer', 'başka', 'hepsi'].map(plainFold));
// A count's unit, and the words that put a count below or above a threshold ("10^3 cfu/ml'nin altında", "… altı",
// "'den az", "'den düşük"; "üzerinde", "'den fazla").
const COUNT_UNIT = /^(?:cfu|kob|koloni|colon)/;
// A viral load's unit: copies or international units per ml ("CMV DNA: 1.250 kopya/ml"): detected.
const LOAD_UNIT = /^(?:kopya|copies|iu)$/;
// A bottle's time to positivity ("Üreme zamanı: 16 saat", "Pozitiflik süresi: 20 sa").
const TIME_WORD = /^(?:zaman|sure)/;
const POSITIVITY = /^(?:pozitiflik|positivity|ttp)$/;
const HOURS = /^(?:saat|sa|gun|dk|dakika|h|hours?|days?)$/;
// The endings a unit takes, in every harmony ("cfu/ml'den", "cfu/ml'nin altında").
const DETACHED_CASE = new Set(
  [...'aeıioöuü']
    .flatMap((v) =>
      [v, `${v}l`, `${v}k`].flatMap((end) =>
        (['ablative', 'locative', 'genitive'] as const).map((c) => realizeAll([CASE_SUFFIX[c]], soundOf(end))),
      ),
    )
    .map(plainFold),
);
const BELOW = new Set(
  ['altında', 'altı', 'altındaki', 'az', 'düşük', 'küçük', 'aşağı', 'below', 'less', 'under'].map(plainFold),
);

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
    'malassezia',
    'trichophyton',
    'microsporum',
    'epidermophyton',
    'mycoplasma',
    'chlamydia',
    // parasites, as a smear or a stool's microscopy finds them
    'plasmodium',
    'giardia',
    'entamoeba',
    'enterobius',
    'trichomonas',
    'blastocystis',
    'cryptosporidium',
    'cyclospora',
    'toxoplasma',
    'leishmania',
    'ascaris',
    'taenia',
    'strongyloides',
    'trichuris',
    'hymenolepis',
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
const ORGANISM_ABBREVIATIONS = new Set([
  'mrsa',
  'mssa',
  'mrse',
  'vrsa',
  'vre',
  'kns',
  'cons',
  'mrkns',
  'gnb',
  'gpk',
  'gpb',
  'gnk',
  'gpd',
  // the same in English ("GNR", "GPC in chains"), and nontuberculous mycobacteria
  'gnr',
  'gpr',
  'gpc',
  'gnc',
  'ntm',
  ...SPECIES,
]);
// (a mould's hyphae, the group names of a screen: "Enterobacterales", "enterobakteri", "koliform")
const ORGANISM_FORM =
  /^(?:(?:stafilo|strepto|entero|pnomo|peptostrepto|diplo|mikro)?kok(?:lar|kus)?|kokobasil(?:ler)?|basil(?:ler)?|comak(?:lar)?|maya(?:lar)?|kuf|difteroid(?:ler)?|(?:staphylo|strepto|entero|diplo|pneumo|micro)?cocci|(?:cocco)?bacilli|rods?|(?:non)?fermenters?|yeasts?|(?:psodo|pseudo)?(?:hif(?:ler|a)?|hyphae?)|enterobakteri(?:ler)?|enterobacter(?:ales|iaceae)|koliform(?:lar)?|coliforms?)$/;
// A genus written by its initial: "E. coli", "E.coli", "S. AUREUS", and in lower case before a known species.
const ABBREVIATED = /(?<!\p{L})\p{Lu}\.\s?(?:\p{Ll}{3,}|\p{Lu}{3,})(?!\p{L})/gu;
const ABBREVIATED_LOWER = new RegExp(String.raw`(?<!\p{L})\p{L}\.\s?(?:${SPECIES.join('|')})(?!\p{L})`, 'gu');
// A Latin name by its form: a capitalised genus and a lower-case epithet (or "sp."/"spp."), in Latin letters only;
// the epithet ends as Latin epithets do (-a, -ae, -i, -ii, -is, -us, -um, -es, -ans, -er, -ex …).
const BINOMIAL = /(?<![\p{L}.])([A-Z][a-z]{2,})\s+(spp?(?![a-z])\.?|[a-z]{3,}(?<=[aeimrsx]))(?!\p{L})/gu;
// Words of a result text that are no Latin name although they may look like one ("Yara yeri", "Dren mayi",
// "Kontrol numunesi"): the specimen, the bottle, the side, the time.
const CONTEXT_STEMS = [
  'kültür',
  'kultur',
  'culture',
  'numune',
  'örne',
  'sonuç',
  'inkübasyon',
  'aerob',
  'anaerob',
  'şişe',
  'idrar',
  'gaita',
  'balgam',
  'yara',
  'dren',
  'mayi',
  'sıvı',
  'sürüntü',
  'aspirat',
  'doku',
  'apse',
  'plevra',
  'periton',
  'kateter',
  'serum',
  'plazma',
  'kontrol',
  'cihaz',
  'sinyal',
  'normal',
  'direkt',
  'hasta',
  'rapor',
  'tetkik',
  'panel',
  'tarama',
  'hafta',
  'yeri',
  'agar',
  'besiyer',
  'materyal',
  'kanl',
  'inkubasyon',
  'calis',
  'tanimla',
  'degerlendir',
  'islem',
  'teknik',
  'devam',
  'uygun',
  'fazla',
  'blood',
  'sample',
].map(plainFold);
const CONTEXT_WORDS = new Set(['kan', 'kol', 'kolu', 'sağ', 'sol', 'gün', 'saat', 'uç', 'ucu', 'bos'].map(plainFold));

// What the text is a result of, as the test's name says: a smear's findings are its result (in a culture's report they
// are beside it).
interface Context {
  smear: boolean;
  // the test measures an antibody ("Toxoplasma IgG", "Rubella IgG"): its IU/mL is a titre whose cut-off is the
  // kit's, not a viral load
  antibody?: boolean;
  // the test looks for the gonococcus ("CT/NG PCR", "N. gonorrhoeae"): its "NG" names the organism
  gonococcal?: boolean;
  // the test is a stool's ("Gaita Kültürü"): its normal bowel flora is what every stool grows, no finding
  stool?: boolean;
}

// ---- tokens

type Stop = 'label' | 'sentence' | 'list' | 'bracket' | 'except';
type Token =
  | { t: 'word'; w: string; at: number; end: number }
  | { t: 'organism'; at: number; end: number }
  | { t: 'code'; w: string }
  // `whole`: written as a whole number, no fraction, power or ratio ("48", not "0,35" or "10^5")
  // `of`: a ratio's whole ("1/4", "0/2")
  | { t: 'number'; zero: boolean; value: number; whole: boolean; of?: number; power?: boolean }
  | { t: 'mark'; positive: boolean }
  | { t: 'less' }
  | { t: 'query' }
  | { t: 'stop'; kind: Stop; open?: boolean };

const SUPERSCRIPT = '⁰¹²³⁴⁵⁶⁷⁸⁹';
const TOKEN = new RegExp(
  [
    // "Ü.O.", "Ü.Y.": growth, none, as reports shorten them
    String.raw`((?<!\p{L})u\.\s?[oy]\.?(?!\p{L}))`,
    String.raw`((?:cfu|kob|koloni|colony|kopya|copies|iu)\s*/\s*ml)`,
    // letters named together, the parts of one test: "toksin A/B", "toksin A ve B"
    String.raw`((?<![\p{L}\d.])\p{L}(?:\s*/\s*|\s+ve\s+)\p{L}(?![\p{L}\d.]))`,
    // a code with digits in it: a serotype "O157:H7", "H1N1"
    String.raw`(\p{L}+\d[\p{L}\d]*(?::[\p{L}\d]+)*)`,
    String.raw`(\p{L}+)`,
    // (thousands grouped by spaces, "100 000"; a power written "10^5", "10⁵", "1E5")
    String.raw`((?:\d{1,3}(?: \d{3})+(?![\d.,])|\d+(?:[.,]\d+)*)(?:\s*[x×*]\s*10)?(?:\s*\^\s*\d+|[${SUPERSCRIPT}]+|e\+?\d+(?!\p{L}))?(?:\s*/\s*\d+)?)`,
    String.raw`(\(\s*[+-]+\s*\))`,
    // a dash as a label's whole value: "Üreme: -"
    String.raw`((?<=:\s*)[-–—](?=\s*(?:$|[,;.\n/)])))`,
    String.raw`([:]|(?<!:\s*)\s-(?=\s))`,
    String.raw`([.;\n!])`,
    String.raw`(\?)`,
    String.raw`([,/–—])`,
    String.raw`([()[\]])`,
    String.raw`(\+)`,
    String.raw`([<≤])`,
    // a case ending written after an apostrophe, no word of its own: "cfu/ml'den", "10^5'in"
    String.raw`(['’]\p{L}+)`,
  ].join('|'),
  'gu',
);

const isZero = (n: string) => /^0+(?:[.,]0+)?(?:\s*\/\s*\d+)?$/.test(n.trim());

// Finite Turkish verbs: past and copula "-di/-ti/-dir", evidential "-miş(tir)", progressive "-yor".
const TURKISH_VERB_END = /(?:[dt][iu]r?|m[iu]s(?:t[iu]r?)?|yor|m[ae]kt[ae](?:d[iu]r)?)$/;
// The first words of the verbs written in two ("tespit edildi", "izole edilen").
const VERB_FIRST_WORDS = new Set(
  [...CUES.keys(), ...PARTICIPLES].filter((f) => f.includes(' ')).map((f) => f.slice(0, f.indexOf(' '))),
);

// Words that join or qualify, in Turkish and English: never a species after a genus, never a Latin name's part
// ("Shigella not isolated", "Bottles are still incubating", "Ne Salmonella ne de Shigella").
const FUNCTION_WORDS = new Set(
  ['ne', 'de', 'da', 'ile', 'her', 'iki', 'gibi', 'için', 'olarak', 'daha', 'çok', 'az', 'bol', 'orta', 'nadir']
    .concat(['not', 'no', 'nor', 'neither', 'the', 'of', 'for', 'with', 'from', 'in', 'on', 'at', 'to', 'by'])
    .concat(['is', 'are', 'was', 'were', 'be', 'been', 'has', 'have', 'after', 'before', 'both', 'other', 'any'])
    .concat(['seen', 'found', 'final', 'further', 'will', 'follow', 'date', 'far', 'still', 'moderate', 'heavy'])
    .concat(['light', 'scanty', 'scant', 'few', 'many', 'growth', 'bottle', 'bottles', 'incubation', 'incubating'])
    .map(plainFold),
);

function knownWord(w: string): boolean {
  return (
    CUES.has(w) ||
    FUNCTION_WORDS.has(w) ||
    GOING_ON.has(w) ||
    startsWithAny(w, PREDOMINANT) ||
    VERB_FIRST_WORDS.has(w) ||
    PARTICIPLES.has(w) ||
    NOT.has(w) ||
    CONJUNCTIONS.has(w) ||
    CONTEXT_WORDS.has(w) ||
    isOrganismDescriptor(w) ||
    [UNCLEAR, REPEAT, GROWTH_NOUNS, NON_MICROBIAL, EVALUATIVE, CONTEXT_STEMS].some((list) => startsWithAny(w, list))
  );
}

// A genus ends as Latin genera end (Klebsiella, Pseudomonas, Clostridium, Acinetobacter, Vibrio, Trichosporon):
// not as a Turkish participle ("Yapılan"), adjective ("Kanlı", "Rutin") or verbal noun ("Değerlendirme").
const GENUS_END = /(?:[^m]a|[^l]ma|[aeiouy]s|um|on|er|or|[aeio]x|[^b]io|oc)$/;
// An epithet ends as Latin epithets do (-a, -ae, -i, -is, -us, -um, -es, -ans, -er, -ex, -e as in "difficile"),
// not with a Turkish case ending: the locative and ablative "-DA(n)" (a "d" after a vowel or a voiced consonant,
// "incelemede", "besiyerinde", "zonda", a "t" after a voiceless one, "uçta"), the plural with its endings
// ("nedenlerle"), the instrumental "-(y)lA". The word is read without Turkish letters: "ç" as "c", "ş" as "s".
const EPITHET_END = /(?:a|ae|e|i|[aeiouy]s|um|[ae]ns|[eo]r|[aeio]x)$/;
const TURKISH_CASE_END =
  /(?:[aeiouyzlrmnbgvjd]d[ae]n?|[kpstcfh]t[ae]n?|l[ae]r\p{L}*|yl[ae]|(?:ini|ini?n|dir|tir|sini|sina|sine))$/u;

function latinName(genus: string, epithet: string): boolean {
  if (!GENUS_END.test(genus) || knownWord(genus)) return false;
  if (/^spp?$/.test(epithet)) return true;
  return (
    EPITHET_END.test(epithet) &&
    !TURKISH_CASE_END.test(epithet) &&
    !knownWord(epithet) &&
    !TURKISH_VERB_END.test(epithet)
  );
}

function tokenize(raw: string, plain: string, gonococcal = false): Token[] {
  // organisms written as names first: their dot is no clause end, their words no predicate
  const named: [number, number][] = [];
  for (const m of raw.matchAll(ABBREVIATED)) {
    // (not a unit's letter before a word the reader knows: "48 S. ÜREME YOK")
    if (knownWord(plainFold(m[0].replace(/^\p{Lu}\.\s?/u, '')))) continue;
    named.push([m.index, m.index + m[0].length]);
  }
  for (const m of plain.matchAll(ABBREVIATED_LOWER)) named.push([m.index, m.index + m[0].length]);
  for (const m of raw.matchAll(BINOMIAL)) {
    const [genus, epithet] = [plainFold(m[1]), plainFold(m[2].replace(/\.$/, ''))];
    if (GENERA.has(genus) || !latinName(genus, epithet)) continue;
    named.push([m.index, m.index + m[0].length - (m[2].endsWith('.') ? 1 : 0)]);
  }
  const out: Token[] = [];
  let next = 0;
  for (const m of plain.matchAll(TOKEN)) {
    const at = m.index;
    const end = at + m[0].length;
    if (at < next) continue;
    const name = named.find(([a, b]) => at >= a && at < b);
    if (name) {
      out.push({ t: 'organism', at: name[0], end: name[1] });
      next = name[1];
      continue;
    }
    const [, short, unit, letters, code, word, number, mark, dash, label, sentence, query, list, bracket, plus, less] =
      m;
    if (short !== undefined) out.push({ t: 'word', w: short.includes('o') ? 'uo' : 'uy', at, end });
    else if (unit !== undefined) out.push({ t: 'word', w: unit.replace(/\s*\/\s*ml$/, ''), at, end });
    else if (letters !== undefined || code !== undefined) out.push({ t: 'code', w: letters ?? code });
    else if (word !== undefined) out.push({ t: 'word', w: word, at, end });
    else if (number !== undefined)
      out.push({
        t: 'number',
        zero: isZero(number),
        value: Number(/^\d+/.exec(number)![0]),
        whole: /^\d+$/.test(number),
        ...(/^\d+\s*\/\s*\d+$/.test(number) ? { of: Number(/(\d+)$/.exec(number)![1]) } : {}),
        ...(/\^|e\+?\d|[⁰-⁹]|^\d{1,3}(?: \d{3})+$/u.test(number) ? { power: true } : {}),
      });
    else if (mark !== undefined) out.push({ t: 'mark', positive: mark.includes('+') });
    else if (dash !== undefined) out.push({ t: 'mark', positive: false });
    else if (label !== undefined) out.push({ t: 'stop', kind: 'label' });
    else if (sentence !== undefined) {
      // the dot of "sp."/"spp." abbreviates, it ends no sentence ("Candida spp. üremesi olmadı")
      const last = out[out.length - 1];
      const abbreviation =
        sentence === '.' &&
        ((last?.t === 'word' && (last.w === 'sp' || last.w === 'spp') && last.end === at) ||
          (last?.t === 'organism' && last.end === at && /\bspp?$/i.test(raw.slice(last.at, last.end))));
      // nor does an ordinal's before its unit of time ("10. gün", "3. haftada", "48. saatte")
      const ordinal =
        sentence === '.' && /\d$/.test(plain.slice(0, at)) && TIME.has(/^\s*(\p{L}*)/u.exec(plain.slice(end))![1]);
      if (!abbreviation && !ordinal) out.push({ t: 'stop', kind: 'sentence' });
    } else if (query !== undefined) out.push({ t: 'query' }, { t: 'stop', kind: 'sentence' });
    else if (list !== undefined) out.push({ t: 'stop', kind: 'list' });
    else if (bracket !== undefined) out.push({ t: 'stop', kind: 'bracket', open: '(['.includes(bracket) });
    else if (plus !== undefined) out.push({ t: 'mark', positive: true });
    else if (less !== undefined) out.push({ t: 'less' });
  }
  return countsInWords(shortenedWords(out, gonococcal));
}

// What reports write in initials, read as the words they stand for: "NG" (no growth), "NGTD" (to date), "NSG" (no
// significant growth), "NG5D" (in five days), "no gr.", "ÜO" (üreme oldu).
// "NG" is no growth only standing as a value ("Aerob şişe: NG", "NG 5 gün"): followed by a value of its own ("NG:
// Pos", "NG pozitif", "NG +", "NG DNA detected") it is the gonococcus a test names, and so it always is on a test
// that looks for the gonococcus.
const SHORT_WORDS = new Map<string, string[]>([
  ['ng', ['no', 'growth']],
  ['ngf', ['no', 'growth']],
  ['ngtd', ['no', 'growth', 'to', 'date']],
  ['nsg', ['no', 'significant', 'growth']],
  ['uo', ['ureme', 'oldu']],
]);

function labelsValue(next: Token | undefined): boolean {
  if (next?.t === 'mark' || (next?.t === 'stop' && next.kind === 'label')) return true;
  return next?.t === 'word' && (CUES.has(next.w) || TEST_NOUN.test(next.w) || RESULT_SHAPE.test(next.w));
}

function shortenedWords(tokens: Token[], gonococcal: boolean): Token[] {
  const out: Token[] = [];
  tokens.forEach((tok, i) => {
    const words = (ws: string[], at: number, end: number) => ws.forEach((w) => out.push({ t: 'word', w, at, end }));
    const before = tokens[i - 1];
    const gonococcus = tok.t === 'word' && tok.w === 'ng' && (gonococcal || labelsValue(tokens[i + 1]));
    if (tok.t === 'word' && SHORT_WORDS.has(tok.w) && !gonococcus) words(SHORT_WORDS.get(tok.w)!, tok.at, tok.end);
    else if (tok.t === 'word' && tok.w === 'gr' && before?.t === 'word' && before.w === 'no') {
      words(['growth'], tok.at, tok.end);
    } else if (tok.t === 'code' && /^ng\d+[dh]$/.test(tok.w)) {
      const [, n, unit] = /^ng(\d+)([dh])$/.exec(tok.w)!;
      out.push({ t: 'word', w: 'no', at: 0, end: 0 }, { t: 'word', w: 'growth', at: 0, end: 0 });
      out.push({ t: 'number', zero: n === '0', value: Number(n), whole: true }, { t: 'word', w: unit, at: 0, end: 0 });
    } else out.push(tok);
  });
  return out;
}

// Counts of time written in words: "iki gün", "üçüncü gün", "yirmi bir gün", "three days", "second day". A number
// word is read as a number only before a unit of time of its own language ("on gün" is ten days, "on day 3" is not).
const TURKISH_NUMBERS = new Map<string, number>();
const ENGLISH_NUMBERS = new Map<string, number>();
for (const [words, numbers] of [
  [
    ['bir', 'iki', 'üç', 'dört', 'beş', 'altı', 'yedi', 'sekiz', 'dokuz', 'on', 'yirmi', 'otuz', 'kırk', 'elli'],
    TURKISH_NUMBERS,
  ],
  [
    ['birinci', 'ikinci', 'üçüncü', 'dördüncü', 'beşinci', 'altıncı', 'yedinci', 'sekizinci', 'dokuzuncu', 'onuncu'],
    TURKISH_NUMBERS,
  ],
  [['one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten'], ENGLISH_NUMBERS],
  [['first', 'second', 'third', 'fourth', 'fifth', 'sixth', 'seventh', 'eighth', 'ninth', 'tenth'], ENGLISH_NUMBERS],
] as const) {
  words.forEach((w, i) => numbers.set(plainFold(w), i < 9 ? i + 1 : i === 9 ? 10 : (i - 8) * 10));
}

function countsInWords(tokens: Token[]): Token[] {
  const out: Token[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const tok = tokens[i];
    const unit = (j: number) => {
      const u = tokens[j];
      return u?.t === 'word' ? TIME.get(u.w) : undefined;
    };
    if (tok.t !== 'word') {
      out.push(tok);
      continue;
    }
    // tens and units: "yirmi bir gün"
    const tens = TURKISH_NUMBERS.get(tok.w);
    const next = tokens[i + 1];
    const ones = next?.t === 'word' ? TURKISH_NUMBERS.get(next.w) : undefined;
    if (tens !== undefined && tens >= 10 && ones !== undefined && ones < 10 && unit(i + 2)?.turkish) {
      out.push({ t: 'number', zero: false, value: tens + ones, whole: true });
      i++;
      continue;
    }
    const time = unit(i + 1);
    // the unit first in English: "Day two", "at day three"
    const before = out.at(-1);
    const unitFirst = before?.t === 'word' && TIME.get(before.w)?.turkish === false && ENGLISH_NUMBERS.get(tok.w);
    const value = unitFirst || (time && (time.turkish ? TURKISH_NUMBERS : ENGLISH_NUMBERS).get(tok.w));
    out.push(value ? { t: 'number', zero: false, value, whole: true } : tok);
  }
  return out;
}

// ---- clauses

interface Clause {
  cues: Cue[];
  // resistance markers and test properties read with "negatif"/"pozitif" ("OXA-48 negatif"): a property of the
  // organism the clause names, else the result
  markers: boolean[];
  // growth or a microbe is what the clause is about
  target: boolean;
  // growth itself is named ("üreme görülmedi", not "maya görüldü")
  growthNoun: boolean;
  // a participle names what the clause's label is about ("Üreyen mikroorganizma:")
  heading: boolean;
  // enough for growth without a predicate: an organism, a colony count, a culture bottle's signal
  decisive: boolean;
  // a count, a signal or a time to positivity said so (not only an organism named)
  counted: boolean;
  organism: boolean;
  nonMicrobial: boolean;
  unclear: boolean;
  // growth the laboratory calls insignificant ("anlamlı değil", "patojen değil"), or weighs ("anlamlı")
  insignificant: boolean;
  evaluated: boolean;
  // a smear's finding, or an earlier culture's
  elsewhere: boolean;
  // a flora or a mixed growth named ("karışık flora", "mixed growth")
  floraNamed: boolean;
  // a resistance named (a marker, "direnci", a drug a molecular test reports on)
  resistance: boolean;
  // of a bottle's subculture ("Subkültürde üreme olmadı")
  subculture: boolean;
  // a ratio of bottles or sets before the result it is of
  ratio: 'none' | 'some' | 'all' | null;
  // a contamination named and not yet denied, with what the clause was before it named it
  contamination: { unclear: boolean; judgement: boolean } | null;
  // a label stood inside the clause ("Sağ kol: …"), and the last thing read was an organism's name
  labelled: boolean;
  endsWithOrganism: boolean;
  // growth's time is what the clause gives ("Üreme zamanı:")
  timed: boolean;
  // the laboratory's judgement of growth ("kontaminasyon olabilir"), a count of kinds seen ("üçten"), the arm or
  // bottle the clause is about, a run's control, a question ("?", "mı")
  judgement: boolean;
  many: boolean;
  place: boolean;
  control: boolean;
  // a count below a threshold ("<1000 cfu/mL")
  belowCount?: boolean;
  // growth named as suspected ("üreme şüphesi", "şüpheli koloni")
  suspected?: boolean;
  // a stool's normal bowel flora
  normalFlora?: boolean;
  // said of whatever may grow ("Any organism isolated …")
  conditional?: boolean;
  // a kit's control named by the result it must give ("Negatif kontrol"): what it gave, to be that result
  controlSign?: boolean;
  queried: boolean;
  // a resistance phenotype or marker named after the clause's organism, waiting for its result
  markerAhead: boolean;
  // an earlier culture's, not only a smear's
  earlier: boolean;
  // growth a later correction set aside, or one the report calls an error
  withdrawn: boolean;
  retracted: boolean;
  // an English negation waiting for what it negates
  negatedAhead: boolean;
  // "neither … nor", "ne … ne": whatever the verb, none of what it lists
  neither: boolean;
  // one organism named as the one that predominates ("baskın", "predominant"): grown, among flora or mixed growth
  predominant: boolean;
  // a repeat named: asked for, or what it grew
  repeat: boolean;
  // no growth set beside growth named elsewhere ("başka üreme olmadı", "no other growth")
  other: boolean;
  // an English "no growth" said whole, and what follows it: "of" lists what it denies ("No growth of Salmonella or
  // Shigella"), any other word sets what it names apart ("No growth with the exception of S. aureus", "save for …")
  deniedGrowth: 'whole' | 'of' | 'apart' | null;
  // an organism named apart from the "no growth" before it: grown
  excepted: boolean;
  // what an exception sets apart, whatever it is ("1 şişe hariç üreme yok", "Norovirus dışındaki tüm hedefler
  // negatif", "except Influenza A"): there, unless the laboratory leaves it open (a flora)
  exceptedPart: boolean;
  // read as a smear's result
  smear: boolean;
  // identification named, and a could-not said ("tanımlaması yapılamadı", "could not be identified", "unable to
  // identify"): what could not be named grew
  identification: boolean;
  unable: boolean;
  // an antibiogram named (done, attached, referred to): the work that follows an isolate; and what the laboratory is
  // still doing ("devam ediyor")
  antibiogram: boolean;
  goingOn: boolean;
  empty: boolean;
  organisms: string[];
}

const blankClause = (): Clause => ({
  cues: [],
  markers: [],
  target: false,
  growthNoun: false,
  heading: false,
  decisive: false,
  counted: false,
  organism: false,
  nonMicrobial: false,
  unclear: false,
  insignificant: false,
  evaluated: false,
  elsewhere: false,
  floraNamed: false,
  resistance: false,
  subculture: false,
  ratio: null,
  contamination: null,
  labelled: false,
  endsWithOrganism: false,
  timed: false,
  judgement: false,
  many: false,
  place: false,
  control: false,
  queried: false,
  markerAhead: false,
  earlier: false,
  negatedAhead: false,
  withdrawn: false,
  retracted: false,
  neither: false,
  predominant: false,
  repeat: false,
  other: false,
  deniedGrowth: null,
  excepted: false,
  exceptedPart: false,
  smear: false,
  identification: false,
  unable: false,
  antibiogram: false,
  goingOn: false,
  empty: true,
  organisms: [],
});

const startsWithAny = (w: string, list: string[]) => list.some((p) => w.startsWith(p));

interface Segment {
  toks: Token[];
  // the stop just before it is a label's (":", " - ")
  afterLabel: boolean;
  // a sentence ended before it
  newSentence: boolean;
  // inside the brackets that list a flora's members ("Normal flora (KNS, difteroid basil)"), or just after them
  flora: boolean;
  afterFlora: boolean;
  // inside brackets
  bracketed: boolean;
  // what an English exception sets apart ("except S. aureus"), or what a Turkish one ends ("E. coli dışında"): there,
  // whatever the words
  excepted: boolean;
  // a word that ends it (below) ended it
  ended: boolean;
}

// A word that ends what stands before it: "… dışında", "… ile birlikte", "… yanı sıra", "… ek olarak".
function endsPart(toks: Token[], i: number, next?: Token): boolean {
  const tok = toks[i];
  if (tok.t !== 'word') return false;
  if (EXCEPT.has(tok.w) || ALONGSIDE.has(tok.w)) return true;
  if (tok.w === EXCEPT_BEFORE_GROWTH) {
    return next?.t === 'word' && (startsWithAny(next.w, GROWTH_NOUNS) || ALL_OF.has(next.w));
  }
  const before = toks[i - 1];
  // "E. coli'den başka üreme olmadı": besides the organism, nothing
  if (tok.w === 'baska' && (before?.t === 'organism' || (before?.t === 'word' && isOrganismWord(before.w))))
    return true;
  return tok.w === 'olarak' && before?.t === 'word' && before.w === 'ek';
}

const FALSE_WORD = new Set(['yanlis', 'false']);
const SIGNAL = /^(?:sinyal|signal)/;
function falseSignal(toks: Token[]): boolean {
  const words = toks.flatMap((t) => (t.t === 'word' ? [t.w] : []));
  return (
    words.some((w, i) => FALSE_WORD.has(w) && /^(?:pozitif|positive)/.test(words[i + 1] ?? '')) &&
    words.some((w) => SIGNAL.test(w))
  );
}

// Cuts the tokens into segments at stops and conjunctions ("dışında" ends a segment too, and is kept).
function segments(tokens: Token[]): Segment[] {
  const out: Segment[] = [];
  let stops: Stop[] = ['sentence'];
  let current: Segment | null = null;
  let flora = false;
  let afterFlora = false;
  let depth = 0;
  tokens.forEach((tok, at) => {
    if (tok.t === 'stop') {
      stops.push(tok.kind);
      if (tok.open === true) depth++;
      else if (tok.open === false) depth = Math.max(0, depth - 1);
      const last = current?.toks.at(-1);
      if (tok.open && !flora && last?.t === 'word' && last.w.startsWith('flora')) flora = true;
      else if (tok.open === false && flora) {
        flora = false;
        afterFlora = true;
      }
    } else if (tok.t === 'word' && CONJUNCTIONS.has(tok.w)) stops.push('list');
    // the auxiliary's converb after a verb in "-miş" joins two clauses: "… izole edilmiş olup antibiyogramı
    // çalışılmaktadır", "üreme görülmemiş olup kültür sonlandırıldı"
    else if (tok.t === 'word' && tok.w === AUXILIARY && endsEvidential(tokens[at - 1])) stops.push('list');
    else {
      if (current === null || stops.length > 0) {
        current = {
          toks: [],
          afterLabel: stops.at(-1) === 'label',
          newSentence: stops.includes('sentence'),
          flora,
          afterFlora,
          bracketed: depth > 0,
          excepted: stops.includes('except'),
          ended: false,
        };
        out.push(current);
        stops = [];
        afterFlora = false;
      }
      current.toks.push(tok);
      if (endsPart(current.toks, current.toks.length - 1, tokens[at + 1])) {
        stops.push('list');
        current.ended = true;
        const last = current.toks.at(-1)!;
        if (last.t === 'word' && (EXCEPT.has(last.w) || last.w === EXCEPT_BEFORE_GROWTH)) current.excepted = true;
      } else if (signEnds(tokens, at, current.toks)) stops.push('list');
    }
  });
  return out;
}

const endsEvidential = (t: Token | undefined) => t?.t === 'word' && /m[iu]s$/.test(t.w);

const isSign = (t: Token | undefined) => t?.t === 'mark' || (t?.t === 'word' && RESULT_WORDS.has(t.w));

// A sign after its subject, with another subject and its sign after it, ends its part: each subject has its own
// ("Salmonella (+) Shigella (-)", "Aerob pozitif anaerob negatif", "VRE (+) CRE (-)"), so one sign's polarity is never
// another's. (A sign after an organism's descriptor is its name's: "Gram (-) basil".)
function signEnds(tokens: Token[], at: number, part: Token[]): boolean {
  if (!isSign(tokens[at]) || part.length < 2) return false;
  const subject = part[part.length - 2];
  if (subject.t === 'word' ? isOrganismDescriptor(subject.w) : subject.t !== 'organism' && subject.t !== 'code') {
    return false;
  }
  const next = tokens[at + 1];
  if (next?.t !== 'word' && next?.t !== 'organism' && next?.t !== 'code') return false;
  for (let j = at + 1; j < tokens.length && tokens[j].t !== 'stop'; j++) if (isSign(tokens[j])) return true;
  return false;
}

function isOrganismWord(w: string): boolean {
  return GENERA.has(w) || ORGANISM_ABBREVIATIONS.has(w) || ORGANISM_FORM.test(w);
}

const wordAt = (seg: Token[], i: number): string | null => {
  const tok = seg[i];
  return tok?.t === 'word' ? tok.w : null;
};

// ---- reading a segment
//
// A segment is read token by token into the clause it belongs to, each token by one step that says what it does:
// - `readSegment`: a label's whole value a number (`readsLabelCount`); else every token (`readToken`), then what the
//   segment's end settles (`closeSegment`).
// - `readToken`: what any token does to the clause (an English "no growth" said whole, whether the clause ends with an
//   organism), then the token by its kind: an organism (`readOrganism`), a number (`readNumber`), a question, a mark
//   ("(+)", "-": `readMark`), a word (`readWord`).
// - `readWord`, in the order a word meets them: what kind of thing it names, by the way (`noteWordKinds`); then the
//   first step that settles it: a doubt (`readsDoubt`), a contamination denied (`deniesContamination`), "olmayan"
//   after a result (`readsNotBeing`), a participle's heading (`readsHeading`), a predicate (`readsPredicate`),
//   "değil" (`readsDenial`), a negation ahead and the words that deny by themselves (`readsNegation`); a word none
//   of them settles is read for what it names (`readNoun`). Last, where the word places the clause (`notePlace`).

// What reading one segment carries from token to token.
interface SegmentReading {
  seg: Segment;
  toks: Token[];
  raw: string;
  into: Clause;
  ctx: Context;
  // the cues the clause held before this segment
  cuesBefore: number;
  // where the species of the genus just named ends
  speciesEnd: number;
  // the text has lower-case letters: a name in capitals is then an abbreviation
  cased: boolean;
}

type WordToken = Extract<Token, { t: 'word' }>;

// Reads one segment into a clause (added to what the clause already holds).
function readSegment(seg: Segment, raw: string, into: Clause, ctx: Context): void {
  if (seg.afterLabel && into.empty === false) into.labelled = true;
  if (readsLabelCount(seg, into)) return;
  const r: SegmentReading = {
    seg,
    toks: seg.toks,
    raw,
    into,
    ctx,
    cuesBefore: into.cues.length,
    speciesEnd: -1,
    cased: /\p{Ll}/u.test(raw),
  };
  // (a contamination named waits for its denial in its label's value, not further)
  if (!seg.afterLabel) into.contamination = null;
  seg.toks.forEach((tok, i) => readToken(r, tok, i));
  closeSegment(r);
}

// A label's whole value a number: "İzole edilen mikroorganizma sayısı: 0", "Pozitif şişe: 0/2".
function readsLabelCount(seg: Segment, into: Clause): boolean {
  const only = seg.toks.length === 1 ? seg.toks[0] : null;
  if (!seg.afterLabel || only?.t !== 'number' || !into.target) return false;
  into.empty = false;
  if (only.zero) into.cues.push({ kind: 'weak', positive: false });
  else into.decisive = true;
  return true;
}

function readToken(r: SegmentReading, tok: Token, i: number): void {
  const { into } = r;
  into.empty = false;
  if (
    into.deniedGrowth === 'whole' &&
    tok.t === 'word' &&
    !isOrganismWord(tok.w) &&
    !(startsWithAny(tok.w, GROWTH_NOUNS) && into.negatedAhead)
  ) {
    into.deniedGrowth = tok.w === 'of' ? 'of' : 'apart';
  }
  into.endsWithOrganism = tok.t === 'organism' || (tok.t === 'code' && into.endsWithOrganism);
  // the species of a genus just named
  if (tok.t === 'word' && tok.end === r.speciesEnd) {
    into.endsWithOrganism = true;
    return;
  }
  if (tok.t === 'organism') readOrganism(r, tok, i);
  else if (tok.t === 'number') readNumber(r, tok, i);
  else if (tok.t === 'query') into.queried = true;
  else if (tok.t === 'mark') readMark(r, tok, i);
  else if (tok.t === 'word') readWord(r, tok, i);
}

// What the segment's end settles.
function closeSegment(r: SegmentReading): void {
  const { seg, into } = r;
  // a marker in brackets with no result of its own qualifies the organism: "E. coli (ESBL) üremedi"
  if (seg.bracketed) into.markerAhead = false;
  // what a participle's label names ("Üreyen mikroorganizma:", "İzole edilen bakteri:") is what grew, unless the
  // value says otherwise: "Üreyen mikroorganizma: KLEBSIELLA PNEUMONIAE"
  if (seg.afterLabel && into.heading && into.cues.length === r.cuesBefore && seg.toks.some((t) => t.t === 'word')) {
    into.decisive = true;
  }
}

// ---- what the steps share

// The word before a token, past numbers and codes.
function previousWord(r: SegmentReading, i: number): string | null {
  for (let j = i - 1; j >= 0; j--) {
    const p = r.toks[j];
    if (p.t === 'number' || p.t === 'code') continue;
    return p.t === 'word' ? p.w : null;
  }
  return null;
}

// A contamination named and then denied: the clause is again what it was before it named it.
function denyContamination(into: Clause): void {
  into.unclear = into.contamination!.unclear;
  into.judgement = into.contamination!.judgement;
  into.contamination = null;
  into.negatedAhead = false;
}

// A predicate's cue, under the ratio of bottles and the negation that stand before it.
function pushCue(into: Clause, given: Cue): void {
  let cue = given;
  if (cue.unable) into.unable = true;
  // none of them positive is none positive; some of them negative leaves the others unsaid
  if (into.ratio === 'none' && cue.positive && cue.kind === 'result') cue = { ...cue, positive: false };
  else if (into.ratio === 'some' && !cue.positive && cue.kind === 'result') into.queried = true;
  into.ratio = null;
  if (into.neither && cue.kind !== 'judged' && cue.kind !== 'reported') into.cues.push({ ...cue, positive: false });
  else into.cues.push(into.negatedAhead ? { ...cue, positive: !cue.positive } : cue);
  into.negatedAhead = false;
}

// An organism named for the test that looks for it, not found by it: "Leptospira kültürü", "Actinomyces için
// anaerob kültür", "MRSA taraması", "culture for Brucella".
// (and the diagnosis it was asked under: "Brucella ön tanısıyla 21 gün inkübe edildi")
// (past the serotype written after the name: "E. coli O157:H7 için")
function sought(r: SegmentReading, after: number, before: number): boolean {
  const { toks } = r;
  const next = toks[after]?.t === 'code' ? after + 1 : after;
  return (
    SOUGHT.test(wordAt(toks, next) ?? '') ||
    (wordAt(toks, next) === 'on' && DIAGNOSIS.test(wordAt(toks, next + 1) ?? '')) ||
    DIAGNOSIS.test(wordAt(toks, next) ?? '') ||
    (wordAt(toks, before) === 'for' && !['save', 'but'].includes(wordAt(toks, before - 1) ?? ''))
  );
}

// An English or Turkish negation of what it lists: "No Salmonella", "No acid-fast bacilli", "Ne Salmonella ne …".
function negatesAhead(r: SegmentReading, i: number): boolean {
  const { toks } = r;
  const next = toks[i + 1];
  const w = wordAt(toks, i);
  // English "no" before what it denies, whatever its words ("No anaerobes isolated", "No coliforms isolated"), and
  // not before a number or a stop ("No: 1234", "Protokol no 12")
  if (w === 'no' || w === 'neither') {
    return next?.t === 'organism' || (next?.t === 'word' && !isPredicateWord(next.w));
  }
  // "ne … ne (de)": a second "ne" closes the pair ("Ne aerob ne de anaerob kültürde üreme oldu")
  if (toks.slice(i + 2, i + 6).some((t) => t.t === 'word' && t.w === 'ne')) return true;
  for (let j = i + 1; j < Math.min(toks.length, i + 4); j++) {
    const t = toks[j];
    if (t.t === 'organism') return true;
    if (t.t !== 'word' || isPredicateWord(t.w)) return false;
    if (isOrganismWord(t.w) || startsWithAny(t.w, GROWTH_NOUNS) || (r.ctx.smear && SMEAR_ORGANISMS.has(t.w))) {
      return true;
    }
  }
  return false;
}

// A limit of what an assay finds, with a word that puts the value below it before or after.
function belowLimit(r: SegmentReading, i: number): boolean {
  const { toks } = r;
  return (
    [i - 3, i - 2, i - 1, i + 1, i + 2].some((j) => BELOW.has(wordAt(toks, j) ?? '')) &&
    (!/^sinir/.test(wordAt(toks, i)!) || /^(?:tespit|saptama|olcum)/.test(wordAt(toks, i - 1) ?? ''))
  );
}

// A name in capitals the reader does not know, in a text that is not all capitals: "CRE", "CRAB", "EHEC", "KRE".
function unknownAbbreviation(r: SegmentReading, tok: WordToken): boolean {
  return r.cased && /^\p{Lu}{3,6}$/u.test(r.raw.slice(tok.at, tok.end)) && !knownWord(tok.w) && !TEST_NOUN.test(tok.w);
}

// An organism named: found, unless it is the one the test looks for; after a whole "no growth", not in the list its
// "of" opens, it is named apart from it.
function nameOrganism(r: SegmentReading, at: number, end: number): void {
  const { into } = r;
  into.decisive = into.target = into.organism = true;
  into.organisms.push(r.raw.slice(at, end));
  if (into.deniedGrowth === 'apart') into.excepted = true;
}

// ---- tokens other than words

function readOrganism(r: SegmentReading, tok: Extract<Token, { t: 'organism' }>, i: number): void {
  r.into.contamination = null;
  if (sought(r, i + 1, i - 1)) r.into.endsWithOrganism = false;
  else nameOrganism(r, tok.at, tok.end);
}

function readNumber(r: SegmentReading, tok: Extract<Token, { t: 'number' }>, i: number): void {
  const { toks, into } = r;
  // three kinds or more of organism in one culture, in English: mixed growth ("Growth of >3 organisms", "3 or
  // more organisms", "≥3 types of bacteria")
  const kinds = wordAt(toks, i + 1) === 'or' && wordAt(toks, i + 2) === 'more' ? i + 3 : i + 1;
  if (tok.whole && tok.value >= 3 && MIXED_KINDS.test(wordAt(toks, kinds) ?? '')) {
    into.unclear = into.many = true;
    return;
  }
  // (a load in logarithms: "3,2 log kopya/mL")
  const unit = wordAt(toks, i + 1) === 'log' ? toks[i + 2] : toks[i + 1];
  const loaded = unit?.t === 'word' && LOAD_UNIT.test(unit.w);
  if (unit?.t === 'word' && (COUNT_UNIT.test(unit.w) || loaded)) {
    // a case ending written apart from its unit, its apostrophe left out: "10^3 cfu/ml den az"
    const at = DETACHED_CASE.has(wordAt(toks, i + 2) ?? '') ? i + 3 : i + 2;
    const after = wordAt(toks, at);
    const below =
      toks[i - 1]?.t === 'less' ||
      (after !== null && BELOW.has(after)) ||
      (after === 'daha' && BELOW.has(wordAt(toks, at + 1) ?? ''));
    // a load below the assay's limit ("<137 IU/mL") says nothing alone: the words beside it decide
    if (below) {
      into.unclear ||= !loaded;
      into.belowCount ||= !loaded;
    }
    // an antibody's value is no load: what it means is the kit's cut-off's (see unweighedTitre)
    else if (loaded && r.ctx.antibody) return;
    else if (tok.zero) into.cues.push({ kind: 'result', positive: false });
    else into.decisive = into.target = into.counted = true;
  } else if (into.timed && !tok.zero && unit?.t === 'word' && HOURS.test(unit.w)) {
    // the hours a bottle took to signal: it signalled
    into.decisive = into.counted = true;
  } else if (tok.power && !tok.zero && into.growthNoun && toks[i - 1]?.t !== 'less') {
    // a count after what it counts, its unit left out: "Koloni sayısı 10^5"
    into.decisive = into.target = into.counted = true;
  } else if (
    tok.of !== undefined &&
    into.cues.length === r.cuesBefore &&
    unit?.t === 'word' &&
    !isPredicateWord(unit.w) &&
    // (a dilution is no count: "1/20 titrede negatif")
    !TITRE_WORD.test(unit.w)
  ) {
    // how many of the bottles or sets the result after it is of ("0/4 şişe pozitif", "2/4 şişe negatif")
    into.ratio = tok.value === 0 ? 'none' : tok.value < tok.of ? 'some' : 'all';
  }
}

// A sign: a marker's result, a contamination denied, an organism's descriptor ("Gram (-)"), or the result itself.
function readMark(r: SegmentReading, tok: Extract<Token, { t: 'mark' }>, i: number): void {
  const { into } = r;
  if (into.markerAhead) {
    into.markers.push(tok.positive);
    into.markerAhead = false;
    return;
  }
  if (into.contamination !== null && !tok.positive) {
    denyContamination(into);
    return;
  }
  const d = previousWord(r, i);
  if (d !== null && isOrganismDescriptor(d)) {
    if (isResistanceMarker(d)) into.markers.push(tok.positive);
    else if (tok.positive) into.decisive = into.target = true;
  } else pushCue(into, { kind: 'result', positive: tok.positive });
}

// ---- a word

function readWord(r: SegmentReading, tok: WordToken, i: number): void {
  noteWordKinds(r, tok, i);
  const settled =
    readsDoubt(r, tok, i) ||
    deniesContamination(r, tok, i) ||
    readsNotBeing(r, tok) ||
    readsHeading(r, tok, i) ||
    readsPredicate(r, tok, i) ||
    readsDenial(r, tok, i) ||
    readsNegation(r, tok, i);
  if (settled) return;
  readNoun(r, tok, i);
  notePlace(r, tok, i);
}

const pairAt = (r: SegmentReading, tok: WordToken, i: number) => {
  const before = r.toks[i - 1];
  return before?.t === 'word' ? `${before.w} ${tok.w}` : '';
};

// What kind of thing the word names, whatever else it does: an identification, a resistance, a subculture, an
// antibiogram, work still going on, a could-not.
function noteWordKinds(r: SegmentReading, tok: WordToken, i: number): void {
  const { into } = r;
  const w = tok.w;
  if (IDENTIFICATION.test(w)) into.identification = true;
  if (isResistanceMarker(w) || RESISTANCE_WORD.test(w) || RESISTANCE_DRUG.test(w)) into.resistance = true;
  if (SUBCULTURE.test(w)) into.subculture = true;
  if (ANTIBIOGRAM.test(w)) into.antibiogram = true;
  if (GOING_ON.has(w) || GOING_ON.has(pairAt(r, tok, i))) into.goingOn = true;
  if (w === 'unable' || w === 'cannot' || (w === 'could' && wordAt(r.toks, i + 1) === 'not')) into.unable = true;
}

// A doubt: a suspicion of growth, growth below the count the laboratory weighs it by, a word of doubt, what is hard to
// say, what may be so, what is not confirmed.
function readsDoubt(r: SegmentReading, tok: WordToken, i: number): boolean {
  const { toks, into } = r;
  const w = tok.w;
  const before = toks[i - 1];
  // a suspicion of growth, before or after the growth it names
  if (SUSPECTED.test(w) && [before, toks[i + 1]].some((t) => t?.t === 'word' && startsWithAny(t.w, GROWTH_NOUNS))) {
    into.suspected = true;
    return true;
  }
  // below the count the laboratory weighs growth by: "anlamlı sınırın altında", "anlamlı koloni sayısının altında",
  // "below the significant threshold"
  if (BELOW.has(w) && [-3, -2, -1, 1, 2, 3].some((k) => startsWithAny(wordAt(toks, i + k) ?? '', EVALUATIVE))) {
    into.insignificant = into.judgement = true;
    return true;
  }
  // a word of doubt, what is hard to say, what may be so after the clause's predicate, "… gibi" after it: open
  if (
    startsWithAny(w, HEDGES) ||
    HARD.has(w) ||
    (POTENTIAL.test(w) && into.cues.length > 0) ||
    (w === 'gibi' && before?.t === 'word' && isPredicateWord(before.w))
  ) {
    into.queried = true;
    return true;
  }
  // "cannot be confirmed", "not verified"
  if ((w === 'confirmed' || w === 'verified') && into.negatedAhead) {
    into.queried = true;
    into.negatedAhead = false;
    return true;
  }
  return false;
}

// A contamination denied is no judgement of the growth beside it: its denial is its own ("Kontaminasyon olmadığı
// düşünülen S. aureus üremesi", "kontaminasyon olmayan", "kontaminasyon bulgusu olmaksızın", "Kontaminasyon: yok",
// "(kontaminasyon dışlandı)"); one that cannot be excluded stands ("dışlanamaz").
function deniesContamination(r: SegmentReading, tok: WordToken, i: number): boolean {
  const { into } = r;
  if (into.contamination === null) return false;
  const w = tok.w;
  const said = CUES.get(pairAt(r, tok, i)) ?? CUES.get(w);
  if (
    NOT.has(w) ||
    w === NOT_BEING ||
    DENIAL.test(w) ||
    (PARTICIPLES.has(w) && NEGATIVE_PARTICIPLE.test(w)) ||
    (said !== undefined && said.positive === into.negatedAhead)
  ) {
    denyContamination(into);
    return true;
  }
  if (said?.positive) into.contamination = null;
  return false;
}

// A result word with "olmayan" (that is not): "Reaktif olmayan" is non-reactive.
function readsNotBeing(r: SegmentReading, tok: WordToken): boolean {
  const { into } = r;
  if (tok.w !== NOT_BEING || into.cues.length <= r.cuesBefore || into.cues.at(-1)?.kind !== 'result') return false;
  const last = into.cues.pop()!;
  into.cues.push({ ...last, positive: !last.positive });
  return true;
}

// A participle that names what a label is about ("Üreyen mikroorganizma:"), and an English participle heading its
// label, of no organism named ("Organisms isolated: none").
function readsHeading(r: SegmentReading, tok: WordToken, i: number): boolean {
  const { into } = r;
  const w = tok.w;
  const englishLabel = ENGLISH_PARTICIPLES.has(w) && !into.organism && /^\s*:/.test(r.raw.slice(tok.end));
  if (!PARTICIPLES.has(w) && !PARTICIPLES.has(pairAt(r, tok, i)) && !englishLabel) return false;
  into.target = into.heading = true;
  return true;
}

// A predicate: a verb, a result word or a nominal predicate, read with what stands before it.
function readsPredicate(r: SegmentReading, tok: WordToken, i: number): boolean {
  const { toks, into } = r;
  const w = tok.w;
  const before = toks[i - 1];
  const cue = CUES.get(pairAt(r, tok, i)) ?? CUES.get(w);
  // the auxiliary of the predicate before it: "üreme görülmemiş olup", "negatif olup"
  if (w === AUXILIARY && before?.t === 'word' && isPredicateWord(before.w)) return true;
  if (!cue) return false;
  // a resistance marker's own result, whatever the verb of finding ("S. aureus, MRSA saptanmadı", "MSSA - mecA not
  // detected", "E. coli - no ESBL detected", "K. pneumoniae karbapenemaz saptanmadı"): a property of the organism
  if (into.markerAhead && (cue.kind === 'result' || cue.kind === 'finding' || cue.kind === 'weak')) {
    into.markers.push(into.negatedAhead ? !cue.positive : cue.positive);
    into.markerAhead = into.negatedAhead = false;
    return true;
  }
  // what the laboratory is doing with no subject named: "…, izleniyor" (being watched) finds nothing
  if (cue.positive && GOING_ON.has(w) && !into.target) return true;
  const afterResult = into.cues.length > r.cuesBefore && into.cues.at(-1)?.kind === 'result';
  // a positivity named as a noun and said to be there: "Anti-HBc pozitifliği mevcut" is the result itself
  if (cue.presence && afterResult) return true;
  if (cue.emerging && afterResult) {
    // what a result came out as: "negatif çıktı", "pozitif çıkmadı"; "negatif çıkmadı" (it did not come out
    // negative) says no result plainly
    if (!cue.positive) {
      const last = into.cues.pop()!;
      if (!last.positive) into.queried = true;
      into.cues.push({ ...last, positive: !last.positive });
    }
    return true;
  }
  const next = wordAt(toks, i + 1);
  // a kit's positive or negative control ("Pozitif kontrol: geçerli"): its sign names it, it is no result
  if (CONTROL_SIGN.has(w) && next !== null && CONTROL_WORD.test(next)) return true;
  const d = previousWord(r, i);
  if (RESULT_WORDS.has(w) && d !== null && isOrganismDescriptor(d)) {
    // a property of an organism, or the result of a resistance test named alone
    if (isResistanceMarker(d)) into.markers.push(cue.positive);
    else if (cue.positive) into.decisive = into.target = true;
  } else if (
    ATTRIBUTIVE.has(w) &&
    next !== null &&
    // (a noun, not a unit's letter: "POZİTİF S/CO 1850")
    next.length > 2 &&
    !isPredicateWord(next) &&
    // "negatif olarak raporlandı" (reported as negative): no noun
    !FUNCTION_WORDS.has(next) &&
    // the next test's name is no noun of it: "Toksin A: pozitif Toksin B: (-)"
    !TEST_NOUN.test(next) &&
    !SCREENING_ANTIGEN.test(next)
  ) {
    // before its noun: "pozitif şişe", "pozitif sinyal"
    if (cue.positive) into.target = true;
  } else pushCue(into, cue);
  return true;
}

// "değil": a marker's negative, growth called insignificant ("anlamlı değil"), a report not yet final, what is not
// certain, or the turn of the predicate before it.
function readsDenial(r: SegmentReading, tok: WordToken, i: number): boolean {
  const { toks, into } = r;
  if (!NOT.has(tok.w)) return false;
  const before = toks[i - 1];
  if (into.markerAhead) {
    into.markers.push(false);
    into.markerAhead = false;
    return true;
  }
  if (before?.t === 'word' && startsWithAny(before.w, EVALUATIVE)) {
    into.insignificant = into.judgement = true;
    return true;
  }
  if (before?.t === 'word' && CERTAIN.has(before.w)) {
    // a report that is not final yet ("Sonuç kesin değildir", "Kesin rapor değildir") says what a preliminary one
    // says; what else is not certain is left open
    // ("…, kesin değil" said alone of the report before it is the same)
    const report = toks.some((t) => t.t === 'word' && REPORT.test(t.w)) || (i === 1 && into.cues.length === 0);
    if (!(report && (before.w === 'kesin' || before.w === 'final'))) into.queried = true;
    return true;
  }
  if (before?.t === 'word' && REPORT.test(before.w) && wordAt(toks, i - 2) === 'kesin') return true;
  const last = into.cues.pop();
  into.cues.push(last ? { ...last, positive: !last.positive } : { kind: 'weak', positive: false });
  return true;
}

// A negation ahead of what it denies, and the words that deny by themselves.
function readsNegation(r: SegmentReading, tok: WordToken, i: number): boolean {
  const { toks, into } = r;
  const w = tok.w;
  // English negates ahead: "not detected", "no growth", "no Salmonella or Shigella isolated", "neither Salmonella
  // nor Shigella isolated"; so does the Turkish "ne … ne (de)", whatever its verb ("Ne Salmonella ne Shigella üredi")
  // ("Not:" heads a note in Turkish)
  const note = w === 'not' && r.raw.slice(tok.end).trimStart().startsWith(':');
  // "non-" before a word that is no result is part of a name or a description, and denies nothing: "Non-tifoidal
  // Salmonella", "Non-albicans Candida", "V. cholerae non-O1", "Non-MRSA S. aureus", "laktoz non-fermenter"; before
  // a result it is the result's negative ("Non-reaktif", "non-significant"). "Not only … but also" denies nothing.
  const next = wordAt(toks, i + 1);
  const nonResult = w === 'non' && next !== null && (isPredicateWord(next) || startsWithAny(next, EVALUATIVE));
  if (w === 'non' && !nonResult) return true;
  if (w === 'not' && next === 'only') return true;
  if (
    (w === 'not' && !note) ||
    w === 'cannot' ||
    w === 'non' ||
    ((w === 'no' || w === 'neither') && negatesAhead(r, i))
  ) {
    into.negatedAhead = true;
    if (w === 'neither') into.neither = true;
    return true;
  }
  if (w === 'ne' && negatesAhead(r, i)) {
    into.neither = true;
    return true;
  }
  const followed = toks[i + 1]?.t === 'word' || toks[i + 1]?.t === 'organism';
  if (w === 'any' && followed) {
    // what the laboratory will do with whatever grows: "Any organism isolated will be reported" finds nothing;
    // after a negation it is the negation's ("Neither bottle grew any organism")
    if (!into.negatedAhead && !into.neither) into.conditional = true;
    return true;
  }
  if (w === 'none' || w === 'nil' || w === 'nothing') {
    // "none isolated", "nil growth" deny what follows; "Growth: None" its label
    if (followed) into.negatedAhead = true;
    else pushCue(into, { kind: 'weak', positive: false });
    return true;
  }
  if (w === 'uy' || (w === 'no' && r.seg.afterLabel && i === toks.length - 1)) {
    // "ÜY": "üreme yok" as laboratories shorten it; "Growth: No"
    if (w === 'uy') into.target = into.growthNoun = true;
    pushCue(into, { kind: 'weak', positive: false });
    return true;
  }
  if (/^(?:limit|sinir|lod)/.test(w) && belowLimit(r, i)) {
    // below what the assay can find: "tespit limitinin altında", "below the limit of detection"
    pushCue(into, { kind: 'result', positive: false });
    return true;
  }
  return false;
}

// What a word no other step settled names: a question, a hedge, mixed kinds, a contamination or a flora, a property or
// a test of the organism named, a run's control, a bottle's time, an organism, an amount, growth, a parasite's form,
// cells, a repeat, what a screen names.
function readNoun(r: SegmentReading, tok: WordToken, i: number): void {
  const { toks, into, ctx } = r;
  const w = tok.w;
  const before = toks[i - 1];
  if (QUESTION.has(w)) into.queried = true;
  else if (HEDGE_WORDS.has(w)) into.unclear = true;
  else if (MANY.has(w) || (w === 'fazla' && into.many)) {
    // "üçten fazla", "üç ve daha fazla tipte": more kinds than one culture grows
    if (w === 'fazla') into.unclear = into.judgement = true;
    else into.many = true;
  } else if (startsWithAny(w, UNCLEAR) && CONTAMINATION.test(w) && into.negatedAhead) {
    // "no contamination"
    into.negatedAhead = false;
  } else if (ctx.stool && w.startsWith('flora') && [1, 2].some((k) => wordAt(toks, i - k) === 'normal')) {
    // a stool's normal bowel flora ("Normal barsak florası", "Normal fekal flora")
    into.normalFlora = true;
  } else if (startsWithAny(w, UNCLEAR)) {
    if (CONTAMINATION.test(w)) into.contamination = { unclear: into.unclear, judgement: into.judgement };
    into.unclear = true;
    if (startsWithAny(w, FLORA)) into.floraNamed = true;
    if (startsWithAny(w, JUDGEMENT)) into.judgement = true;
  } else if (into.organism && (PHENOTYPES.has(w) || isResistanceMarker(w) || RESISTANCE_WORD.test(w))) {
    // a property of the organism named before it: its result is no result of the culture
    into.markerAhead = into.endsWithOrganism = true;
  } else if (into.organism && TEST_NOUN.test(w)) {
    // a test of the organism: its result decides, the organism's name says nothing grew
    into.decisive = false;
    into.endsWithOrganism = true;
  } else if (
    CONTROL_WORD.test(w) &&
    before?.t === 'word' &&
    (CONTROL_KIND.has(before.w) || CONTROL_SIGN.has(before.w))
  ) {
    into.control = true;
    if (CONTROL_SIGN.has(before.w)) into.controlSign = CUES.get(before.w)!.positive;
  } else if ((TIME_WORD.test(w) && into.growthNoun) || POSITIVITY.test(w)) {
    // a bottle's time to positivity ("Üreme zamanı:", "Pozitiflik süresi:", "TTP:", "Time to positivity:")
    into.timed = true;
  } else if (isOrganismWord(w) || (ctx.smear && SMEAR_ORGANISMS.has(w))) readOrganismWord(r, tok, i);
  else if (startsWithAny(w, PREDOMINANT)) into.predominant = true;
  else if (QUANTITY.has(w) && r.seg.afterLabel && into.growthNoun) {
    // a growth label's amount: "Üreme: bol"
    into.decisive = true;
  } else if ((w === 'saf' || w === 'pure') && CULTURE.test(wordAt(toks, i + 1) ?? '')) {
    // a pure culture grew
    into.decisive = into.target = true;
  } else if (w.startsWith('sinyal') || w === 'alarm') {
    // the analyser's "negatif sinyal": its protocol ended with nothing grown
    if (before?.t === 'word' && before.w === 'negatif') pushCue(into, { kind: 'result', positive: false });
    else into.decisive = into.target = into.counted = true;
  } else if (startsWithAny(w, GROWTH_NOUNS)) readGrowthNoun(r, tok, i);
  else if (ctx.smear && startsWithAny(w, PARASITE_FORMS)) into.target = true;
  else if (startsWithAny(w, NON_MICROBIAL)) into.nonMicrobial = true;
  // (a repeat the laboratory will do itself is a reading still to come: "yarın tekrar değerlendirilecek")
  else if (startsWithAny(w, REPEAT) && !toks.slice(i + 1).some((t) => t.t === 'word' && FUTURE.test(t.w))) {
    into.repeat = true;
  } else if (
    isResistanceMarker(w) ||
    RESISTANCE_WORD.test(w) ||
    RESISTANCE_DRUG.test(w) ||
    unknownAbbreviation(r, tok)
  ) {
    // what a screen names, though no organism: "ESBL var", "Karbapenemaz: var", "karbapenem dirençli … var", "CRE
    // var", "EHEC: var", "OXA-48 var"
    into.target = true;
  }
}

// An organism by its genus, with its species ("Klebsiella pneumoniae", "Candida spp."), unless it is the one sought.
function readOrganismWord(r: SegmentReading, tok: WordToken, i: number): void {
  const species = r.toks[i + 1];
  const isSpecies =
    GENERA.has(tok.w) &&
    species?.t === 'word' &&
    /^[a-z]+$/.test(r.raw.slice(species.at, species.end)) &&
    !knownWord(species.w);
  const end = isSpecies ? species.end : tok.end;
  r.speciesEnd = end;
  if (sought(r, isSpecies ? i + 2 : i + 1, i - 1)) r.into.endsWithOrganism = false;
  else {
    r.into.endsWithOrganism = true;
    nameOrganism(r, tok.at, end);
  }
}

// Growth named: denied whole ahead ("No growth"), or growth by its amount or purity ("Bol üreme", "Heavy growth", "Az
// miktarda üreme", "Üreme az", "Saf üreme"); colonies, growth said to go on ("Üreme devam ediyor"), and an English
// "growth" no word denies ("Growth on blood agar", "growth at 30 h") are growth (not a label: "Growth: None",
// "KOLONİ;;").
function readGrowthNoun(r: SegmentReading, tok: WordToken, i: number): void {
  const { into } = r;
  const w = tok.w;
  if (into.negatedAhead && !into.organism && into.deniedGrowth === null) into.deniedGrowth = 'whole';
  const negated = into.negatedAhead;
  into.target = into.growthNoun = true;
  const after = wordAt(r.toks, i + 1);
  const label = /^\s*[:;=]/.test(r.raw.slice(tok.end));
  const colonies = COLONY.test(w) && (/(?:ler|ies)$/.test(w) || i > 0);
  if (
    QUANTITY.has(previousWord(r, i) ?? '') ||
    QUANTITY.has(after ?? '') ||
    (!negated && !label && (colonies || w === 'growth' || (w === 'ureme' && after === 'devam')))
  ) {
    into.decisive = true;
  }
}

// Where the word places the clause: weighed, beside other growth, at an arm or a bottle.
function notePlace(r: SegmentReading, tok: WordToken, i: number): void {
  const { into } = r;
  const w = tok.w;
  if (startsWithAny(w, EVALUATIVE)) into.evaluated = true;
  if (w === 'baska' || (w === 'other' && wordAt(r.toks, i + 1) !== 'than')) into.other = true;
  if (PLACE.test(w)) into.place = true;
  // a bottle, an arm or a set is where growth is or is not: "Anaerob: Var", "Sol kol: yok"
  if (BOTTLE_OR_ARM.test(w)) into.target = true;
}

// Numbers, codes and words the reader knows nothing of: a measure, an index, a cut-off.
function isMeasure(toks: Token[]): boolean {
  return toks.every(
    (t) =>
      t.t === 'number' ||
      t.t === 'code' ||
      t.t === 'less' ||
      (t.t === 'word' && !knownWord(t.w) && !COUNT_UNIT.test(t.w) && !isOrganismWord(t.w) && !GENERA.has(t.w)),
  );
}

function isPredicateWord(w: string): boolean {
  return CUES.has(w) || NOT.has(w) || w === NOT_BEING;
}

const hasPredicate = (c: Clause) => c.cues.length > 0 || c.unclear || c.insignificant;

// A segment that starts with an organism or with a predicate.
function continuesList(seg: Token[]): boolean {
  const [first, second] = seg;
  if (first.t === 'organism' || first.t === 'mark') return true;
  if (first.t !== 'word') return false;
  // a name's "non-" part after a slash: "V. cholerae non-O1/non-O139"
  if (first.w === 'non' && !(second?.t === 'word' && isPredicateWord(second.w))) return true;
  // an organism named with its kind before it: "S. aureus, beta hemolitik streptokok izole edilmedi"
  const organism = (t: Token) => t.t === 'organism' || (t.t === 'word' && isOrganismWord(t.w));
  if (KIND_OF_ORGANISM.has(first.w) && seg.some(organism)) return true;
  return isOrganismWord(first.w) || CUES.has(first.w) || (second?.t === 'word' && CUES.has(`${first.w} ${second.w}`));
}
const KIND_OF_ORGANISM = new Set(['beta', 'alfa', 'alpha', 'gama', 'gamma', 'grup', 'group']);

// A segment that is a correction's heading: the word of correcting with a report's word or alone, or what says the
// earlier report was corrected ("Önceki rapor düzeltilmiştir:").
function correctionHeading(toks: Token[]): boolean {
  const words = toks.map((t) => (t.t === 'word' ? t.w : null));
  if (words.includes(null) || !words.some((w) => CORRECTION.test(w!))) return false;
  return words.every((w) => CORRECTION.test(w!) || REPORT.test(w!) || EARLIER.has(w!));
}

// A correction replaces the culture's result only when it states the culture's growth itself: an organism grown,
// or growth (or none) with no arm or bottle named ("Düzeltme: üreme olmamıştır"). One that corrects a bottle
// ("Düzeltme: anaerob şişede üreme yok"), a marker ("ESBL negatif") or a detail (an antibiogram added, a colony
// count) is read with the rest, as if it had no heading.
function statesGrowth(c: Clause): boolean {
  const v = clauseVerdict(c);
  if (v !== 'growth' && v !== 'no-growth') return false;
  return !c.place && (c.organism || c.growthNoun || c.cues.some((k) => k.kind === 'growth'));
}

function clauses(tokens: Token[], raw: string, ctx: Context): Clause[] {
  const newClause = () => ({ ...blankClause(), smear: ctx.smear });
  const out: Clause[] = [];
  let current = newClause();
  // what the rest of the sentence is about: a smear, an earlier culture
  let smear = false;
  let earlier = false;
  // where each correction's part begins
  const corrections: number[] = [];
  // the segment before was a bracket that qualifies what it follows
  let qualifying = false;
  for (const seg of segments(tokens)) {
    // a flora's members are the flora: what the clause says of it stands
    if (seg.flora) continue;
    // a result's measure in brackets says no more than the result: "Negatif (TB1-Nil: 0,02 IU/mL)", "Reaktif (S/CO:
    // 45,2)", "Pozitif (1/640)", "MTB saptandı (düşük)"
    const said = current.cues.at(-1)?.kind;
    // (an exception in brackets is no measure: "Tüm hedefler negatif (Rotavirus hariç)")
    if (seg.bracketed && !seg.excepted && (said === 'result' || said === 'finding') && isMeasure(seg.toks)) continue;
    if (seg.newSentence) smear = earlier = false;
    // A finished clause, or an organism named on its own before a segment with a subject of its own; what goes on
    // listing organisms or brings the predicate belongs to it ("Salmonella, Shigella üremedi", "E. faecium (VRE)
    // izole edilmedi"), and so does the value of a label the organism is ("MRSA: üreme olmadı"). A new sentence
    // after a smear's is no part of it.
    // a question mark on its own ("Üreme olmadı (?)") asks about the clause before it
    if (seg.toks.every((t) => t.t === 'query')) {
      (current.empty ? (out.at(-1) ?? current) : current).queried = true;
      continue;
    }
    const heading = correctionHeading(seg.toks);
    if (heading) {
      if (!current.empty) out.push(current);
      corrections.push(out.length);
      current = newClause();
      smear = earlier = false;
    }
    const organismLabel = seg.afterLabel && current.endsWithOrganism && !current.labelled;
    const cultureHeading = seg.toks.some((t) => t.t === 'word' && CULTURE.test(t.w));
    const leftSmear =
      ((seg.newSentence || cultureHeading) && current.elsewhere && !current.earlier) ||
      (seg.newSentence && current.retracted);
    // (a sentence ends a clause that says anything: "No Salmonella; E. coli isolated" is two; and "no growth" with
    // its noun said is whole at any stop: "No growth in aerobic bottle, S. aureus in anaerobic bottle" is two)
    // (and a question ends its sentence's clause: "Asemptomatik bakteriüri? E. coli >10^5"; a bracket after an
    // organism that states nothing qualifies it: "Streptococcus pyogenes (A grubu) üremedi")
    const says = current.decisive || current.negatedAhead || current.queried;
    const denied = current.negatedAhead && current.growthNoun && !current.organism;
    // (and so does one that names nothing of its own and says only how the laboratory weighs it: "10^3 cfu/ml
    // (anlamsız)"; a label's value is its own: "Kontaminasyon: yok")
    const states = seg.toks.some((t) => t.t === 'mark' || (t.t === 'word' && isPredicateWord(t.w)));
    const weighs = seg.toks.every((t) => t.t === 'number' || (t.t === 'word' && INSIGNIFICANT.test(t.w)));
    const doubts = seg.toks.some(
      (t) => t.t === 'query' || (t.t === 'word' && [HEDGES, UNCLEAR, REPEAT].some((l) => startsWithAny(t.w, l))),
    );
    const qualifier: boolean =
      (seg.bracketed && !states && ((current.endsWithOrganism && !doubts) || (!current.empty && weighs))) ||
      // the rest of such a bracket: "Shigella (sonnei/flexneri) izole edilmedi"
      (seg.bracketed && !seg.newSentence && qualifying && !states && !doubts) ||
      (seg.afterLabel && !current.empty && current.cues.length === 0 && current.unclear && !current.decisive);
    qualifying = qualifier && seg.bracketed;
    if (
      !seg.afterFlora &&
      !qualifier &&
      (leftSmear ||
        hasPredicate(current) ||
        (says && seg.newSentence) ||
        denied ||
        // (an organism with its count is whole: "E. coli 10^5 cfu/ml, Enterococcus spp. <10^3")
        (current.counted && current.organism && !organismLabel) ||
        (current.decisive && !organismLabel && !continuesList(seg.toks)))
    ) {
      out.push(current);
      current = newClause();
    }
    seg.toks.forEach((tok, k) => {
      if (tok.t !== 'word') return;
      const next = wordAt(seg.toks, k + 1) ?? '';
      if (SMEAR.test(tok.w) && !ctx.smear) smear = true;
      else if (CULTURE.test(tok.w)) smear = false;
      // an earlier culture; under a correction's heading not the earlier report it corrects ("Düzeltme: Önceki
      // raporda 'üreme olmadı' olarak bildirilen kültürde K. pneumoniae üremiştir"); and this culture again ("…, bu
      // kültürde üreme olmadı")
      if (
        EARLIER.has(tok.w) &&
        !(EARLIER_ENGLISH.has(tok.w) && !EARLIER_WHAT.test(next)) &&
        !heading &&
        !(corrections.length > 0 && REPORT.test(next))
      ) {
        earlier = true;
      }
      if (THIS.has(tok.w) && (CULTURE.test(next) || SAMPLE.test(next))) earlier = false;
      if (REQUEST.test(tok.w) && REQUEST_LABEL.test(raw.slice(tok.end))) earlier = true;
    });
    readSegment(seg, raw, current, ctx);
    if (smear || earlier) current.elsewhere = true;
    if (earlier) current.earlier = true;
    // growth the report itself calls an error ("… Pseudomonas aeruginosa üremesi hatalıdır"): no growth of this
    // culture's
    // (and a bottle's signal it calls false: "Şişe 2. günde yanlış pozitif sinyal verdi", "false positive signal")
    if (seg.toks.some((t) => t.t === 'word' && RETRACTED.test(t.w)) || falseSignal(seg.toks)) {
      current.elsewhere = current.earlier = current.retracted = true;
    }
    if (seg.excepted) current.exceptedPart = true;
    if (seg.ended) {
      out.push(current);
      current = newClause();
    }
  }
  if (!current.empty) out.push(current);
  // the last correction that states the growth sets aside everything before it
  for (let k = corrections.length - 1; k >= 0; k--) {
    const part = out.slice(corrections[k], corrections[k + 1] ?? out.length);
    if (part.some(statesGrowth)) {
      for (const c of out.slice(0, corrections[k])) {
        c.withdrawn = clauseVerdict(c) === 'growth';
        c.elsewhere = c.earlier = true;
      }
      break;
    }
  }
  return out;
}

// A report that is not the last: a preliminary one ("Ön rapor:", "ara sonuç", "Geçici rapor", "Ön değerlendirme"),
// one that says so ("henüz", "şu ana kadar", "inkübasyon devam ediyor", "takipte", "inkübe ediliyor", "sonucu
// beklenmektedir", "5 gün bekletilecektir", "kesin sonuç için bekleyiniz"), one that gives the time it was read at
// and no more ("24 saat: üreme yok", "3. gün üreme yok"). What is said last decides: "Ön rapor: üreme yok. Kesin
// rapor: üreme olmadı." is final.
// ("İlk değerlendirme", "Erken rapor", "Ön bilgi", and the word alone: "(ön)", "Prelim.")
const PRELIMINARY = new Set(
  ['ön', 'ara', 'geçici', 'kısmi', 'kısmen', 'ilk', 'erken']
    .concat(['preliminary', 'prelim', 'interim', 'partial', 'provisional', 'tentative', 'initial', 'early'])
    .map(plainFold),
);
const FINAL = new Set(['kesin', 'son', 'final'].map(plainFold));
const REPORT = /^(?:rapor|sonu[cç]|degerlendirme|report|result|bilgi)/;
// A reading numbered first of those to come: "1. değerlendirme", "Okuma 1", "Reading 1".
const READING = /^(?:okuma|reading|degerlendirme|bakim)$/;
// What the laboratory is still doing: the verbs in the tenses of now ("sürüyor", "takip ediliyor", "inkübe
// edilmektedir", "çalışılıyor"), and in the future with what it will do then ("bekletilecektir", "verilecek").
const ONGOING_VERBS = ['sür', 'takip edil', 'inkübe edil', 'izlen', 'beklet', 'bekletil', 'beklen', 'bekle', 'çalışıl'];
const TO_COME_VERBS = [...ONGOING_VERBS, 'ver', 'veril', 'bildiril', 'raporlan', 'sonuçlandırıl', 'değerlendiril'];
const GOING_ON = new Set(
  [
    'henüz',
    'hâlâ',
    'halen',
    'şimdilik',
    'şimdiye kadar',
    'bugüne kadar',
    'şu an',
    'şu anda',
    'devam',
    'yet',
    // an analyser's or a foreign-trained hand's English: "no growth to date", "so far", "incubation continues", "a
    // further report will follow", "final report to follow", "still incubating", "culture in progress"
    'to date',
    'so far',
    'continues',
    'continuing',
    'ongoing',
    'further',
    'to follow',
    'will follow',
    'still',
    'incubating',
    'in progress',
    'will be',
    'thus far',
    'as of',
    'until now',
    'at present',
    'currently',
    // as of a time, at this stage, taken into follow-up, for information only: "Saat 14:30 itibarıyla", "Bu aşamada",
    // "takibe alındı", "(bilgi amaçlı)"
    'itibarıyla',
    'itibariyle',
    'itibarı ile',
    'bu aşamada',
    'şu aşamada',
    'takibe',
    'bilgi amaçlı',
    'bilgi için',
    ...ONGOING_VERBS.flatMap((stem) =>
      (['progressive', 'continuous', 'formal'] as const).map((t) => inflect(stem, 'positive', t)),
    ),
    ...TO_COME_VERBS.flatMap((stem) => [future(stem), future(stem, true)]),
    imperative('bekle'),
    // where the culture is: "takipte", "inkübasyonda", "çalışmada", "analizde", "cihazda" (not after its length: "48 saatlik
    // inkübasyonda" is the whole)
    ...['takip', 'inkübasyon', 'izlem', 'çalışma', 'analiz', 'bekleme', 'cihaz'].map((noun) =>
      attach(noun, CASE_SUFFIX.locative),
    ),
  ].map(plainFold),
);
const TO_COME = /^(?:beklen|pending)/;
// An incubation made longer ("HACEK açısından inkübasyon uzatıldı", "uzamış inkübasyon"): more is to come, until a
// count of the time it was read at reaches the whole ("Nocardia açısından uzatılmış inkübasyon, 14. gün üreme yok").
const EXTENDED = new Set(
  [
    'uzamış',
    'extended',
    ...(['past', 'perfect', 'evidential'] as const).map((t) => inflect('uzatıl', 'positive', t)),
  ].map(plainFold),
);
// A count of hours, days or weeks: the time a plate or bottle was read at ("24 saat:", "48 saatte", "3. gün", "2.
// günde", "72 saatlik", "3. hafta"). Short of its kind's full incubation (below) and with no word that ends it, more
// is to come. ("saat" takes the front vowels: "saatte", "saatlik")
const TIME_NOUNS: [string, number, boolean][] = [
  ['saat', 1, true],
  ['gün', 24, false],
  ['hafta', 7 * 24, false],
];
// `length`: the count is how long something lasts ("48 saatlik inkübasyon"); `plan`: the time something is to reach
// ("21 güne uzatılmış", "5 güne tamamlanacak"), no time the culture was read at; `turkish`: the unit is a Turkish word.
interface TimeUnit {
  hours: number;
  length: boolean;
  plan: boolean;
  turkish: boolean;
}
const TIME_FORMS = new Map<string, TimeUnit>();
for (const [noun, hours, fronted] of TIME_NOUNS) {
  const form = (...suffixes: string[]) => noun + realizeAll(suffixes, soundOf(noun, fronted));
  const unit = { hours, length: false, plan: false, turkish: true };
  for (const f of [
    form(),
    form(CASE_SUFFIX.locative),
    form(POSSESSIVE.third),
    form(POSSESSIVE.third, CASE_SUFFIX_AFTER_POSSESSIVE.locative),
    // "ikinci günün sonunda", "3 günden beri"
    form(CASE_SUFFIX.genitive),
    form(CASE_SUFFIX.ablative),
  ]) {
    TIME_FORMS.set(f, unit);
  }
  TIME_FORMS.set(form('lIk'), { ...unit, length: true });
  // since when: "3 gündür", "48 saattir"
  TIME_FORMS.set(form(COPULA_SUFFIX.present), unit);
  TIME_FORMS.set(form(CASE_SUFFIX.dative), { ...unit, plan: true });
}
// English, and the units as laboratories shorten them ("24s", "48 sa.", "2g", "2d", "48 hrs", "72h")
for (const [forms, hours, turkish] of [
  [['sa', 's', 'st'], 1, true],
  [['g'], 24, true],
  [['h', 'hr', 'hrs', 'hour', 'hours'], 1, false],
  [['d', 'day', 'days'], 24, false],
  [['wk', 'wks', 'week', 'weeks'], 7 * 24, false],
] as const) {
  for (const form of forms) TIME_FORMS.set(form, { hours, length: false, plan: false, turkish });
}
const TIME = new Map([...TIME_FORMS].map(([form, t]) => [plainFold(form), t]));

// How long each kind of culture is read before its "no growth" is final, the longest of its usual media (mycobacteria
// eight weeks on solid media, six in a liquid medium's system alone; moulds, dimorphic fungi and yeasts up to four
// weeks; Brucella three weeks; Leptospira up to thirteen weeks; Actinomyces two weeks); any other five days. The kind
// is told by the test's name and material, by its medium ("MGIT", "Löwenstein-Jensen", "Sabouraud") there or in the
// text, or by the text naming it at all: what a report names beside "no growth" is what was looked for ("Brucella
// açısından", "Brusella şüphesi", "Mantar açısından", "ARB kültürü"), and a culture that looks for it is read for as long as it takes to grow. A urine
// culture is read for two days; that shorter time only by the test's name and material (`byName`), never because a
// text mentions urine.
export const ORDINARY_INCUBATION_HOURS = 5 * 24;
// (`ends`: the shortest incubation that is the whole when the text says it ended there: a mycobacterial culture "42 gün
// sonunda", "after 6 weeks", the end of a liquid medium's protocol; "6. hafta", "at 6 weeks" is a reading on the way.
// Mycobacteria go by many names: "BK kültürü", "Koch kültürü", "TB kültürü".)
export const INCUBATION_BY_KIND: readonly {
  kind: string;
  hours: number;
  ends?: number;
  names: RegExp;
  byName?: true;
}[] = [
  {
    kind: 'mikobakteri',
    hours: 8 * 7 * 24,
    ends: 6 * 7 * 24,
    names:
      /mikobakter|mycobacter|tuberkuloz|tuberculosis|(?<!\p{L})(?:arb|afb|aarb|tbc|tb|mtb|lj|mgit|koch|bk(?!\s*vir))(?!\p{L})|acid.fast|lowenstein/u,
  },
  {
    kind: 'mantar',
    hours: 4 * 7 * 24,
    names: /mantar|(?<!\p{L})fung|(?<!\p{L})(?:kuf|maya|yeast)(?!\p{L})|dermatofit|mikoloj|mycolog|sabouraud/u,
  },
  { kind: 'brucella', hours: 3 * 7 * 24, names: /(?<!\p{L})bru[cs]el/u },
  // (Leptospira is held for weeks, ended from the sixth; Actinomyces for 14 days, ended from the tenth)
  { kind: 'leptospira', hours: 13 * 7 * 24, ends: 6 * 7 * 24, names: /(?<!\p{L})leptospir/u },
  { kind: 'aktinomises', hours: 14 * 24, ends: 10 * 24, names: /(?<!\p{L})(?:aktinomi[sc]|actinomy[cs])/u },
  { kind: 'idrar', hours: 2 * 24, names: /(?<!\p{L})(?:idrar|urine?)(?!\p{L})|idrar\s*k/u, byName: true },
];
// A mycobacterial culture in a liquid medium's system alone, read for its protocol's 42 days.
const LIQUID_MEDIUM = /(?<!\p{L})(?:mgit|bactec\s*(?:960|mgit))(?!\p{L})/u;
const LIQUID_MEDIUM_HOURS = 42 * 24;
const SOLID_MEDIUM = /lowenstein|(?<!\p{L})(?:lj|kati)(?!\p{L})/u;

function incubationOf(name: string, text: string): { hours: number; ends: number } {
  const both = `${name}\n${plainFold(text)}`;
  const kind = INCUBATION_BY_KIND.find((k) => k.names.test(k.byName ? name : both));
  if (kind?.kind === 'mikobakteri' && LIQUID_MEDIUM.test(both) && !SOLID_MEDIUM.test(both)) {
    return { hours: LIQUID_MEDIUM_HOURS, ends: LIQUID_MEDIUM_HOURS };
  }
  const hours = kind?.hours ?? ORDINARY_INCUBATION_HOURS;
  return { hours, ends: kind?.ends ?? hours };
}

// What says a count is where the incubation ended: "42 gün sonunda", "6 haftalık inkübasyon sonunda", "after 6 weeks";
// in English before the count, a word or two between ("after six (6) weeks", "following 6 weeks", "after a 6-week
// incubation", "at the end of 6 weeks", "Incubation completed at 6 weeks").
const ENDED_AT = new Set(['sonunda', 'sonrasında', 'sonra', 'after', 'end'].map(plainFold));
const ENDED_BEFORE = new Set(['after', 'following', 'end', 'completed', 'complete', 'ended', 'finished']);
// The culture ended: "kültür sonlandırıldı", "inkübasyon tamamlandı"; or it did not: "tamamlanmamış rapor",
// "inkübasyon tamamlanmadı".
// ("inkübasyon süresi doldu / dolmadı": the time ran out, or not yet)
const ENDING_VERBS = ['sonlandırıl', 'tamamlan', 'kesinleş', 'dol'];
const FINISHED = new Set(
  ENDING_VERBS.flatMap((stem) =>
    (['past', 'perfect', 'evidential'] as const).map((t) => plainFold(inflect(stem, 'positive', t))),
  ),
);
// (not yet approved: "onaylanmadı")
const UNFINISHED = new Set(
  [...ENDING_VERBS, 'onaylan'].flatMap((stem) =>
    (['past', 'perfect', 'evidential', 'participle'] as const).map((t) => plainFold(inflect(stem, 'negative', t))),
  ),
);
// A verb in the future: what the laboratory is still to do with the culture ("kontrol edilecek", "plaklar
// saklanacak", "8 haftaya tamamlanacak", "bildirilecektir", "sonuç 5. günde kesinleşecek"). (The future of a negative
// is no plan: "saptanamayacak düzeyde", "antibiyogram yapılmayacaktır".)
const FUTURE = /\p{L}{2}[aeiou]?y?[ae]c[ae][kg](?:t[iu]r|l[ae]r)?$/u;
const NEGATIVE_FUTURE = /m[ae]y[ae]c[ae][kg]/;
// What a laboratory writing English says of a culture it goes on with: "reincubated", "re-incubation", "will be read
// again".
const REINCUBATED = /^re-?incubat/;
// The time a culture was read at, written with the unit first: "Day 3", "week 2"; or as a code: "D2", "G3", "day3".
const UNIT_FIRST = new Set(['day', 'week', 'hour'].map(plainFold));
const TIME_CODE = /^(d|g|day|gun|h)(\d+)$/;
// What an ordinal's English ending is written with: "2nd day", "3rd day".
const ORDINAL_END = /^(?:st|nd|rd|th)$/;
// Words that deny what they stand before, as a sentence that reads the culture has them ("No growth", "ÜY").
const DENYING = new Set(['no', 'not', 'none', 'nil', 'ne', 'neither', 'uy', 'hayır'].map(plainFold));
// A count that is a plan: "5 güne kadar", "6-8 hafta içinde", "until day 5", "within 8 weeks".
const UNTIL = new Set(['kadar', 'içinde', 'until', 'within', 'by'].map(plainFold));

// Whether a text's "no growth" is of a report that is not the last: words that say more is to come, or a count of
// the hours, days or weeks the culture was read at short of its kind's incubation (`fullHours`; from `endsHours` a
// count said to be where the incubation ended is the whole). 'count': only a count (or an incubation made longer)
// says so, no word of a culture going on. Every other count short of the incubation opens the report, whatever it is
// said to be ("48 saatlik inkübasyon sonunda" of a blood culture is two days of five);
// only a later count of the whole incubation in a sentence that reads the culture closes it again ("24. saat: üreme
// yok. 5. gün: üreme yok"), not one that only says how long it runs ("plaklar 4 hafta saklanır"). A final report's
// heading makes the count it heads the whole, unless what follows it is no result but the time the report is due
// ("Üreme yok, kesin rapor 5. gün", "Final report after 5 days"): that report is still to come.
function interim(tokens: Token[], fullHours = ORDINARY_INCUBATION_HOURS, endsHours = fullHours): 'count' | boolean {
  let open = false;
  // opened by a count of time only: a later count of the full incubation closes it
  let byCount = false;
  // under a final report's heading, the time it was read at is the whole ("Kesin rapor: 48 saatte üreme olmadı")
  let final = false;
  // opened by words that say more is to come ("Ön rapor", "devam ediyor"), whatever the counts
  let byWords = false;
  const wordAfter = (i: number): string | null => {
    const tok = tokens[i];
    return tok?.t === 'word' ? tok.w : null;
  };
  const endedBefore = (i: number) => {
    for (let k = i - 1; k >= Math.max(0, i - 3); k--) {
      const tok = tokens[k];
      if (tok.t === 'stop' && tok.kind === 'sentence') return false;
      if (tok.t === 'word' && ENDED_BEFORE.has(tok.w)) return true;
    }
    return false;
  };
  // whether a sentence reads the culture (says growth or none), and whether the rest of a sentence does
  const reads = (tok: Token) =>
    tok.t === 'mark' ||
    (tok.t === 'word' && (isPredicateWord(tok.w) || startsWithAny(tok.w, GROWTH_NOUNS) || DENYING.has(tok.w)));
  const sentenceOf: number[] = [];
  const readsAfter: boolean[] = [];
  let sentence = 0;
  tokens.forEach((tok, i) => {
    sentenceOf[i] = sentence;
    if (tok.t === 'stop' && tok.kind === 'sentence') sentence++;
  });
  const sentenceReads = new Set<number>();
  for (let i = tokens.length - 1, after = false; i >= 0; i--) {
    const tok = tokens[i];
    if (tok.t === 'stop' && tok.kind === 'sentence') after = false;
    readsAfter[i] = after;
    if (reads(tok)) {
      after = true;
      sentenceReads.add(sentenceOf[i]);
    }
  }
  // the sentence of the last final report's heading, and whether a result was read since it
  let finalHeading = -1;
  let headed = false;
  const count = (i: number, hours: number, plan: boolean) => {
    if (finalHeading === sentenceOf[i] && !headed && !readsAfter[i]) {
      // the time a final report is due
      open = byWords = true;
      byCount = false;
      return;
    }
    if (plan || final) return;
    const endsHere =
      hours >= endsHours && (endedBefore(i) || [1, 2, 3, 4].some((k) => ENDED_AT.has(wordAfter(i + k) ?? '')));
    if (hours < fullHours && !endsHere) open = byCount = true;
    else if (byCount && sentenceReads.has(sentenceOf[i])) open = byCount = false;
  };
  tokens.forEach((tok, i) => {
    if (reads(tok)) headed = true;
    if (tok.t === 'code') {
      const m = TIME_CODE.exec(tok.w);
      if (m) count(i, Number(m[2]) * (m[1] === 'h' ? 1 : 24), false);
      return;
    }
    if (tok.t === 'number') {
      // "3. gün": the ordinal's dot is no stop; "2nd day": nor its English ending
      let at = tokens[i + 1]?.t === 'stop' ? i + 2 : i + 1;
      if (ORDINAL_END.test(wordAfter(at) ?? '')) at++;
      const unit = wordAfter(at) ?? '';
      const time = TIME.get(unit);
      // a unit of a letter or two counts only after a whole number ("24s", "2g"; not "0,35 S/CO")
      if (!time || (unit.length <= 2 && (!tok.whole || tok.zero))) return;
      count(i, tok.value * time.hours, time.plan || UNTIL.has(wordAfter(at + 1) ?? ''));
      return;
    }
    if (tok.t !== 'word') return;
    const next = tokens[i + 1];
    const w = tok.w;
    const pair = next?.t === 'word' ? `${w} ${next.w}` : '';
    if (UNIT_FIRST.has(w) && next?.t === 'number') {
      count(i, next.value * TIME.get(w)!.hours, false);
      return;
    }
    if (w === 'overnight') {
      count(i, 24, false);
      return;
    }
    const before = tokens[i - 1];
    // (a word may stand between: "14 günlük anaerob inkübasyonda")
    const lengthWord = (t?: Token) => t?.t === 'word' && TIME.get(t.w)?.length === true;
    const ofLength = lengthWord(before) || (before?.t === 'word' && lengthWord(tokens[i - 2]));
    // a report's heading: "Ön rapor", "Kesin sonuç", or the word alone as a label ("Final:"); one denied is no final
    // report ("Kesin rapor değildir", "Sonuç kesin değildir", "Not final")
    // (a preliminary word alone, in brackets or as a sentence: "Üreme yok (prelim)", "Prelim. no growth")
    const alone =
      next === undefined ||
      (next.t === 'stop' && (next.kind === 'sentence' || (next.kind === 'bracket' && !next.open)));
    const heading =
      (next?.t === 'word' && REPORT.test(next.w)) ||
      (next?.t === 'stop' && next.kind === 'label' && w !== 'son') ||
      (alone && PRELIMINARY.has(w));
    // the first of the readings to come
    const numbered = (k: number) => {
      const n = tokens[k];
      return n?.t === 'number' && n.value === 1 && n.whole;
    };
    const firstReading =
      READING.test(w) && (numbered(i + 1) || numbered(i - 1) || (before?.t === 'stop' && numbered(i - 2)));
    const denied =
      (w === 'kesin' || w === 'final') &&
      (wordAfter(i - 1) === 'not' || [1, 2].some((k) => NOT.has(wordAfter(i + k) ?? '')));
    if (denied || UNFINISHED.has(w) || firstReading) {
      open = byWords = true;
      byCount = final = false;
    } else if (heading && (PRELIMINARY.has(w) || FINAL.has(w))) {
      open = byWords = PRELIMINARY.has(w);
      final = FINAL.has(w);
      if (final) {
        finalHeading = sentenceOf[i];
        headed = false;
      }
      byCount = false;
    } else if (
      (GOING_ON.has(w) && !ofLength) ||
      GOING_ON.has(pair) ||
      TO_COME.test(w) ||
      REINCUBATED.test(w) ||
      (FUTURE.test(w) && !NEGATIVE_FUTURE.test(w))
    ) {
      open = byWords = true;
      byCount = false;
    } else if (w === 'ana' && next?.t === 'word' && next.w === 'kadar') open = byWords = true;
    else if (EXTENDED.has(w)) open = byCount = true;
    // the report called final after a count, alone ("Negative at 42 days (final)"): the count is the whole
    else if (alone && byCount && !byWords && FINAL.has(w) && w !== 'son') open = byCount = false;
    else if (FINISHED.has(w)) open = byCount = byWords = false;
  });
  return open && !byWords ? 'count' : open;
}

// A record's status that says its report is not the last: "Ön rapor", "Çalışılıyor", "İnkübasyonda".
export function isPreliminaryStatus(status: string): boolean {
  const raw = status.trim();
  if (raw === '') return false;
  const tokens = tokenize(raw, plainFold(raw));
  // the word alone: "Preliminary", "Ara"
  if (tokens.length === 1 && tokens[0].t === 'word' && PRELIMINARY.has(tokens[0].w)) return true;
  return interim(tokens) !== false;
}

type ClauseVerdict = 'growth' | 'no-growth' | 'unclear' | 'none';

function cueVerdict(c: Clause, cue: Cue, positive: boolean): ClauseVerdict {
  if (cue.watched && !c.growthNoun && !c.organism) return 'none';
  // (what an organism was judged to be is what grew: "NTM olarak değerlendirildi")
  if (cue.kind === 'judged') {
    if (c.evaluated) return positive ? 'growth' : 'unclear';
    return c.organism && positive ? 'growth' : 'none';
  }
  if (cue.kind === 'weak' && !c.target) return 'none';
  if (cue.kind === 'done' && !c.growthNoun) return 'none';
  // what is found of cells or of a urinalysis ("lökosit görülmedi", "lökosit esteraz pozitif") is no growth either way
  if ((cue.kind === 'finding' || cue.kind === 'result') && c.nonMicrobial && !c.target) return 'none';
  // a smear's finding is its result: an organism seen or not seen; cells alone are none
  if (cue.kind === 'seen' && c.smear) return !c.target ? 'none' : positive ? 'growth' : 'no-growth';
  if (cue.kind === 'seen' && !c.growthNoun && (c.organism || c.nonMicrobial)) return 'none';
  return positive ? 'growth' : 'no-growth';
}

// What a clause says, with what the words around its verdict make of it: a repeat asked for leaves the result open,
// one that grew is growth; a growth suspected is left open.
function clauseVerdict(c: Clause): ClauseVerdict {
  if (c.excepted && !c.elsewhere) return 'growth';
  const v = wordsVerdict(c);
  if (c.suspected && v === 'growth') return 'unclear';
  if (c.exceptedPart && !c.elsewhere) return v === 'unclear' ? v : 'growth';
  if (c.repeat && !c.elsewhere && v !== 'growth') return 'unclear';
  return v;
}

// A clause that says its subject is there ("… var", "… mevcut", "pozitif", "(+)", "üredi", "saptandı") whatever the
// subject, unless the subject is known to be no microbe (cells, a urinalysis), a smear's or an earlier culture's, or
// a run's control.
function statesPresence(c: Clause): boolean {
  if (c.elsewhere || c.control || c.conditional || (c.nonMicrobial && !c.target)) return false;
  const deciding = c.cues.filter((k) => k.kind !== 'done' && k.kind !== 'reported' && k.kind !== 'confirming').at(-1);
  if (!deciding?.positive) return false;
  return deciding.kind === 'growth' || deciding.kind === 'result' || deciding.kind === 'finding' || !!deciding.presence;
}

function wordsVerdict(c: Clause): ClauseVerdict {
  if (c.conditional && !c.organism) return 'none';
  // a stool's normal flora, whatever is said of it, names no pathogen (its absence, though, is no normal stool)
  if (c.normalFlora && !c.organism) return !c.unclear && c.cues.every((k) => k.positive) ? 'none' : 'unclear';
  // a smear shows no growth: a verb of growing is the culture's ("Gram boyamada GPK görüldü, S. aureus üredi")
  if (c.elsewhere && (c.earlier || !c.cues.some((k) => k.kind === 'growth'))) return 'none';
  if (c.queried) return 'unclear';
  // an identification that could not be made is of something that grew
  if (c.identification && c.unable) return 'growth';
  // a run's control: invalid or failed leaves the run open, passed says nothing of the target
  // (a kit's positive or negative control passes when it gives the result it is named by: "Negatif kontrol: negatif")
  if (c.control) {
    const failed = (k: Cue) =>
      c.controlSign !== undefined && k.kind === 'result' ? k.positive !== c.controlSign : !k.positive;
    return c.unclear || c.cues.some(failed) ? 'unclear' : 'none';
  }
  if (c.insignificant) return 'unclear';
  // what is said of the clause: "üreme yok denilemez" (it cannot be said there is none) leaves it open
  const cues = [...c.cues];
  while (cues.at(-1)?.kind === 'reported' || cues.at(-1)?.kind === 'confirming') {
    const said = cues.pop()!;
    if (!said.positive && (said.kind === 'reported' || cues.some((k) => k.embedded))) return 'unclear';
  }
  const last = cues[cues.length - 1];
  // what the words leave open, unless the clause denies it ("Kontaminasyon şüphesi yok")
  // (a verb of doing denies nothing: "… altında üreme olduğundan tanımlama yapılmadı")
  const denying = cues.filter((k) => k.kind !== 'done').at(-1);
  // an organism named as the one that predominates grew, whatever grew beside it; "no predominant organism" leaves
  // the mixed growth open
  if (c.predominant && (c.organism || (denying && !denying.positive))) {
    return denying && !denying.positive ? 'unclear' : 'growth';
  }
  // a resistance left open is of the isolate or target found beside it, not whether it was found ("RIF direnci:
  // belirsiz", "RIF Resistance INDETERMINATE")
  if (c.resistance && c.unclear && !c.organism && !c.growthNoun && !c.counted) return 'none';
  if (c.unclear && (!denying || denying.positive)) return 'unclear';
  // an antibiogram done, attached or referred to is an isolate's ("Antibiyogram ektedir", "Bakınız antibiyogram")
  if (c.antibiogram && !c.goingOn && (!last || last.positive)) return 'growth';
  // a clause made a noun is what the verbs after it report: "üreme olmadığı gözlendi"
  let e = cues.length - 1;
  while (e >= 0 && !cues[e].embedded) e--;
  if (e >= 0) {
    // a verb of doing reports nothing: "üreme olmadığından antibiyogram yapılmadı"
    // (what is only thought, "üreme olmadığı düşünülüyor", is left open too)
    const governing = cues.slice(e + 1).filter((g) => g.kind !== 'done');
    // a verb of growing after it has a subject of its own: "Üreme olmadığı bildirilen şişede S. aureus üredi"
    if (governing.some((g) => g.kind === 'growth' && g.positive)) return 'growth';
    if (governing.some((g) => !g.positive || g.belief)) return 'unclear';
    return cueVerdict(c, cues[e], cues[e].positive);
  }
  if (last) return cueVerdict(c, last, last.positive);
  // "no growth": the negation stands with nothing after it
  if (c.negatedAhead) return c.target ? 'no-growth' : 'none';
  if (!c.organism && c.markers.length > 0) return c.markers.includes(true) ? 'growth' : 'no-growth';
  return c.decisive ? 'growth' : 'none';
}

// A sample the laboratory calls unfit ("Örnek uygun değil", "numune sızdırmış", "sample inadequate", "specimen
// rejected"): what did not grow from it is no finding (what grew still did).
const SAMPLE = /^(?:ornek|numune|sample|specimen)/;
const UNFIT = /^(?:uygunsuz|yetersiz|inadequate|unsuitable|insufficient|sizdir|leak|reddedil|rejected)/;

function unfitSample(tokens: Token[]): boolean {
  return tokens.some((tok, i) => {
    if (tok.t !== 'word' || !SAMPLE.test(tok.w)) return false;
    const after = tokens.slice(i + 1, i + 4).flatMap((t) => (t.t === 'word' ? [t.w] : []));
    const before = tokens.slice(Math.max(0, i - 2), i).flatMap((t) => (t.t === 'word' ? [t.w] : []));
    return (
      [...before, ...after].some((w) => UNFIT.test(w)) ||
      after.some((w, k) => w === 'uygun' && (after[k + 1] === 'degil' || after[k + 1] === 'degildir'))
    );
  });
}

// A two-step C. difficile test: the GDH antigen screens, the toxin confirms. GDH found with the toxin not found says
// neither: the organism is there, its toxin is not shown (a carrier, or a toxin below the test's reach).
const SCREENING_ANTIGEN = /^(?:gdh|glutamat)/;
const TOXIN = /^(?:toksin|toxin)/;

function discordantToxin(tokens: Token[]): boolean {
  let part: 'antigen' | 'toxin' | null = null;
  // each part's results, in order: toxins A and B may be reported apart ("Toksin A: negatif Toksin B: pozitif")
  const found: { antigen: boolean[]; toxin: boolean[] } = { antigen: [], toxin: [] };
  for (const tok of tokens) {
    if (tok.t === 'word' && SCREENING_ANTIGEN.test(tok.w)) part = 'antigen';
    else if (tok.t === 'word' && TOXIN.test(tok.w)) part = 'toxin';
    else if (tok.t === 'stop' && tok.kind === 'sentence') part = null;
    else if (part !== null && tok.t === 'mark') found[part].push(tok.positive);
    else if (part !== null && tok.t === 'word') {
      const cue = CUES.get(tok.w);
      if (cue && (cue.kind === 'result' || cue.kind === 'finding')) found[part].push(cue.positive);
      // "pozitif değil"
      else if (NOT.has(tok.w) && found[part].length > 0) found[part].push(!found[part].pop()!);
    }
  }
  // a toxin found is found whichever of A and B it is
  return found.antigen[0] === true && found.toxin.length > 0 && !found.toxin.includes(true);
}

// A template's options both left standing, nothing else written: "Negatif/Pozitif", "Reaktif / Non-reaktif".
function bothOptions(tokens: Token[]): boolean {
  const said = new Set<boolean>();
  let non = false;
  for (const t of tokens) {
    if (t.t === 'stop') continue;
    if (t.t === 'word' && t.w === 'non' && !non) non = true;
    else if (t.t === 'mark') said.add(t.positive);
    else if (t.t === 'word' && RESULT_WORDS.has(t.w)) {
      said.add(CUES.get(t.w)!.positive !== non);
      non = false;
    } else return false;
  }
  return said.size > 1 && !non;
}

interface WordReading {
  // 'none': no clause says anything of growth
  verdict: 'growth' | 'no-growth' | 'unclear' | 'none';
  organisms: string[];
  tokens: Token[];
  // some clause states something of its own: a verb, a result word, a count (not a negation still waiting for its
  // verb: "No Salmonella or Shigella isolated")
  states: boolean;
  // some clause says its subject is there, though the reader cannot tell of what ("Anaerob: Var" with the bottle
  // unknown, "XYZ var")
  present: boolean;
  // an organism seen (in a smear, or "… görüldü"), and a clause of the culture itself that reads no growth (not a
  // subculture's: "Subkültürde üreme olmadı")
  seen: boolean;
  cultureDenies: boolean;
}

// A template's label that offers both answers before its value ("Üreme var/yok: Yok", "Pozitif/Negatif: Negatif"):
// the offer is no answer, the value after it is.
function withoutOfferedAnswers(tokens: Token[]): Token[] {
  const out: Token[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const [a, sep, b, label] = tokens.slice(i, i + 4);
    const cueOf = (t: Token | undefined) => (t?.t === 'word' ? CUES.get(t.w) : undefined);
    const [ca, cb] = [cueOf(a), cueOf(b)];
    const offered =
      ca !== undefined &&
      cb !== undefined &&
      ca.positive !== cb.positive &&
      sep?.t === 'stop' &&
      sep.kind === 'list' &&
      label?.t === 'stop' &&
      label.kind === 'label';
    if (offered) i += 2;
    else out.push(tokens[i]);
  }
  return out;
}

// Words that set apart what follows as growth the "no" before them does not deny: "No growth except S. aureus",
// "No other organisms isolated besides E. coli", "No pathogens isolated other than …", "apart from", "aside from".
function withExceptionsApart(tokens: Token[]): Token[] {
  const out: Token[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const [a, b] = [tokens[i], tokens[i + 1]];
    const pair = a.t === 'word' && b?.t === 'word' ? `${a.w} ${b.w}` : '';
    if (a.t === 'word' && (a.w === 'except' || a.w === 'besides')) {
      out.push({ t: 'stop', kind: 'except' });
      if (pair === 'except for') i++;
    } else if (pair === 'apart from' || pair === 'aside from' || pair === 'other than') {
      out.push({ t: 'stop', kind: 'except' });
      i++;
    } else out.push(a);
  }
  return out;
}

// What the words of a text say, clause by clause, put together. `whole`: the text is all there is (not a clause
// read on its own for the rule above the words).
function readWords(raw: string, ctx: Context, whole = true): WordReading {
  const tokens = withExceptionsApart(withoutOfferedAnswers(tokenize(raw, plainFold(raw), ctx.gonococcal)));
  const all = clauses(tokens, raw, ctx);
  const verdicts = all.map(clauseVerdict);
  // a count below a threshold alone after "no growth" is how little the laboratory could have missed, no growth of
  // its own: "Kültürde üreme yok (<1000 cfu/mL)"
  all.forEach((c, i) => {
    const bound =
      c.belowCount && !c.organism && c.cues.length === 0 && !c.floraNamed && !c.judgement && !c.contamination;
    if (bound && i > 0 && verdicts[i] === 'unclear' && verdicts[i - 1] === 'no-growth' && all[i - 1].growthNoun) {
      verdicts[i] = 'none';
    }
  });
  const organisms = [...new Set(all.filter((c) => !c.elsewhere).flatMap((c) => c.organisms))];
  // the laboratory's judgement with no subject of its own is said of the growth beside it: "KNS üredi,
  // kontaminasyon olabilir" is growth the laboratory leaves open (unlike "…, sol kol kontaminasyon olabilir"); so
  // are a template's two options left standing and a toxin test at odds with its antigen; and growth a correction
  // withdrew ("E. coli üredi. Düzeltme: üreme olmamıştır") is for the reader to weigh
  // (a judgement of a flora or a mixed growth is of its own subject: "E. coli >10^5; ayrıca anlamsız sayıda karışık
  // flora"); a count that is all that grew beside a flora is the flora's ("Koloni sayısı: 10.000-50.000 cfu/ml,
  // karışık flora")
  const judged =
    bothOptions(tokens) ||
    all.some((c, i) => verdicts[i] === 'unclear' && c.judgement && !c.organism && !c.place && !c.floraNamed) ||
    discordantToxin(tokens);
  const floraCount =
    all.some((c, i) => verdicts[i] === 'unclear' && c.floraNamed) &&
    all.every((c, i) => verdicts[i] !== 'growth' || (c.counted && !c.organism));
  const withdrawn = all.some((c) => c.withdrawn);
  // no other growth ("Başka üreme olmadı", "No other growth") with nothing else named: what else grew is not said
  const otherOnly = whole && all.every((c, i) => verdicts[i] !== 'no-growth' || c.other);
  const verdict =
    judged || floraCount
      ? 'unclear'
      : verdicts.includes('growth')
        ? 'growth'
        : verdicts.includes('unclear') || withdrawn
          ? 'unclear'
          : verdicts.includes('no-growth')
            ? otherOnly || unfitSample(tokens)
              ? 'unclear'
              : 'no-growth'
            : 'none';
  const states = all.some(
    (c) =>
      c.cues.length > 0 ||
      c.markers.length > 0 ||
      c.unclear ||
      c.queried ||
      c.counted ||
      // "no growth" with its noun said, not a list of organisms still waiting for its verb
      (c.negatedAhead && c.growthNoun && !c.organism) ||
      c.repeat,
  );
  const present = all.some((c, i) => verdicts[i] === 'none' && statesPresence(c));
  const seen = all.some(
    (c) =>
      !c.earlier &&
      !c.retracted &&
      c.organism &&
      (c.elsewhere || c.cues.some((k) => k.kind === 'seen' && k.positive)) &&
      !c.cues.some((k) => !k.positive),
  );
  const cultureDenies = all.some((c, i) => verdicts[i] === 'no-growth' && !c.elsewhere && !c.subculture);
  return { verdict, organisms, tokens, states, present, seen, cultureDenies };
}

// One clause read on its own, for the rule above the words (clauseRule.ts).
function clauseReading(clause: string, ctx: Context): ClauseReading {
  const w = readWords(clause, ctx, false);
  // a clause that says something is there is never silent, whatever it names
  const says: ClauseSays =
    w.verdict === 'none'
      ? w.organisms.length > 0 || w.present
        ? 'open'
        : 'silent'
      : w.verdict === 'unclear'
        ? 'open'
        : w.verdict;
  return { says, organisms: w.organisms, states: w.states };
}

// The culture itself, or its incubation, as what goes on; and the work that only follows growth (identifying it,
// its antibiogram): "Tanımlama devam ediyor" says something grew.
const INCUBATED = /^(?:kultur|culture|inkubasyon|incubation)/;
// An antibiogram's line: a drug and its category, with a MIC or none ("Ampisilin\tR\t>16", "AMP:R", "CIP S",
// "Gentamisin Duyarlı"), a heading before it or none ("Antibiyogram: AMP R", "AST=AMP:R").
const SUSCEPTIBILITY =
  /^\s*(?:\p{L}[\p{L}\d./-]*\s*[:=]\s*)?\p{L}[\p{L}\d/-]{1,30}(?:[ \t]*[:=][ \t]*|[ \t]+)(?:s|i|r|duyarli|direncli|orta duyarli|hassas|sensitive|susceptible|intermediate|resistant)(?:[ \t]+[<>=≤≥]*[ \t]*[\d.,/]+)?\s*$/u;

const SUSCEPTIBLE_HINT = /(?<!\p{L})[SIR](?!\p{L})|duyarl|diren|hassas|sensitive|susceptible|intermediate|resistant/iu;

function susceptibilities(text: string): number {
  return plainFold(text)
    .split(/[\n;,]/)
    .filter((item) => SUSCEPTIBILITY.test(item)).length;
}
// A result written as a value alone, with no word: a letter ("P", "R" reactive, "NR" non-reactive), a titre the test
// reacted to ("1/640"; a Brucella agglutination only above its diagnostic 1/160, at or below it left to the words), or
// a measure on a test whose cut-off is known (anti-HBs protects from 10 mIU/mL, a galactomannan index is positive from
// 0.5).
const TITRE_CUT_OFFS: readonly { name: RegExp; above: number }[] = [
  { name: /bru[cs]el|wright|rose\s*bengal|coombs|tup\s*aglutinasyon/, above: 160 },
];
const CUT_OFFS: readonly { name: RegExp; from: number }[] = [
  { name: /anti.?hbs(?!\p{L})/u, from: 10 },
  { name: /gala[ck]tomannan/, from: 0.5 },
];
const MEASURE = /^(?:(?:indeks|index|odi|od)\s*:?\s*)?([<>≤≥]?)\s*(\d+(?:[.,]\d+)?)\s*(?:miu\s*\/\s*ml|iu\s*\/\s*l)?$/;
// A signal-to-cut-off ratio ("12,4 S/CO", "0,05 COI") on a screening immunoassay whose ratio rises with the
// antigen or antibody: reactive from 1.0, non-reactive below 0.9, and between them the grey zone some kits keep.
// (Only the sandwich assays: a competitive one, anti-HBc or anti-HBe on some analysers, reads the other way round,
// so it is left to the words.)
const RATIO_TESTS = /anti.?hcv|hcv\s*ab|hbsag|anti.?hiv|hiv\s*(?:1\s*\/\s*2|ag|ab|antijen|antikor)|hiv\s*combo/u;
const RATIO = /^([<>≤≥]?)\s*(\d+(?:[.,]\d+)?)\s*(?:s\s*\/\s*co|coi)$/;
const RATIO_GREY_FROM = 0.9;
const RATIO_CUT_OFF = 1;

const BARE =
  /^(?:[PRN]|NR|[^\p{L}]*\d[^\p{L}]*|(?:İndeks|indeks|index|odi|od)\b.*|.*\d\s*(?:miu|iu)\s*\/\s*[lm]l?)\.?$/iu;

function bareValue(raw: string, name: string): Verdict | null {
  // a sign that is the whole result of a test read as present or absent: "-", "(-)", "+", "(+)" (a culture's field
  // left at a dash is no result written)
  const sign = /^\(?\s*([-–—+])\s*\)?$/u.exec(raw);
  if (sign && !/kultur|culture/.test(name)) return sign[1] === '+' ? 'growth' : 'no-growth';
  const ratio = RATIO.exec(plainFold(raw).replace(/\.$/, '').trim());
  if (ratio && RATIO_TESTS.test(name)) {
    const value = Number(ratio[2].replace(',', '.'));
    if (ratio[1] === '<' || ratio[1] === '≤') return value <= RATIO_GREY_FROM ? 'no-growth' : null;
    if (ratio[1] === '>' || ratio[1] === '≥') return value >= RATIO_CUT_OFF ? 'growth' : null;
    return value >= RATIO_CUT_OFF ? 'growth' : value < RATIO_GREY_FROM ? 'no-growth' : null;
  }
  if (raw.length > 24 || !BARE.test(raw)) return null;
  const t = plainFold(raw).replace(/\.$/, '').trim();
  if (t === 'p' || t === 'r') return 'growth';
  if (t === 'nr') return 'no-growth';
  const titre = /^1\s*\/\s*(\d+)$/.exec(t);
  if (titre) {
    const above = TITRE_CUT_OFFS.find((c) => c.name.test(name))?.above ?? 1;
    return Number(titre[1]) > above ? 'growth' : null;
  }
  const cut = CUT_OFFS.find((c) => c.name.test(name));
  const m = cut ? MEASURE.exec(t) : null;
  if (!cut || !m) return null;
  const value = Number(m[2].replace(',', '.'));
  if (m[1] === '<' || m[1] === '≤') return value <= cut.from ? 'no-growth' : null;
  return value >= cut.from ? 'growth' : 'no-growth';
}

// A blood culture's bottle, by the test's name or material.
const BLOOD_BOTTLE = /(?<!\p{L})(?:kan|blood|hemo)(?!\p{L})|hemo\s*kult/u;
const GROWN_WORK = /^(?:tanimla|identifi|antibiyogram|duyarlilik|susceptib)/;
// A conjunction that sets one finding against another.
const CONTRAST = /(?<!\p{L})(?:ancak|ama|fakat|lakin|but|however)(?!\p{L})/u;

// A list of what the test looked for, beside its result: "Aranan: E. coli, Klebsiella spp.", "Çalışılan hedefler:
// …", "Panel hedefleri: …", "Test edilen hedefler: …", "(E. coli, Klebsiella, Candida aranmıştır)". What was looked
// for is no find: the list is set aside, to its sentence's end, when its items carry no value of their own (a list
// that gives each target its result, "Test edilen hedefler: Influenza A pozitif", is read as written).
const SOUGHT_LABEL =
  /(?<![\p{L}\d])(?:(?:aranan|arastirilan|calisilan|test\s+edilen|taranan|bakilan)(?:\s+(?:hedef|etken|mikroorganizma|organizma|patojen|mekanizma|gen|parametre)\p{L}*)?|(?:panel|test)\s+hedefleri|hedefler|targets?(?:\s+tested)?|tested\s+targets?)\s*:/gu;
const SOUGHT_BRACKET =
  /\(([^()]*?)\s+(?:aranmistir|aranmis|aranmaktadir|arastirilmistir|arastirilmis|calisilmistir)\.?\s*\)/gu;

// Where a list that starts at `from` ends: at a line break, a ";", a bracket it did not open, or a full stop before
// the next sentence's capital ("Aranan: VRE, CRE. Sonuç: Negatif"; not a genus initial's: "E. coli").
function listEnd(text: string, from: number): number {
  let depth = 0;
  for (let i = from; i < text.length; i++) {
    const c = text[i];
    if (c === '(') depth++;
    else if (c === ')' && depth-- === 0) return i;
    else if (c === '\n' || c === ';') return i;
    else if (c === '.' && /^\s+\p{Lu}/u.test(text.slice(i + 1)) && !/(?<![\p{L}\d])\p{L}$/u.test(text.slice(0, i)))
      return i + 1;
  }
  return text.length;
}

function withoutSoughtLists(text: string, ctx: Context): string {
  const folded = plainFold(text);
  // (plainFold keeps each letter's place, so a match in the folded text marks the same span in the text)
  if (folded.length !== text.length) return text;
  const spans: [number, number][] = [];
  const plain = (items: string, span: string) =>
    !readWords(items, ctx, false).states &&
    !showsNegation(items) &&
    !growthStated(span) &&
    !items.split(/\s+/).some((w) => RESULT_SHAPE.test(plainFold(w).replace(/[.,]$/, '')));
  for (const m of folded.matchAll(SOUGHT_LABEL)) {
    const end = listEnd(text, m.index + m[0].length);
    const items = text.slice(m.index + m[0].length, end);
    if (items.trim() !== '' && plain(items, text.slice(m.index, end))) spans.push([m.index, end]);
  }
  for (const m of folded.matchAll(SOUGHT_BRACKET)) {
    if (plain(text.slice(m.index + 1, m.index + 1 + m[1].length), m[0])) spans.push([m.index, m.index + m[0].length]);
  }
  let out = text;
  for (const [a, b] of spans.sort((x, y) => y[0] - x[0])) out = out.slice(0, a) + out.slice(b);
  return out.trim();
}

// An antibody's value in international units on a line that says nothing of it ("IgG: 0,3 IU/mL", "4 IU/mL"): only
// the kit's cut-off, not written, tells what it means, so a negative beside it ("IgM: negatif") decides nothing of it.
const TITRE_VALUE = /\d\s*m?iu\s*\/\s*m?l/u;

function unweighedTitre(text: string, ctx: Context): boolean {
  return (
    !!ctx.antibody &&
    text
      .split(/[\n;]/)
      .some((line) => TITRE_VALUE.test(plainFold(line)) && !readWords(line, ctx, false).states && !showsNegation(line))
  );
}

// A positive the laboratory itself takes back, left for the reader to weigh: a first run set against a retest that
// reads negative ("İlk çalışmada reaktif, tekrar çalışmada nonreaktif", "Tekrar çalışmada nonreaktif (ilk çalışma
// reaktif)"), or a growth it says was written before, or by mistake, and corrected ("Üreme oldu yazılmıştı,
// düzeltilmiştir", '"E. coli üredi" ifadesi başka hastaya ait olup sehven girilmiştir'). Only where no other part
// states growth: a retest or a correction that finds it ("tekrar çalışmada reaktif", "Düzeltme: … üremiştir") stands.
const RETEST =
  /(?<!\p{L})(?:tekrar|ikinci|yinelenen|repeat(?:ed)?|retest(?:ed)?)\s+(?:calisma|test|bakim|analiz|run|assay)/u;
const WRITTEN_BEFORE = /(?<!\p{L})(?:yazilmisti|bildirilmisti|girilmisti|raporlanmisti|sehven)(?!\p{L})/u;

function takenBack(text: string, ctx: Context): boolean {
  const grows = (part: string) => growthStated(part) || readWords(part, ctx, false).verdict === 'growth';
  const retests = text.split(/[.;()\n,]/).filter((p) => RETEST.test(plainFold(p)));
  if (retests.length > 0) return retests.some(showsNegation) && !retests.some(grows);
  const parts = text.split(/[;\n]|\.\s/);
  const withdrawn = parts.filter((p) => WRITTEN_BEFORE.test(plainFold(p)) && grows(p));
  return withdrawn.length > 0 && parts.every((p) => withdrawn.includes(p) || !grows(p));
}

// A slip of the keyboard in a word of denial ("Üreme olmamşıtır", "saptanmamışır", "Neagtif", "Negativ", "Ürme
// olmadı") is read as the word meant, and only where it cannot be another: the word is none the reader knows or
// names a microbe with, one letter away (a letter more, less, changed, or two swapped) from a denial, and at least
// three from every word that states something is there and from "değil" (so "Ürmedi", as near "üremedi" as "üredi",
// stays unread, and so open; "Neagtif", two from "reaktif", too). The noun of growth ("Ürme olmadı") says nothing of
// itself, its verb does: a word one letter from it is read as it where no word that states is as near.
const SLIP_TARGETS: { form: string; negative: boolean }[] = [];
const SLIP_GUARDS: string[] = [...NOT];
for (const [form, cue] of CUES) {
  if (form.includes(' ') || form.length < 4) continue;
  if (cue.positive) SLIP_GUARDS.push(form);
  else SLIP_TARGETS.push({ form, negative: true });
}
SLIP_TARGETS.push({ form: plainFold('üreme'), negative: false });
// (by their first two letters, which a slip leaves as they are)
const SLIP_TARGETS_BY_START = new Map<string, { form: string; negative: boolean }[]>();
for (const t of SLIP_TARGETS) {
  const start = t.form.slice(0, 2);
  SLIP_TARGETS_BY_START.set(start, [...(SLIP_TARGETS_BY_START.get(start) ?? []), t]);
}

// Letters Turkish itself alternates in a suffix: a vowel for another by harmony, a consonant for its voiced or
// voiceless pair ("-dı/-tı", "-mış/-muş"). Which one a form takes is the model's to say (turkish.ts), so a word that
// differs from a denial only there is left unread: a fault in the model then shows, never mended away.
const VOICING = ['td', 'kg', 'pb', 'cç', 'fv', 'sz'];
function alternates(x: string, y: string): boolean {
  const vowels = 'aeıioöuü';
  return (vowels.includes(x) && vowels.includes(y)) || VOICING.some((p) => p.includes(x) && p.includes(y));
}

// The edit distance with a swap of two neighbours as one edit, up to `limit` (more is `limit` + 1); as a `slip`, a
// letter changed for one it alternates with is none (more than `limit`). (How near a word that states is, is the plain
// distance: "Neagtif" is two letters from "reaktif".)
function slipDistance(a: string, b: string, limit: number, slip = true): number {
  if (Math.abs(a.length - b.length) > limit) return limit + 1;
  let before: number[] = [];
  let prev = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i++) {
    const row = [i];
    for (let j = 1; j <= b.length; j++) {
      const cost = a[i - 1] === b[j - 1] ? 0 : slip && alternates(a[i - 1], b[j - 1]) ? limit + 1 : 1;
      let d = Math.min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost);
      if (i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1]) d = Math.min(d, before[j - 2] + 1);
      row.push(d);
    }
    if (Math.min(...row) > limit) return limit + 1;
    [before, prev] = [prev, row];
  }
  return Math.min(prev[b.length], limit + 1);
}

function meantWord(w: string): string | null {
  if (w.length < 4 || knownWord(w) || isOrganismWord(w)) return null;
  // (a slip inside the word: its first letters are its own, so "dolmadı" is no "olmadı"; and its last, where a
  // suffix more or less is another form, not a slip: "saptanmamıştır" is no slip of "saptanmamıştı")
  const near = (SLIP_TARGETS_BY_START.get(w.slice(0, 2)) ?? []).filter(
    (t) => t.form.endsWith(w.slice(-2)) && slipDistance(w, t.form, 1) === 1,
  );
  if (near.length === 0) return null;
  // (the noun says nothing of itself, its verb does: one a single letter from it may not be a verb that states)
  const reach = near.some((t) => t.negative) ? 2 : 1;
  if (SLIP_GUARDS.some((g) => slipDistance(w, g, reach, false) <= reach)) return null;
  return near[0].form;
}

function withSlipsMended(text: string): string {
  return text.replace(/\p{L}+/gu, (word) => meantWord(plainFold(word)) ?? word);
}

// A test named for a carrier ("MRSA PCR", "VRE Taraması") whose words deny that carrier while another finding
// stands beside it ("MRSA saptanmadı. (S. aureus DNA saptandı, mecA negatif - MSSA)"): the carrier is not found, yet
// what was is no negative; left for the reader to weigh. A part that finds the carrier finds it.
const CARRIER_NAMES = /(?<!\p{L})(?:mrsa|vre|cre|esbl|crab|crpa|kpc)(?!\p{L})/gu;

function carrierDeniedBeside(text: string, name: string, ctx: Context): boolean {
  const carriers = new Set(name.match(CARRIER_NAMES) ?? []);
  if (carriers.size === 0) return false;
  const names = (part: string) => (plainFold(part).match(CARRIER_NAMES) ?? []).some((c) => carriers.has(c));
  // (what a bracket adds belongs to its part: "CRE (E. cloacae, NDM) isolated" finds the carrier)
  const parts = text
    .split(/[;\n]|\.\s/)
    .map((p) => p.replace(/\([^()]*\)/g, ' '))
    .filter((p) => p.trim() !== '' && names(p));
  const verdicts = parts.map((p) => readWords(p, ctx, false).verdict);
  return verdicts.includes('no-growth') && !verdicts.includes('growth');
}

function readUncached(text: string, test: string): Reading {
  // (markup, entities and letters as a page or a PDF gave them read as the text they stand for)
  const whole = withSlipsMended(readableText(text).trim());
  if (whole === '') return { verdict: 'empty', organisms: [] };
  const named = testFacts(test);
  // (a reference column and the kit's scale beside the result are no part of it: resultScale.ts)
  const scale = apartFromScale(whole, named.name);
  if (scale.verdict !== null) {
    const verdict = scale.verdict === 'positive' ? 'growth' : scale.verdict === 'negative' ? 'no-growth' : 'unclear';
    return { verdict, organisms: [] };
  }
  const bare = bareValue(scale.words, named.name);
  if (bare !== null) return { verdict: bare, organisms: [] };
  const ctx: Context = {
    smear: named.smear,
    gonococcal: named.gonococcal,
    antibody: named.antibody,
    stool: named.stool,
  };
  const raw = withoutSoughtLists(scale.words, ctx);
  if (raw === '') return { verdict: 'unclear', organisms: [] };
  // growth only where a clause about this sample says it grew (grownRule.ts)
  const read = (words: string) => (words.trim() === '' ? EMPTY : readText(words, named, ctx));
  return grownByClauses(raw, read(raw), {
    read: (clause) => clauseReading(clause, ctx),
    alone: read,
    whole: read,
    antibiogram: SUSCEPTIBLE_HINT.test(raw) && susceptibilities(raw) >= 2,
  });
}

const EMPTY: Reading = { verdict: 'empty', organisms: [] };

// A text read as a whole result, its "no growth" bound by the clauses (clauseRule.ts).
function readText(raw: string, named: TestFacts, ctx: Context): Reading {
  const words = readWords(raw, ctx);
  // a text that says nothing of growth but that the culture goes on ("Kültür inkübasyonda", "Culture in progress",
  // "ARB (EZN) negatif. Kültür sonucu 6-8 hafta içinde bildirilecektir") is a culture with no growth reported so far,
  // when it names no organism and says nothing is there
  const pending =
    words.verdict === 'none' &&
    words.organisms.length === 0 &&
    !words.present &&
    words.tokens.some((t) => t.t === 'word' && INCUBATED.test(t.w)) &&
    !words.tokens.some((t) => t.t === 'word' && GROWN_WORK.test(t.w)) &&
    interim(words.tokens) === true;
  let verdict: Verdict = pending ? 'no-growth' : words.verdict === 'none' ? 'unclear' : words.verdict;
  let open = false as 'count' | boolean;
  if (verdict === 'no-growth') {
    const incubation = incubationOf(named.name, raw);
    open = interim(words.tokens, incubation.hours, incubation.ends);
  }
  // an antibiogram written out is an isolate's, its organism named or not
  if (verdict !== 'growth' && SUSCEPTIBLE_HINT.test(raw) && susceptibilities(raw) >= 2) verdict = 'growth';
  // Organisms seen while the culture goes on: a blood bottle is stained only once it signalled, so what its stain
  // shows grew ("Gram boyamada Gram pozitif kok görüldü; kültür devam ediyor"), unless the culture itself says it
  // grew nothing (then left open); in any other culture, a smear's organisms with its culture still to come are no
  // "no growth so far". Set against the culture's no growth by "ancak", "ama", "but" ("Üreme olmadı, ancak direkt
  // bakıda bol maya görüldü"), what the smear saw is weighed against it: left open.
  const contrasted = words.seen && CONTRAST.test(plainFold(raw));
  if (words.seen && verdict !== 'growth' && (verdict !== 'no-growth' || open !== false || named.bottle || contrasted)) {
    verdict = named.bottle && !words.cultureDenies ? 'growth' : 'unclear';
    open = false;
  }
  if (verdict === 'no-growth' && unweighedTitre(raw, ctx)) verdict = 'unclear';
  if (verdict === 'growth' && (takenBack(raw, ctx) || carrierDeniedBeside(raw, named.name, ctx))) verdict = 'unclear';
  const reading: Reading =
    open === false ? { verdict, organisms: words.organisms } : { verdict: 'interim', organisms: words.organisms };
  return boundByClauses(raw, reading, (clause) => clauseReading(clause, ctx));
}

// A test whose result is what a microscope showed: a smear, a stain, a direct look ("ARB (EZN) bakısı", "Gram
// boyama", "Direkt mikroskopi (KOH)", "Çini mürekkebi"), not a culture.
// A parasite's smear too: a thick drop or a blood film for malaria ("Kalın damla (Sıtma)"), a cellophane tape.
const SMEAR_TEST =
  /(?<!\p{L})(?:arb|afb|aarb|ezn|koh)(?!\p{L})|ziehl|kinyoun|auramin|aside\s*(?:direncli|rezistan)|acid.fast|boyama|yayma|(?<!\p{L})baki(?:si)?(?!\p{L})|preparat|mikroskop|smear|(?<!\p{L})stain|cini\s*murekkeb|kalin\s*damla|selofan|parazit|parasit|(?<!\p{L})o\s*&\s*p(?!\p{L})|microscop/u;

export function isSmearTest(name: string): boolean {
  const n = plainFold(name);
  return SMEAR_TEST.test(n) && !/kultur|culture/.test(n);
}

// What a test's name and material say, read once per name: the name folded, a smear's, a blood bottle's.
interface TestFacts {
  name: string;
  smear: boolean;
  bottle: boolean;
  gonococcal: boolean;
  antibody: boolean;
  stool: boolean;
}
const testCache = new Map<string, TestFacts>();

// A test that looks for the gonococcus: "N. gonorrhoeae PCR", "CT/NG", "Gonokok", "Neisseria gonorrhoeae".
// A test of an antibody ("Toxoplasma IgG", "Anti-HEV", "Rubella Antikoru"), not of a nucleic acid ("HBV DNA").
// (an antistreptolysin titre too, by its short names: "ASO", "ASLO")
const ANTIBODY = /(?<!\p{L})(?:ig[gma]|anti(?=[-\s])|aso|aslo)(?!\p{L})|antikor|antibod|antistreptoli[sz]in/u;
const NUCLEIC = /(?<!\p{L})(?:dna|rna|pcr|naat)(?!\p{L})|viral\s*yuk|viral\s*load/u;

const STOOL = /gaita|diski|stool|f(?:a)?eces|f(?:a)?ecal/;
const GONOCOCCAL = /gonor|gonok|gonoc|(?<!\p{L})(?:ct\s*[/-]\s*ng|ng\s*[/-]\s*ct)(?!\p{L})/u;

function testFacts(test: string): TestFacts {
  let facts = testCache.get(test);
  if (!facts) {
    const name = plainFold(test);
    const smear = isSmearTest(test);
    facts = {
      name,
      smear,
      bottle: !smear && BLOOD_BOTTLE.test(name),
      gonococcal: GONOCOCCAL.test(name),
      antibody: ANTIBODY.test(name) && !NUCLEIC.test(name),
      stool: STOOL.test(name),
    };
    if (testCache.size > 1_000) testCache.clear();
    testCache.set(test, facts);
  }
  return facts;
}

// Result texts repeat (a few wordings across hundreds of cultures): each is read once.
const cache = new Map<string, Reading>();

// A result text read: `test` is the test's name and material as the record gives them ("ARB Kültürü Balgam"), which
// tell how long the culture is read and whether the text is a smear's.
export function readResult(text: string, test = ''): Reading {
  const key = `${test}\u0000${text}`;
  let r = cache.get(key);
  if (!r) {
    r = readUncached(text, test);
    if (cache.size > 10_000) cache.clear();
    cache.set(key, r);
  }
  return r;
}
