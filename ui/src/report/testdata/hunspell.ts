/// <reference types="node" />
// The dictionary's answers for the page's tests: Debian's hunspell command over the same Turkish dictionary the
// program reads through libhunspell (hunspell-tr, installed by scripts/setup). The program's suite checks that its
// command reads every word of a table and of a sample of the dictionary as this command does, so the tests here
// judge the export with the dictionary's own answers, never with a list of ours.
//
// One run of the command reads the dictionary (a few tenths of a second): ask for every word a test file needs
// at once (`lexiconFor`), the answers are kept for the file's later questions.

import { spawnSync } from 'node:child_process';
import { dictionaryQuestions } from '../export/anonymize';
import { lexiconOf, type Lexicon } from '../export/lexicon';
import type { ExportPatient } from '../export/types';

// word → its stems when the dictionary knows it, null when it does not
const answers = new Map<string, readonly string[] | null>();

function hunspell(option: string, words: string[]): string {
  const run = spawnSync('hunspell', ['-d', 'tr_TR', option], {
    input: `${words.join('\n')}\n`,
    encoding: 'utf8',
    maxBuffer: 256 * 1024 * 1024,
  });
  if (run.error || run.status !== 0) throw new Error(`hunspell ${option}: ${run.error?.message ?? run.stderr}`);
  return run.stdout;
}

// Asks the command about the words not asked yet: "-G" prints each word it accepts, "-s" a block per word of
// "word stem" lines.
function ask(words: string[]): void {
  const fresh = [...new Set(words)].filter((w) => !answers.has(w) && /^\p{L}+$/u.test(w));
  if (fresh.length === 0) return;
  const accepted = new Set(hunspell('-G', fresh).split('\n'));
  const blocks = hunspell('-s', fresh).split('\n\n');
  if (blocks.length < fresh.length) throw new Error(`hunspell -s: ${blocks.length} answers to ${fresh.length} words`);
  fresh.forEach((word, i) => {
    const stems = blocks[i]
      .split('\n')
      .filter((line) => line.startsWith(`${word} `))
      .map((line) => line.slice(word.length + 1));
    answers.set(word, accepted.has(word) ? stems : null);
  });
}

// The program's answer to `dictionary_words` (each word known, with its stems), from the command.
export function hunspellAnswer(words: string[]): Record<string, readonly string[]> {
  ask(words);
  const known: Record<string, readonly string[]> = {};
  for (const word of words) {
    const stems = answers.get(word);
    if (stems) known[word] = stems;
  }
  return known;
}

// The dictionary's answers to the words, as the export reads the program's.
export function hunspellLexicon(words: string[]): Lexicon {
  return lexiconOf(hunspellAnswer(words));
}

// The answers to every question an export of each of these lists of patients asks.
export function lexiconFor(...patientLists: ExportPatient[][]): Lexicon {
  return hunspellLexicon(patientLists.flatMap((patients) => dictionaryQuestions(patients)));
}
