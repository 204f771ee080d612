// This page's copy of each patient's note that an editor shows or that still holds unsaved text: the text the editor
// holds, the stored note it was made from, and its saving. An entry outlives its editor while its text is unsaved:
// switching patients, closing the report or a failed save never loses what was typed. A failed save is said in words,
// and tried again (on a growing timer, at the next pause in typing, when the editor shows the patient again and when
// the window closes) until it is stored or the clinician discards the text.
//
// Windows never overwrite each other: each save names the stored note it was made from (`readText`), and the program
// refuses it when the note has changed since (another window saved). The entry then takes the other window's text in
// (noteMerge.ts), says so, and saves the two together. After each save the other windows are told; an entry there
// that holds no unsaved text reads the note again.
//
// Entries belong to the user the page reads notes as when they were made (openNotes.ts), and every read and write
// names that user: the program refuses it while it serves another (a refusal the page is told of, `noteUserGone`).
// After a change of user the previous user's unsaved notes are neither shown nor written until that user is back.
//
// Threading: the page's single thread. An entry runs one write at a time.

import { errorText, invokeCommand } from '../../core/invokeCommand';
import { createStore, type Store } from '../../core/store';
import { emit, listen, messageDialog } from '../../host';
import { keepOnClose, type CloseKeeper } from '../../host/closing';
import { noteFromStored, noteToStored } from './markdown';
import { mergeNotes } from './noteMerge';
import { noteClosed, noteOpened, noteOwner, noteUserGone, type OpenNote } from './openNotes';

export const AUTOSAVE_MS = 1500;
// The waits before a failed save is tried again.
export const RETRY_MS = [5000, 10_000, 20_000, 30_000];
// The largest note the program stores (bytes of UTF-8, its mark included).
export const NOTE_MAX_BYTES = 2 * 1024 * 1024;
// Refusals in a row (other windows saving meanwhile) before a save waits for its next try.
const MERGE_ROUNDS = 3;

export const NOTE_SAVED_EVENT = 'helvo:note-saved';

export function timeText(d: Date): string {
  return d.toLocaleTimeString('tr-TR', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
}

// (tenths rounded up: a note over the limit never reads as within it)
export function tooLongText(bytes: number): string {
  const tenths = Math.ceil((bytes * 10) / (1024 * 1024));
  return `Not çok uzun (${Math.floor(tenths / 10)},${tenths % 10} MB); bir not en fazla ${NOTE_MAX_BYTES / (1024 * 1024)} MB olabilir. Kısaltılınca kaydedilir.`;
}

const utf8Bytes = (text: string) => new TextEncoder().encode(text).length;

// Something that happened to the note besides the typing in this editor.
export type NoteNotice =
  // Another window saved; this editor held nothing unsaved and shows the note as stored now.
  | { kind: 'updated' }
  // Another window saved while this one held unsaved text: the two were put together (`merged`); `own` is this
  // editor's text before, for the clinician who wants only that.
  | { kind: 'merged'; overlapped: boolean; own: string; merged: string }
  // The clinician kept this editor's text over the other window's.
  | { kind: 'own' };

export function noticeText(n: NoteNotice): string {
  switch (n.kind) {
    case 'updated':
      return 'Bu not başka bir pencerede değiştirildi; güncel hali gösteriliyor.';
    case 'merged':
      return n.overlapped
        ? 'Bu not bu arada başka bir pencerede de değiştirildi ve aynı satırlar iki yerde farklı yazıldı: iki hali de alt alta duruyor, hiçbiri silinmedi. Lütfen kontrol edin.'
        : 'Bu not bu arada başka bir pencerede de değiştirildi: o pencerede yazılanlar bu metne eklendi, hiçbir metin silinmedi.';
    case 'own':
      return 'Yalnız bu pencerede yazılan metin tutuldu; diğer pencerenin eklediği metin bu nottan çıkarıldı.';
  }
}

export interface EntryState {
  patientId: string;
  loaded: boolean;
  loadError: string | null;
  // The editor's Markdown, and the Markdown of the stored note it was made from.
  current: string;
  saved: string;
  saving: boolean;
  // Turkish local time of the last save.
  savedAt: string | null;
  // Why the last save failed, in words; cleared by the next save that goes through.
  saveError: string | null;
  // Whether that save is tried again by itself (a note too long waits for the text to change).
  retrying: boolean;
  notice: NoteNotice | null;
  // Counts the times the text was put in from outside the editor's area (a load, another window's text, a discard).
  version: number;
}

// A note not read yet.
export const UNREAD: Omit<EntryState, 'patientId'> = {
  loaded: false,
  loadError: null,
  current: '',
  saved: '',
  saving: false,
  savedAt: null,
  saveError: null,
  retrying: false,
  notice: null,
  version: 0,
};

export interface NoteDeps {
  call<T>(name: string, args: Record<string, unknown>): Promise<T>;
  alert(message: string): Promise<unknown>;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  now(): Date;
  // Tells the other windows that a patient's note was saved, and hears when they did.
  announce(patientId: string): void;
  watch(saved: (patientId: string) => void): void;
  keepOnClose(keeper: CloseKeeper): void;
}

// Each page tells its own announcements from the others' by this.
const PAGE_ID = Math.random().toString(36).slice(2);

export const defaultNoteDeps: NoteDeps = {
  call: (name, args) => invokeCommand(name, args),
  alert: (message) => messageDialog({ message, kind: 'error' }),
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  now: () => new Date(),
  announce: (patientId) => void emit(NOTE_SAVED_EVENT, { patientId, page: PAGE_ID }).catch(() => undefined),
  watch: (saved) =>
    void listen<{ patientId?: unknown; page?: unknown }>(NOTE_SAVED_EVENT, (e) => {
      if (typeof e.payload?.patientId === 'string' && e.payload.page !== PAGE_ID) saved(e.payload.patientId);
    }),
  keepOnClose: (keeper) => void keepOnClose(keeper),
};

// The note stored now, when the program refused a save because the note changed since it was read.
function changedNote(err: unknown): string | null {
  if (!err || typeof err !== 'object') return null;
  const e = err as { kind?: unknown; stored?: unknown };
  return e.kind === 'changed' && typeof e.stored === 'string' ? e.stored : null;
}

// The program refused a note because it serves another user than the one the page named.
function otherUser(err: unknown): boolean {
  return !!err && typeof err === 'object' && (err as { kind?: unknown }).kind === 'otherUser';
}

export const NO_OWNER_TEXT = 'Bu pencerenin hangi kullanıcıya ait olduğu bilinmiyor';

export class NoteEntry {
  readonly store: Store<EntryState>;
  name = '';
  // The sessions showing it.
  users = 0;
  // The stored note (as stored, with its mark) the editor's text was made from: what the next save names.
  private stored = '';
  private timer: unknown = null;
  private retryTimer: unknown = null;
  private retries = 0;
  private writing: Promise<void> | null = null;
  private loadSeq = 0;

  constructor(
    private readonly book: NoteBook,
    readonly patientId: string,
    readonly owner: string | null,
  ) {
    this.store = createStore<EntryState>({ patientId, ...UNREAD });
  }

  get state(): EntryState {
    return this.store.getState();
  }

  private get deps(): NoteDeps {
    return this.book.deps;
  }

  dirty(): boolean {
    const s = this.state;
    return s.loaded && s.current !== s.saved;
  }

  busy(): boolean {
    return this.writing !== null || this.dirty();
  }

  // Reads the stored note: the first time it becomes the editor's text; afterwards a note changed by another window
  // is taken in. A failed first read leaves the entry unloaded (read-only), so nothing overwrites a note not read.
  async load(): Promise<void> {
    const seq = ++this.loadSeq;
    if (!this.state.loaded) this.store.setState({ loadError: null });
    let stored: string;
    try {
      if (this.owner === null) throw NO_OWNER_TEXT;
      const answer = await this.deps.call<string | null | undefined>('note_read', {
        patientId: this.patientId,
        userId: this.owner,
      });
      stored = typeof answer === 'string' ? answer : '';
    } catch (err) {
      console.error('noteRead failed:', err);
      if (seq === this.loadSeq && !this.state.loaded) this.store.setState({ loadError: errorText(err) });
      if (otherUser(err)) noteUserGone();
      return;
    }
    if (seq !== this.loadSeq) return;
    if (!this.state.loaded) {
      this.stored = stored;
      const text = noteFromStored(stored);
      this.store.setState((s) => ({
        loaded: true,
        loadError: null,
        current: text,
        saved: text,
        version: s.version + 1,
      }));
      return;
    }
    // A write under way learns of a change itself; unsaved text takes it in at its save, at a pause in the typing.
    if (stored !== this.stored && !this.busy()) this.takeIn(stored);
  }

  // Another window saved this note: an entry with nothing unsaved shows it as stored now.
  refresh(): Promise<void> {
    return this.state.loaded && !this.busy() ? this.load() : Promise.resolve();
  }

  // Takes the note stored now (`storedNow`) in: unsaved text is merged with it, otherwise it replaces the text.
  private takeIn(storedNow: string): void {
    const theirs = noteFromStored(storedNow);
    const { saved: base, current: own } = this.state;
    this.stored = storedNow;
    if (own === base) {
      this.store.setState((s) => ({
        saved: theirs,
        current: theirs,
        notice: { kind: 'updated' },
        version: s.version + 1,
      }));
      return;
    }
    const merged = mergeNotes(base, own, theirs);
    this.store.setState((s) => ({
      saved: theirs,
      current: merged.text,
      notice:
        merged.text === theirs
          ? { kind: 'updated' }
          : { kind: 'merged', overlapped: merged.overlapped, own, merged: merged.text },
      version: s.version + 1,
    }));
  }

  input(markdown: string): void {
    if (!this.state.loaded) return;
    this.store.setState({ current: markdown });
    this.cancelTimer();
    this.timer = this.deps.setTimer(() => {
      this.timer = null;
      void this.save(false);
    }, AUTOSAVE_MS);
  }

  // Leaving the area, switching patients, closing: the pending save runs now.
  flush(): Promise<void> {
    return this.save(false);
  }

  manualSave(): Promise<void> {
    return this.save(true);
  }

  // The clinician gives up the unsaved text: the editor shows the note as last read or saved.
  discard(): void {
    this.cancelTimer();
    this.cancelRetry();
    this.store.setState((s) => ({ current: s.saved, saveError: null, notice: null, version: s.version + 1 }));
    this.book.release(this);
  }

  // After a merge, the clinician keeps only this editor's text, and saves it over the other window's.
  keepOwn(): Promise<void> {
    const n = this.state.notice;
    if (n?.kind !== 'merged' || this.state.current !== n.merged) return Promise.resolve();
    this.store.setState((s) => ({ current: n.own, notice: { kind: 'own' }, version: s.version + 1 }));
    return this.save(false);
  }

  dismissNotice(): void {
    this.store.setState({ notice: null });
  }

  // Waiting and starting the write happen in one step: a helper awaited in between would let two waiters both find
  // the writer gone and start together.
  private async save(manual: boolean): Promise<void> {
    this.cancelTimer();
    if (!this.dirty()) return;
    while (this.writing) await this.writing.catch(() => undefined);
    if (!this.dirty()) return;
    if (!this.book.serves(this.owner)) {
      // The program serves another user's folder now: the text waits for its user.
      this.scheduleRetry();
      return;
    }
    const run = this.write(manual);
    this.writing = run;
    try {
      await run;
    } finally {
      this.writing = null;
      this.book.release(this);
    }
  }

  // Writes the editor's text; refused because another window saved, takes that text in and writes the two together.
  private async write(manual: boolean): Promise<void> {
    const { patientId } = this;
    for (let round = 0; round < MERGE_ROUNDS; round++) {
      const text = this.state.current;
      const stored = noteToStored(text);
      const bytes = utf8Bytes(stored);
      if (bytes > NOTE_MAX_BYTES) {
        // Tried again only once the text changes.
        await this.failed(tooLongText(bytes), manual, false);
        return;
      }
      this.store.setState({ saving: true });
      try {
        await this.deps.call('note_write', { patientId, text: stored, readText: this.stored, userId: this.owner });
      } catch (err) {
        this.store.setState({ saving: false });
        const storedNow = changedNote(err);
        if (storedNow === null) {
          console.error('noteWrite failed:', err);
          // (refused for another user: the text waits for its own, as after a change of user)
          if (otherUser(err)) noteUserGone();
          await this.failed(errorText(err), manual, true);
          return;
        }
        this.takeIn(storedNow);
        if (!this.dirty()) return;
        continue;
      }
      this.stored = stored;
      this.retries = 0;
      this.cancelRetry();
      this.store.setState({ saving: false, saved: text, savedAt: timeText(this.deps.now()), saveError: null });
      this.deps.announce(patientId);
      return;
    }
    await this.failed('Not başka pencerelerde de art arda değiştiriliyor; birazdan yeniden denenecek.', manual, true);
  }

  private async failed(message: string, manual: boolean, retry: boolean): Promise<void> {
    this.store.setState({ saveError: message, retrying: retry });
    if (retry) this.scheduleRetry();
    if (manual) await this.deps.alert(`Not kaydedilemedi: ${message}`).catch(() => undefined);
  }

  private scheduleRetry(): void {
    this.cancelRetry();
    const ms = RETRY_MS[Math.min(this.retries, RETRY_MS.length - 1)];
    this.retries += 1;
    this.retryTimer = this.deps.setTimer(() => {
      this.retryTimer = null;
      void this.save(false);
    }, ms);
  }

  private cancelTimer(): void {
    if (this.timer !== null) this.deps.clearTimer(this.timer);
    this.timer = null;
  }

  private cancelRetry(): void {
    if (this.retryTimer !== null) this.deps.clearTimer(this.retryTimer);
    this.retryTimer = null;
  }
}

// The page's entries, by owner and patient.
export class NoteBook implements OpenNote, CloseKeeper {
  private readonly entries = new Map<string, NoteEntry>();
  private watching = false;

  constructor(readonly deps: NoteDeps = defaultNoteDeps) {}

  private static key(owner: string | null, patientId: string): string {
    return `${owner ?? ''}\u0000${patientId}`;
  }

  serves(owner: string | null): boolean {
    return owner !== null && owner === noteOwner();
  }

  // The entry of the patient for the user served now, made when there is none.
  entryFor(patientId: string): NoteEntry {
    const owner = noteOwner();
    const key = NoteBook.key(owner, patientId);
    let entry = this.entries.get(key);
    if (!entry) {
      entry = new NoteEntry(this, patientId, owner);
      if (this.entries.size === 0) noteOpened(this);
      this.entries.set(key, entry);
    }
    if (!this.watching) {
      this.watching = true;
      this.deps.watch((id) => void this.entries.get(NoteBook.key(noteOwner(), id))?.refresh());
      this.deps.keepOnClose(this);
    }
    return entry;
  }

  // The read note the page holds for the patient for the user served now, if any.
  held(patientId: string): NoteEntry | undefined {
    const entry = this.entries.get(NoteBook.key(noteOwner(), patientId));
    return entry?.state.loaded ? entry : undefined;
  }

  // An entry nobody shows and that holds nothing unsaved goes.
  release(entry: NoteEntry): void {
    const key = NoteBook.key(entry.owner, entry.patientId);
    if (entry.users > 0 || entry.busy() || this.entries.get(key) !== entry) return;
    this.entries.delete(key);
    if (this.entries.size === 0) noteClosed(this);
  }

  // Saves every unsaved note of the user served now.
  flush(): Promise<unknown> {
    return Promise.all([...this.entries.values()].filter((e) => this.serves(e.owner)).map((e) => e.flush()));
  }

  save(): Promise<unknown> {
    return this.flush();
  }

  // Gives up the unsaved text of every note of the user served now.
  discard(): void {
    for (const e of [...this.entries.values()]) if (this.serves(e.owner) && e.dirty()) e.discard();
  }

  unsaved(): string[] {
    const lines: string[] = [];
    let others = 0;
    for (const e of this.entries.values()) {
      if (!e.dirty()) continue;
      if (e.owner === noteOwner()) lines.push(`Doktor notu — ${e.name || `hasta ${e.patientId}`}`);
      else others += 1;
    }
    if (others > 0) lines.push(`Önceki kullanıcının ${others} doktor notu`);
    return lines;
  }
}

let pageBook: NoteBook | null = null;

// The page's own book, shared by its editors.
export function pageNoteBook(): NoteBook {
  return (pageBook ??= new NoteBook());
}
