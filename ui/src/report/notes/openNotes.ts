// The notes editors of this page that have a patient open, so that a change of user saves every one of them
// before the program serves another user's folder. Kept apart from the editor's code, which loads only when an
// editor is first drawn.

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

// Saves the pending text of every open editor of this page now.
export function flushOpenNotes(): Promise<unknown> {
  return Promise.all([...open].map((note) => note.flush()));
}
