// The note's Markdown subset, both ways. A note is stored as Markdown and edited as HTML; whatever the editor
// writes back (`htmlToMarkdown`) reads again into the same HTML (`markdownToHtml`), so a note survives any number
// of load/save rounds unchanged.
//
// Markdown → HTML, a line at a time: "# "/"## " headings; "- ", "* ", "+ " bulleted and "1. " numbered items
// (two leading spaces per nesting level); ">" quotes; anything else a paragraph. An empty line closes open lists and
// quotes; an empty line with nothing open stands for an empty paragraph, so blank lines between paragraphs are kept.

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// Escapes first, then the inline marks; the inside of a code span is taken literally.
export function inlineMarkdown(text: string): string {
  const codes: string[] = [];
  let s = escapeHtml(text).replace(/`([^`]+)`/g, (_, code: string) => {
    codes.push(code);
    return `\u0000${codes.length - 1}\u0000`;
  });
  s = s
    .replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>')
    .replace(/\*([^*]+?)\*/g, '<em>$1</em>')
    .replace(/__(.+?)__/g, '<u>$1</u>')
    .replace(/~~(.+?)~~/g, '<s>$1</s>');
  // eslint-disable-next-line no-control-regex -- NUL marks the code spans set aside above
  return s.replace(/\u0000(\d+)\u0000/g, (_, i: string) => `<code>${codes[Number(i)]}</code>`);
}

const BULLET = /^( *)[-*+] (.*)$/;
const NUMBERED = /^( *)\d+\. (.*)$/;
const QUOTE = /^> ?(.*)$/;

interface OpenList {
  tag: 'ul' | 'ol';
  level: number;
}

export function markdownToHtml(markdown: string): string {
  const out: string[] = [];
  const lists: OpenList[] = [];
  let quote = false;

  const closeTopList = () => {
    const top = lists.pop()!;
    out.push(`</li></${top.tag}>`);
  };
  const closeLists = () => {
    while (lists.length) closeTopList();
  };
  const closeQuote = () => {
    if (quote) out.push('</blockquote>');
    quote = false;
  };
  const item = (tag: 'ul' | 'ol', indent: string, text: string) => {
    closeQuote();
    const level = Math.floor(indent.length / 2);
    while (lists.length && lists[lists.length - 1].level > level) closeTopList();
    const top = lists[lists.length - 1];
    if (top && top.level === level && top.tag !== tag) closeTopList();
    const same = lists[lists.length - 1];
    if (same && same.level === level) {
      out.push('</li><li>');
    } else {
      // A deeper item opens its list inside the item before it.
      lists.push({ tag, level });
      out.push(`<${tag}><li>`);
    }
    out.push(inlineMarkdown(text));
  };

  for (const raw of markdown.replace(/\r\n?/g, '\n').split('\n')) {
    const line = raw.trimEnd();
    if (line === '') {
      if (lists.length || quote) {
        closeLists();
        closeQuote();
      } else {
        out.push('<p><br></p>');
      }
      continue;
    }
    let m: RegExpMatchArray | null;
    if (line.startsWith('## ')) {
      closeLists();
      closeQuote();
      out.push(`<h2>${inlineMarkdown(line.slice(3))}</h2>`);
    } else if (line.startsWith('# ')) {
      closeLists();
      closeQuote();
      out.push(`<h1>${inlineMarkdown(line.slice(2))}</h1>`);
    } else if ((m = line.match(BULLET))) {
      item('ul', m[1], m[2]);
    } else if ((m = line.match(NUMBERED))) {
      item('ol', m[1], m[2]);
    } else if ((m = line.match(QUOTE))) {
      closeLists();
      if (!quote) out.push('<blockquote>');
      quote = true;
      out.push(m[1] === '' ? '<p><br></p>' : `<p>${inlineMarkdown(m[1])}</p>`);
    } else {
      closeLists();
      closeQuote();
      out.push(`<p>${inlineMarkdown(line)}</p>`);
    }
  }
  closeLists();
  closeQuote();
  return out.join('');
}

// ---- HTML → Markdown

const INLINE_MARK: Record<string, string> = {
  B: '**',
  STRONG: '**',
  I: '*',
  EM: '*',
  U: '__',
  S: '~~',
  STRIKE: '~~',
  DEL: '~~',
  CODE: '`',
};

const BLOCKS = new Set([
  'P',
  'DIV',
  'H1',
  'H2',
  'H3',
  'H4',
  'H5',
  'H6',
  'UL',
  'OL',
  'LI',
  'BLOCKQUOTE',
  'PRE',
  'SECTION',
  'ARTICLE',
  'HEADER',
  'FOOTER',
  'ASIDE',
  'NAV',
  'TABLE',
  'THEAD',
  'TBODY',
  'TR',
  'FIGURE',
  'HR',
  'ADDRESS',
  'DL',
  'DT',
  'DD',
]);

function isBlock(node: Node): node is Element {
  return node.nodeType === 1 && BLOCKS.has((node as Element).tagName.toUpperCase());
}

function textOf(node: Node): string {
  return (node.nodeValue ?? '').replace(/\u00a0/g, ' ');
}

// The inline content of a node as Markdown; a line break becomes "\n".
function inlineOf(node: Node): string {
  if (node.nodeType === 3) return textOf(node);
  if (node.nodeType !== 1) return '';
  const el = node as Element;
  const tag = el.tagName.toUpperCase();
  if (tag === 'BR') return '\n';
  const inner = Array.from(el.childNodes, inlineOf).join('');
  const mark = INLINE_MARK[tag];
  if (!mark || inner.trim() === '') return inner;
  // Marks hug the text: "a<b> b </b>c" gives "a **b** c", which reads back as written.
  const lead = inner.match(/^\s*/)![0];
  const trail = inner.match(/\s*$/)![0];
  return `${lead}${mark}${inner.trim()}${mark}${trail}`;
}

// Lines of a block's children: runs of inline content become lines (a trailing line break only holds the line
// open in an editable area and is dropped), nested blocks give their own lines.
function childLines(el: Element, depth: number): string[] {
  const lines: string[] = [];
  let run: string | null = null;
  const flush = () => {
    if (run === null) return;
    lines.push(...run.replace(/\n$/, '').split('\n'));
    run = null;
  };
  const kids = Array.from(el.childNodes);
  kids.forEach((child, i) => {
    if (isBlock(child)) {
      flush();
      lines.push(...blockLines(child, depth));
      return;
    }
    // Whitespace of the source between blocks is not content.
    if (child.nodeType === 3 && run === null && /^\s*$/.test(textOf(child)) && /\n/.test(textOf(child))) {
      const next = kids[i + 1];
      if (!next || isBlock(next)) return;
    }
    run = (run ?? '') + inlineOf(child);
  });
  flush();
  return lines;
}

function listLines(list: Element, depth: number): string[] {
  const ordered = list.tagName.toUpperCase() === 'OL';
  const lines: string[] = [];
  let n = 1;
  for (const child of Array.from(list.childNodes)) {
    if (child.nodeType !== 1) continue;
    const el = child as Element;
    const tag = el.tagName.toUpperCase();
    if (tag === 'UL' || tag === 'OL') {
      // An editable area indents by putting the list straight inside the outer one.
      lines.push(...listLines(el, depth + 1));
      continue;
    }
    const own: string[] = [];
    const nested: string[] = [];
    let run = '';
    for (const part of Array.from(el.childNodes)) {
      const ptag = part.nodeType === 1 ? (part as Element).tagName.toUpperCase() : '';
      if (ptag === 'UL' || ptag === 'OL') nested.push(...listLines(part as Element, depth + 1));
      else if (isBlock(part)) own.push(...blockLines(part, depth));
      else run += inlineOf(part);
    }
    const text = [run.replace(/\n/g, ' '), ...own]
      .map((s) => s.trim())
      .filter((s) => s !== '')
      .join(' ');
    lines.push(`${'  '.repeat(depth)}${ordered ? `${n}.` : '-'} ${text}`.trimEnd());
    lines.push(...nested);
    n += 1;
  }
  return lines;
}

function blockLines(el: Element, depth: number): string[] {
  const tag = el.tagName.toUpperCase();
  switch (tag) {
    case 'H1':
    case 'H2':
    case 'H3': {
      const text = inlineOf(el).replace(/\n+/g, ' ').trim();
      return [`${'#'.repeat(Number(tag[1]))} ${text}`];
    }
    case 'UL':
    case 'OL':
      return depth === 0 ? [...listLines(el, 0), ''] : listLines(el, depth);
    case 'BLOCKQUOTE': {
      const inner = childLines(el, depth);
      return [...(inner.length ? inner : ['']).map((l) => `> ${l}`.trimEnd()), ''];
    }
    case 'HR':
      return [''];
    default: {
      const inner = childLines(el, depth);
      return inner.length ? inner : [''];
    }
  }
}

// The Markdown of an element's content (the editable area), trimmed.
export function htmlToMarkdown(root: Element): string {
  return childLines(root, 0)
    .map((l) => l.trimEnd())
    .join('\n')
    .trim();
}
