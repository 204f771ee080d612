// A note as the exported page shows it, read-only: headings, both kinds of list, paragraphs with bold and italic.
// The editor's richer subset is not needed on paper; its other marks stay as typed.

import { inlineHtml } from '../notes/markdown';

// Characters the editor escaped read as typed.
function inline(text: string): string {
  return inlineHtml(
    text,
    (s) => s.replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>').replace(/\*([^*]+?)\*/g, '<em>$1</em>'),
    false,
  );
}

export function noteToExportHtml(markdown: string): string {
  const out: string[] = [];
  let list: 'ul' | 'ol' | null = null;
  const close = () => {
    if (list) out.push(`</${list}>`);
    list = null;
  };
  const item = (kind: 'ul' | 'ol', text: string) => {
    if (list !== kind) {
      close();
      out.push(`<${kind}>`);
      list = kind;
    }
    out.push(`<li>${inline(text)}</li>`);
  };
  for (const raw of markdown.replace(/\r\n?/g, '\n').split('\n')) {
    const line = raw.trimEnd();
    let m: RegExpMatchArray | null;
    if (line === '') close();
    else if (line.startsWith('## ')) {
      close();
      out.push(`<h3 class="notes-h">${inline(line.slice(3))}</h3>`);
    } else if (line.startsWith('# ')) {
      close();
      out.push(`<h2 class="notes-h">${inline(line.slice(2))}</h2>`);
    } else if ((m = line.match(/^\s*[-*+] (.*)$/))) item('ul', m[1]);
    else if ((m = line.match(/^\s*\d+\. (.*)$/))) item('ol', m[1]);
    else {
      close();
      out.push(`<p>${inline(line)}</p>`);
    }
  }
  close();
  return out.join('');
}
