// A doctor's note as plain text, the way the clinician reads it in the editor: read with the editor's own Markdown
// reading (so every escape the editor wrote is gone and "2*3*4" or "\\sunucu\arsiv" read as typed), then written
// line by line with the marks a plain-text reader understands: "# " and "## " headings, "- " and "1. " list items
// (indented two spaces a level), "> " quotes, "**bold**", "*italic*", "__underline__", "~~struck~~", and a code
// span as code, between backticks.
//
// A Markdown viewer that shows HTML must never meet markup in it: a note's "<img …>" stays inside its code span, and
// outside one a "<" that would open a tag is written escaped ("\<img").
//
// The text is kept apart from the marks (`Piece`), so that masking changes only text: a name in bold stays in bold
// ("**Anonim Hasta**"), and marks around text that masking emptied are dropped instead of standing as "****".

import { markdownToHtml } from '../notes/markdown';

export type Piece =
  // `code`: the text of a code span, written as it is
  | { kind: 'text'; text: string; code?: boolean }
  // a mark written as it is; `pair` ties an opening mark to its closing one
  | { kind: 'mark'; text: string; pair?: number }
  | { kind: 'break' };

const INLINE_MARKS: Record<string, string> = { STRONG: '**', B: '**', EM: '*', I: '*', U: '__', S: '~~', DEL: '~~' };

let pairs = 0;

function inline(node: Node, out: Piece[]): void {
  if (node.nodeType === 3) {
    const text = (node.nodeValue ?? '').replace(/\u00a0/g, ' ');
    if (text) out.push({ kind: 'text', text });
    return;
  }
  if (node.nodeType !== 1) return;
  const el = node as Element;
  const tag = el.tagName.toUpperCase();
  if (tag === 'BR') return;
  if (tag === 'UL' || tag === 'OL') return;
  const pair = ++pairs;
  if (tag === 'CODE') {
    // a fence longer than any run of backticks inside, apart from a backtick at either end
    const text = (el.textContent ?? '').replace(/\u00a0/g, ' ');
    const fence = '`'.repeat(Math.max(0, ...(text.match(/`+/g) ?? []).map((r) => r.length)) + 1);
    const pad = /^`|`$/.test(text) ? ' ' : '';
    out.push({ kind: 'mark', text: fence + pad, pair }, { kind: 'text', text, code: true });
    out.push({ kind: 'mark', text: pad + fence, pair });
    return;
  }
  const mark = INLINE_MARKS[tag];
  if (mark) out.push({ kind: 'mark', text: mark, pair });
  for (const child of Array.from(el.childNodes)) inline(child, out);
  if (mark) out.push({ kind: 'mark', text: mark, pair });
}

function list(el: Element, depth: number, prefix: string, out: Piece[]): void {
  const ordered = el.tagName.toUpperCase() === 'OL';
  let n = 1;
  for (const li of Array.from(el.children)) {
    if (li.tagName.toUpperCase() !== 'LI') continue;
    out.push({ kind: 'mark', text: `${prefix}${'  '.repeat(depth)}${ordered ? `${n}.` : '-'} ` });
    for (const child of Array.from(li.childNodes)) inline(child, out);
    out.push({ kind: 'break' });
    for (const nested of Array.from(li.children))
      if (/^(UL|OL)$/i.test(nested.tagName)) list(nested, depth + 1, prefix, out);
    n++;
  }
}

// A note (the editor's Markdown) as pieces of plain text, lines ended by breaks.
export function notePieces(markdown: string): Piece[] {
  const host = document.createElement('div');
  host.innerHTML = markdownToHtml(markdown.trim());
  const out: Piece[] = [];
  const blocks = Array.from(host.children);
  blocks.forEach((block, i) => {
    const tag = block.tagName.toUpperCase();
    const paragraph = (el: Element, prefix: string) => {
      if (prefix) out.push({ kind: 'mark', text: el.textContent === '' ? prefix.trimEnd() : prefix });
      for (const child of Array.from(el.childNodes)) inline(child, out);
      out.push({ kind: 'break' });
    };
    if (tag === 'H1' || tag === 'H2') paragraph(block, tag === 'H1' ? '# ' : '## ');
    else if (tag === 'UL' || tag === 'OL') list(block, 0, '', out);
    else if (tag === 'BLOCKQUOTE') for (const p of Array.from(block.children)) paragraph(p, '> ');
    else paragraph(block, '');
    // a list or a quote is followed by an empty line, as the editor writes it
    if ((tag === 'UL' || tag === 'OL' || tag === 'BLOCKQUOTE') && i < blocks.length - 1) out.push({ kind: 'break' });
  });
  while (out.length && out[out.length - 1].kind === 'break') out.pop();
  return out;
}

// The pieces as text; marks around text that came out empty are left out.
export function piecesText(pieces: Piece[], texts: string[] = []): string {
  // the text of each text piece, in order (masked, when given)
  let t = 0;
  const resolved = pieces.map((p) => {
    if (p.kind !== 'text') return p;
    let text = texts[t++] ?? p.text;
    // a name taken out at the start leaves no space in front ("2. Kaya aradı" → "2. aradı")
    if (/^\s/.test(text) && !/^\s/.test(p.text)) text = text.trimStart();
    return { ...p, text };
  });
  const empty = new Set<number>();
  const open = new Map<number, number>();
  resolved.forEach((p, i) => {
    if (p.kind !== 'mark' || p.pair === undefined) return;
    const at = open.get(p.pair);
    if (at === undefined) open.set(p.pair, i);
    else if (resolved.slice(at + 1, i).every((q) => q.kind !== 'text' || q.text.trim() === '')) empty.add(p.pair);
  });
  let out = '';
  for (const p of resolved) {
    if (p.kind === 'break') out += '\n';
    else if (p.kind === 'text') out += p.code ? p.text : p.text.replace(/<(?=[A-Za-z/!?])/g, '\\<');
    else if (p.pair === undefined || !empty.has(p.pair)) out += p.text;
  }
  return out;
}
