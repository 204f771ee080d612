// One notes editor's state and its calls, kept outside the component: loading a patient's note, autosaving 1,500 ms
// after the last input, saving at once on leaving, switching and closing (and before a change of user, for every
// open editor of the page), and never running two writes at once.
// `current` and `saved` are the editor's Markdown; what is stored carries the mark of the editor's notes
// (markdown.ts), so a note written before it reads, and is saved after an edit, with every character it had.
//
// A note that could not be read is never overwritten: the session stays read-only for that patient (the area would
// otherwise start empty and the next save would replace the stored note) until a retried load succeeds.
//
// Threading: the page's single thread. A write starts only once no other write is running.

import { errorText, invokeCommand } from '../../core/invokeCommand';
import { createStore, type Store } from '../../core/store';
import { messageDialog } from '../../host';
import { markdownToHtml, noteFromStored, noteToStored } from './markdown';
import { noteClosed, noteOpened } from './openNotes';
import { sanitizeHtml } from './sanitize';

export const AUTOSAVE_MS = 1500;

export interface NoteState {
  patientId: string | null;
  // The Markdown of the area, and the one last stored.
  current: string;
  saved: string;
  loaded: boolean;
  loadError: string | null;
  saving: boolean;
  // Turkish local time of the last save.
  savedAt: string | null;
  // The sanitised HTML the area shows after a load; `loadCount` tells the component to put it in.
  html: string;
  loadCount: number;
}

export interface NoteDeps {
  call<T>(name: string, args: Record<string, unknown>): Promise<T>;
  alert(message: string): Promise<unknown>;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  now(): Date;
}

export const defaultNoteDeps: NoteDeps = {
  call: (name, args) => invokeCommand(name, args),
  alert: (message) => messageDialog({ message, kind: 'error' }),
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  now: () => new Date(),
};

export function timeText(d: Date): string {
  return d.toLocaleTimeString('tr-TR', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
}

export type SaveStatus =
  | { kind: 'saving'; text: 'Kaydediliyor…' }
  | { kind: 'unsaved'; text: '● kaydedilmemiş'; title: 'Otomatik kaydedilmek üzere' }
  | { kind: 'saved'; text: string; title: 'Otomatik kaydedildi' }
  | null;

export function saveStatus(s: NoteState): SaveStatus {
  if (s.saving) return { kind: 'saving', text: 'Kaydediliyor…' };
  if (s.loaded && s.current !== s.saved) {
    return { kind: 'unsaved', text: '● kaydedilmemiş', title: 'Otomatik kaydedilmek üzere' };
  }
  if (s.savedAt) return { kind: 'saved', text: `✓ otomatik kaydedildi ${s.savedAt}`, title: 'Otomatik kaydedildi' };
  return null;
}

export function canSaveNow(s: NoteState): boolean {
  return s.loaded && !s.saving && s.current !== s.saved;
}

export class NoteSession {
  readonly store: Store<NoteState>;
  private timer: unknown = null;
  private writing: Promise<unknown> | null = null;
  private loadSeq = 0;
  // The last step of a switch in progress, so a flush and a load never interleave.
  private switching: Promise<void> = Promise.resolve();

  constructor(private readonly deps: NoteDeps = defaultNoteDeps) {
    this.store = createStore<NoteState>({
      patientId: null,
      current: '',
      saved: '',
      loaded: false,
      loadError: null,
      saving: false,
      savedAt: null,
      html: '',
      loadCount: 0,
    });
  }

  get state(): NoteState {
    return this.store.getState();
  }

  // Shows another patient: the previous patient's pending text is saved under its own id first.
  open(patientId: string): Promise<void> {
    noteOpened(this);
    const seq = ++this.loadSeq;
    this.switching = this.switching.then(async () => {
      await this.flush();
      if (seq !== this.loadSeq) return;
      await this.load(patientId, seq);
    });
    return this.switching;
  }

  // Loads the shown patient again after a failed read.
  retry(): Promise<void> {
    const id = this.state.patientId;
    return id === null ? Promise.resolve() : this.open(id);
  }

  private async load(patientId: string, seq: number): Promise<void> {
    this.store.setState((s) => ({
      patientId,
      loaded: false,
      loadError: null,
      current: '',
      saved: '',
      savedAt: null,
      html: '',
      loadCount: s.loadCount + 1,
    }));
    let text: string;
    try {
      const answer = await this.deps.call<string | null | undefined>('note_read', { patientId });
      text = typeof answer === 'string' ? noteFromStored(answer) : '';
    } catch (err) {
      console.error('noteRead failed:', err);
      if (seq === this.loadSeq) this.store.setState({ loadError: errorText(err) });
      return;
    }
    if (seq !== this.loadSeq) return;
    this.store.setState((s) => ({
      current: text,
      saved: text,
      loaded: true,
      html: sanitizeHtml(markdownToHtml(text)),
      loadCount: s.loadCount + 1,
    }));
  }

  // Each input of the area, as Markdown.
  input(markdown: string): void {
    if (!this.state.loaded) return;
    this.store.setState({ current: markdown });
    this.cancelTimer();
    this.timer = this.deps.setTimer(() => {
      this.timer = null;
      void this.autoSave();
    }, AUTOSAVE_MS);
  }

  // Leaving the area, switching patients, closing: the pending save runs now.
  flush(): Promise<void> {
    this.cancelTimer();
    return this.autoSave();
  }

  close(): Promise<void> {
    const seq = ++this.loadSeq;
    return this.flush().finally(() => {
      if (seq === this.loadSeq) noteClosed(this);
    });
  }

  async autoSave(): Promise<void> {
    if (!this.dirty()) return;
    // Waiting and starting the write happen in one step: a helper awaited in between would let two waiters both
    // find the writer gone and start together.
    while (this.writing) await this.writing.catch(() => undefined);
    if (!this.dirty()) return;
    try {
      await this.write();
    } catch (err) {
      console.error('noteWrite failed:', err);
    }
  }

  async manualSave(): Promise<void> {
    if (!this.dirty()) return;
    this.cancelTimer();
    while (this.writing) await this.writing.catch(() => undefined);
    if (!this.dirty()) return;
    try {
      await this.write();
    } catch (err) {
      console.error('noteWrite failed:', err);
      await this.deps.alert(`Not kaydedilemedi: ${errorText(err)}`);
    }
  }

  private dirty(): boolean {
    const s = this.state;
    return s.loaded && s.patientId !== null && s.current !== s.saved;
  }

  // Writes the current text under the patient the editor was loaded for. The caller has seen no write running.
  private async write(): Promise<void> {
    const { patientId, current } = this.state;
    const run = this.deps.call('note_write', { patientId, text: noteToStored(current) });
    this.writing = run;
    this.store.setState({ saving: true });
    try {
      await run;
      if (this.state.patientId === patientId) {
        this.store.setState({ saved: current, savedAt: timeText(this.deps.now()) });
      }
    } finally {
      this.writing = null;
      this.store.setState({ saving: false });
    }
  }

  private cancelTimer(): void {
    if (this.timer !== null) this.deps.clearTimer(this.timer);
    this.timer = null;
  }
}
