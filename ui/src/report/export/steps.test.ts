import { describe, expect, it } from 'vitest';
import { isCancel } from './progress';
import { cloneInSteps, outerHtmlInSteps, type Steps } from './steps';

// A report's shape: a head and a list beside the patients' sections, one section deeper than the others, texts
// and values a writer escapes, raw text, a comment, markup of another namespace inside and outside a part.
const TREE = `
<header class="export-head"><h1 data-mask-apart="">Rapor &amp; "özet" &lt;b&gt;</h1><!-- baş --></header>
<style>.a > b { content: "<&>"; }</style>
<main class="export-main">
  metin&nbsp;önce
  <nav><a href="#h-1" title='"tırnak" &amp; <açı>'>Hasta 1</a></nav>
  <div class="patients">
    <section class="patient" id="h-1"><p>Ateş 38,5 &lt; 39</p><svg viewBox="0 0 10 10"><path d="M0 0L10 10"/></svg></section>
    arada <b>kalın</b>
    <section class="patient" id="h-2"><textarea>&lt;/textarea&gt;</textarea><br><img alt="x"></section>
    <div class="deep"><section class="patient" id="h-3"><template><i>şablon</i></template>son</section></div>
  </div>
  <svg><g><text>dış &amp; svg</text></g></svg>
</main>
<footer>Üretildi: 12.03.2026 · Helvo</footer>`;

function tree(): { root: Element; parts: Element[] } {
  const root = document.createElement('div');
  root.className = 'printable-report';
  root.setAttribute('data-x', 'a"b');
  root.innerHTML = TREE;
  return { root, parts: [...root.querySelectorAll('section.patient')] };
}

// A clock that moves a step's time on with every look, so that each part gets a step of its own.
function steps(signal?: AbortSignal): Steps & { betweens: number } {
  let t = 0;
  const s = {
    betweens: 0,
    between: async () => {
      s.betweens++;
    },
    now: () => (t += 60),
    signal,
  };
  return s;
}

describe('a tree in steps', () => {
  it.each([
    ['every section', (parts: Element[]) => parts],
    ['no part', () => []],
    ['the root itself', (_: Element[], root: Element) => [root]],
    ['a part outside the tree', () => [document.createElement('section')]],
  ])('writes and copies the tree as the single call does, with %s as parts', async (_, pick) => {
    const { root, parts } = tree();
    const chosen = pick(parts, root);
    const s = steps();
    expect(await outerHtmlInSteps(root, chosen, s)).toBe(root.outerHTML);
    const copy = await cloneInSteps(root, chosen, s);
    expect(copy.outerHTML).toBe(root.outerHTML);
    expect(copy.isEqualNode(root)).toBe(true);
    expect(copy).not.toBe(root);
    expect(copy.querySelector('template')?.innerHTML).toBe('<i>şablon</i>');
    if (chosen === parts) expect(s.betweens).toBeGreaterThanOrEqual(2 * parts.length - 2);
  });

  it('stops at the next step when cancelled', async () => {
    const { root, parts } = tree();
    const controller = new AbortController();
    const s = steps(controller.signal);
    s.between = async () => controller.abort();
    for (const run of [() => outerHtmlInSteps(root, parts, s), () => cloneInSteps(root, parts, s)]) {
      const err = await run().catch((e: unknown) => e);
      expect(isCancel(err)).toBe(true);
    }
  });
});
