// The notes of this page that are open or still hold unsaved text, so that a change of user saves them before the
// program serves another user's folder; and whose notes they are. Kept apart from the editor's code, which loads
// only when an editor is first drawn.

export interface OpenNote {
  flush(): Promise<unknown>;
  // Gives up the unsaved text of the user served (they chose to let it go).
  discard(): void;
}

const open = new Set<OpenNote>();

export function noteOpened(note: OpenNote): void {
  open.add(note);
}

export function noteClosed(note: OpenNote): void {
  open.delete(note);
}

// Saves the pending text of every open note of this page now.
export function flushOpenNotes(): Promise<unknown> {
  return Promise.all([...open].map((note) => note.flush()));
}

// Gives up the unsaved text of every open note of this page (the user let it go before changing account).
export function discardOpenNotes(): void {
  for (const note of [...open]) note.discard();
}

// The user this page reads and writes notes as: the signed-in user in the main window, the user the program served
// when a report window opened; null while nobody is known (a change of user under way, a window that has not asked
// yet), when notes are neither read nor written. Every read and write names this user, and the program refuses it
// while it serves another: a note is only ever written to the folder of the user it was read as.
let owner: string | null = null;

export function noteOwner(): string | null {
  return owner;
}

export function setNoteOwner(userId: string | null): void {
  owner = userId;
}

// Called when the program refused a note of this page because it serves another user now (a report window then
// closes: what it shows is the previous user's).
let userGone: () => void = () => undefined;

export function onNoteUserGone(handler: () => void): void {
  userGone = handler;
}

export function noteUserGone(): void {
  userGone();
}
