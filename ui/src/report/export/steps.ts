// Work on a long report's tree in steps the window can answer between: a copy of the tree and its HTML, taken a
// part (one patient's section) at a time. Each answers what the single call would (`cloneNode(true)`, `outerHTML`),
// only spread over steps of about `STEP_MS`; a cancel stops at the next step.

import { throwIfCancelled } from './progress';

export interface Steps {
  // the window's own work between two steps
  between(): Promise<void>;
  // the time now, in milliseconds
  now(): number;
  signal?: AbortSignal;
}

// About how long one step takes: short enough that a click or a repaint waits for no more than that.
export const STEP_MS = 50;

// Waits for the window when a step's time is used up.
export function pacer(steps: Steps, ms: number = STEP_MS): () => Promise<void> {
  let since = steps.now();
  return async () => {
    if (steps.now() - since < ms) return;
    await steps.between();
    throwIfCancelled(steps.signal);
    since = steps.now();
  };
}

// The elements of `root` that hold one of `parts` (root included when it does); the others are taken whole.
function holdersOf(root: Element, parts: Set<Element>): Set<Element> {
  const holders = new Set<Element>();
  for (const part of parts) {
    if (part === root || !root.contains(part)) continue;
    for (let e = part.parentElement; e && !holders.has(e); e = e.parentElement) {
      holders.add(e);
      if (e === root) break;
    }
  }
  return holders;
}

const isElement = (n: Node): n is Element => n.nodeType === Node.ELEMENT_NODE;

// A deep copy of `root`, each of `parts` copied in a step of its own (or with others while the step's time lasts).
export async function cloneInSteps(root: Element, parts: Element[], steps: Steps): Promise<Element> {
  const partSet = new Set(parts);
  const holders = holdersOf(root, partSet);
  const pace = pacer(steps);
  const copy = async (el: Element): Promise<Element> => {
    if (!holders.has(el)) {
      const whole = el.cloneNode(true) as Element;
      await pace();
      return whole;
    }
    const shell = el.cloneNode(false) as Element;
    for (let c = el.firstChild; c; c = c.nextSibling)
      shell.appendChild(isElement(c) ? await copy(c) : c.cloneNode(true));
    return shell;
  };
  return copy(root);
}

// `root.outerHTML`, each of `parts` written out in a step of its own (or with others while the step's time lasts).
export async function outerHtmlInSteps(root: Element, parts: Element[], steps: Steps): Promise<string> {
  const partSet = new Set(parts);
  const holders = holdersOf(root, partSet);
  const pace = pacer(steps);
  const out: string[] = [];
  const write = async (el: Element): Promise<void> => {
    if (!holders.has(el)) {
      out.push(el.outerHTML);
      await pace();
      return;
    }
    // the element's own tags as it writes them, its children between them
    const tags = (el.cloneNode(false) as Element).outerHTML;
    const close = `</${el.localName}>`;
    if (!tags.endsWith(close)) {
      out.push(el.outerHTML);
      return;
    }
    out.push(tags.slice(0, tags.length - close.length));
    // the children that hold no part, written together as the element writes its children
    let run: Node[] = [];
    const flush = () => {
      if (!run.length) return;
      const shell = el.cloneNode(false) as Element;
      for (const n of run) shell.appendChild(n.cloneNode(true));
      out.push(shell.innerHTML);
      run = [];
    };
    for (let c = el.firstChild; c; c = c.nextSibling) {
      if (isElement(c) && (partSet.has(c) || holders.has(c))) {
        flush();
        await write(c);
      } else run.push(c);
    }
    flush();
    out.push(close);
  };
  await write(root);
  return out.join('');
}
