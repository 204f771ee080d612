// Notices shown one after another once the frame is up: the relocation check, then the notices later parts add
// (post-update notes, the data-protection notice). They wait while a key dialog is open.

import { invokeCommand } from '../core/invokeCommand';
import { storageKeys } from '../core/storageKeys';
import { keyDialogState } from './slots';

export type StartupNotice = () => Promise<void>;

// The notes shown after an update come right after the relocation check; later notices (the data-protection
// notice) are appended to `startupNotices`, in their order.
export const noticeHooks: { postUpdate?: StartupNotice } = {};
export const startupNotices: StartupNotice[] = [];

const postUpdate: StartupNotice = async () => {
  await noticeHooks.postUpdate?.();
};

function dismissedThisSession(): boolean {
  try {
    return sessionStorage.getItem(storageKeys.appTranslocationDismissed) === '1';
  } catch {
    return false;
  }
}

async function relocationCheck(): Promise<void> {
  if (dismissedThisSession()) return;
  // The program is never started from a relocated copy on this platform; the answer is false, and a failure
  // counts as false, so the chain goes on.
  await invokeCommand<boolean>('check_app_translocation').catch(() => false);
}

function keyDialogClosed(): Promise<void> {
  if (!keyDialogState.getState().open) return Promise.resolve();
  return new Promise((resolve) => {
    const stop = keyDialogState.subscribe((s) => {
      if (s.open) return;
      stop();
      resolve();
    });
  });
}

export async function runStartupNotices(): Promise<void> {
  for (const notice of [relocationCheck, postUpdate, ...startupNotices]) {
    await keyDialogClosed();
    try {
      await notice();
    } catch (err) {
      console.warn('[notices] başlangıç bildirimi gösterilemedi:', err);
    }
  }
}
