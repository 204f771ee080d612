// The exported page: one self-contained HTML file that looks like the viewer (the current theme's colours, the
// page's own style sheets, a layout of its own) and keeps patient switching, the trend choice and the timeline
// details working through one small embedded script. Without the script (mail previews, locked-down phones) it
// shows every patient one below the other.

import { escapeHtml } from '../notes/markdown';

export const EXPORT_CSP =
  "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'";

export const THEME_COMMENT = '/* Aktif tema renkleri — body/html dahil her element çözebilsin */';

// Sections a phone starts closed: long lists that would push the next patient far away.
export const NARROW_COLLAPSED_SECTIONS = [
  'Kültür Sonuçları',
  'Görüntüleme',
  'Order / Tedavi',
  'Klinik İzlem',
  'Tarama',
  'Konsültasyonlar',
  'Ceiba YB Verileri',
];

export const EXPORT_LAYOUT_CSS = `
html, body { margin: 0; background: var(--bg); color: var(--text); }
.export-report { font-family: var(--font-body, system-ui, sans-serif); line-height: 1.45; padding: 16px 20px; box-sizing: border-box; }
.export-head h1 { font-size: 22px; margin: 0; }
.export-date { font-weight: 400; color: var(--text-muted); white-space: nowrap; }
.export-subtitle { color: var(--text-muted); margin: 2px 0 14px; }
.export-main { display: grid; grid-template-columns: 240px minmax(0, 1fr); gap: 16px; align-items: start; }
.patient-list { position: sticky; top: 12px; max-height: calc(100vh - 24px); overflow: auto; background: var(--surface); border: 1px solid var(--border); border-radius: 10px; padding: 8px; }
.pl-label { display: block; font-weight: 600; padding: 4px 6px; }
.pl-body ul { list-style: none; margin: 0; padding: 0; }
.pl-group-head { font-size: 13px; font-weight: 600; color: var(--text-muted); padding: 8px 6px 2px; }
.pl-link { display: flex; justify-content: space-between; gap: 8px; padding: 5px 6px; border-radius: 6px; color: var(--text); text-decoration: none; }
.pl-link:hover { background: var(--surface-2); }
.pl-link.active { background: var(--accent-soft); font-weight: 600; }
.pl-room { color: var(--text-muted); font-size: 13px; white-space: nowrap; }
.patients { display: flex; flex-direction: column; gap: 24px; min-width: 0; }
.patient { scroll-margin-top: 8px; min-width: 0; }
html.js .patient.off { display: none; }
.patient-strip { display: flex; align-items: center; gap: 10px; background: var(--surface); border: 1px solid var(--border); border-radius: 10px; padding: 6px 10px; margin-bottom: 10px; }
.patient-strip a { font-size: 22px; line-height: 1; text-decoration: none; color: var(--accent); padding: 0 6px; }
.patient-strip a.inert { color: var(--border); pointer-events: none; }
.strip-name { font-weight: 600; flex: 1 1 auto; }
.strip-room { color: var(--text-muted); }
.patient-body { display: grid; grid-template-columns: minmax(0, 1fr); gap: 16px; align-items: start; }
.patient-body.has-note { grid-template-columns: minmax(0, 1fr) 300px; }
.doctor-note { background: var(--surface); border: 1px solid var(--border); border-left: 4px solid var(--accent); border-radius: 10px; padding: 10px 14px; position: sticky; top: 12px; overflow-wrap: anywhere; }
.doctor-note h2 { font-size: 16px; margin: 0 0 6px; }
.doctor-note .notes-h { font-size: 15px; margin: 8px 0 4px; }
.doctor-note p { margin: 0 0 6px; }
.patient-sections { min-width: 0; }
.patient-sections table { border-collapse: collapse; }
.patient-sections .table-wrap, .patient-sections .lab-table-wrap { overflow-x: auto; max-width: 100%; }
.patient-sections table th:first-child, .patient-sections table td:first-child { position: sticky; left: 0; z-index: 1; background: var(--surface); }
.export-foot { margin-top: 24px; color: var(--text-muted); font-size: 13px; text-align: center; }
@media (max-width: 1024px) {
  .patient-body.has-note { grid-template-columns: minmax(0, 1fr); }
  .doctor-note { position: static; }
}
@media (max-width: 900px) {
  .export-report { padding: 10px; }
  .export-main { grid-template-columns: minmax(0, 1fr); }
  .patient-list { position: static; max-height: none; }
  .pl-label { cursor: pointer; }
  .pl-label::after { content: ' ▾'; }
  .pl-toggle:not(:checked) ~ .pl-body { display: none; }
  .patients { flex-direction: row; overflow-x: auto; scroll-snap-type: x mandatory; gap: 12px; }
  .patient { flex: 0 0 100%; scroll-snap-align: start; }
  html.js .patient.off { display: block; }
}
@media print {
  .patient-list, .patient-strip a { display: none !important; }
  .export-main { display: block; }
  .patients { display: block; overflow: visible; }
  .patient, html.js .patient.off { display: block !important; break-before: page; }
  .patient:first-child { break-before: auto; }
  details::details-content { content-visibility: visible; display: contents; }
  .doctor-note { position: static; }
}
`;

// Contracts with the printed report body: a trend panel is `[data-trend-panel]` holding a `select` and one
// `[data-trend-test="<test>"]` per chart; a timeline is `[data-timeline]` with a `[data-tl-header]` and bars
// `[data-tl-bar]` carrying data-generic, data-drug, data-dose, data-day, data-new, data-prestart; a section is
// `details[data-section="<label>"]`.
export const EXPORT_SCRIPT = `(function () {
  var doc = document.documentElement;
  doc.classList.add('js');
  var wide = window.matchMedia('(min-width: 901px)');
  var patients = Array.prototype.slice.call(document.querySelectorAll('section.patient'));
  var links = Array.prototype.slice.call(document.querySelectorAll('a.pl-link'));
  var collapsed = ${JSON.stringify(NARROW_COLLAPSED_SECTIONS)};
  function byId(id) { for (var i = 0; i < patients.length; i++) if (patients[i].id === id) return patients[i]; return null; }
  function mark(id) {
    links.forEach(function (a) { a.classList.toggle('active', a.getAttribute('href') === '#' + id); });
  }
  function show(id) {
    if (!byId(id)) return;
    patients.forEach(function (p) { p.classList.toggle('off', p.id !== id); });
    mark(id);
  }
  function go(id, e) {
    var target = byId(id);
    if (!target) return;
    if (wide.matches) {
      if (e) e.preventDefault();
      show(id);
      history.replaceState(null, '', '#' + id);
      window.scrollTo(0, 0);
    } else {
      mark(id);
    }
  }
  links.forEach(function (a) {
    a.addEventListener('click', function (e) { go(a.getAttribute('href').slice(1), e); });
  });
  Array.prototype.forEach.call(document.querySelectorAll('.patient-strip a[href]'), function (a) {
    a.addEventListener('click', function (e) { go(a.getAttribute('href').slice(1), e); });
  });
  var first = patients[0] ? patients[0].id : null;
  var wanted = location.hash && byId(location.hash.slice(1)) ? location.hash.slice(1) : first;
  if (wanted) {
    if (wide.matches) show(wanted);
    else mark(wanted);
  }
  Array.prototype.forEach.call(document.querySelectorAll('[data-trend-panel]'), function (panel) {
    var select = panel.querySelector('select');
    if (!select) return;
    function pick() {
      Array.prototype.forEach.call(panel.querySelectorAll('[data-trend-test]'), function (c) {
        c.style.display = c.getAttribute('data-trend-test') === select.value ? '' : 'none';
      });
    }
    select.addEventListener('change', pick);
    pick();
  });
  Array.prototype.forEach.call(document.querySelectorAll('[data-timeline]'), function (tl) {
    var header = tl.querySelector('[data-tl-header]');
    if (!header) return;
    var original = header.textContent;
    Array.prototype.forEach.call(tl.querySelectorAll('[data-tl-bar]'), function (bar) {
      bar.addEventListener('mouseenter', function () {
        var d = bar.dataset;
        var parts = [(d.generic || '') + ' — ' + (d.drug || '')];
        if (d.dose) parts.push('Son doz: ' + d.dose);
        parts.push(d.new === '1' ? 'yeni başladı' : (d.day || '') + '. gün');
        if (d.prestart === '1') parts.push('⚠ yatış öncesi başlamış');
        header.textContent = parts.join(' · ');
      });
      bar.addEventListener('mouseleave', function () { header.textContent = original; });
    });
  });
  if (!wide.matches) {
    Array.prototype.forEach.call(document.querySelectorAll('details[data-section]'), function (d) {
      if (collapsed.indexOf(d.getAttribute('data-section')) >= 0) d.open = false;
    });
  }
  window.addEventListener('beforeprint', function () {
    Array.prototype.forEach.call(document.querySelectorAll('details'), function (d) { d.open = true; });
  });
})();`;

// Every custom property of the document root that has a value, as one :root block.
export function themeRootBlock(root: HTMLElement = document.documentElement): string {
  const computed = getComputedStyle(root);
  const names = new Set<string>();
  for (let i = 0; i < computed.length; i++) {
    const n = computed.item(i);
    if (n.startsWith('--')) names.add(n);
  }
  // Engines that do not list custom properties in the computed style: the names the style sheets declare.
  for (const sheet of Array.from(root.ownerDocument.styleSheets)) {
    let rules: CSSRuleList;
    try {
      rules = sheet.cssRules;
    } catch {
      continue;
    }
    collectCustomNames(rules, names);
  }
  const decls: string[] = [];
  for (const n of [...names].sort()) {
    const v = computed.getPropertyValue(n).trim();
    if (v) decls.push(`  ${n}: ${v};`);
  }
  return `:root {\n${decls.join('\n')}\n}`;
}

function collectCustomNames(rules: CSSRuleList, names: Set<string>): void {
  for (const rule of Array.from(rules)) {
    const style = (rule as CSSStyleRule).style;
    if (style) {
      for (let i = 0; i < style.length; i++) if (style[i].startsWith('--')) names.add(style[i]);
    }
    const inner = (rule as CSSGroupingRule).cssRules;
    if (inner) collectCustomNames(inner, names);
  }
}

// Every rule of every style sheet the page can read.
export function pageCss(doc: Document = document): string {
  const parts: string[] = [];
  for (const sheet of Array.from(doc.styleSheets)) {
    try {
      parts.push(Array.from(sheet.cssRules, (r) => r.cssText).join('\n'));
    } catch {
      // a sheet of another origin cannot be read
    }
  }
  return parts.join('\n');
}

export interface ExportDocumentInput {
  title: string;
  printableHtml: string;
  themeCss: string;
  pageCss: string;
  // The page's theme id. The page's own sheets declare every theme, the light one on :root too; with the same
  // attribute on the exported page those sheets pick the theme that was on screen instead of overriding it.
  theme?: string | null;
}

// A style text must not end its element early.
function styleSafe(css: string): string {
  return css.replace(/<\/style/gi, '<\\/style');
}

export function buildExportDocument({
  title,
  printableHtml,
  themeCss,
  pageCss: sheets,
  theme,
}: ExportDocumentInput): string {
  const safeTitle = title.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  return [
    '<!doctype html>',
    theme ? `<html lang="tr" data-theme="${escapeHtml(theme)}">` : '<html lang="tr">',
    '<head>',
    '<meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="${escapeHtml(EXPORT_CSP)}">`,
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    '<meta name="generator" content="Helvo">',
    `<title>${safeTitle}</title>`,
    `<style>${styleSafe(`${THEME_COMMENT}\n${themeCss}\n${sheets}\n${EXPORT_LAYOUT_CSS}`)}</style>`,
    '</head>',
    '<body>',
    printableHtml,
    `<script>${EXPORT_SCRIPT.replace(/<\/script/gi, '<\\/script')}</script>`,
    '</body>',
    '</html>',
  ].join('\n');
}
