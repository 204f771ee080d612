// The exported page: one self-contained HTML file that looks like the viewer (the current theme's colours, the
// page's own style sheets, a layout of its own) and keeps patient switching, the trend choice and the timeline
// details working through one small embedded script. Without the script (mail previews, locked-down phones) it
// shows every patient one below the other, every trend chart of a patient one below the other, and no control that
// would need the script (the trend drop-down, the copy buttons; the section titles do not look like buttons).

import { MARKS } from '../exportMarks';
import { escapeHtml } from '../notes/markdown';
import { EXPORT_SCRIPT_TEXT } from './script';

export { NARROW_COLLAPSED_SECTIONS } from './script';

// The page's policy: nothing from outside, inline styles, and the one script named by the hash of its text (no
// inline handler and no other script runs, whatever the page holds). The hash is computed when the page is built,
// from the very text the file gets (vite.config.ts).
export const EXPORT_POLICY = `default-src 'none'; style-src 'unsafe-inline'; script-src ${__EXPORT_SCRIPT_HASH__}; img-src data:; base-uri 'none'; form-action 'none'`;

export const THEME_COMMENT = '/* Aktif tema renkleri — body/html dahil her element çözebilsin */';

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
.pl-unreadable { color: var(--warning); font-size: 13px; white-space: nowrap; }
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
html:not(.js) [${MARKS.copy}] { display: none; }
[${MARKS.timeline}] .trend-timeline-head { position: relative; }
[${MARKS.timelineInfo}] { position: absolute; left: 0; right: 0; bottom: 0; z-index: 2; pointer-events: none; padding: 2px 6px; background: var(--surface); border: 1px solid var(--border); border-radius: 6px; }
html:not(.js) [${MARKS.frameToggle}] { cursor: default; }
html:not(.js) [${MARKS.frameCaret}] { visibility: hidden; }
html:not(.js) [${MARKS.trendChart}][hidden] { display: block; margin-top: 20px; }
html:not(.js) label:has(> [${MARKS.trendSelect}]) { display: none; }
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
  [${MARKS.frameBody}][hidden] { display: block !important; }
  [${MARKS.copy}] { display: none !important; }
  .doctor-note { position: static; }
}
`;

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
    `<meta http-equiv="Content-Security-Policy" content="${escapeHtml(EXPORT_POLICY)}">`,
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    '<meta name="generator" content="Helvo">',
    `<title>${safeTitle}</title>`,
    `<style>${styleSafe(`${THEME_COMMENT}\n${themeCss}\n${sheets}\n${EXPORT_LAYOUT_CSS}`)}</style>`,
    '</head>',
    '<body>',
    printableHtml,
    `<script>${EXPORT_SCRIPT_TEXT}</script>`,
    '</body>',
    '</html>',
  ].join('\n');
}
