// The notes of this page that are open or still hold unsaved text, so that a change of user saves them before the
// program serves another user's folder; and whose notes they are. Kept apart from the editor's code, which loads
// only when an editor is first drawn.

export interface OpenNote {
  flush(): Promise<unknown>;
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

// The user whose folder the program serves for this page's notes: '' in a window that does not follow the signed-in
// user (a report window, which closes when the user changes), null while a change of user is under way. A note is
// written only for the user it was read for.
let owner: string | null = '';

export function noteOwner(): string | null {
  return owner;
}

export function setNoteOwner(userId: string | null): void {
  owner = userId;
}
