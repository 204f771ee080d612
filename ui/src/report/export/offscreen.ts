// Renders a React element where nobody sees it (a stage 1,280 px wide, 10,000 px to the left), lets it lay out
// for two display frames and 350 ms more (charts measure themselves), and answers a copy of the printable root,
// detached from the page, to be masked and written out. The stage goes in every case.

import type { ReactElement } from 'react';
import { createRoot } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { PRINTABLE_ROOT_CLASS } from './PrintableReport';

export const STAGE_WIDTH = 1280;
export const SETTLE_MS = 350;
export const TEXT_RENDER_FAILED = 'Rapor görünümü oluşturulamadı.';

export interface Waits {
  frame(): Promise<void>;
  sleep(ms: number): Promise<void>;
}

export const browserWaits: Waits = {
  frame: () => new Promise((r) => requestAnimationFrame(() => r())),
  sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
};

export async function renderOffscreen(element: ReactElement, waits: Waits = browserWaits): Promise<Element> {
  const stage = document.createElement('div');
  stage.setAttribute('aria-hidden', 'true');
  stage.style.cssText = `position:fixed;left:-10000px;top:0;width:${STAGE_WIDTH}px;visibility:hidden;pointer-events:none;`;
  document.body.appendChild(stage);
  const root = createRoot(stage);
  try {
    flushSync(() => root.render(element));
    await waits.frame();
    await waits.frame();
    await waits.sleep(SETTLE_MS);
    const printable = stage.querySelector(`.${PRINTABLE_ROOT_CLASS}`);
    if (!printable) throw new Error(TEXT_RENDER_FAILED);
    return printable.cloneNode(true) as Element;
  } finally {
    root.unmount();
    stage.remove();
  }
}
