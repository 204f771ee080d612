// Writing a report out as one HTML file (and the doctors' notes as a Markdown backup beside it). The steps that
// touch the program go through `ExportDeps`, so the rules (names, refusals, what is written and in which order)
// are tested without a window; the dialog only calls `exportReport`.
//
// Nothing is written under a name that already exists unless the user chose that very name in the save dialog:
// the dialog asks about overwriting only the name it was given back, not one we extended.
//
// A long export says how far it has come and can be cancelled (progress.ts) until its files are being written.

import { errorText, invokeCommand } from '../../core/invokeCommand';
import { downloadsDir, saveFileDialog, type DialogFilter } from '../../host';
import { calendarOf, dateTimeNowText, readBirthDay, type CalendarWords } from './dates';
import { noteFromStored } from '../notes/markdown';
import { flushOpenNotes, noteOwner } from '../notes/openNotes';
import { NO_OWNER_TEXT } from '../notes/pageNotes';
import {
  dictionaryQuestions,
  dictionaryQuestionsInSteps,
  identityMatcher,
  identityMatcherInSteps,
  maskTexts,
  type IdentityMatcher,
} from './anonymize';
import { askFoldings, collectOddWords } from './folding';
import { askDictionary } from './lexicon';
import { EXPORT_FORMAT, exportBaseName, exportFileName, fileSafeName, notesBackupPath, withExtension } from './naming';
import { buildNotesBackup } from './notesBackup';
import { isCancel, throwIfCancelled, type ExportControl } from './progress';
import { browserWaits } from './offscreen';
import type { ExportPatient } from './types';

export const TEXT_EXISTS = 'Bu adla bir dosya zaten var. Üzerine yazılmadı, başka bir ad seçip yeniden deneyin.';
export const TEXT_BACKUP_EXISTS =
  'Doktor notları yedeği bu adla zaten var. Hiçbir dosya yazılmadı, başka bir ad seçip yeniden deneyin.';

export interface RunMeta {
  automationId?: string;
  startedAt?: string;
  scope?: { unit?: string };
}

export interface ExportRequest {
  runId: string;
  // The base file name the viewer suggests ("rapor-<automationId>-<date>").
  defaultName?: string | null;
  runMeta: RunMeta | null;
  reportDate: string;
  patients: ExportPatient[];
  // Every patient of the run, those whose visit could not be read included (the subtitle's count, as the viewer's).
  patientCount?: number;
  anonymize: boolean;
  includeNotes: boolean;
  layout: string;
}

// Builds the page's HTML for a request with the notes collected (empty when none), saying how far it has come and
// stopping when cancelled.
export type DocumentMaker = (
  input: {
    request: ExportRequest;
    title: string;
    notes: Record<string, string>;
    generatedAt: string;
    // the patients' identities when the page is masked, if already read (else the maker reads them)
    matcher?: IdentityMatcher | null;
    // has the program read the words of these texts the page does not read itself, before they are masked
    readLetters?: (texts: Iterable<string>) => Promise<void>;
  } & ExportControl,
) => Promise<string>;

export interface ExportDeps {
  downloadsDir(): Promise<string>;
  saveDialog(options: { defaultPath: string; filters: DialogFilter[] }): Promise<string | null>;
  fileExists(path: string): Promise<boolean>;
  noteRead(patientId: string): Promise<string | null>;
  // Saves what the page's open note editors hold, so that the notes read afterwards hold what was last typed (its
  // failures are the editors' own, shown there).
  saveOpenNotes?(): Promise<unknown>;
  writeText(path: string, content: string): Promise<unknown>;
  // Asks the program's Turkish dictionary which of the words it knows (`dictionary_words`); none: no name word is
  // taken for an ordinary word.
  lookUpWords?(words: string[]): Promise<unknown>;
  // Asks the program how it reads words the page does not read itself (`fold_words`: other scripts, look-alike and
  // invisible letters) and the month words of every language (`calendar_words`); none: the page reads plain Latin
  // letters only, and Turkish and English months.
  foldWords?(words: string[]): Promise<unknown>;
  calendarWords?(): Promise<unknown>;
  openPath(path: string): Promise<unknown>;
  makeDocument: DocumentMaker;
  now(): Date;
  // Lets the window do its own work between steps of a long piece of work (none: done in one go).
  between?(): Promise<void>;
  // the time now, in milliseconds (how long a step has taken)
  clock?(): number;
}

export function commandDeps(makeDocument: DocumentMaker): ExportDeps {
  return {
    downloadsDir,
    saveDialog: (o) => saveFileDialog(o),
    fileExists: async (filePath) => (await invokeCommand<boolean>('file_exists', { filePath })) === true,
    noteRead: async (patientId) => {
      // as the editor reads it: named for the user this page reads notes as, whom the program refuses while it
      // serves another (a report window left open across a change of user exports no other user's notes)
      const userId = noteOwner();
      if (userId === null) throw new Error(NO_OWNER_TEXT);
      const t = await invokeCommand<unknown>('note_read', { patientId, userId });
      // the note as its editor reads it (older notes kept as they were written)
      return typeof t === 'string' ? noteFromStored(t) : null;
    },
    saveOpenNotes: flushOpenNotes,
    writeText: (filePath, content) => invokeCommand('write_text_file', { filePath, content }),
    lookUpWords: (words) => invokeCommand('dictionary_words', { words }),
    foldWords: (words) => invokeCommand('fold_words', { words }),
    calendarWords: () => invokeCommand('calendar_words'),
    openPath: (filePath) => invokeCommand('open_path', { filePath }),
    makeDocument,
    now: () => new Date(),
    between: browserWaits.task,
    clock: browserWaits.now,
  };
}

function joinPath(dir: string, name: string): string {
  if (!dir) return name;
  const sep = dir.includes('\\') && !dir.includes('/') ? '\\' : '/';
  return dir.endsWith('/') || dir.endsWith('\\') ? dir + name : dir + sep + name;
}

// A notes backup that could not be written (the page was): what failed, in words, and a way to write it again,
// which answers the next failure, or null once the backup is written.
export interface BackupFailure {
  message: string;
  retry(): Promise<BackupFailure | null>;
}

export function backupFailedText(backupPath: string, error: string): string {
  const name = backupPath.slice(Math.max(backupPath.lastIndexOf('/'), backupPath.lastIndexOf('\\')) + 1);
  return `Rapor kaydedildi, ancak doktor notlarının yedeği (${name}) yazılamadı: ${error}. Notlar programda duruyor; yedeği yeniden yazmayı deneyin.`;
}

export type ExportOutcome =
  | { kind: 'cancelled' }
  | { kind: 'refused'; message: string }
  | { kind: 'written'; path: string; backupPath: string | null; backupFailure?: BackupFailure };

// Runs one export. A refusal (a name that exists) answers its text; a cancel before writing answers 'cancelled' with
// nothing written; any other failure rejects with the error.
export async function exportReport(
  request: ExportRequest,
  deps: ExportDeps,
  control: ExportControl = {},
): Promise<ExportOutcome> {
  try {
    return await runExport(request, deps, control);
  } catch (err) {
    if (isCancel(err)) return { kind: 'cancelled' };
    throw err;
  }
}

// What the masking cannot promise, said in the dialog before an export.
export const TEXT_NO_DICTIONARY = 'Türkçe sözlük bulunamadı: ad olabilecek her kelime maskelenecek';
export const TEXT_LIMITS = 'Kayıtta geçmeyen takma adlar ve yazılışlar maskelenmez; dosyayı göndermeden önce okuyun.';

// Whether the program's dictionary is there, asked with no word (it loads, or says its files are missing); the month
// words of every language are read meanwhile, so that the export does not wait for them.
export async function dictionaryAnswers(deps: ExportDeps): Promise<boolean> {
  void deps.calendarWords?.().catch(() => undefined);
  if (!deps.lookUpWords) return false;
  try {
    await deps.lookUpWords([]);
    return true;
  } catch {
    return false;
  }
}

export const TEXT_READING_FAILED = 'Yazı çevirisi yapılamadı; hiçbir dosya yazılmadı';

// Has the program read the words of the texts that the page does not read itself (letters of other scripts,
// look-alike and invisible ones); one question for all the words not yet read. Without it a name written so would
// be left in the file: its failure stops the export.
async function readLetters(texts: Iterable<string>, deps: ExportDeps): Promise<void> {
  if (!deps.foldWords) return;
  const words = new Set<string>();
  for (const t of texts) collectOddWords(t, words);
  try {
    await askFoldings(words, deps.foldWords);
  } catch (err) {
    throw new Error(`${TEXT_READING_FAILED}: ${errorText(err)}`, { cause: err });
  }
}

// Every text a value holds, however deep (a patient's records: what the page draws of them).
function* textsIn(value: unknown): Generator<string> {
  if (typeof value === 'string') yield value;
  else if (Array.isArray(value)) for (const v of value) yield* textsIn(v);
  else if (value && typeof value === 'object') for (const v of Object.values(value)) yield* textsIn(v);
}

// The month words of every language, from the program; without them the Turkish and English ones.
async function calendarFrom(deps: ExportDeps): Promise<CalendarWords | undefined> {
  if (!deps.calendarWords) return undefined;
  let answer: unknown;
  try {
    answer = await deps.calendarWords();
  } catch (err) {
    throw new Error(`${TEXT_READING_FAILED}: ${errorText(err)}`, { cause: err });
  }
  const calendar = calendarOf(answer);
  if (!calendar) throw new Error(`${TEXT_READING_FAILED}: ay adlarının yanıtı okunamadı`);
  return calendar;
}

async function runExport(request: ExportRequest, deps: ExportDeps, control: ExportControl): Promise<ExportOutcome> {
  const { signal, onProgress } = control;
  const fmt = EXPORT_FORMAT;
  // The identities are read once for the name, the page and the backup (a ward's take a while: in steps), after
  // one question to the program about the letters of the records and one to the dictionary about the words of the
  // names.
  let matcher: IdentityMatcher | null = null;
  if (request.anonymize) {
    onProgress?.({ phase: 'identities', done: 0, total: 0 });
    const steps = deps.between && deps.clock ? { between: deps.between, now: deps.clock, signal } : null;
    const calendar = await calendarFrom(deps);
    await readLetters(
      textsIn([request.patients, request.defaultName, request.runId, request.runMeta, request.reportDate]),
      deps,
    );
    throwIfCancelled(signal);
    let lexicon;
    if (deps.lookUpWords) {
      const words = steps
        ? await dictionaryQuestionsInSteps(request.patients, steps)
        : dictionaryQuestions(request.patients);
      lexicon = (await askDictionary(words, deps.lookUpWords)) ?? undefined;
      throwIfCancelled(signal);
    }
    // the days the report writes of itself: its run's and its export's
    const now = deps.now();
    const reportDays = [
      readBirthDay(request.reportDate),
      { year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() },
    ].filter((d) => d !== null);
    const options = { calendar, reportDays };
    matcher = steps
      ? await identityMatcherInSteps(request.patients, steps, lexicon, options)
      : identityMatcher(request.patients, lexicon, options);
  }
  // The name becomes the file's name and its title: masked as the page is, when the page is, as a text outside
  // every patient's section (the report's own date in it names nobody).
  const base = matcher
    ? fileSafeName(exportBaseName(request.defaultName, request.runId, (t) => maskTexts([t], matcher, null)[0]))
    : exportBaseName(request.defaultName, request.runId);
  const fileName = exportFileName(base, request.anonymize, fmt.extension);

  let dir = '';
  try {
    dir = await deps.downloadsDir();
  } catch {
    // without a Downloads folder the dialog opens on the bare name
  }
  const chosen = await deps.saveDialog({
    defaultPath: joinPath(dir, fileName),
    filters: [{ name: fmt.filterName, extensions: [fmt.extension] }],
  });
  if (!chosen) return { kind: 'cancelled' };

  const { path, appended } = withExtension(chosen, fmt.extension);
  if (appended && (await deps.fileExists(path))) return { kind: 'refused', message: TEXT_EXISTS };

  const notes: Record<string, string> = {};
  if (request.includeNotes && request.patients.length) {
    const total = request.patients.length;
    let read = 0;
    onProgress?.({ phase: 'notes', done: 0, total });
    // a note typed just before the export, not yet saved by its editor, goes in as typed
    await deps.saveOpenNotes?.().catch(() => undefined);
    throwIfCancelled(signal);
    const answers = await Promise.all(
      request.patients.map((p) =>
        deps
          .noteRead(p.id)
          .then(
            (text) => [p.id, text] as const,
            () => [p.id, null] as const,
          )
          .finally(() => onProgress?.({ phase: 'notes', done: ++read, total })),
      ),
    );
    throwIfCancelled(signal);
    for (const [id, text] of answers) if (text !== null && text.trim() !== '') notes[id] = text;
    if (matcher) await readLetters(Object.values(notes), deps);
  }

  let backupPath: string | null = null;
  if (Object.keys(notes).length) {
    backupPath = notesBackupPath(path);
    if (await deps.fileExists(backupPath)) return { kind: 'refused', message: TEXT_BACKUP_EXISTS };
  }

  const now = deps.now();
  const html = await deps.makeDocument({
    request,
    title: base,
    notes,
    generatedAt: dateTimeNowText(now),
    matcher,
    readLetters: (texts) => readLetters(texts, deps),
    signal,
    onProgress,
  });
  const backup =
    backupPath === null
      ? null
      : buildNotesBackup({
          title: base,
          patients: request.patients,
          notes,
          anonymize: request.anonymize,
          now,
          matcher: matcher ?? undefined,
        });
  // from here on the files are written: no cancel
  throwIfCancelled(signal);
  onProgress?.({ phase: 'write', done: 0, total: 0 });
  await deps.writeText(path, html);

  // A backup that fails is said, with a way to write it again; the page stays written.
  let backupFailure: BackupFailure | null = null;
  if (backupPath !== null && backup !== null) {
    const writeBackup = async (): Promise<BackupFailure | null> => {
      try {
        await deps.writeText(backupPath, backup);
        return null;
      } catch (err) {
        console.error('Notes backup yazılamadı:', err);
        return { message: backupFailedText(backupPath, errorText(err)), retry: writeBackup };
      }
    };
    backupFailure = await writeBackup();
  }
  try {
    await deps.openPath(path);
  } catch (err) {
    console.error('Dosya otomatik açılamadı:', err);
  }
  return backupFailure ? { kind: 'written', path, backupPath, backupFailure } : { kind: 'written', path, backupPath };
}

export { errorText };
