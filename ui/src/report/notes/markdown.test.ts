import { describe, expect, it } from 'vitest';
import { noteToExportHtml } from '../export/noteHtml';
import { htmlToMarkdown, markdownToHtml, NOTE_MARK, noteFromStored, noteToStored } from './markdown';
import { sanitizeHtml } from './sanitize';

function toMarkdown(html: string): string {
  const div = document.createElement('div');
  div.innerHTML = html;
  return htmlToMarkdown(div);
}

describe('markdownToHtml', () => {
  it.each([
    ['# Başlık', '<h1>Başlık</h1>'],
    ['## Alt', '<h2>Alt</h2>'],
    ['düz <b> & "tırnak"', '<p>düz &lt;b&gt; &amp; &quot;tırnak&quot;</p>'],
    [
      '**kalın** *italik* __altı__ ~~üstü~~ `kod`',
      '<p><strong>kalın</strong> <em>italik</em> <u>altı</u> <s>üstü</s> <code>kod</code></p>',
    ],
    ['`**değil**`', '<p><code>**değil**</code></p>'],
    ['- a\n* b\n+ c', '<ul><li>a</li><li>b</li><li>c</li></ul>'],
    ['1. a\n2. b', '<ol><li>a</li><li>b</li></ol>'],
    ['- a\n1. b', '<ul><li>a</li></ul><ol><li>b</li></ol>'],
    ['- a\n  - b\n- c', '<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>'],
    ['> alıntı\n>ikinci', '<blockquote><p>alıntı</p><p>ikinci</p></blockquote>'],
    ['- a\n> q', '<ul><li>a</li></ul><blockquote><p>q</p></blockquote>'],
    ['a\n\nb', '<p>a</p><p><br></p><p>b</p>'],
    ['- a\n\nb', '<ul><li>a</li></ul><p>b</p>'],
    ['a   \r\nb', '<p>a</p><p>b</p>'],
  ])('%j', (md, html) => {
    expect(markdownToHtml(md)).toBe(html);
  });
});

describe('htmlToMarkdown', () => {
  // What an editable area produces when somebody types and formats, not only what markdownToHtml writes.
  it.each([
    ['<div>satır</div><div><br></div><div>sonraki</div>', 'satır\n\nsonraki'],
    ['ilk<div>ikinci</div>', 'ilk\nikinci'],
    ['<p>a<br>b</p>', 'a\nb'],
    ['<p>a<br></p>', 'a'],
    [
      '<p><b>kalın</b> <i>eğik</i> <u>alt</u> <strike>üst</strike> <code>k</code></p>',
      '**kalın** *eğik* __alt__ ~~üst~~ `k`',
    ],
    ['<p>a<b> kalın </b>b</p>', 'a **kalın** b'],
    ['<p>a&nbsp;b</p>', 'a b'],
    ['<h3>Üç</h3>', '### Üç'],
    ['<ul><li>a</li><ul><li>b</li></ul><li>c</li></ul>', '- a\n  - b\n- c'],
    ['<ol><li>a</li><li>b</li></ol><ol><li>c</li></ol>', '1. a\n2. b\n\n1. c'],
    ['<blockquote>q</blockquote><p>x</p>', '> q\n\nx'],
    ['<p><span style="color:red">renkli</span> <a href="x">bağ</a></p>', 'renkli bağ'],
    ['<p><b> </b></p>', ''],
  ])('%j', (html, md) => {
    expect(toMarkdown(html)).toBe(md);
  });
});

describe('a note survives loading and saving', () => {
  it.each([
    '**Kalın** ve *italik* bir satır\n- birinci\n- ikinci',
    '# Plan\n## Bugün\nHb takibi __sabah__ ~~akşam~~ `CRP`',
    '1. ilk\n2. ikinci\n  - alt madde\n    1. daha alt\n3. üçüncü\n\nsonraki paragraf',
    '> hasta yakını bilgilendirildi\n> onam alındı\n\nkontrol yarın',
    'a\n\n\nb',
    'İĞÜŞÖÇ ığüşöç & <etiket> "tırnak"',
  ])('%j', (md) => {
    const once = toMarkdown(sanitizeHtml(markdownToHtml(md)));
    expect(once).toBe(md);
    expect(toMarkdown(markdownToHtml(once))).toBe(md);
  });
});

describe('typed marks come back as typed', () => {
  // Text typed line by line into the editor (each line its own block, as an editable area makes it).
  const typed = (text: string) => {
    const div = document.createElement('div');
    for (const line of text.split('\n')) {
      const block = document.createElement('div');
      if (line) block.textContent = line;
      else block.append(document.createElement('br'));
      div.append(block);
    }
    return div;
  };
  const shown = (md: string) => {
    const div = document.createElement('div');
    div.innerHTML = sanitizeHtml(markdownToHtml(md));
    return div;
  };

  it.each([
    ['a leading ">"', '> 38,5 ateş olursa kan kültürü al', '\\> 38,5 ateş olursa kan kültürü al'],
    ['single stars', 'Doz 2*3*4 mg', 'Doz 2\\*3\\*4 mg'],
    ['double stars', '**kalın değil**', '\\*\\*kalın değil\\*\\*'],
    ['double underscores', '__init__ ve snake_case', '\\_\\_init\\_\\_ ve snake_case'],
    ['tildes', '~~iptal~~ değil, yaklaşık 5~6 gün', '\\~\\~iptal\\~\\~ değil, yaklaşık 5~6 gün'],
    ['backquotes', '`kod` değil', '\\`kod\\` değil'],
    ['backslashes', 'C:\\dosya\\yol, \\* ve sonda \\', 'C:\\dosya\\yol, \\\\\\* ve sonda \\\\'],
    ['a leading "#"', '# 3 numaralı yatak\n## 2. kat', '\\# 3 numaralı yatak\n\\## 2. kat'],
    ['a leading "-", "+" or "*"', '- tire\n+ artı\n* yıldız', '\\- tire\n\\+ artı\n\\* yıldız'],
    ['a leading number', '1. değil\n  12. girintili', '1\\. değil\n  12\\. girintili'],
    ['marks inside a line only', 'Ateş > 38 ise 1. doz - 2. doz', 'Ateş > 38 ise 1. doz - 2. doz'],
  ])('%s', (_, text, md) => {
    const saved = htmlToMarkdown(typed(text));
    expect(saved).toBe(md);
    const back = shown(saved);
    expect([...back.children].map((e) => [e.tagName, e.textContent])).toEqual(
      text.split('\n').map((line) => ['P', line]),
    );
    expect(htmlToMarkdown(back)).toBe(saved);
  });

  it('a formatted word holding a mark keeps both', () => {
    const div = document.createElement('div');
    div.innerHTML = '<p><b>2*3</b> mg <i>a_</i>_b</p>';
    const md = htmlToMarkdown(div);
    expect(md).toBe('**2\\*3** mg *a\\_*\\_b');
    expect(markdownToHtml(md)).toBe('<p><strong>2*3</strong> mg <em>a_</em>_b</p>');
  });

  // Notes stored before the escapes, with what the editor showed for them then: every backslash a character, the
  // marks around it still marks.
  it.each([
    ['\\\\hbys-sunucu\\raporlar\\2024-05\\_arsiv', '<p>\\\\hbys-sunucu\\raporlar\\2024-05\\_arsiv</p>'],
    ['C:\\Kayitlar\\.gizli', '<p>C:\\Kayitlar\\.gizli</p>'],
    ['D:\\#3\n\\- tire değil', '<p>D:\\#3</p><p>\\- tire değil</p>'],
    ['C:\\dosya\\yol 2*3*4', '<p>C:\\dosya\\yol 2<em>3</em>4</p>'],
    ['- yol \\\\srv\\*paylasim*', '<ul><li>yol \\\\srv\\<em>paylasim</em></li></ul>'],
    ['__a\\__ sonda \\', '<p><u>a\\</u> sonda \\</p>'],
    ['`C:\\\\x` ve a\\`b`', '<p><code>C:\\\\x</code> ve a\\<code>b</code></p>'],
  ])('an older note %j reads as it always did', (stored, html) => {
    expect(noteFromStored(stored).startsWith(NOTE_MARK)).toBe(false);
    expect(markdownToHtml(noteFromStored(stored))).toBe(html);
  });

  it.each([
    ['LF', '\n'],
    ['CR LF', '\r\n'],
    ['CR', '\r'],
  ])('a note whose lines end with %s reads with the lines the editor writes', (_name, eol) => {
    for (const mark of ['', NOTE_MARK]) {
      const lines = ['Dışarıda yazılan 1', 'C:\\Kayitlar', '', '- madde'];
      const read = noteFromStored(mark + lines.join(eol) + eol);
      expect(read).not.toMatch(/\r/);
      expect(read.split('\n')).toHaveLength(lines.length + 1);
    }
  });

  it("the editor's notes carry its mark and read with their escapes", () => {
    const stored = noteToStored('2\\*3 \\\\srv\\_a');
    expect(stored).toBe(`${NOTE_MARK}2\\*3 \\\\srv\\_a`);
    expect(markdownToHtml(noteFromStored(stored))).toBe('<p>2*3 \\srv_a</p>');
  });

  it('the exported page reads the escapes as typed', () => {
    expect(noteToExportHtml('\\> 38,5 ateş 2\\*3\\*4 \\_\\_init\\_\\_ `k`\n\\- tire')).toBe(
      '<p>&gt; 38,5 ateş 2*3*4 __init__ `k`</p><p>- tire</p>',
    );
  });
});

describe('sanitizeHtml', () => {
  it('keeps ordinary formatting and drops active content', () => {
    const html = sanitizeHtml(
      '<p onclick="x()"><strong>a</strong><img src=x onerror="alert(1)"><script>alert(2)</script><a href="javascript:alert(3)">b</a></p><iframe src="x"></iframe>',
    );
    expect(html).toContain('<strong>a</strong>');
    expect(html).not.toMatch(/onclick|onerror|script|javascript|iframe/i);
  });
});
