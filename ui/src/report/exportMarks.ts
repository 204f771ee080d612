// The attributes by which the exported page's script finds what it drives in the printed report body. The body's
// components write them and the script (export/document.ts) is built from the same names, so the two cannot drift
// apart: a section frame's toggle and body, the static trend panel's drop-down and charts, the drug timeline's
// bars and header, and the copy buttons; and the one by which the export's masking reads a part apart.

export const MARKS = {
  // a section frame; the value is its title (narrow screens start some sections closed by it)
  frame: 'data-frame',
  // the frame's title button, its caret and its body
  frameToggle: 'data-frame-toggle',
  frameCaret: 'data-frame-caret',
  frameBody: 'data-frame-body',
  // the static trend panel, its drop-down (one option per test, the value a chart's number) and its charts
  trendPanel: 'data-trend-panel',
  trendSelect: 'data-trend-select',
  trendChart: 'data-trend-chart',
  // a drug timeline; the parts of its header that a bar's details replace, the place of those details, and the
  // bars, each carrying its details as the value
  timeline: 'data-timeline',
  timelineLabel: 'data-tl-label',
  timelineInfo: 'data-tl-info',
  timelineBar: 'data-tl-bar',
  // a copy button; the value is the text it copies
  copy: 'data-copy',
  // an element whose text the export's masking reads apart from the text around it (the report's own wording, a
  // label beside its message), never as one phrase with its neighbours
  maskApart: 'data-mask-apart',
} as const;

// An attribute of the list for JSX: `<section {...mark('frame', title)}>`.
export function mark(name: keyof typeof MARKS, value = ''): Record<string, string> {
  return { [MARKS[name]]: value };
}
