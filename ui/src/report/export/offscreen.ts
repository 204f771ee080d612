// Renders a React element where nobody sees it (a stage 1,280 px wide, 10,000 px to the left) and answers a copy of
// the printable root, detached from the page, to be masked and written out, once every part of it is drawn: no part
// pending (deferred cards, code loaded on demand, charts that measure themselves, records read afterwards; see
// core/completion) and nothing marked busy. How long that takes depends on the machine, so there is no fixed wait;
// a report that stops getting any further fails with its error, and nothing is written. The stage goes in every
// case.
//
// A long report is drawn in steps (`DrawSteps`): a few patients at a time, each step as a transition, which React
// draws in slices with the window's own work (a click, a repaint) between them; inside a transition a deferred part
// takes its final value at once, so it is drawn once, not again behind each step. Each step says how far drawing
// has come, and a cancel stops at once (the stage goes, the rest is never drawn).

import { createElement, startTransition, useLayoutEffect, type ReactElement, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { CompletionProvider, completionTracker } from '../../core/completion';
import { PRINTABLE_ROOT_CLASS } from './PrintableReport';
import { cancelled, throwIfCancelled } from './progress';
import { cloneInSteps } from './steps';

export const STAGE_WIDTH = 1280;
export const TEXT_RENDER_FAILED = 'Rapor görünümü oluşturulamadı.';
export const TEXT_RENDER_INCOMPLETE = 'Rapor görünümü tamamlanamadı; hiçbir dosya yazılmadı. Yeniden deneyin.';
// How long drawing may go without a part finishing before the export gives up.
export const STALL_MS = 60_000;

export interface Waits {
  frame(): Promise<void>;
  // Lets the window do its own work (input, painting) before going on.
  task?(): Promise<void>;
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
  // a message to itself: unlike a timer it is not held back for 4 ms when one task follows another
  task: () =>
    new Promise<void>((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(null);
    }),
  now: () => performance.now(),
};

// About how long one step of drawing takes: often enough a new count for the clinician, few enough commits.
export const STEP_MS = 250;

export interface DrawSteps {
  // The element with its first `count` parts drawn.
  make(count: number): ReactElement;
  total: number;
  onProgress?(drawn: number, total: number): void;
  signal?: AbortSignal;
  // The parts' elements in the drawing (a selector), when its copy is to be taken a part at a time.
  parts?: string;
}

// About how long one step of taking a drawing apart takes.
const TAKE_DOWN_MS = 50;

// Says when the report drawn up to `count` has been committed.
function Committed({
  count,
  onCommit,
  children,
}: {
  count: number;
  onCommit: (n: number) => void;
  children: ReactNode;
}) {
  useLayoutEffect(() => onCommit(count), [count, onCommit]);
  return children;
}

export async function renderOffscreen(
  element: ReactElement | DrawSteps,
  waits: Waits = browserWaits,
  stallMs: number = STALL_MS,
): Promise<Element> {
  const steps: DrawSteps = 'make' in element ? element : { make: () => element, total: 0 };
  throwIfCancelled(steps.signal);
  const stage = document.createElement('div');
  stage.setAttribute('aria-hidden', 'true');
  stage.style.cssText = `position:fixed;left:-10000px;top:0;width:${STAGE_WIDTH}px;visibility:hidden;pointer-events:none;`;
  document.body.appendChild(stage);
  const root = createRoot(stage);
  const tracker = completionTracker();
  let committed = -1;
  let wake: (() => void) | null = null;
  const onCommit = (n: number) => {
    committed = n;
    wake?.();
  };
  const stopped = new Promise<never>((_, reject) =>
    steps.signal?.addEventListener('abort', () => reject(cancelled()), { once: true }),
  );
  stopped.catch(() => undefined);
  // Draws the first `count` parts as a transition and waits until they are committed (or the export is cancelled,
  // or the step is never committed: a part that waits for ever fails the copy as a stalled one does).
  const draw = async (count: number, cancellable = true) => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stalled = new Promise<never>((_, reject) => {
      if (Number.isFinite(stallMs)) timer = setTimeout(() => reject(new Error(TEXT_RENDER_INCOMPLETE)), stallMs);
    });
    stalled.catch(() => undefined);
    startTransition(() =>
      root.render(
        createElement(CompletionProvider, {
          tracker,
          children: createElement(Committed, { count, onCommit, children: steps.make(count) }),
        }),
      ),
    );
    try {
      while (committed !== count) {
        const woken = new Promise<void>((resolve) => (wake = resolve));
        await Promise.race(cancellable ? [woken, stopped, stalled] : [woken, stalled]);
        if (cancellable) throwIfCancelled(steps.signal);
      }
    } finally {
      clearTimeout(timer);
    }
  };
  // parts pending, and (only when none is) parts marked busy: looking through the whole stage is not free
  const pending = () => tracker.pending() || stage.querySelectorAll('[aria-busy="true"]').length;
  // Taking a long drawing apart at once holds the window as long as drawing a good part of it did: once the stage
  // has left the page, it goes as it came, a few parts at a time.
  let drawn = 0;
  const takeDown = async () => {
    try {
      let size = 1;
      while (drawn > 1) {
        await (waits.task ?? waits.frame)();
        const started = waits.now();
        const next = Math.max(0, drawn - size);
        await draw(next, false);
        size = Math.max(
          1,
          Math.min(50, Math.round(((drawn - next) * TAKE_DOWN_MS) / Math.max(waits.now() - started, 1))),
        );
        drawn = next;
      }
    } catch {
      // a step that is never committed: the rest goes at once
    } finally {
      root.unmount();
    }
  };
  try {
    // the parts in steps, each step as many as the last one showed fit in a step's time
    drawn = Math.min(1, steps.total);
    let size = 1;
    await draw(drawn);
    steps.onProgress?.(drawn, steps.total);
    while (drawn < steps.total) {
      const started = waits.now();
      await (waits.task ?? waits.frame)();
      throwIfCancelled(steps.signal);
      const next = Math.min(steps.total, drawn + size);
      await draw(next);
      const took = waits.now() - started;
      size = Math.max(1, Math.min(25, Math.round(((next - drawn) * STEP_MS) / Math.max(took, 1))));
      drawn = next;
      steps.onProgress?.(drawn, steps.total);
    }
    // Whole when, a frame apart, nothing was pending twice running: one part finishing may start another in the
    // same commit, never after it.
    let whole = 0;
    let last = -1;
    let since = waits.now();
    while (whole < 2) {
      await waits.frame();
      throwIfCancelled(steps.signal);
      if (tracker.failure() !== undefined) throw new Error(TEXT_RENDER_INCOMPLETE);
      const now = pending();
      whole = now === 0 ? whole + 1 : 0;
      if (now !== last) {
        last = now;
        since = waits.now();
      } else if (now > 0 && waits.now() - since > stallMs) {
        throw new Error(TEXT_RENDER_INCOMPLETE);
      }
    }
    const printable = stage.querySelector(`.${PRINTABLE_ROOT_CLASS}`);
    if (!printable) throw new Error(TEXT_RENDER_FAILED);
    // a long copy is taken a part at a time too
    return steps.parts
      ? await cloneInSteps(printable, [...printable.querySelectorAll(steps.parts)], {
          between: waits.task ?? waits.frame,
          now: waits.now,
          signal: steps.signal,
        })
      : (printable.cloneNode(true) as Element);
  } finally {
    // the stage leaves the page now; the export goes on (or stops) while its drawing is taken apart
    stage.remove();
    setTimeout(() => void takeDown());
  }
}
