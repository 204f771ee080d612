// Renders a React element where nobody sees it (a stage 1,280 px wide, 10,000 px to the left) and answers a copy of
// the printable root, detached from the page, to be masked and written out, once every part of it is drawn: no part
// pending (deferred cards, code loaded on demand, charts that measure themselves, records read afterwards; see
// core/completion) and nothing marked busy. How long that takes depends on the machine, so there is no fixed wait;
// a report that stops getting any further fails with its error, and nothing is written. The stage goes in every
// case.

import { createElement, type ReactElement } from 'react';
import { createRoot } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { CompletionProvider, completionTracker } from '../../core/completion';
import { PRINTABLE_ROOT_CLASS } from './PrintableReport';

export const STAGE_WIDTH = 1280;
export const TEXT_RENDER_FAILED = 'Rapor görünümü oluşturulamadı.';
export const TEXT_RENDER_INCOMPLETE = 'Rapor görünümü tamamlanamadı; hiçbir dosya yazılmadı. Yeniden deneyin.';
// How long drawing may go without a part finishing before the export gives up.
export const STALL_MS = 60_000;

export interface Waits {
  frame(): Promise<void>;
  // The time now, in milliseconds (for the stall limit).
  now(): number;
}

export const browserWaits: Waits = {
  // A display frame, then the tasks queued behind it (React draws deferred parts in tasks of its own). A window that
  // is hidden draws no frames: there a tenth of a second stands in for one.
  frame: () =>
    new Promise<void>((resolve) => {
      const instead = setTimeout(resolve, 100);
      if (typeof requestAnimationFrame === 'function')
        requestAnimationFrame(() => {
          clearTimeout(instead);
          setTimeout(resolve);
        });
    }),
  now: () => performance.now(),
};

export async function renderOffscreen(
  element: ReactElement,
  waits: Waits = browserWaits,
  stallMs: number = STALL_MS,
): Promise<Element> {
  const stage = document.createElement('div');
  stage.setAttribute('aria-hidden', 'true');
  stage.style.cssText = `position:fixed;left:-10000px;top:0;width:${STAGE_WIDTH}px;visibility:hidden;pointer-events:none;`;
  document.body.appendChild(stage);
  const root = createRoot(stage);
  const tracker = completionTracker();
  try {
    flushSync(() => root.render(createElement(CompletionProvider, { tracker, children: element })));
    // Whole when, a frame apart, nothing was pending twice running: one part finishing may start another in the
    // same commit, never after it.
    let whole = 0;
    let last = -1;
    let since = waits.now();
    while (whole < 2) {
      await waits.frame();
      if (tracker.failure() !== undefined) throw new Error(TEXT_RENDER_INCOMPLETE);
      const pending = tracker.pending() + stage.querySelectorAll('[aria-busy="true"]').length;
      whole = pending === 0 ? whole + 1 : 0;
      if (pending !== last) {
        last = pending;
        since = waits.now();
      } else if (pending > 0 && waits.now() - since > stallMs) {
        throw new Error(TEXT_RENDER_INCOMPLETE);
      }
    }
    const printable = stage.querySelector(`.${PRINTABLE_ROOT_CLASS}`);
    if (!printable) throw new Error(TEXT_RENDER_FAILED);
    return printable.cloneNode(true) as Element;
  } finally {
    root.unmount();
    stage.remove();
  }
}
