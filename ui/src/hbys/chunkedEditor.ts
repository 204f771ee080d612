// The capture preview's editor: an editable block holding the text as blocks of up to 100 lines each, laid out
// without wrapping. A browser re-lays out the whole text of a text field on every keystroke (half a second for a
// 2 MB record); here a keystroke touches one block, and blocks out of view are skipped by the browser altogether.
// The page reads the text only when it needs it (after a pause in typing, before a command), never per key.
//
// The text is the blocks' texts joined by "\n". Within a block, a <br> counts as "\n", and the last newline of a
// block is not shown by the browser (it adds one more itself when the user ends a block with Enter), so it is not
// counted either; a block that ends with a newline is written with one more.

export const LINES_PER_CHUNK = 100;
// A block that editing has grown past this many lines is cut up again at the next pause.
const MAX_CHUNK_LINES = 4 * LINES_PER_CHUNK;

const BLOCKS = new Set([
  'DIV',
  'P',
  'PRE',
  'LI',
  'UL',
  'OL',
  'SECTION',
  'ARTICLE',
  'BLOCKQUOTE',
  'H1',
  'H2',
  'H3',
  'H4',
  'H5',
  'H6',
]);

// The text split into blocks of `lines` lines; joined by "\n" they give the text back.
export function splitChunks(text: string, lines = LINES_PER_CHUNK): string[] {
  const out: string[] = [];
  let start = 0;
  while (true) {
    let end = start;
    let count = 0;
    while (count < lines) {
      const nl = text.indexOf('\n', end);
      if (nl === -1) {
        out.push(text.slice(start));
        return out;
      }
      count++;
      end = nl + 1;
    }
    out.push(text.slice(start, end - 1));
    start = end;
  }
}

// What a block's run of inline content means: its last newline is the browser's own and not part of the text.
function closeRun(run: string): string {
  return run.endsWith('\n') ? run.slice(0, -1) : run;
}

// The text of the editor's content, whatever shape editing gave it: blocks nested or not, inline text directly in
// the editor, <br> elements. Each block (and each run of inline content between blocks) is one paragraph.
export function readEditorText(root: Node): string {
  const paragraphs: string[] = [];
  let run: string | null = null;
  const walk = (parent: Node) => {
    for (let n = parent.firstChild; n !== null; n = n.nextSibling) {
      if (n.nodeType === Node.TEXT_NODE) {
        run = (run ?? '') + (n as Text).data;
      } else if (n.nodeType === Node.ELEMENT_NODE) {
        const name = (n as Element).tagName;
        if (name === 'BR') {
          run = (run ?? '') + '\n';
        } else if (BLOCKS.has(name)) {
          if (run !== null) paragraphs.push(closeRun(run));
          run = null;
          // an empty block shows nothing and holds no line
          if (n.firstChild === null) continue;
          walk(n);
          if (run !== null) paragraphs.push(closeRun(run));
          run = null;
        } else {
          walk(n);
        }
      }
    }
  };
  walk(root);
  if (run !== null) paragraphs.push(closeRun(run));
  return paragraphs.join('\n');
}

function chunkNode(doc: Document, text: string, lineHeight: number): HTMLDivElement {
  const div = doc.createElement('div');
  div.textContent = text === '' || text.endsWith('\n') ? `${text}\n` : text;
  const lines = 1 + (text.match(/\n/g)?.length ?? 0);
  div.style.setProperty('contain-intrinsic-block-size', `auto ${lines * lineHeight}px`);
  return div;
}

// Where a block-structured editor stands: each child a <div> holding one text node.
function chunkText(node: ChildNode): string | null {
  if (node.nodeName !== 'DIV' || node.childNodes.length !== 1 || node.firstChild!.nodeType !== Node.TEXT_NODE)
    return null;
  return closeRun((node.firstChild as Text).data);
}

// The value the contenteditable attribute takes: plain text only where the browser knows that mode.
function editableMode(doc: Document): string {
  const probe = doc.createElement('div');
  if (!('contentEditable' in probe)) return 'true';
  try {
    probe.contentEditable = 'plaintext-only';
  } catch {
    return 'true';
  }
  return probe.contentEditable === 'plaintext-only' ? 'plaintext-only' : 'true';
}

export class ChunkedEditor {
  // Text offset where each block starts, valid while the editor has its block shape (after `read`).
  private starts: number[] = [];
  private shaped = false;

  constructor(
    readonly root: HTMLElement,
    private readonly lineHeight = 16,
  ) {
    root.setAttribute('contenteditable', editableMode(root.ownerDocument));
  }

  // Replaces the whole content. With `caret`, puts the caret at that text offset.
  setText(text: string, caret?: number): void {
    const doc = this.root.ownerDocument;
    const chunks = splitChunks(text);
    const frag = doc.createDocumentFragment();
    this.starts = [];
    let at = 0;
    for (const c of chunks) {
      this.starts.push(at);
      at += c.length + 1;
      frag.append(chunkNode(doc, c, this.lineHeight));
    }
    this.root.replaceChildren(frag);
    this.shaped = true;
    if (caret !== undefined) this.place(caret, caret);
  }

  // The current text; also notes whether the content still has the block shape. Never changes the content, so it
  // may run while the browser is about to apply an edit.
  read(): string {
    const starts: number[] = [];
    const parts: string[] = [];
    let at = 0;
    for (const node of this.root.childNodes) {
      const t = chunkText(node);
      if (t === null || (t.length > MAX_CHUNK_LINES * 8 && lineCount(t) > MAX_CHUNK_LINES)) {
        this.shaped = false;
        return readEditorText(this.root);
      }
      starts.push(at);
      parts.push(t);
      at += t.length + 1;
    }
    if (parts.length === 0) {
      this.shaped = false;
      return '';
    }
    this.starts = starts;
    this.shaped = true;
    return parts.join('\n');
  }

  // Puts the content back into the block shape when editing left it otherwise (or grew a block too large), keeping
  // the caret where it was in the text. Answers the text.
  reshape(): string {
    const text = this.read();
    if (this.shaped) return text;
    const caret = this.hasFocus() ? this.caretOffset() : null;
    this.setText(text);
    if (caret !== null) this.place(Math.min(caret, text.length), Math.min(caret, text.length));
    return text;
  }

  // Focuses the editor and selects [start, end) of its current text.
  select(start: number, end: number): void {
    this.reshape();
    this.root.focus({ preventScroll: true });
    this.place(start, end);
  }

  // Selects the whole text (the browser's own select-all stops where the blocks it laid out end).
  selectAll(): void {
    const text = this.reshape();
    this.root.focus({ preventScroll: true });
    this.place(0, text.length);
  }

  private place(start: number, end: number): void {
    const doc = this.root.ownerDocument;
    const range = doc.createRange();
    const [sn, so] = this.position(start);
    const [en, eo] = this.position(end);
    // A selection the page sets inside a block the browser has not laid out yet is not always where typing goes:
    // the blocks holding its ends are laid out like any other element from now on.
    for (const n of [sn, en]) {
      const block = n.parentNode;
      if (block instanceof HTMLElement && block.parentNode === this.root) block.style.contentVisibility = 'visible';
    }
    range.setStart(sn, so);
    range.setEnd(en, eo);
    const sel = doc.getSelection();
    sel?.removeAllRanges();
    sel?.addRange(range);
  }

  // The caret's text offset (the start of the selection), or null when the selection is not in the editor.
  caretOffset(): number | null {
    const sel = this.root.ownerDocument.getSelection();
    if (!sel || sel.rangeCount === 0) return null;
    const r = sel.getRangeAt(0);
    if (!this.root.contains(r.startContainer)) return null;
    return this.offsetAt(r.startContainer, r.startOffset);
  }

  // Whether the selection reaches over more than one block. The browser loses text when it deletes such a
  // selection into a block it skipped laying out, so these edits are made here (`replaceSelection`).
  selectionSpansBlocks(): boolean {
    const sel = this.root.ownerDocument.getSelection();
    if (!sel || sel.rangeCount === 0 || sel.isCollapsed) return false;
    const r = sel.getRangeAt(0);
    if (!this.root.contains(r.startContainer) || !this.root.contains(r.endContainer)) return false;
    const top = (n: Node): Node | null => {
      while (n.parentNode && n.parentNode !== this.root) n = n.parentNode;
      return n.parentNode === this.root ? n : null;
    };
    const a = top(r.startContainer);
    const b = top(r.endContainer);
    return a === null || b === null || a !== b;
  }

  // Whether a collapsed caret stands at the start (`backward`) or the end of a block that has a neighbour on that
  // side: deleting from there joins two blocks, which the browser gets wrong for a block it skipped laying out.
  caretAtBlockEdge(backward: boolean): boolean {
    const sel = this.root.ownerDocument.getSelection();
    if (!sel || sel.rangeCount === 0 || !sel.isCollapsed) return false;
    const r = sel.getRangeAt(0);
    let block: Node | null = r.startContainer;
    let before = r.startOffset;
    if (block === this.root) {
      const child = this.root.childNodes[backward ? r.startOffset : r.startOffset - 1];
      return backward
        ? r.startOffset > 0 && child !== undefined
        : r.startOffset < this.root.childNodes.length && child !== undefined;
    }
    if (block.nodeType === Node.TEXT_NODE) {
      for (let n = block.previousSibling; n; n = n.previousSibling) before += n.textContent?.length ?? 0;
      block = block.parentNode;
    } else {
      let count = 0;
      for (let i = 0; i < r.startOffset; i++) count += block.childNodes[i].textContent?.length ?? 0;
      before = count;
    }
    if (!block || block.parentNode !== this.root) return false;
    if (backward) return before === 0 && block.previousSibling !== null;
    return before >= closeRun(block.textContent ?? '').length && block.nextSibling !== null;
  }

  // Deletes the newline between the caret's block and the one before (`backward`) or after it.
  joinAtCaret(backward: boolean): void {
    this.read();
    const at = this.caretOffset();
    if (at === null) return;
    this.replaceRange(backward ? at - 1 : at, backward ? at : at + 1, '');
  }

  // Replaces the selection by `data` and puts the caret after it.
  replaceSelection(data: string): void {
    const sel = this.root.ownerDocument.getSelection();
    if (!sel || sel.rangeCount === 0) return;
    const r = sel.getRangeAt(0);
    this.read();
    const start = this.offsetAt(r.startContainer, r.startOffset);
    this.replaceRange(start, Math.max(start, this.offsetAt(r.endContainer, r.endOffset)), data);
  }

  // Replaces [start, end) of the text by `data` and puts the caret after it.
  private replaceRange(start: number, end: number, data: string): void {
    const text = this.read();
    if (start < 0 || end > text.length) return;
    const caret = start + data.length;
    if (!this.shaped) {
      this.setText(text.slice(0, start) + data + text.slice(end), caret);
      return;
    }
    // Only the blocks the selection touches are written again.
    const first = this.chunkAt(start);
    const last = this.chunkAt(end);
    const lastEnd = last + 1 < this.starts.length ? this.starts[last + 1] - 1 : text.length;
    const merged = text.slice(this.starts[first], start) + data + text.slice(end, lastEnd);
    const doc = this.root.ownerDocument;
    const nodes = splitChunks(merged).map((c) => chunkNode(doc, c, this.lineHeight));
    const range = doc.createRange();
    range.setStartBefore(this.root.childNodes[first]);
    range.setEndAfter(this.root.childNodes[last]);
    range.deleteContents();
    const frag = doc.createDocumentFragment();
    frag.append(...nodes);
    range.insertNode(frag);
    this.read();
    this.place(caret, caret);
  }

  // The text offset of a position in the editor.
  private offsetAt(container: Node, offset: number): number {
    if (this.shaped) {
      const count = this.starts.length;
      const chunkEnd = (i: number) =>
        this.starts[i] + closeRun((this.root.childNodes[i].firstChild as Text).data).length;
      if (container === this.root) return offset < count ? this.starts[offset] : chunkEnd(count - 1);
      const i = this.chunkIndexOf(container);
      if (i !== null) {
        if (container.nodeType === Node.TEXT_NODE) return Math.min(this.starts[i] + offset, chunkEnd(i));
        return offset === 0 ? this.starts[i] : chunkEnd(i);
      }
    }
    // Editing changed the shape: count the text before the position, read with a mark there so that a newline
    // just before it is not taken for a block's last one.
    const before = this.root.ownerDocument.createRange();
    before.setStart(this.root, 0);
    before.setEnd(container, offset);
    const frag = before.cloneContents();
    let last: Node = frag;
    while (last.lastChild) last = last.lastChild;
    const mark = this.root.ownerDocument.createTextNode('|');
    if (last.nodeType === Node.TEXT_NODE || (last as Element).tagName === 'BR')
      last.parentNode!.insertBefore(mark, last.nextSibling);
    else last.appendChild(mark);
    return readEditorText(frag).length - 1;
  }

  private chunkAt(offset: number): number {
    let lo = 0;
    let hi = this.starts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.starts[mid] <= offset) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  private hasFocus(): boolean {
    const active = this.root.ownerDocument.activeElement;
    return active !== null && this.root.contains(active);
  }

  private chunkIndexOf(node: Node): number | null {
    let n: Node | null = node;
    while (n && n.parentNode !== this.root) n = n.parentNode;
    if (!n) return null;
    const i = Array.prototype.indexOf.call(this.root.childNodes, n);
    return i >= 0 && i < this.starts.length ? i : null;
  }

  private position(offset: number): [Node, number] {
    const i = this.chunkAt(offset);
    const textNode = this.root.childNodes[i]?.firstChild;
    if (!textNode) return [this.root, 0];
    const inChunk = offset - this.starts[i];
    return [textNode, Math.max(0, Math.min(inChunk, closeRun((textNode as Text).data).length))];
  }
}

function lineCount(text: string): number {
  let n = 1;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) n++;
  return n;
}
