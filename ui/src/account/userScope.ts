// Whose data the page holds. The program keeps one current user (`set_current_user`): every reader and writer of
// user data in the program goes to that user's folder. On every change of the signed-in user (sign-in, sign-out,
// "Hesap Değiştir", an offline session that falls back to the sign-in screen) the page, in this order:
//   1. empties at once each part that holds the previous user's data (`reset`), so nothing of theirs is drawn for
//      the next one;
//   2. lets each part finish what belongs to the previous user while the program still points at their folder
//      (`leave`: notes saved, report windows closed, the HBYS session and consultation tracking ended);
//   3. tells the program the new user;
//   4. has each part load the new user's data (`load`) once the program points at their folder.
// Signing out runs step 2 first, before the account changes (`leaveUser`), while the previous user's screens are
// still up; the change then finds nothing left to finish. Before that, each part may keep the user (`mayLeave`: a
// note that could not be saved, which the user chose to keep working on): then nothing finishes and the sign-out
// does not happen.
//
// Threading: the page's one thread. Changes are worked through one after another; a part's `leave` must end by
// itself (a time limit of its own where it waits for something).

import { errorText, invokeCommand } from '../core/invokeCommand';
import { createStore } from '../core/store';
import { accountHooks, accountStore } from './accountStore';

export interface UserScopedPart {
  name: string;
  // Forgets the previous user's data (`previous` is null when nobody was signed in); synchronous.
  reset?(previous: string | null): void;
  // Before a sign-out: false keeps the user signed in (their user was asked and chose to keep working).
  mayLeave?(userId: string): Promise<boolean>;
  // Finishes what belongs to the user who leaves, while the program still serves that user.
  leave?(userId: string): Promise<unknown>;
  // Loads a user's data once the program serves that user.
  load?(userId: string): unknown;
}

export interface UserScopeState {
  // The signed-in user the page follows.
  userId: string | null;
  // The user whose data the program serves and the page has asked for: the signed-in one once the change is
  // through, null while it is under way or while nobody is signed in.
  readyFor: string | null;
}

export const userScopeStore = createStore<UserScopeState>({ userId: null, readyFor: null });

// The program's refusal to serve a user (its answer to `set_current_user`): the page then holds no user's data and
// shows why, with a way on (try again, sign out), until the next try.
export interface UserScopeRefusal {
  userId: string | null;
  error: string | null;
}
export const userScopeRefusal = createStore<UserScopeRefusal>({ userId: null, error: null });

const parts = new Set<UserScopedPart>();
// The user the program was last told; undefined until the page first tells it.
let told: string | null | undefined;
// The user whose parts have already finished (signing out runs them before the account changes).
let leftFor: string | null = null;
let chain: Promise<void> = Promise.resolve();

const signedIn = () => accountStore.getState().user?.id ?? null;

// Whether the program serves `userId` and the page follows that user: a part's data may be read and written.
export function scopeReady(userId: string | null = signedIn()): boolean {
  return userId !== null && userScopeStore.getState().readyFor === userId && signedIn() === userId;
}

function each(step: (part: UserScopedPart) => unknown): void {
  for (const part of [...parts]) {
    try {
      const done = step(part);
      if (done instanceof Promise) done.catch((err) => console.error(`[kullanıcı] ${part.name}:`, err));
    } catch (err) {
      console.error(`[kullanıcı] ${part.name}:`, err);
    }
  }
}

// Adds a part; when the program already serves the signed-in user, the part loads at once. Answers the function
// that removes it.
export function userScoped(part: UserScopedPart): () => void {
  parts.add(part);
  const user = signedIn();
  if (user !== null && scopeReady(user)) each((p) => (p === part ? p.load?.(user) : undefined));
  return () => parts.delete(part);
}

// How long the change of user waits for one part to finish (an engine that does not answer).
export const LEAVE_LIMIT_MS = 8000;

// The parts finish side by side: a slow engine closing the hospital session does not hold up saving a note.
async function runLeave(userId: string): Promise<void> {
  leftFor = userId;
  await Promise.all(
    [...parts].map(async (part) => {
      if (!part.leave) return;
      let timer: ReturnType<typeof setTimeout> | undefined;
      const limit = new Promise<'late'>((resolve) => (timer = setTimeout(() => resolve('late'), LEAVE_LIMIT_MS)));
      try {
        const outcome = await Promise.race([part.leave(userId), limit]);
        if (outcome === 'late') console.warn(`[kullanıcı] ${part.name} zamanında kapanmadı`);
      } catch (err) {
        console.error(`[kullanıcı] ${part.name} kapatılamadı:`, err);
      } finally {
        clearTimeout(timer);
      }
    }),
  );
}

async function settle(): Promise<void> {
  const target = signedIn();
  if (typeof told === 'string' && told !== target && leftFor !== told) await runLeave(told);
  if (told !== target) {
    userScopeRefusal.setState({ userId: null, error: null });
    try {
      await invokeCommand('set_current_user', { userId: target });
    } catch (err) {
      // Only an id that cannot be a folder name is refused: the page then holds no user's data, and says so.
      console.error('[kullanıcı] program kullanıcıya geçirilemedi:', err);
      userScopeRefusal.setState({ userId: target, error: errorText(err) });
      return;
    }
    told = target;
  }
  // Nobody leaves now (also when a user who signed out comes back): that user's parts run again.
  leftFor = null;
  if (target === null || signedIn() !== target || userScopeStore.getState().readyFor === target) return;
  userScopeStore.setState({ readyFor: target });
  each((p) => p.load?.(target));
}

// Brings the program to the signed-in user (finishing the previous user's parts first) and answers the user it
// then serves; a change of user in the meantime is worked through as well.
export function settleProgramUser(): Promise<string | null | undefined> {
  chain = chain.then(settle);
  return chain.then(() => told);
}

// A sign-in that keeps its session on this device, before the account holds the user: the program serves the user
// first (it keeps a session only for the user it serves). Nothing of the user loads yet; that follows the account,
// which finds the program told already. Should the sign-in not go through, the next settling tells the program
// nobody again, with nothing of the user's to finish. Answers the user the program then serves (not this one when
// it refuses the id: the sign-in then goes on unremembered, and the account's change shows the refusal).
export function serveBeforeSignIn(userId: string): Promise<string | null | undefined> {
  chain = chain.then(async () => {
    if (signedIn() !== null || told === userId) return;
    if (typeof told === 'string' && leftFor !== told) await runLeave(told);
    try {
      await invokeCommand('set_current_user', { userId });
    } catch (err) {
      console.warn('[kullanıcı] program kullanıcıya geçirilemedi:', errorText(err));
      return;
    }
    told = userId;
    leftFor = userId;
  });
  return chain.then(() => told);
}

// Finishes the signed-in user's parts now, before signing out; false when a part keeps the user (nothing finished).
export function leaveUser(): Promise<boolean> {
  let leaving = true;
  chain = chain.then(async () => {
    if (typeof told !== 'string' || leftFor === told) return;
    for (const part of [...parts]) {
      const may = await Promise.resolve(part.mayLeave?.(told) ?? true).catch((err: unknown) => {
        console.error(`[kullanıcı] ${part.name}:`, err);
        return true;
      });
      if (!may) {
        leaving = false;
        return;
      }
    }
    await runLeave(told);
  });
  return chain.then(() => leaving);
}

function follow(next: string | null): void {
  const previous = userScopeStore.getState().userId;
  if (next === previous) return;
  userScopeStore.setState({ userId: next, readyFor: null });
  each((p) => p.reset?.(previous));
  void settleProgramUser();
}

let stop: (() => void) | null = null;

// The main window's start-up: follows the signed-in user from now on.
export function startUserScope(): void {
  if (stop) return;
  accountHooks.beforeSignOut = leaveUser;
  stop = accountStore.subscribe((s) => follow(s.user?.id ?? null));
  follow(signedIn());
}

export function resetUserScopeForTests(): void {
  stop?.();
  stop = null;
  parts.clear();
  told = undefined;
  leftFor = null;
  chain = Promise.resolve();
  delete accountHooks.beforeSignOut;
  userScopeStore.setState({ userId: null, readyFor: null });
  userScopeRefusal.setState({ userId: null, error: null });
}

// Tests: `userId` is signed in and the program serves that user.
export function serveUserForTests(userId: string): void {
  if (accountStore.getState().user?.id !== userId) {
    accountStore.setState({
      user: { id: userId, email: `${userId}@hastane.test`, firstName: 'Deneme', lastName: 'Hekim' },
    });
  }
  told = userId;
  leftFor = null;
  userScopeStore.setState({ userId, readyFor: userId });
}
