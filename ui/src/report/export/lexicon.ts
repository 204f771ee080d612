// What the dictionary of the Turkish language says about the words the export asks: whether a name word is also an
// ordinary word ("sevgi", "tekin": masked only where the text marks it as a name) or none ("berfin", "kasapyan":
// masked wherever it stands), and whether a form read as a name (a slip of dictation, a join, a user name) is a
// word of its own ("oran" beside a patient Orhan, "kanser" beside Kan and Ser).
//
// The program holds the dictionary (`dictionary_words`: Debian's hunspell-tr through libhunspell) and answers the
// words it knows with the stems it reads them as; the export asks once, with every word the names of the report can
// be read as (names.ts, `nameQuestions`). Without an answer nothing is a word: every name word is masked wherever it
// stands, which loses words of the notes but never names a patient.

export interface Lexicon {
  // the dictionary accepts the word as asked (case included)
  known(word: string): boolean;
  // it accepts it as a word of its own, not only as another word inflected ("selin" is "sel" with "-in", "yılmaz"
  // the negative aorist of "yılmak"); a root the dictionary gives no analysis of counts as its own
  headword(word: string): boolean;
  // the stems it reads the word as (none for a word it does not know, or a root it gives no analysis of)
  stems(word: string): readonly string[];
}

export const NO_DICTIONARY: Lexicon = { known: () => false, headword: () => false, stems: () => [] };

// The program's answer: each word it knows, with its stems.
export type DictionaryAnswer = Readonly<Record<string, readonly string[]>>;

export function lexiconOf(answer: DictionaryAnswer): Lexicon {
  const has = (word: string) => Object.prototype.hasOwnProperty.call(answer, word);
  return {
    known: has,
    headword: (word) => has(word) && (answer[word].length === 0 || answer[word].includes(word)),
    stems: (word) => (has(word) ? answer[word] : []),
  };
}

// The longest word the program's dictionary reads (in UTF-8 bytes); a longer one is no word, and is not asked.
const LONGEST_WORD = 100;
const encoder = new TextEncoder();

// Asks the program's dictionary about the words (`ask` runs the command); a failure answers null.
export async function askDictionary(
  words: string[],
  ask: (words: string[]) => Promise<unknown>,
): Promise<Lexicon | null> {
  try {
    const answer = await ask(words.filter((w) => encoder.encode(w).length <= LONGEST_WORD));
    if (!answer || typeof answer !== 'object' || Array.isArray(answer)) throw new Error('Sözlüğün yanıtı okunamadı.');
    for (const stems of Object.values(answer)) {
      if (!Array.isArray(stems) || !stems.every((s) => typeof s === 'string'))
        throw new Error('Sözlüğün yanıtı okunamadı.');
    }
    return lexiconOf(answer as DictionaryAnswer);
  } catch (err) {
    console.error('Sözlük sorulamadı; ad sözcükleri her yerde maskelenecek:', err);
    return null;
  }
}
