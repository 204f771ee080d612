// The data-protection notice as a start-up notice: shown once to a signed-in user who has not acknowledged the
// current version; closing it stores the version.

import { createStore, useStore } from '../core/store';
import { accountStore, acknowledgeKvkkNotice, kvkkNoticeAcknowledged } from './accountStore';
import { KvkkNoticeDialog } from './KvkkNotice';

const shown = createStore<{ userId: string | null }>({ userId: null });
let done: (() => void) | null = null;

export function kvkkStartupNotice(): Promise<void> {
  const userId = accountStore.getState().user?.id;
  if (!userId || kvkkNoticeAcknowledged(userId)) return Promise.resolve();
  return new Promise((resolve) => {
    done = resolve;
    shown.setState({ userId });
  });
}

export function KvkkStartupOverlay() {
  const userId = useStore(shown, (s) => s.userId);
  return (
    <KvkkNoticeDialog
      open={userId !== null}
      onClose={() => {
        if (userId) acknowledgeKvkkNotice(userId);
        shown.setState({ userId: null });
        done?.();
        done = null;
      }}
    />
  );
}
