// The note's Markdown subset, both ways. A note is stored as Markdown and edited as HTML; whatever the editor
// writes back (`htmlToMarkdown`) reads again into the same HTML (`markdownToHtml`), so a note survives any number
// of load/save rounds unchanged.
//
// Markdown → HTML, a line at a time: "# "/"## " headings; "- ", "* ", "+ " bulleted and "1. " numbered items
// (two leading spaces per nesting level); ">" quotes; anything else a paragraph. An empty line closes open lists and
// quotes; an empty line with nothing open stands for an empty paragraph, so blank lines between paragraphs are kept.
//
// Typed characters that would read as marks are written with a backslash before them: "*", "`" and "\" wherever
// they stand, "_" and "~" where they could pair up, and a line's leading "#", ">", "-", "+" or "1." — so "Doz 2*3*4"
// or "> 38,5 ateş" come back as typed. A backslash before any other character stays a backslash.
//
// Notes stored before these escapes hold backslashes that are plain characters ("\\sunucu\_arsiv"); the editor
// tells its notes from those by a mark in front of what it stores (`noteFromStored`, `noteToStored` below).

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// What a backslash escapes; before anything else it is a backslash of the text.
const ESCAPED = /\\(?<ch>[\\*_~`>#+.-])/g;
const CODE_OR_ESCAPED = /`(?<code>[^`]+)`|\\(?<ch>[\\*_~`>#+.-])/g;

// A line's inline text as HTML: code spans (when `codeSpans`) and escaped characters are set aside and taken
// literally, the rest is escaped and given to `marks`, which turns its mark pairs into elements.
export function inlineHtml(text: string, marks: (html: string) => string, codeSpans = true): string {
  const kept: string[] = [];
  const rest = text.replace(codeSpans ? CODE_OR_ESCAPED : ESCAPED, (...args) => {
    const g = args[args.length - 1] as { code?: string; ch?: string };
    const html = g.code !== undefined ? `<code>${escapeHtml(g.code)}</code>` : escapeHtml(g.ch ?? '');
    return `\u0000${kept.push(html) - 1}\u0000`;
  });
  // eslint-disable-next-line no-control-regex -- NUL marks the parts set aside above
  return marks(escapeHtml(rest)).replace(/\u0000(\d+)\u0000/g, (_, i: string) => kept[Number(i)]);
}

export function inlineMarkdown(text: string): string {
  return inlineHtml(text, (s) =>
    s
      .replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>')
      .replace(/\*([^*]+?)\*/g, '<em>$1</em>')
      .replace(/__(.+?)__/g, '<u>$1</u>')
      .replace(/~~(.+?)~~/g, '<s>$1</s>'),
  );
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

// A text's characters that would read as marks, escaped: "*", "`" always; "_" and "~" (whose marks are doubled)
// next to their like or at either end, where a neighbouring mark may touch them; "\" before what it would escape
// and at the end.
export function escapeMarks(text: string): string {
  let out = '';
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    const next = text[i + 1];
    if (c === '*' || c === '`') out += `\\${c}`;
    else if (c === '_' || c === '~') {
      const paired = i === 0 || next === undefined || text[i - 1] === c || next === c;
      out += paired ? `\\${c}` : c;
    } else if (c === '\\') out += next === undefined || /[\\*_~`>#+.-]/.test(next) ? '\\\\' : c;
    else out += c;
  }
  return out;
}

// A line that would start a heading, list item or quote, with its mark escaped.
function escapeLineStart(line: string): string {
  return line
    .replace(/^( *)([-+] )/, '$1\\$2')
    .replace(/^( *\d+)(\. )/, '$1\\$2')
    .replace(/^(#{1,2} |>)/, '\\$1');
}

// The inline content of a node as Markdown; a line break becomes "\n". The text of a code span is taken as it is.
function inlineOf(node: Node, code = false): string {
  if (node.nodeType === 3) return code ? textOf(node) : escapeMarks(textOf(node));
  if (node.nodeType !== 1) return '';
  const el = node as Element;
  const tag = el.tagName.toUpperCase();
  if (tag === 'BR') return '\n';
  const inner = Array.from(el.childNodes, (child) => inlineOf(child, code || tag === 'CODE')).join('');
  const mark = INLINE_MARK[tag];
  if (!mark || inner.trim() === '') return inner;
  // Marks hug the text: "a<b> b </b>c" gives "a **b** c", which reads back as written.
  const lead = inner.match(/^\s*/)![0];
  const trail = inner.match(/\s*$/)![0];
  return `${lead}${mark}${inner.trim()}${mark}${trail}`;
}

// Lines of a block's children: runs of inline content become lines (a trailing line break only holds the line
// open in an editable area and is dropped; a leading mark is escaped), nested blocks give their own lines.
function childLines(el: Element, depth: number): string[] {
  const lines: string[] = [];
  let run: string | null = null;
  const flush = () => {
    if (run === null) return;
    lines.push(...run.replace(/\n$/, '').split('\n').map(escapeLineStart));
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

// ---- Stored notes

// What the editor puts in front of every note it stores: U+2060 WORD JOINER, which shows as nothing wherever the
// stored text is shown as it is. A note without it was written before the escapes above, when a backslash was a
// character like any other.
export const NOTE_MARK = '\u2060';

const OLD_CODE_SPAN = /`[^`]+`/g;

// A line of an older note in today's Markdown: each backslash outside a code span doubled, so that it reads as the
// character it always was and the character after it keeps its meaning. (Code spans were, and are, taken as
// written.)
function olderLine(line: string): string {
  let out = '';
  let at = 0;
  for (const m of line.matchAll(OLD_CODE_SPAN)) {
    out += line.slice(at, m.index).replace(/\\/g, '\\\\') + m[0];
    at = m.index + m[0].length;
  }
  return out + line.slice(at).replace(/\\/g, '\\\\');
}

// The Markdown of a stored note: the editor's own with its mark taken off; an older note turned into Markdown that
// shows exactly what it showed before. Lines end with LF alone, as the editor writes them (a note edited outside may
// end them with CR LF or CR).
export function noteFromStored(stored: string): string {
  const text = stored.replace(/\r\n?/g, '\n');
  if (text.startsWith(NOTE_MARK)) return text.slice(NOTE_MARK.length);
  if (!text.includes('\\')) return text;
  return text.split('\n').map(olderLine).join('\n');
}

// The text to store for the editor's Markdown.
export function noteToStored(markdown: string): string {
  return NOTE_MARK + markdown;
}
