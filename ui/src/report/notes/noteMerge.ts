// Two windows edited one patient's note from the same text: what each changed is put together, line by line, as a
// clinician would do by hand. Lines only one side changed take that side's change; where both added lines at the
// same place, both additions stay (the other window's first, as it was saved first); where both changed the same
// lines differently, both versions stay, one below the other, so that nothing either typed is dropped.

export interface MergedNote {
  text: string;
  // Both sides changed the same lines differently: the text holds both versions and wants a look.
  overlapped: boolean;
}

// Lines of the base `start..end` replaced by `lines` (an addition when start equals end).
interface Hunk {
  start: number;
  end: number;
  lines: string[];
}

// Beyond this many line pairs between the first and the last difference, the changed middle counts as one change.
const MAX_COMPARED = 1_000_000;

const linesOf = (text: string): string[] => (text === '' ? [] : text.split('\n'));

// The changes that make `b` of `a`: the longest common run of lines kept, the rest as hunks in order.
function changes(a: string[], b: string[]): Hunk[] {
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) head++;
  let tail = 0;
  while (tail < a.length - head && tail < b.length - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail++;
  const n = a.length - head - tail;
  const m = b.length - head - tail;
  if (n === 0 && m === 0) return [];
  if (n === 0 || m === 0 || n * m > MAX_COMPARED) {
    return [{ start: head, end: head + n, lines: b.slice(head, head + m) }];
  }
  // common[i * (m + 1) + j]: the longest common run of a[head + i..] and b[head + j..] (middles only).
  const width = m + 1;
  const common = new Uint32Array((n + 1) * width);
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      common[i * width + j] =
        a[head + i] === b[head + j]
          ? common[(i + 1) * width + j + 1] + 1
          : Math.max(common[(i + 1) * width + j], common[i * width + j + 1]);
    }
  }
  const hunks: Hunk[] = [];
  let open: Hunk | null = null;
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[head + i] === b[head + j]) {
      open = null;
      i++;
      j++;
    } else if (j < m && (i === n || common[i * width + j + 1] >= common[(i + 1) * width + j])) {
      if (!open) hunks.push((open = { start: head + i, end: head + i, lines: [] }));
      open.lines.push(b[head + j]);
      j++;
    } else {
      if (!open) hunks.push((open = { start: head + i, end: head + i, lines: [] }));
      open.end = head + i + 1;
      i++;
    }
  }
  return hunks;
}

// Whether two changes touch the same lines of the base, or add lines at the same place.
function clash(x: Hunk, y: Hunk): boolean {
  if (Math.max(x.start, y.start) < Math.min(x.end, y.end)) return true;
  return x.start === y.start && (x.start === x.end || y.start === y.end);
}

// One side's text of the base lines `start..end`, with its changes inside them.
function sideOf(base: string[], start: number, end: number, hunks: Hunk[]): string[] {
  const out: string[] = [];
  let at = start;
  for (const h of hunks) {
    out.push(...base.slice(at, h.start), ...h.lines);
    at = h.end;
  }
  out.push(...base.slice(at, end));
  return out;
}

const same = (x: string[], y: string[]) => x.length === y.length && x.every((line, k) => line === y[k]);

export function mergeNotes(base: string, ours: string, theirs: string): MergedNote {
  const baseLines = linesOf(base);
  const mine = changes(baseLines, linesOf(ours));
  const other = changes(baseLines, linesOf(theirs));
  const out: string[] = [];
  let overlapped = false;
  let copied = 0;
  let i = 0;
  let j = 0;
  while (i < mine.length || j < other.length) {
    // The next change, with every change of either side that clashes with the lines gathered so far.
    const first = j >= other.length || (i < mine.length && mine[i].start <= other[j].start) ? mine[i] : other[j];
    const region: Hunk = { start: first.start, end: first.end, lines: [] };
    const ourGroup: Hunk[] = [];
    const theirGroup: Hunk[] = [];
    for (let grew = true; grew;) {
      grew = false;
      if (i < mine.length && (mine[i] === first || clash(region, mine[i]))) {
        region.end = Math.max(region.end, mine[i].end);
        ourGroup.push(mine[i++]);
        grew = true;
      }
      if (j < other.length && (other[j] === first || clash(region, other[j]))) {
        region.end = Math.max(region.end, other[j].end);
        theirGroup.push(other[j++]);
        grew = true;
      }
    }
    out.push(...baseLines.slice(copied, region.start));
    copied = region.end;
    const ourSide = sideOf(baseLines, region.start, region.end, ourGroup);
    const theirSide = sideOf(baseLines, region.start, region.end, theirGroup);
    if (theirGroup.length === 0 || same(ourSide, theirSide)) {
      out.push(...ourSide);
    } else if (ourGroup.length === 0) {
      out.push(...theirSide);
    } else {
      // Both sides changed here: both versions stay. Lines of the base both replaced make it an overlap; two
      // additions at one place are simply both kept.
      if (region.end > region.start) overlapped = true;
      out.push(...theirSide, ...ourSide);
    }
  }
  out.push(...baseLines.slice(copied));
  return { text: out.join('\n'), overlapped };
}
