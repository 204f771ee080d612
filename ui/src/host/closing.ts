// What this page holds that must not be lost when its window closes. A part that holds such a thing (the notes
// editors) registers a keeper; the first one makes the window host ask this page before its window closes. On a
// close the page saves what every keeper holds, within CLOSE_SAVE_MS; what is still unsaved after that is put to the
// user, who closes anyway or keeps the window. At the program's end, and when the page closes itself without asking
// (its user chose to let the text go), it saves what it can and closes.
//
// A change of account asks the same question, once, in the window where it was chosen: every window saves what its
// keepers hold and says what is left (`saveKept`), and the user lets it go or keeps working (`askToDropUnsaved`).
//
// The main window is the clinician's work (`endWorkOnClose`): the window host asks its page on every close, and
// closing it ends the program, every other window with it. Before it lets the main window go, its page saves what
// its keepers hold and has every other window save too, and puts what is left to the user once, as a change of
// account does; the other windows then close without asking.
//
// Threading: the page's one thread.

import {
  answerClose,
  closeWindow,
  guardClose,
  keysReceived,
  listen,
  messageDialog,
  WINDOW_CLOSE_REQUESTED,
  type CloseRequest,
} from './index';

export interface CloseKeeper {
  // Saves what it holds now; settles when done (its failures are its own).
  save(): Promise<unknown>;
  // What is still unsaved, a line each for the user; empty when nothing is.
  unsaved(): string[];
}

// How long the page saves before it answers; the window host waits a little longer.
export const CLOSE_SAVE_MS = 3000;
// Keys typed just before the close may still be on their way to the page (the window hands the page one key at a
// time, and a busy machine takes its time). The window says how many it has handed the page; the page saves once it
// has received as many. A key the page never sees as one (an Escape a dialog took) would keep it waiting: while the
// count is short, the page waits for each next key at most KEY_GAP_MS. From a host that does not count (the
// harness) the page saves once it has had no input for INPUT_QUIET_MS. Never longer than INPUT_WAIT_MS.
export const INPUT_QUIET_MS = 150;
export const KEY_GAP_MS = 600;
export const INPUT_WAIT_MS = 1500;

export const UNSAVED_TITLE = 'Kaydedilmemiş değişiklik';

// What would lose the unsaved text: this window closing, the account changing, or the main window closing (the
// program ends).
export type UnsavedLoss = 'close' | 'account' | 'exit';

const LOSSES: Record<UnsavedLoss, { then: string; go: string; stay: string }> = {
  close: {
    then: 'Pencere şimdi kapanırsa kaydedilmemiş metin kaybolur.',
    go: 'Kaydetmeden kapat',
    stay: 'Pencereyi açık tut',
  },
  account: {
    then: 'Hesap şimdi değiştirilirse kaydedilmemiş metin kaybolur.',
    go: 'Kaydetmeden hesap değiştir',
    stay: 'Çalışmaya devam et',
  },
  exit: {
    then: 'Helvo şimdi kapanırsa kaydedilmemiş metin kaybolur; açık rapor pencereleri de kapanır.',
    go: "Kaydetmeden Helvo'yu kapat",
    stay: 'Çalışmaya devam et',
  },
};

export function unsavedQuestion(lines: readonly string[], loss: UnsavedLoss = 'close'): string {
  return `Şunlar kaydedilemedi:\n${lines.map((l) => `• ${l}`).join('\n')}\n\n${LOSSES[loss].then}`;
}

// Puts what is still unsaved to the user: true when they let it go, false when they keep working.
export function askToDropUnsaved(lines: readonly string[], loss: UnsavedLoss): Promise<boolean> {
  return messageDialog({
    title: UNSAVED_TITLE,
    message: unsavedQuestion(lines, loss),
    kind: 'warning',
    okLabel: LOSSES[loss].go,
    cancelLabel: LOSSES[loss].stay,
  }).catch(() => false);
}

const keepers = new Set<CloseKeeper>();
let guarded: Promise<void> | null = null;
// Set in the main window: has every other window save what it holds, and answers what they could not save.
let othersUnsaved: (() => Promise<string[]>) | null = null;
let closing: Promise<void> | null = null;
let withoutAsking = false;
let lastInput = -Infinity;

const noteInput = () => (lastInput = performance.now());

const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function inputArrived(handed: number | undefined): Promise<void> {
  const asked = performance.now();
  const until = asked + INPUT_WAIT_MS;
  const counting = typeof handed === 'number' && keysReceived() !== null;
  for (;;) {
    const now = performance.now();
    if (now >= until) return;
    if (counting) {
      if ((keysReceived() ?? 0) >= (handed ?? 0)) return;
      if (now - Math.max(lastInput, asked) >= KEY_GAP_MS) return;
      await pause(20);
      continue;
    }
    const quietAt = lastInput + INPUT_QUIET_MS;
    if (now >= quietAt) return;
    await pause(Math.min(quietAt, until) - now);
  }
}

function unsaved(): string[] {
  return [...keepers].flatMap((k) => k.unsaved());
}

async function saveAll(): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, CLOSE_SAVE_MS)));
  try {
    await Promise.race([Promise.allSettled([...keepers].map((k) => k.save())), limit]);
  } finally {
    clearTimeout(timer);
  }
}

async function closeAsked(ending: boolean, keys: number | undefined): Promise<void> {
  await inputArrived(keys);
  // (at the program's end the host asks every window itself)
  const others = othersUnsaved && !ending ? othersUnsaved().catch(() => [] as string[]) : Promise.resolve([]);
  await saveAll();
  const left = [...new Set([...unsaved(), ...(await others)])];
  if (left.length === 0 || ending || withoutAsking) {
    if (left.length > 0) console.warn('[pencere] kaydedilmemiş metinle kapanıyor:', left.length);
    await answerClose('close');
    return;
  }
  await answerClose('asking');
  if (othersUnsaved) {
    await answerClose((await askToDropUnsaved(left, 'exit')) ? 'close' : 'stay');
    return;
  }
  const close = await askToDropUnsaved(left, 'close');
  // A save that went through while the user read the question leaves nothing to lose.
  await answerClose(close || unsaved().length === 0 ? 'close' : 'stay');
}

function onCloseRequested(request: Partial<CloseRequest> | null): void {
  if (closing) return;
  closing = closeAsked(request?.ending === true, typeof request?.keys === 'number' ? request.keys : undefined)
    .catch((err: unknown) => console.error('[pencere] kapanış yanıtlanamadı:', err))
    .finally(() => (closing = null));
}

// A browser closing or reloading the page (the harness, a plain browser) asks on its own, unless the user has let
// the text go already.
function onBeforeUnload(e: BeforeUnloadEvent): void {
  for (const k of keepers) void k.save().catch(() => undefined);
  if (withoutAsking || unsaved().length === 0) return;
  e.preventDefault();
  e.returnValue = '';
}

async function guard(): Promise<void> {
  // Listening first: the host may announce a close as soon as it knows to ask.
  await listen<Partial<CloseRequest> | null>(WINDOW_CLOSE_REQUESTED, (e) => onCloseRequested(e.payload));
  window.addEventListener('beforeunload', onBeforeUnload);
  for (const type of ['keydown', 'input', 'paste']) document.addEventListener(type, noteInput, true);
  // A host without the close protocol (the harness) closes as it always did.
  await guardClose(true).catch(() => undefined);
}

// Registers a keeper; answers the function that removes it.
export function keepOnClose(keeper: CloseKeeper): () => void {
  keepers.add(keeper);
  guarded ??= guard().catch((err: unknown) => console.error('[pencere] kapanış koruması kurulamadı:', err));
  return () => keepers.delete(keeper);
}

// The main window's start-up: the host asks this page before the main window closes, whatever it keeps, and
// `others` has every other window save what it holds and answers what they could not save.
export function endWorkOnClose(others: () => Promise<string[]>): void {
  othersUnsaved = others;
  guarded ??= guard().catch((err: unknown) => console.error('[pencere] kapanış koruması kurulamadı:', err));
}

// Saves what every keeper holds now (within CLOSE_SAVE_MS) and answers what is still unsaved, a line each.
export async function saveKept(): Promise<string[]> {
  await saveAll();
  return unsaved();
}

// Closes this page's window after saving what can be saved, without asking (its user let the unsaved text go, or
// the window's data belongs to a user who has left).
export async function closeWithoutAsking(): Promise<void> {
  withoutAsking = true;
  await saveAll();
  await closeWindow();
}

export function resetClosingForTests(): void {
  keepers.clear();
  guarded = null;
  closing = null;
  othersUnsaved = null;
  withoutAsking = false;
  lastInput = -Infinity;
  window.removeEventListener('beforeunload', onBeforeUnload);
  for (const type of ['keydown', 'input', 'paste']) document.removeEventListener(type, noteInput, true);
}
