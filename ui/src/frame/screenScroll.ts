// The screens of the main window share one scrolling area. Each screen keeps its own place in it: a screen that
// stays mounted while hidden comes back where it was left, any other screen opens at its top.

import { useCallback, useLayoutEffect, useRef } from 'react';

export function useScreenScroll(screen: string, keptMounted: (screen: string) => boolean) {
  const area = useRef<HTMLElement>(null);
  const offsets = useRef(new Map<string, number>());
  const shown = useRef(screen);

  useLayoutEffect(() => {
    shown.current = screen;
    if (area.current) area.current.scrollTop = keptMounted(screen) ? (offsets.current.get(screen) ?? 0) : 0;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a place is restored when the screen changes, not when the list of kept tools does
  }, [screen]);

  const onScroll = useCallback(() => {
    if (area.current) offsets.current.set(shown.current, area.current.scrollTop);
  }, []);

  return { ref: area, onScroll };
}
