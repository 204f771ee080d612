// Printing a report window: the whole report of the patient on screen, every section and fold open (the print
// styles in report.css leave out the list and the toolbars). While the page prints `printingStore` is on, so that
// sections closed by hand draw their bodies, and the folds closed at that moment are opened, then closed again.

import { useEffect, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import { createStore, useStore } from '../core/store';

export const printingStore = createStore<{ printing: boolean }>({ printing: false });

export function usePrinting(): boolean {
  return useStore(printingStore, (s) => s.printing);
}

export function useOpenForPrint(root: RefObject<HTMLElement | null>, on: boolean): void {
  useEffect(() => {
    if (!on) return;
    const opened: HTMLDetailsElement[] = [];
    const before = () => {
      // drawn before the page is laid out for paper
      flushSync(() => printingStore.setState({ printing: true }));
      // (kept with those of an earlier call that had no "afterprint" yet)
      for (const d of root.current?.querySelectorAll<HTMLDetailsElement>('details:not([open])') ?? []) {
        d.open = true;
        opened.push(d);
      }
    };
    const after = () => {
      for (const d of opened.splice(0)) d.open = false;
      printingStore.setState({ printing: false });
    };
    window.addEventListener('beforeprint', before);
    window.addEventListener('afterprint', after);
    return () => {
      window.removeEventListener('beforeprint', before);
      window.removeEventListener('afterprint', after);
      after();
    };
  }, [root, on]);
}
