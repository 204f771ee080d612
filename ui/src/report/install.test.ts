import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createMockHost, installMockHost, type MockHost } from '../host/mock';
import { setHostBridge } from '../host';
import { USER_LEAVING } from '../host/windows';
import { closeUserReports, REPORT_WINDOWS_CLOSE_MS } from './install';
import { noteClosed, noteOpened } from './notes/openNotes';
import { installReportViews } from './views';

let host: MockHost;

beforeEach(async () => {
  host = installMockHost();
  await host.bridge.ready();
});

afterEach(() => {
  vi.useRealTimers();
  setHostBridge(null);
});

describe("the previous user's reports", () => {
  it('are saved in this window, asked to close in theirs, and closed by force when one does not', async () => {
    vi.useFakeTimers();
    const order: string[] = [];
    const note = { flush: async () => void order.push('not kaydedildi') };
    noteOpened(note);
    host.windows.add('report-r1');
    host.windows.add('report-r2');
    host.windows.add('auth-panel-x');
    // r1 saves and closes itself when asked; r2 does not answer
    const unlisten = await host.bridge.listen(USER_LEAVING, () => {
      order.push('soruldu');
      void host.bridge.invoke('host:window.close', { label: 'report-r1' });
    });
    const done = closeUserReports();
    await vi.advanceTimersByTimeAsync(REPORT_WINDOWS_CLOSE_MS - 1);
    expect([...host.windows].sort()).toEqual(['auth-panel-x', 'main', 'report-r2']);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect([...host.windows].sort()).toEqual(['auth-panel-x', 'main']);
    expect(order).toEqual(['not kaydedildi', 'soruldu']);
    expect(host.callsOf('host:window.close')).toEqual([{ label: 'report-r1' }, { label: 'report-r2' }]);
    unlisten();
    noteClosed(note);
  });

  it('without report windows nobody is asked and nothing waits', async () => {
    await closeUserReports();
    expect(host.callsOf('host:event.emit')).toEqual([]);
  });

  it('a report window saves its notes and then closes itself when the user changes', async () => {
    const own = createMockHost('report-r1');
    setHostBridge(own.bridge);
    await own.bridge.ready();
    let saved = false;
    const note = {
      flush: async () => {
        expect(own.callsOf('host:window.close')).toEqual([]);
        saved = true;
      },
    };
    noteOpened(note);
    installReportViews();
    await vi.waitFor(() => expect(own.callsOf('host:event.listen')).toContainEqual({ event: USER_LEAVING }));
    own.fire(USER_LEAVING);
    await vi.waitFor(() => expect(own.callsOf('host:window.close')).toEqual([{}]));
    expect(saved).toBe(true);
    noteClosed(note);
  });
});
