// Parts of a page that are drawn after their first render (a deferred value, code loaded on demand, a box that
// measures itself, a record read afterwards) say so while they wait, through `usePendingPart`. Whoever copies a
// page as it is drawn (the report export) renders it under a `CompletionProvider` and waits until nothing is
// pending, instead of guessing how long drawing takes on this machine. Without a provider the hook does nothing.
//
// Threading: everything here runs on the page's one thread; a part is counted from the commit that draws it pending
// to the commit that draws it whole (layout effects), so a part that hands over to others in one commit never
// leaves the count at zero in between.

import { createContext, useContext, useLayoutEffect, type ReactNode } from 'react';

export interface CompletionTracker {
  // Counts one pending part; the answer ends it (once).
  add(): () => void;
  pending(): number;
  // A part that can never be drawn (its code failed to load): the waiter fails at once instead of timing out.
  fail(reason: unknown): void;
  failure(): unknown;
}

export function completionTracker(): CompletionTracker {
  let count = 0;
  let failed: unknown = undefined;
  return {
    add() {
      count++;
      let ended = false;
      return () => {
        if (!ended) {
          ended = true;
          count--;
        }
      };
    },
    pending: () => count,
    fail(reason) {
      failed ??= reason ?? new Error('failed');
    },
    failure: () => failed,
  };
}

const TrackerContext = createContext<CompletionTracker | null>(null);

export function CompletionProvider({ tracker, children }: { tracker: CompletionTracker; children: ReactNode }) {
  return <TrackerContext.Provider value={tracker}>{children}</TrackerContext.Provider>;
}

// Counts this part as pending for as long as `pending` is true (and it is drawn).
export function usePendingPart(pending: boolean): void {
  const tracker = useContext(TrackerContext);
  useLayoutEffect(() => {
    if (!tracker || !pending) return;
    return tracker.add();
  }, [tracker, pending]);
}

// The tracker the part is drawn under, for parts that report a failure.
export function useCompletionTracker(): CompletionTracker | null {
  return useContext(TrackerContext);
}
