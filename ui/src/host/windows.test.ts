import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockHost, type MockHost } from './mock';
import {
  authPanelWindow,
  capturePreviewWindow,
  labelId,
  openReportWindow,
  reopenWindow,
  reportWindow,
} from './windows';

let host: MockHost;
beforeEach(() => {
  host = installMockHost();
});

describe('extra windows', () => {
  it.each([
    ['run-42_a', 'run-42_a'],
    ['2026/03/01 08:00', '2026_03_01_08_00'],
    ['çağrı.ü', '_a_r___'],
    ['', ''],
  ])('label id of %s is %s', (id, label) => {
    expect(labelId(id)).toBe(label);
  });

  it('describes each window with its address, title and size', () => {
    expect(authPanelWindow('dr ayşe', 'http://hbys/?a=1&b=2')).toEqual({
      label: 'auth-panel-dr_ay_e',
      url: 'index.html?authPanel=dr%20ay%C5%9Fe&target=http%3A%2F%2Fhbys%2F%3Fa%3D1%26b%3D2',
      title: 'Yetkilendirme — Helvo',
      width: 380,
      height: 420,
      resizable: false,
      alwaysOnTop: true,
      center: false,
    });
    expect(authPanelWindow('ignored', 'http://hbys/', true)).toMatchObject({
      label: 'auth-panel-guided-capture',
      url: 'index.html?authPanel=guided-capture&target=http%3A%2F%2Fhbys%2F&flow=capture',
      title: 'Guided gezinme — Helvo',
      height: 460,
    });
    expect(capturePreviewWindow('c 1')).toMatchObject({
      label: 'capture-preview-c_1',
      url: 'index.html?capturePreview=c%201',
      width: 760,
      height: 660,
      resizable: true,
    });
    expect(reportWindow('r/7')).toMatchObject({
      label: 'report-r_7',
      url: 'index.html?reportRun=r%2F7',
      title: 'Rapor — r/7',
      width: 1200,
      height: 800,
      center: true,
    });
    expect(reportWindow('r/7', { name: 'Hematoloji Vizit', date: '14.12.2026 09:05' })).toMatchObject({
      label: 'report-r_7',
      title: 'Rapor — Hematoloji Vizit · 14.12.2026 09:05',
    });
    expect(reportWindow('r/7', { name: 'Hematoloji Vizit', date: null }).title).toBe('Rapor — Hematoloji Vizit');
  });

  it('closes a window of the same label before opening it anew', async () => {
    host.windows.add('auth-panel-a');
    await reopenWindow(authPanelWindow('a', 'http://hbys/'), 'Yoldaş-panel açılamadı:');
    const ops = host.calls.map((c) => c.cmd).filter((c) => c.startsWith('host:window') || c.startsWith('host:webview'));
    expect(ops).toEqual(['host:window.get_all_windows', 'host:window.close', 'host:webview.create_webview_window']);
    expect(host.callsOf('host:window.close')).toEqual([{ label: 'auth-panel-a' }]);
  });

  it('brings an open report window to the front instead of opening a second one', async () => {
    await openReportWindow('r1');
    await openReportWindow('r1');
    expect([...host.windows]).toEqual(['main', 'report-r1']);
    expect(host.callsOf('host:window.set_focus')).toEqual([{ label: 'report-r1' }]);
  });

  it('writes the console line of a window that fails to open and passes the failure on', async () => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host.fail(
      'host:webview.create_webview_window',
      'İzin verilmeyen işlem: webview.create_webview_window (x penceresi)',
    );
    await expect(openReportWindow('r2')).rejects.toMatch(/İzin verilmeyen/);
    await expect(reopenWindow(capturePreviewWindow('c'), 'Önizleme penceresi açılamadı:')).rejects.toMatch(/İzin/);
    expect(spy.mock.calls.map((c) => c[0])).toEqual(['Rapor penceresi açılamadı:', 'Önizleme penceresi açılamadı:']);
    spy.mockRestore();
  });
});
