// Where the caret stands in the notes area, by text position, so that a note put in from outside the typing (another
// window's save taken in, a merge) leaves the caret where the clinician was typing. A position counts the
// characters of the area's text nodes before the caret, a line break (<br>) as one.

// The text the positions count.
export function areaText(area: Node): string {
  let text = '';
  const walker = document.createTreeWalker(area, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.nodeType === Node.TEXT_NODE) text += (n as Text).data;
    else if (n.nodeName === 'BR') text += '\n';
  }
  return text;
}

// The caret's position when it stands in the area (the area focused), else null.
export function caretIn(area: HTMLElement): number | null {
  const selection = document.getSelection();
  if (document.activeElement !== area || !selection || selection.rangeCount === 0) return null;
  const { focusNode, focusOffset } = selection;
  if (!focusNode || !area.contains(focusNode)) return null;
  const before = document.createRange();
  before.setStart(area, 0);
  before.setEnd(focusNode, focusOffset);
  return areaText(before.cloneContents()).length;
}

// Puts the caret at a position of the area (its end past the last one); at the end of a text rather than the start
// of the next one, where typing goes on the same line.
export function placeCaret(area: HTMLElement, position: number): void {
  const selection = document.getSelection();
  if (!selection) return;
  const range = document.createRange();
  let left = position;
  let placed = false;
  const walker = document.createTreeWalker(area, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
  for (let n = walker.nextNode(); n && !placed; n = walker.nextNode()) {
    if (n.nodeType === Node.TEXT_NODE) {
      const length = (n as Text).data.length;
      if (left <= length) {
        range.setStart(n, left);
        placed = true;
      } else left -= length;
    } else if (n.nodeName === 'BR') {
      if (left === 0) {
        range.setStartBefore(n);
        placed = true;
      } else left -= 1;
    }
  }
  if (!placed) {
    range.selectNodeContents(area);
    range.collapse(false);
  }
  range.collapse(true);
  selection.removeAllRanges();
  selection.addRange(range);
}

// The index of `needle` in `text` nearest to `near`, or -1.
function nearest(text: string, needle: string, near: number): number {
  let best = -1;
  for (let i = text.indexOf(needle); i >= 0; i = text.indexOf(needle, i + 1)) {
    if (best < 0 || Math.abs(i - near) < Math.abs(best - near)) best = i;
    if (i > near) break;
  }
  return best;
}

// How much text on each side of the caret must be found again, longest first.
const CONTEXTS = [32, 16, 8, 4];

// The caret's position in `after` for one at `at` in `before`: between the same words as before, wherever the change
// moved them (found by the text on both sides of it, then on one side); where those words are gone, at the end of
// what replaced them.
export function caretAfter(before: string, after: string, at: number): number {
  for (const k of CONTEXTS) {
    const left = before.slice(Math.max(0, at - k), at);
    const right = before.slice(at, at + k);
    for (const [needle, offset] of [
      [left + right, left.length],
      [left, left.length],
      [right, 0],
    ] as const) {
      if (needle.length < Math.min(k, before.length)) continue;
      const found = nearest(after, needle, at - left.length);
      if (found >= 0) return found + offset;
    }
  }
  let head = 0;
  while (head < before.length && head < after.length && before[head] === after[head]) head++;
  if (at <= head) return at;
  let tail = 0;
  while (
    tail < before.length - head &&
    tail < after.length - head &&
    before[before.length - 1 - tail] === after[after.length - 1 - tail]
  )
    tail++;
  if (before.length - at <= tail) return after.length - (before.length - at);
  return after.length - tail;
}
