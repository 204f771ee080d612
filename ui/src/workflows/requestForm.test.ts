// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { canSend, captureSummary, LIMITS, RequestForm, sendBlockedReason, type RequestFormDeps } from './requestForm';

function deps(over: Partial<RequestFormDeps> = {}) {
  const log: string[] = [];
  const sent: unknown[] = [];
  const d: RequestFormDeps = {
    cloud: async (name, body) => {
      log.push(name);
      if (name === 'requests.create') {
        sent.push(body);
        return { id: 'r1' } as never;
      }
      return { items: [{ id: 'r0', title: 'Eski talep', status: 'answered', adminNote: 'Hazır' }] } as never;
    },
    startCapture: async (url) => {
      log.push(`capture ${url}`);
      return {
        ok: true,
        captureId: 'c1',
        capture: { host: 'hbys', requests: [1, 2, 3], navigation: [1, 2], note: 'ham' },
      };
    },
    openPreview: async (id) => {
      log.push(`preview ${id}`);
      return true;
    },
    readCapture: async () => ({ host: 'hbys', requests: [1, 2], navigation: [1, 2], note: 'düzenlendi' }),
    discardCapture: async (id) => void log.push(`discard ${id}`),
    ...over,
  };
  return { d, log, sent };
}

describe('request form', () => {
  it('sends only once the recorded navigation was confirmed, and sends the confirmed record', async () => {
    const { d, log, sent } = deps();
    const f = new RequestForm(null, d);
    f.set({ title: '  Haftalık tarama ', description: ' İlaç listesi ', url: ' http://hbys/ ' });
    await f.startCapture();
    expect(f.state.capture?.id).toBe('c1');
    expect(captureSummary(f.state.capture!.record)).toBe(
      'Kayıt ekli: hbys — 3 servis, 2 sayfa. İçerik anonimdir (yalnız yol/yapı).',
    );
    expect(canSend(f.state)).toBe(false);
    expect(sendBlockedReason(f.state)).toBe('Önizlemeyi inceleyip onaylamadan gönderemezsiniz.');
    await f.send();
    expect(sent).toEqual([]);

    await f.openPreview();
    expect(f.state.confirmed).toBe(true);
    expect(canSend(f.state)).toBe(true);
    await f.send();
    expect(sent).toEqual([
      {
        kind: 'workflow',
        title: 'Haftalık tarama',
        description: 'İlaç listesi',
        usagePattern: 'one-time',
        capture: { host: 'hbys', requests: [1, 2], navigation: [1, 2], note: 'düzenlendi' },
      },
    ]);
    expect(log).toEqual(['capture http://hbys/', 'preview c1', 'requests.create', 'discard c1', 'requests.list']);
    expect(f.state).toMatchObject({ sent: true, capture: null, confirmed: false });
    expect(f.state.previous).toEqual([{ id: 'r0', title: 'Eski talep', status: 'answered', adminNote: 'Hazır' }]);
  });

  it('a preview closed without confirming leaves the request unsendable; removing the record allows it again', async () => {
    const { d, log } = deps({ openPreview: async () => false });
    const f = new RequestForm('hizmet', d);
    f.set({ title: 'T', description: 'D', scope: '  ', url: 'http://hbys/' });
    await f.startCapture();
    await f.openPreview();
    expect(f.state.confirmed).toBe(false);
    expect(canSend(f.state)).toBe(false);
    await f.removeCapture();
    expect(log.at(-1)).toBe('discard c1');
    expect(canSend(f.state)).toBe(true);
  });

  it('keeps the fields within their limits, asks for title and description, and shows failures', async () => {
    const failing = deps({
      cloud: async (name) => {
        throw new Error(name === 'requests.list' ? 'liste yok' : 'Sunucu hatası');
      },
      startCapture: async () => ({ ok: false, error: 'Pencere açılamadı' }),
    });
    const f = new RequestForm(null, failing.d);
    f.set({ title: 'x'.repeat(300), description: 'y'.repeat(5000), scope: 'z'.repeat(2000) });
    expect([f.state.title.length, f.state.description.length, f.state.scope.length]).toEqual([
      LIMITS.title,
      LIMITS.description,
      LIMITS.scope,
    ]);

    f.set({ title: '   ' });
    await f.send();
    expect(f.state.error).toBe('Başlık ve açıklama gerekli.');
    f.set({ title: 'T' });
    await f.send();
    expect(f.state).toMatchObject({ error: 'Sunucu hatası', sent: false, sending: false });

    f.set({ url: 'http://hbys/' });
    await f.startCapture();
    expect(f.state).toMatchObject({ captureError: 'Pencere açılamadı', capture: null, capturing: false });

    await f.loadPrevious();
    expect(f.state.previous).toBeNull();
  });
});
