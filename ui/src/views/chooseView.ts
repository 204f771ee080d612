// The page reads its own address once, at load: the query picks the view of this window.

export type View =
  | { kind: 'main' }
  | { kind: 'authPanel'; accountId: string; target: string; flow: 'capture' | 'authorize' }
  | { kind: 'capturePreview'; captureId: string }
  | { kind: 'report'; runId: string };

export function chooseView(search: string): View {
  const q = new URLSearchParams(search);
  const authPanel = q.get('authPanel');
  if (authPanel !== null) {
    return {
      kind: 'authPanel',
      accountId: authPanel,
      target: q.get('target') ?? '',
      flow: q.get('flow') === 'capture' ? 'capture' : 'authorize',
    };
  }
  const capture = q.get('capturePreview');
  if (capture !== null) return { kind: 'capturePreview', captureId: capture };
  const run = q.get('reportRun');
  if (run !== null) return { kind: 'report', runId: run };
  return { kind: 'main' };
}
