import { describe, expect, it } from 'vitest';
import { htmlToMarkdown, markdownToHtml } from './markdown';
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

describe('sanitizeHtml', () => {
  it('keeps ordinary formatting and drops active content', () => {
    const html = sanitizeHtml(
      '<p onclick="x()"><strong>a</strong><img src=x onerror="alert(1)"><script>alert(2)</script><a href="javascript:alert(3)">b</a></p><iframe src="x"></iframe>',
    );
    expect(html).toContain('<strong>a</strong>');
    expect(html).not.toMatch(/onclick|onerror|script|javascript|iframe/i);
  });
});
