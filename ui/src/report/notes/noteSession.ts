// One notes editor's view of the patient it shows: which note (an entry of the page's notes, pageNotes.ts, which
// loads, saves and keeps it), and the HTML the area is given whenever the text comes from outside the typing.
// `current` and `saved` are the editor's Markdown; what is stored carries the mark of the editor's notes
// (markdown.ts), so a note written before it reads, and is saved after an edit, with every character it had.
//
// Switching patients saves the previous patient's text first; text that could not be saved stays with that patient
// (and is tried again) and is there when the editor comes back to them. A note that could not be read is never
// overwritten: the editor stays read-only for that patient until a retried read succeeds.
//
// Threading: the page's single thread.

import { createStore, type Store } from '../../core/store';
import { markdownToHtml } from './markdown';
import { pageNoteBook, UNREAD, type EntryState, type NoteBook, type NoteEntry } from './pageNotes';
import { sanitizeHtml } from './sanitize';

export { AUTOSAVE_MS, NoteBook, noticeText, RETRY_MS, timeText, type NoteDeps } from './pageNotes';

export interface NoteState extends Omit<EntryState, 'patientId'> {
  patientId: string | null;
  // The sanitised HTML the area shows after a load or a change from outside; `loadCount` tells the component to
  // put it in.
  html: string;
  loadCount: number;
}

export type SaveStatus =
  | { kind: 'saving'; text: 'Kaydediliyor…' }
  | { kind: 'failed'; text: '⚠ kaydedilemedi'; title: string }
  | { kind: 'unsaved'; text: '● kaydedilmemiş'; title: 'Otomatik kaydedilmek üzere' }
  | { kind: 'saved'; text: string; title: 'Otomatik kaydedildi' }
  | null;

export function saveStatus(s: NoteState): SaveStatus {
  if (s.saving) return { kind: 'saving', text: 'Kaydediliyor…' };
  if (s.loaded && s.current !== s.saved) {
    if (s.saveError !== null) {
      const title = s.retrying ? 'Metin bu pencerede duruyor; yeniden denenecek' : 'Metin bu pencerede duruyor';
      return { kind: 'failed', text: '⚠ kaydedilemedi', title };
    }
    return { kind: 'unsaved', text: '● kaydedilmemiş', title: 'Otomatik kaydedilmek üzere' };
  }
  if (s.savedAt) return { kind: 'saved', text: `✓ otomatik kaydedildi ${s.savedAt}`, title: 'Otomatik kaydedildi' };
  return null;
}

export function canSaveNow(s: NoteState): boolean {
  return s.loaded && !s.saving && s.current !== s.saved;
}

const EMPTY: NoteState = { patientId: null, ...UNREAD, html: '', loadCount: 0 };

export class NoteSession {
  readonly store: Store<NoteState>;
  private entry: NoteEntry | null = null;
  private stopMirror: (() => void) | null = null;
  private openSeq = 0;
  // The last step of a switch in progress, so a flush and a load never interleave.
  private switching: Promise<void> = Promise.resolve();

  constructor(private readonly book: NoteBook = pageNoteBook()) {
    this.store = createStore<NoteState>({ ...EMPTY });
  }

  get state(): NoteState {
    return this.store.getState();
  }

  // Shows another patient: the previous patient's pending text is saved under its own id first.
  // From the call on, the editor shows the new patient: nothing of the previous patient (text, failure, notice) stands
  // under the new name, and no key typed meanwhile goes to them. A note the page holds already (text it could not
  // save yet, or shown by another editor) stands at once, with its failure, whatever the previous patient's save still
  // waits for: a note shown empty, even for a moment, is a note the clinician believes lost. Any other note is shown
  // read-only and empty until it is read.
  open(patientId: string, patientName = ''): Promise<void> {
    const seq = ++this.openSeq;
    const previous = this.detach();
    const held = this.book.held(patientId);
    if (held) this.attach(held, patientName);
    else this.store.setState({ ...EMPTY, patientId, loadCount: this.state.loadCount + 1 });
    this.switching = this.switching.then(async () => {
      await this.leave(previous);
      if (seq !== this.openSeq) return;
      const entry = this.entry ?? this.attach(this.book.entryFor(patientId), patientName);
      if (!entry.state.loaded) await entry.load();
      // Unsaved text kept from before is tried again now; a note shown as stored is read again.
      else if (entry.dirty()) void entry.flush();
      else await entry.refresh();
    });
    return this.switching;
  }

  // Reads the note again after a failed read, or saves again after a failed save.
  retry(): Promise<void> {
    const entry = this.entry;
    if (!entry) return Promise.resolve();
    return entry.state.loaded ? entry.flush() : entry.load();
  }

  input(markdown: string): void {
    this.entry?.input(markdown);
  }

  flush(): Promise<void> {
    return this.entry?.flush() ?? Promise.resolve();
  }

  manualSave(): Promise<void> {
    return this.entry?.manualSave() ?? Promise.resolve();
  }

  discard(): void {
    this.entry?.discard();
  }

  keepOwn(): Promise<void> {
    return this.entry?.keepOwn() ?? Promise.resolve();
  }

  dismissNotice(): void {
    this.entry?.dismissNotice();
  }

  close(): Promise<void> {
    ++this.openSeq;
    const previous = this.detach();
    this.switching = this.switching.then(() => this.leave(previous));
    return this.switching;
  }

  private attach(entry: NoteEntry, patientName: string): NoteEntry {
    if (patientName) entry.name = patientName;
    this.entry = entry;
    entry.users += 1;
    this.mirror(entry.state, true);
    this.stopMirror = entry.store.subscribe(() => this.mirror(entry.state, false));
    return entry;
  }

  // Stops showing the entry shown (at once: what it does from now on is no longer this editor's).
  private detach(): NoteEntry | null {
    const entry = this.entry;
    if (!entry) return null;
    this.stopMirror?.();
    this.stopMirror = null;
    this.entry = null;
    entry.users -= 1;
    return entry;
  }

  // Saves what a detached entry's text holds and lets it go (it stays in the page while unsaved).
  private async leave(entry: NoteEntry | null): Promise<void> {
    if (!entry) return;
    await entry.flush();
    this.book.release(entry);
  }

  private mirror(e: EntryState, switched: boolean): void {
    const before = this.state;
    const redraw = switched || before.version !== e.version;
    this.store.setState({
      ...e,
      html: redraw ? sanitizeHtml(markdownToHtml(e.current)) : before.html,
      loadCount: redraw ? before.loadCount + 1 : before.loadCount,
    });
  }
}
