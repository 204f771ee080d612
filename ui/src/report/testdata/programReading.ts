/// <reference types="node" />
// The program's reading of letters and month words for the page's tests: helvo-bridge (the program's commands
// without the window, built before the page's tests run: build/src/helvo-bridge, or $HELVO_BUILD_DIR) is asked
// `fold_words` and `calendar_words` as the export asks the program, so the tests judge the export with ICU's own
// readings, never with a table of ours.
//
// One run of helvo-bridge takes a second: ask for every text a test file needs at once (`readWithProgram`); the
// answers are kept for the file's later questions.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { calendarOf, type CalendarWords } from '../export/dates';
import { collectOddWords, foldedWord, learnFoldings, type FoldAnswer } from '../export/folding';

const BUILD = process.env.HELVO_BUILD_DIR ?? path.resolve(process.cwd(), '../build');
const BRIDGE = path.join(BUILD, 'src/helvo-bridge');

// Whether the program is built (the page's tests run after the program's build).
export const hasProgram = fs.existsSync(BRIDGE);

// Answers each call, in order, through one run of helvo-bridge under a private home.
function askProgram(calls: { cmd: string; args: unknown }[]): unknown[] {
  if (!hasProgram) throw new Error(`helvo-bridge is not built: ${BRIDGE}`);
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'helvo-page-reading-'));
  try {
    const run = spawnSync(BRIDGE, [], {
      input: calls.map((c, i) => `${JSON.stringify({ id: i + 1, cmd: c.cmd, args: c.args })}\n`).join(''),
      encoding: 'utf8',
      maxBuffer: 256 * 1024 * 1024,
      env: {
        ...process.env,
        HOME: home,
        XDG_CONFIG_HOME: path.join(home, '.config'),
        XDG_CACHE_HOME: path.join(home, '.cache'),
        XDG_DATA_HOME: path.join(home, '.local/share'),
        HELVO_OUTPUT_ROOT: path.join(home, 'outputs'),
      },
    });
    if (run.error) throw run.error;
    const answers = new Map<number, { ok?: unknown; err?: unknown }>();
    for (const line of run.stdout.split('\n')) {
      if (!line.startsWith('{"id":')) continue;
      const m = JSON.parse(line) as { id: number; ok?: unknown; err?: unknown };
      answers.set(m.id, m);
    }
    return calls.map((c, i) => {
      const a = answers.get(i + 1);
      if (!a || 'err' in a) throw new Error(`${c.cmd}: ${JSON.stringify(a?.err ?? run.stderr.slice(-400))}`);
      return a.ok;
    });
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// The program's reading of every word of the texts the page does not read itself, kept for the export to use.
export function readWithProgram(...texts: string[]): void {
  const words = new Set<string>();
  for (const t of texts) collectOddWords(t, words);
  const fresh = [...words].filter((w) => !foldedWord(w));
  if (fresh.length) learnFoldings(askProgram([{ cmd: 'fold_words', args: { words: fresh } }])[0] as FoldAnswer);
}

// Every text a value holds, however deep (a patient's records).
export function textsOf(value: unknown): string[] {
  if (typeof value === 'string') return [value];
  if (Array.isArray(value)) return value.flatMap(textsOf);
  if (value && typeof value === 'object') return Object.values(value).flatMap(textsOf);
  return [];
}

let calendarAnswer: unknown = null;
let calendar: CalendarWords | null = null;

// The program's answer to `calendar_words`.
export function programCalendarAnswer(): unknown {
  calendarAnswer ??= askProgram([{ cmd: 'calendar_words', args: {} }])[0];
  return calendarAnswer;
}

// The month words of every language, as the program gives them.
export function programCalendar(): CalendarWords {
  calendar ??= calendarOf(programCalendarAnswer());
  if (!calendar) throw new Error('calendar_words answered something else');
  return calendar;
}

// The export's questions to the program about letters and months (ExportDeps), answered by helvo-bridge.
export const programReadingDeps = {
  foldWords: async (words: string[]) => askProgram([{ cmd: 'fold_words', args: { words } }])[0],
  calendarWords: async () => programCalendarAnswer(),
};
