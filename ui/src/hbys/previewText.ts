// The capture preview's text rules: search, the suspicious-pattern hints, and the editor's undo history. Plain
// functions over the text; the window runs the scans after a pause in typing, never per keystroke.

export interface Range {
  start: number;
  end: number;
}

export interface Hint extends Range {
  label: string;
}

export const MAX_HINTS = 5000;
export const BURST_MS = 600;
export const DEFAULT_LINE_HEIGHT = 16;

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// Every match of `query` in `text`, ignoring letter case, left to right and without overlap.
export function findMatches(text: string, query: string): Range[] {
  if (query === '') return [];
  const re = new RegExp(escapeRegExp(query), 'giu');
  const out: Range[] = [];
  for (let m = re.exec(text); m !== null; m = re.exec(text)) {
    if (m[0] === '') {
      re.lastIndex++;
      continue;
    }
    out.push({ start: m.index, end: m.index + m[0].length });
  }
  return out;
}

// The next index among `count` items after `current` (or before it), wrapping at both ends.
export function stepIndex(current: number, count: number, by: 1 | -1): number {
  if (count === 0) return 0;
  return (((current + by) % count) + count) % count;
}

// Replaces the given ranges (in order, not overlapping) by `replacement`.
export function replaceRanges(text: string, ranges: readonly Range[], replacement: string): string {
  let out = '';
  let at = 0;
  for (const r of ranges) {
    out += text.slice(at, r.start) + replacement;
    at = r.end;
  }
  return out + text.slice(at);
}

// ---- suspicious patterns

const PATTERNS: ReadonlyArray<[RegExp, string]> = [
  [/[0-9]{9,}/g, '9+ haneli sayı (TC/telefon/protokol olabilir)'],
  [/[\w.+-]+@[\w-]+\.[\w.]+/g, 'e-posta deseni'],
  [/\b[0-9]{1,2}[./-][0-9]{1,2}[./-][0-9]{4}\b|\b[0-9]{4}-[0-9]{2}-[0-9]{2}\b/g, 'tarih deseni'],
];

const TIME_KEYS = new Set(['startedAt', 'finishedAt']);

// The ranges of the non-empty string values of the top-level members `startedAt` and `finishedAt` (their
// contents, without the quotes) in a text that parses as a JSON object; none for any other text. A scanner over
// the top level finds them; the text is parsed (the costly part) only when it found some.
function timeValueRanges(text: string): Range[] {
  const found = scanTimeValues(text);
  if (found.length === 0) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? found : [];
}

function scanTimeValues(text: string): Range[] {
  const out: Range[] = [];
  let depth = 0;
  let expectKey = false;
  let lastKey: string | null = null;
  let afterColon = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"') {
      const start = i + 1;
      let j = start;
      while (j < text.length && text[j] !== '"') j += text[j] === '\\' ? 2 : 1;
      if (depth === 1) {
        if (expectKey) {
          try {
            lastKey = JSON.parse(text.slice(i, j + 1)) as string;
          } catch {
            lastKey = null;
          }
          expectKey = false;
        } else if (afterColon && lastKey !== null && TIME_KEYS.has(lastKey) && j > start) {
          out.push({ start, end: j });
        }
      }
      afterColon = false;
      i = j;
    } else if (c === '{' || c === '[') {
      depth++;
      afterColon = false;
      if (depth === 1 && c === '{') expectKey = true;
    } else if (c === '}' || c === ']') {
      depth--;
      afterColon = false;
    } else if (c === ':' && depth === 1) {
      afterColon = true;
    } else if (c === ',' && depth === 1) {
      expectKey = true;
      lastKey = null;
      afterColon = false;
    }
  }
  return out;
}

// The text the hints are looked for in: the run's own start and end times become spaces of the same length.
export function blankTimestamps(text: string): string {
  const ranges = timeValueRanges(text);
  if (ranges.length === 0) return text;
  let out = '';
  let at = 0;
  for (const r of ranges) {
    out += text.slice(at, r.start) + ' '.repeat(r.end - r.start);
    at = r.end;
  }
  return out + text.slice(at);
}

export function scanHints(text: string, limit = MAX_HINTS): Hint[] {
  const scanned = blankTimestamps(text);
  const hints: Hint[] = [];
  for (const [pattern, label] of PATTERNS) {
    const re = new RegExp(pattern.source, pattern.flags);
    for (let m = re.exec(scanned); m !== null && hints.length < limit; m = re.exec(scanned)) {
      if (m[0] === '') {
        re.lastIndex++;
        continue;
      }
      hints.push({ start: m.index, end: m.index + m[0].length, label });
    }
  }
  return hints.sort((a, b) => a.start - b.start || a.end - b.end);
}

// ---- scrolling

// The scroll position that puts the line holding `offset` in the middle of the editor.
export function scrollTopFor(text: string, offset: number, lineHeight: number, visibleHeight: number): number {
  let line = 0;
  for (let i = text.indexOf('\n'); i !== -1 && i < offset; i = text.indexOf('\n', i + 1)) line++;
  return Math.max(0, line * lineHeight - visibleHeight / 2);
}

// ---- undo and redo

const MAX_STEPS = 200;

// The editor's text with its undo and redo lists. Typing within 600 ms of the previous edit joins that edit's
// step; a replace is always a step of its own; any edit empties the redo list.
export class EditHistory {
  private undoList: string[] = [];
  private redoList: string[] = [];
  private lastEditAt = Number.NEGATIVE_INFINITY;

  constructor(
    public text: string,
    private readonly now: () => number = () => Date.now(),
  ) {}

  type(next: string): void {
    if (next === this.text) return;
    this.edited();
    this.text = next;
  }

  // Whether an edit now would start a new step (the text must be up to date before it is made).
  get startsBurst(): boolean {
    return this.now() - this.lastEditAt > BURST_MS;
  }

  // An edit made in an editor whose text is read later: records the step it starts, if any, with the text as it
  // stood before the edit; `settle` brings the text up to date afterwards.
  edited(): void {
    const at = this.now();
    if (at - this.lastEditAt > BURST_MS) this.record();
    this.lastEditAt = at;
    this.redoList = [];
  }

  settle(text: string): void {
    this.text = text;
  }

  replace(next: string): void {
    if (next === this.text) return;
    this.record();
    this.lastEditAt = this.now();
    this.redoList = [];
    this.text = next;
  }

  undo(): boolean {
    const previous = this.undoList.pop();
    if (previous === undefined) return false;
    this.redoList.push(this.text);
    this.text = previous;
    this.lastEditAt = Number.NEGATIVE_INFINITY;
    return true;
  }

  redo(): boolean {
    const next = this.redoList.pop();
    if (next === undefined) return false;
    this.undoList.push(this.text);
    this.text = next;
    this.lastEditAt = Number.NEGATIVE_INFINITY;
    return true;
  }

  get canUndo(): boolean {
    return this.undoList.length > 0;
  }

  get canRedo(): boolean {
    return this.redoList.length > 0;
  }

  private record(): void {
    this.undoList.push(this.text);
    if (this.undoList.length > MAX_STEPS) this.undoList.shift();
  }
}
