// One "Raporlar ve çıktılar" section's list, outside the component: open at first and loaded while open; a
// finished run reloads it while open and empties it while closed, so that opening it reloads. A list that could not
// be read says so (and is read again on request), never that there is nothing.
//
// Threading: the page's single thread; a load answering after a newer one started is dropped.

import { errorText, invokeCommand } from '../../core/invokeCommand';
import { createStore, type Store } from '../../core/store';
import { listen, messageDialog, type Unlisten } from '../../host';
import type { RunFilterInput } from '../../automations/AutomationList';
import { loadRunsTelling, TEXT_RUNS_FAILED, type RunEntry } from './mergeRuns';

export interface RunsSectionState {
  open: boolean;
  entries: RunEntry[];
  loading: boolean;
  // The list must be read again before it is shown.
  stale: boolean;
  // What could not be read at the last load, in words; null when everything was.
  failed: string | null;
}

const TERMINAL = new Set(['completed', 'failed', 'cancelled']);

export class RunsSection {
  readonly store: Store<RunsSectionState> = createStore<RunsSectionState>({
    open: true,
    entries: [],
    loading: false,
    stale: true,
    failed: null,
  });
  private seq = 0;
  private unlisten: Unlisten | null = null;
  private gen = 0;

  constructor(private ownsRun: (run: RunFilterInput) => boolean) {}

  setFilter(ownsRun: (run: RunFilterInput) => boolean): void {
    this.ownsRun = ownsRun;
  }

  get state(): RunsSectionState {
    return this.store.getState();
  }

  async start(): Promise<void> {
    const gen = ++this.gen;
    const end = await listen<{ phase?: unknown }>('sidecar:automation_lifecycle', (e) => {
      const phase = e.payload && typeof e.payload === 'object' ? e.payload.phase : undefined;
      if (typeof phase === 'string' && TERMINAL.has(phase)) this.runFinished();
    });
    // Stopped (or started again) while the subscription was being made: this one is not wanted.
    if (gen !== this.gen) {
      end();
      return;
    }
    this.unlisten = end;
    this.loadIfDue();
  }

  stop(): void {
    this.gen += 1;
    this.unlisten?.();
    this.unlisten = null;
    this.seq += 1;
    this.store.setState({ loading: false });
  }

  loadIfDue(): void {
    const s = this.state;
    if (s.open && s.stale && !s.loading) void this.reload();
  }

  async reload(): Promise<void> {
    const seq = ++this.seq;
    this.store.setState({ loading: true });
    let entries: RunEntry[];
    let failed: string | null;
    try {
      ({ entries, failed } = await loadRunsTelling(this.ownsRun));
    } catch (err) {
      entries = [];
      failed = `${TEXT_RUNS_FAILED}: ${errorText(err)}`;
    }
    if (seq !== this.seq) return;
    this.store.setState({ entries, failed, loading: false, stale: false });
  }

  toggle(): void {
    this.store.setState((s) => ({ open: !s.open }));
    this.loadIfDue();
  }

  runFinished(): void {
    if (this.state.open) void this.reload();
    else {
      this.seq += 1;
      this.store.setState({ entries: [], stale: true, loading: false, failed: null });
    }
  }

  // Answers whether the report is gone; a failure is shown as the system alert.
  async deleteReport(runId: string): Promise<boolean> {
    try {
      await invokeCommand('run_delete', { runId });
    } catch (err) {
      await messageDialog({ message: `Rapor silinemedi: ${errorText(err)}`, kind: 'error' }).catch(() => undefined);
      return false;
    }
    this.store.setState((s) => ({ entries: s.entries.filter((e) => !(e.kind === 'report' && e.runId === runId)) }));
    return true;
  }
}
