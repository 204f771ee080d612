// Notices shown one after another once the frame is up: the relocation check, then the notices later parts add
// (post-update notes, the data-protection notice). They wait while a key dialog is open.

import { invokeCommand } from '../core/invokeCommand';
import { storageKeys } from '../core/storageKeys';
import { keyDialogState } from './slots';

export type StartupNotice = () => Promise<void>;

// Later notices are appended here, in their order.
export const startupNotices: StartupNotice[] = [];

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
  for (const notice of [relocationCheck, ...startupNotices]) {
    await keyDialogClosed();
    try {
      await notice();
    } catch (err) {
      console.warn('[notices] başlangıç bildirimi gösterilemedi:', err);
    }
  }
}
