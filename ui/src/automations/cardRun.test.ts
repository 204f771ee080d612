// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { accountStore, resetAccountForTests } from '../account/accountStore';
import { hbysSessionStore, resetHbysSessionForTests, sessionEvents } from '../hbys/sessionStore';
import { installMockHost, type MockHost } from '../host/mock';
import {
  CANCEL_FALLBACK_MS,
  createCardRun,
  LOG_FLUSH_MS,
  isResumable,
  TEXT_CANCEL_UNANSWERED,
  TEXT_NEEDS_UNIT,
  TEXT_NO_HBYS,
} from './cardRun';
import type { AutomationInfo, ConfigValues } from './rules';
import { loadOutputRuns } from './runInfo';

const HEMA: AutomationInfo = {
  id: 'hematoloji-vizit',
  name: 'Hematoloji Vizit',
  category: 'vizit',
  configSchema: { birimler: { type: 'birim-select', required: true } },
  session: { kind: 'hbys-web' },
};
const PLAIN: AutomationInfo = { id: 'liste', name: 'Liste', category: 'Örnek' };

let host: MockHost;
let resolveRun: (v: unknown) => void;

function card(a: AutomationInfo, config: ConfigValues = {}) {
  return createCardRun(a, { config: () => config });
}

const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(async () => {
  host = installMockHost();
  resetAccountForTests();
  resetHbysSessionForTests();
  // The session as the engine reports it: the store marks it connected and makes it the current account.
  sessionEvents['sidecar:session_status']({
    accountId: 'manual-session',
    state: 'connected',
    message: 'Giriş başarılı',
  });
  host.answer('automation_run', () => new Promise((r) => (resolveRun = r)));
  host.answer('automation_cancel', { cancelled: true });
  host.answer('automation_status', { current: null });
  host.answer('automation_resume_state', { hasCheckpoint: false, checkpoints: [] });
  host.answer('artifact_run_list', []);
  await host.bridge.ready();
});
afterEach(() => {
  vi.useRealTimers();
  resetHbysSessionForTests();
});

describe('starting', () => {
  it.each([
    ['settings present', PLAIN, { a: 1 }, false, { a: 1 }],
    ['no settings', PLAIN, {}, false, null],
    ['resume without settings', PLAIN, {}, true, { __helvoCardResume: true }],
    ['resume with settings', PLAIN, { a: 1 }, true, { a: 1, __helvoCardResume: true }],
  ])('sends config for %s', async (_n, a, config, resume, expected) => {
    const run = card(a, config);
    void run.start(resume);
    await flush();
    expect(host.callsOf('automation_run')).toEqual([
      { source: 'prod', automationId: a.id, accountId: 'manual-session', storageUserId: null, config: expected },
    ]);
  });

  it('passes the signed-in user and the current account', async () => {
    accountStore.setState({ user: { id: 'u-7', email: 'a@b.test', firstName: 'A', lastName: 'B' } });
    hbysSessionStore.setState({ currentAccount: { id: 'hesap-9', isManual: true } });
    void card(PLAIN).start();
    await flush();
    expect(host.callsOf('automation_run')[0]).toMatchObject({ accountId: 'hesap-9', storageUserId: 'u-7' });
  });

  it('refuses without a unit, and without an HBYS session unless the automation needs none', async () => {
    const noUnit = card(HEMA, {});
    await noUnit.start();
    expect(noUnit.store.getState()).toMatchObject({ state: 'idle', notice: TEXT_NEEDS_UNIT });

    sessionEvents['sidecar:session_status']({ accountId: 'manual-session', state: 'disconnected', message: '' });
    const noSession = card(HEMA, { birimler: [1463] });
    await noSession.start();
    expect(noSession.store.getState()).toMatchObject({ state: 'failed', error: TEXT_NO_HBYS });

    for (const a of [
      { ...HEMA, id: 'vizit-mock', session: undefined },
      { ...HEMA, session: { kind: 'desktop-app' } },
    ]) {
      void card(a, { birimler: [1529] }).start();
      await flush();
    }
    expect(host.callsOf('automation_run').map((c) => c.automationId)).toEqual(['vizit-mock', 'hematoloji-vizit']);
  });

  it('fails with the command error when the engine does not take the run', async () => {
    host.fail('automation_run', 'Sidecar not running');
    const run = card(PLAIN);
    await run.start();
    expect(run.store.getState()).toMatchObject({ state: 'failed', error: 'Sidecar not running' });
  });
});

describe('following a run', () => {
  it('shows only its own run when two runs start together, whatever arrives before the ids are known', async () => {
    const a = card(PLAIN);
    const b = card({ ...PLAIN, id: 'iki' });
    void a.start();
    void b.start();
    await flush();
    // Records of run A reach both cards before either knows which run is its own.
    host.fire('sidecar:automation_log', { runId: 'r-a', message: 'Liste başladı' });
    host.fire('sidecar:automation_progress', { runId: 'r-a', percent: 10, message: 'Hasta 1' });
    expect(a.store.getState()).toMatchObject({ percent: 0, logs: [] });
    host.fire('sidecar:automation_lifecycle', { runId: 'r-a', automationId: 'liste', phase: 'started' });
    host.fire('sidecar:automation_log', { runId: 'r-b', message: 'İki başladı' });
    host.fire('sidecar:automation_lifecycle', { runId: 'r-b', automationId: 'iki', phase: 'started' });
    host.fire('sidecar:automation_log', { runId: 'r-a', message: '2 hasta işlendi' });
    host.fire('sidecar:automation_progress', { runId: 'r-b', percent: 50, message: 'Hasta H' });
    host.fire('sidecar:automation_lifecycle', { runId: 'r-b', automationId: 'iki', phase: 'failed' });
    host.fire('sidecar:automation_lifecycle', { runId: 'r-a', automationId: 'iki', phase: 'completed' });

    const messages = (r: typeof a) => r.store.getState().logs.map((l) => l.message);
    await vi.waitFor(() => expect(messages(a)).toEqual(['Liste başladı', '2 hasta işlendi']));
    expect(a.store.getState()).toMatchObject({ state: 'running', runId: 'r-a', percent: 10, message: 'Hasta 1' });
    expect(messages(b)).toEqual(['İki başladı']);
    expect(b.store.getState()).toMatchObject({ state: 'failed', runId: 'r-b', percent: 50 });
  });

  it('learns its run from the answer of the start when no lifecycle event came first', async () => {
    const run = card(PLAIN);
    void run.start();
    await flush();
    host.fire('sidecar:automation_progress', { runId: 'r-other', percent: 90, message: 'başka' });
    host.fire('sidecar:automation_log', { runId: 'r-other', message: 'başka' });
    host.fire('sidecar:automation_progress', { runId: 'r-1', percent: 30, message: 'Hasta 1' });
    resolveRun({ runId: 'r-1' });
    await flush();
    expect(run.store.getState()).toMatchObject({ runId: 'r-1', percent: 30, message: 'Hasta 1', logs: [] });

    host.fire('sidecar:automation_progress', { runId: 'r-other', percent: 95 });
    host.fire('sidecar:automation_lifecycle', { runId: 'r-other', automationId: 'liste', phase: 'failed' });
    host.fire('sidecar:automation_lifecycle', { runId: 'r-1', automationId: 'baska', phase: 'failed' });
    expect(run.store.getState()).toMatchObject({ state: 'running', percent: 30 });
    // A log record without a run id is taken as this run's.
    host.fire('sidecar:automation_log', { message: 'Hasta 2 işlendi', level: 'ok', channel: 'user' });
    expect(run.store.getState()).toMatchObject({ lastLog: { message: 'Hasta 2 işlendi' } });
  });

  it('takes what it held when the start answers without a run id, and drops it when the start fails', async () => {
    const run = card(PLAIN);
    void run.start();
    await flush();
    host.fire('sidecar:automation_progress', { runId: 'r-9', percent: 40, message: 'Hasta 4' });
    resolveRun({});
    await flush();
    expect(run.store.getState()).toMatchObject({ runId: null, percent: 40 });

    let fail: (e: unknown) => void = () => undefined;
    host.answer('automation_run', () => new Promise((_r, reject) => (fail = reject)));
    const failing = card({ ...PLAIN, id: 'iki' });
    void failing.start();
    await flush();
    host.fire('sidecar:automation_log', { runId: 'r-9', message: 'başka' });
    fail('Sidecar not running');
    await flush();
    expect(failing.store.getState()).toMatchObject({ state: 'failed', logs: [] });
  });

  it.each([
    [
      'completed with report and outputs',
      { phase: 'completed', runResult: { data: { storageRunId: 's-1', artifactDir: '/out/x', artifactFileCount: 3 } } },
      {
        state: 'completed',
        storageRunId: 's-1',
        output: { dir: '/out/x', fileCount: 3 },
        error: null,
        finishedAt: expect.any(String),
      },
    ],
    [
      'completed without a file count',
      { phase: 'completed', runResult: { data: { artifactDir: '/out/y' } } },
      { state: 'completed', storageRunId: null, output: { dir: '/out/y', fileCount: 0 } },
    ],
    [
      'failed with its message',
      { phase: 'failed', error: { message: 'HBYS yanıt vermedi' } },
      { state: 'failed', error: 'HBYS yanıt vermedi' },
    ],
    ['failed without a message', { phase: 'failed' }, { state: 'failed', error: 'Bilinmeyen hata' }],
    ['cancelled', { phase: 'cancelled' }, { state: 'cancelled' }],
  ])('ends %s', async (_n, event, expected) => {
    const run = card(PLAIN);
    void run.start();
    await flush();
    host.fire('sidecar:automation_lifecycle', { runId: 'r-1', automationId: 'liste', ...event });
    expect(run.store.getState()).toMatchObject(expected);
    // Events after the end no longer reach the card.
    host.fire('sidecar:automation_log', { message: 'geç kalan' });
    expect(run.store.getState().logs).toEqual([]);
  });

  it('draws a burst of log records together, and none is lost when the run ends inside the burst', async () => {
    vi.useFakeTimers();
    const run = card(PLAIN);
    void run.start();
    await vi.advanceTimersByTimeAsync(0);
    const changes = vi.fn();
    run.store.subscribe(changes);
    for (let i = 1; i <= 4; i++) host.fire('sidecar:automation_log', { message: `satır ${i}` });
    expect(run.store.getState().logs.map((l) => l.message)).toEqual(['satır 1']);
    await vi.advanceTimersByTimeAsync(LOG_FLUSH_MS);
    expect(run.store.getState()).toMatchObject({ logs: { length: 4 }, lastLog: { message: 'satır 4' } });
    expect(changes).toHaveBeenCalledTimes(2);
    host.fire('sidecar:automation_log', { message: 'satır 5' });
    host.fire('sidecar:automation_log', { message: 'satır 6' });
    host.fire('sidecar:automation_lifecycle', { automationId: 'liste', phase: 'completed' });
    expect(run.store.getState()).toMatchObject({
      state: 'completed',
      logs: { length: 6 },
      lastLog: { message: 'satır 6' },
    });
  });

  it('keeps an observation output only in the accepted shape', async () => {
    const shape = {
      sendDir: '/g/s',
      dir: '/g',
      files: [],
      findings: [],
      screens: [],
      interruptions: [],
      unreadable: {},
    };
    for (const [observationOutput, kept] of [
      [shape, true],
      [{ ...shape, files: 'x' }, false],
    ] as const) {
      const run = card(PLAIN);
      void run.start();
      await flush();
      host.fire('sidecar:automation_lifecycle', {
        automationId: 'liste',
        phase: 'completed',
        runResult: { data: { observationOutput } },
      });
      expect(run.store.getState().observation !== null).toBe(kept);
      run.dispose();
    }
  });
});

describe('stopping', () => {
  it('falls back to "cancelled" 15 s after the stop when the engine stays silent', async () => {
    vi.useFakeTimers();
    const run = card(PLAIN);
    void run.start();
    await vi.advanceTimersByTimeAsync(0);
    run.askStop();
    await run.confirmStop();
    expect(host.callsOf('automation_cancel')).toHaveLength(1);
    expect(run.store.getState()).toMatchObject({ state: 'running', stopAsked: false, message: 'İptal ediliyor...' });
    await vi.advanceTimersByTimeAsync(CANCEL_FALLBACK_MS - 1);
    expect(run.store.getState().state).toBe('running');
    await vi.advanceTimersByTimeAsync(1);
    expect(run.store.getState()).toMatchObject({ state: 'cancelled', error: TEXT_CANCEL_UNANSWERED });
  });

  it('does not fire the fallback after an early "cancelled", even when a new run has started', async () => {
    vi.useFakeTimers();
    const run = card(PLAIN);
    void run.start();
    await vi.advanceTimersByTimeAsync(0);
    await run.confirmStop();
    await vi.advanceTimersByTimeAsync(2_000);
    host.fire('sidecar:automation_lifecycle', { automationId: 'liste', phase: 'cancelled' });
    expect(run.store.getState()).toMatchObject({ state: 'cancelled', error: null });
    run.resetFinished();
    void run.start();
    await vi.advanceTimersByTimeAsync(CANCEL_FALLBACK_MS);
    expect(run.store.getState()).toMatchObject({ state: 'running', error: null });
  });

  it('names its own run once it knows it; a run stopped before its turn ends cancelled by its answer', async () => {
    const run = card(PLAIN);
    void run.start();
    await flush();
    await run.confirmStop();
    host.fire('sidecar:automation_lifecycle', { runId: 'r-7', automationId: 'liste', phase: 'started' });
    await run.confirmStop();
    expect(host.callsOf('automation_cancel')).toEqual([{}, { runId: 'r-7' }]);
    resolveRun({ runId: 'r-7', status: 'cancelled' });
    await flush();
    expect(run.store.getState()).toMatchObject({ state: 'cancelled', error: null });

    // Another run's answer, or an answer that is no end, leaves the card running.
    run.resetFinished();
    void run.start();
    await flush();
    host.fire('sidecar:automation_lifecycle', { runId: 'r-8', automationId: 'liste', phase: 'started' });
    resolveRun({ runId: 'r-9', status: 'cancelled' });
    await flush();
    expect(run.store.getState().state).toBe('running');
    run.dispose();
  });

  it('writes a failed stop to the console and closes the question', async () => {
    host.fail('automation_cancel', 'Sidecar not running');
    const err = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const run = card(PLAIN);
    void run.start();
    await flush();
    run.askStop();
    await run.confirmStop();
    expect(err).toHaveBeenCalledWith('Cancel failed:', 'Sidecar not running');
    expect(run.store.getState()).toMatchObject({ state: 'running', stopAsked: false, message: 'Başlatılıyor...' });
    err.mockRestore();
  });
});

describe('run information', () => {
  it('shares one artifact_run_list call between cards while it is in flight', async () => {
    let answer: (v: unknown) => void = () => undefined;
    host.answer('artifact_run_list', () => new Promise((r) => (answer = r)));
    const cards = [card(PLAIN), card({ ...PLAIN, id: 'iki' }), card(HEMA)];
    const loading = cards.map((c) => c.refreshInfo());
    await flush();
    expect(host.callsOf('artifact_run_list')).toHaveLength(1);
    answer([{ dir: '/o/1', automationId: 'liste', status: 'completed' }]);
    await Promise.all(loading);
    expect(cards.map((c) => c.store.getState().runs.length)).toEqual([1, 1, 1]);
    // A later load makes a new call.
    host.answer('artifact_run_list', []);
    await loadOutputRuns();
    expect(host.callsOf('artifact_run_list')).toHaveLength(2);
  });

  it('counts failures as nothing known', async () => {
    for (const cmd of ['artifact_run_list', 'automation_status', 'automation_resume_state']) host.fail(cmd, 'yok');
    const run = card(PLAIN);
    await run.refreshInfo();
    expect(run.store.getState()).toMatchObject({ runs: [], current: null, resume: null });
  });

  it('is resumable with a checkpoint unless the engine runs this automation', async () => {
    host.answer('automation_resume_state', {
      hasCheckpoint: true,
      updatedAt: '2026-01-01T10:00:00Z',
      checkpoints: [{ key: 'checkpoint' }],
    });
    const run = card(PLAIN);
    await run.refreshInfo();
    expect(isResumable(run.store.getState(), 'liste')).toBe(true);
    host.answer('automation_status', { current: { state: 'running', automationId: 'liste' } });
    await run.refreshInfo();
    expect(isResumable(run.store.getState(), 'liste')).toBe(false);
  });
});

describe('resetting an interrupted run', () => {
  it('refuses while the engine runs this automation and deletes nothing', async () => {
    host.answer('automation_status', { current: { state: 'running', automationId: 'liste' } });
    const run = card(PLAIN);
    await run.clearCheckpoints([]);
    expect(run.store.getState().cardMessage).toBe('Koşu sürüyor, şu an sıfırlanamaz.');
    expect(host.callsOf('automation_resume_clear')).toEqual([]);
  });

  it('clears the chosen keys (all without a choice), and shows a failure', async () => {
    host.answer('automation_resume_clear', 1);
    const run = card(PLAIN);
    await run.clearCheckpoints(['checkpoint-prova']);
    await run.clearCheckpoints([]);
    expect(host.callsOf('automation_resume_clear')).toEqual([
      { automationId: 'liste', keys: ['checkpoint-prova'] },
      { automationId: 'liste' },
    ]);
    host.fail('automation_resume_clear', 'Yarım koşu kaydı silinemedi: izin yok');
    await run.clearCheckpoints([]);
    expect(run.store.getState().cardMessage).toBe('Kayıt silinemedi: Yarım koşu kaydı silinemedi: izin yok');
  });
});
