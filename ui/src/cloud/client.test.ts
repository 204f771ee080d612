// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  cloudErrorClass,
  cloudErrorText,
  cloudRequest,
  CloudHttpError,
  getCloudTokens,
  isAuthRejection,
  isNetworkError,
  onTokensRefreshed,
  setCloudBaseUrl,
  setCloudClock,
  setCloudTokens,
  tokenStoreErrorKind,
  type StoredAuthTokens,
} from './client';

const NOW = Date.parse('2026-03-01T08:00:00Z');
const at = (minutes: number) => new Date(NOW + minutes * 60_000).toISOString();
const tokens = (accessMinutes: number, name = 'a1'): StoredAuthTokens => ({
  accessToken: name,
  refreshToken: `r-${name}`,
  accessExpiresAt: at(accessMinutes),
  refreshExpiresAt: at(60 * 24),
});

type Handler = (req: {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: any;
}) => { status: number; body?: unknown; raw?: string } | Promise<{ status: number; body?: unknown; raw?: string }>;

// A service behind fetch: every request is recorded; `handle` answers.
function service(handle: Handler) {
  const seen: { method: string; path: string; auth?: string; body: any }[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      const headers = init.headers as Record<string, string>;
      const body = init.body ? JSON.parse(String(init.body)) : undefined;
      const path = url.replace('https://cloud.test', '');
      seen.push({ method: String(init.method), path, auth: headers.Authorization, body });
      const a = await handle({ method: String(init.method), url: path, headers, body });
      const text = a.raw ?? (a.body === undefined ? '' : JSON.stringify(a.body));
      return new Response(a.status === 204 ? null : text, { status: a.status });
    }),
  );
  return seen;
}

beforeEach(() => {
  setCloudBaseUrl('https://cloud.test///');
  setCloudClock(() => NOW);
  setCloudTokens(null);
  onTokensRefreshed(null);
});

afterEach(() => {
  vi.unstubAllGlobals();
  setCloudClock(null);
});

describe('requests', () => {
  it('sends the Accept header, the JSON body and the bearer token only on token routes', async () => {
    setCloudTokens(tokens(60));
    const seen = service(() => ({ status: 200, body: { ok: true } }));
    await cloudRequest('auth.login', { email: 'a@b.test', password: 'x' });
    await cloudRequest('me.get');
    expect(seen.map((s) => [s.method, s.path, s.auth])).toEqual([
      ['POST', '/auth/login', undefined],
      ['GET', '/me', 'Bearer a1'],
    ]);
    const init = vi.mocked(fetch).mock.calls[0][1] as RequestInit;
    expect(init.headers).toMatchObject({ Accept: 'application/vnd.helvo.v1+json', 'Content-Type': 'application/json' });
    expect((vi.mocked(fetch).mock.calls[1][1] as RequestInit).headers).not.toHaveProperty('Content-Type');
  });

  it('fills path placeholders encoded and leaves empty query values out', async () => {
    setCloudTokens(tokens(60));
    const seen = service(() => ({ status: 200, body: {} }));
    await cloudRequest('marketplace.download', undefined, { pathParams: { id: 'a/b', version: '1.0 beta' } });
    await cloudRequest('requests.list', undefined, { query: { a: '', b: null, c: 0, d: false, e: undefined } });
    await cloudRequest('requests.list', undefined, { query: { q: 'ğ ü', page: 2, empty: '' } });
    expect(seen.map((s) => s.path)).toEqual([
      '/marketplace/packages/a%2Fb/1.0%20beta/download',
      '/requests',
      '/requests?q=%C4%9F+%C3%BC&page=2',
    ]);
  });

  it.each([
    ['204 answers nothing', { status: 204 }, { value: undefined }],
    [
      '500 with an empty body',
      { status: 500, raw: '' },
      { status: 500, code: 'INTERNAL', message: 'HTTP 500', parsed: false },
    ],
    [
      '502 with HTML',
      { status: 502, raw: '<html>' },
      { status: 502, code: 'INTERNAL', message: 'HTTP 502', parsed: false },
    ],
    [
      '400 with a service body',
      { status: 400, body: { code: 'VALIDATION', message: 'Eksik', details: { field: 'email' } } },
      { status: 400, code: 'VALIDATION', message: 'Eksik', parsed: true },
    ],
    ['200 with an unparsable body', { status: 200, raw: 'nope' }, { value: undefined }],
  ])('%s', async (_name, answer, expected) => {
    service(() => answer);
    const outcome = await cloudRequest('releases.latest').then(
      (value) => ({ value }),
      (e: CloudHttpError) => ({ status: e.status, code: e.payload.code, message: e.message, parsed: e.bodyParsed }),
    );
    expect(outcome).toEqual(expected);
  });

  it('fails without a base address', async () => {
    setCloudBaseUrl('');
    await expect(cloudRequest('releases.latest')).rejects.toThrow(
      'Cloud API URL ayarlı değil. setBaseUrl() çağrılmalı.',
    );
  });
});

describe('token refresh', () => {
  function refreshingService(onRefresh?: () => void) {
    let issued = 0;
    return service(({ url, headers, body }) => {
      if (url === '/auth/refresh') {
        onRefresh?.();
        issued += 1;
        return { status: 200, body: { tokens: tokens(60, `fresh${issued}`) } };
      }
      if (headers.Authorization?.startsWith('Bearer fresh')) return { status: 200, body: { url, body } };
      return { status: 401, body: { code: 'TOKEN_EXPIRED', message: 'expired' } };
    });
  }

  it.each([
    ['expires in 4 minutes', 4, ['/auth/refresh', '/me']],
    ['expired a minute ago', -1, ['/auth/refresh', '/me']],
    ['expires in 6 minutes', 6, ['/me', '/auth/refresh', '/me']],
  ])('access token that %s', async (_n, minutes, paths) => {
    setCloudTokens(tokens(minutes));
    const seen = refreshingService();
    await cloudRequest('me.get');
    expect(seen.map((s) => s.path)).toEqual(paths);
  });

  it('does not refresh ahead of time on a route without the token or with an unreadable expiry', async () => {
    setCloudTokens({ ...tokens(1), accessExpiresAt: 'yarın' });
    const seen = service(() => ({ status: 200, body: {} }));
    await cloudRequest('me.get');
    await cloudRequest('catalog.workplaces');
    setCloudTokens(tokens(1));
    await cloudRequest('catalog.workplaces');
    expect(seen.map((s) => s.path)).toEqual(['/me', '/catalog/workplaces', '/catalog/workplaces']);
  });

  it('two calls that meet a 401 share one refresh and are each sent again once', async () => {
    setCloudTokens(tokens(60, 'old'));
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const seen = service(async ({ url, headers }) => {
      if (url === '/auth/refresh') {
        await gate;
        return { status: 200, body: { tokens: tokens(60, 'fresh') } };
      }
      return headers.Authorization === 'Bearer fresh'
        ? { status: 200, body: { url } }
        : { status: 401, body: { code: 'TOKEN_EXPIRED', message: 'expired' } };
    });
    const handed: string[] = [];
    onTokensRefreshed((t) => handed.push(t.accessToken));
    const both = Promise.all([cloudRequest('me.get'), cloudRequest('requests.list')]);
    await vi.waitFor(() => expect(seen.filter((s) => s.path === '/auth/refresh')).toHaveLength(1));
    release();
    expect(await both).toEqual([{ url: '/me' }, { url: '/requests' }]);
    expect(seen.filter((s) => s.path === '/auth/refresh')).toHaveLength(1);
    expect(seen.filter((s) => s.path !== '/auth/refresh').map((s) => s.auth)).toEqual([
      'Bearer old',
      'Bearer old',
      'Bearer fresh',
      'Bearer fresh',
    ]);
    expect(seen.find((s) => s.path === '/auth/refresh')?.body).toEqual({ refreshToken: 'r-old' });
    expect(handed).toEqual(['fresh']);
    expect(getCloudTokens()?.accessToken).toBe('fresh');
  });

  it('a second 401 after the refresh is answered unchanged', async () => {
    setCloudTokens(tokens(60));
    const seen = service(({ url }) =>
      url === '/auth/refresh'
        ? { status: 200, body: { tokens: tokens(60, 'fresh') } }
        : { status: 401, body: { code: 'TOKEN_INVALID', message: 'no' } },
    );
    await expect(cloudRequest('me.get')).rejects.toMatchObject({ status: 401, payload: { code: 'TOKEN_INVALID' } });
    expect(seen.map((s) => s.path)).toEqual(['/me', '/auth/refresh', '/me']);
  });

  it.each([
    ['rejected refresh: the first 401', { status: 401, body: { code: 'TOKEN_EXPIRED', message: 'r' } }, 'expired-me'],
    [
      'refresh unreachable: the refresh failure',
      { status: 503, body: { code: 'DOWN', message: 'bakımda' } },
      'bakımda',
    ],
  ])('%s', async (_n, refreshAnswer, message) => {
    setCloudTokens(tokens(60));
    service(({ url }) =>
      url === '/auth/refresh' ? refreshAnswer : { status: 401, body: { code: 'TOKEN_EXPIRED', message: 'expired-me' } },
    );
    await expect(cloudRequest('me.get')).rejects.toThrow(message);
  });

  it('a failing refreshed-tokens callback keeps the new tokens', async () => {
    setCloudTokens(tokens(2));
    refreshingService();
    onTokensRefreshed(() => {
      throw new Error('disk');
    });
    await cloudRequest('me.get');
    expect(getCloudTokens()?.accessToken).toBe('fresh1');
  });
});

describe('classifications', () => {
  const http = (status: number, code: string, parsed = true) =>
    new CloudHttpError(status, { code, message: code }, parsed);

  it.each([
    [http(401, 'TOKEN_EXPIRED'), true, false, 'sunucu HTTP 401 TOKEN_EXPIRED'],
    [http(401, 'INTERNAL', false), true, false, 'sunucu HTTP 401 INTERNAL'],
    [http(403, 'USER_SUSPENDED'), true, false, 'sunucu HTTP 403 USER_SUSPENDED'],
    [http(400, 'VALIDATION'), true, false, 'sunucu HTTP 400 VALIDATION'],
    [http(400, 'PAYLOAD_TOO_LARGE'), false, false, 'sunucu HTTP 400 PAYLOAD_TOO_LARGE'],
    [http(415, 'UNSUPPORTED_MEDIA_TYPE'), false, false, 'sunucu HTTP 415 UNSUPPORTED_MEDIA_TYPE'],
    [http(408, 'TIMEOUT'), false, false, 'sunucu HTTP 408 TIMEOUT'],
    [http(429, 'RATE_LIMITED'), false, false, 'sunucu HTTP 429 RATE_LIMITED'],
    [http(404, 'INTERNAL', false), false, false, 'sunucu HTTP 404 INTERNAL'],
    [http(500, 'INTERNAL', false), false, false, 'sunucu HTTP 500 INTERNAL'],
    [new TypeError('Failed to fetch'), false, true, 'ağ'],
    [new Error('connect ECONNREFUSED 127.0.0.1:443'), false, true, 'ağ'],
    [new DOMException('The operation was aborted.', 'AbortError'), false, true, 'ağ'],
    [{ kind: 'io', message: 'oturum dosyası G/Ç hatası: x' }, false, false, 'token deposu io'],
    [{ kind: 'keyringUnavailable', message: 'x' }, false, false, 'token deposu keyringUnavailable'],
    [{ kind: 'refusedId', message: 'Geçersiz kimlik: NUL' }, false, false, 'token deposu refusedId'],
    [{ kind: 'other', message: 'x' }, false, false, 'bilinmeyen'],
    ['Command cloud_load_tokens not found', false, false, 'bilinmeyen'],
  ])('%o: rejection %s, network %s, class %s', (err, rejection, network, cls) => {
    expect(isAuthRejection(err)).toBe(rejection);
    expect(isNetworkError(err)).toBe(network);
    expect(cloudErrorClass(err)).toBe(cls);
  });

  it.each([
    [{ kind: 'unreadable', message: 'x' }, 'unreadable'],
    [{ kind: 'io' }, 'io'],
    [{ kind: 'keyringUnavailable' }, 'keyringUnavailable'],
    [{ kind: 'refusedId' }, 'refusedId'],
    [{ kind: 'toString' }, null],
    [{ kind: 'Io' }, null],
    ['io', null],
    [null, null],
  ])('token-store kind of %o is %s', (err, kind) => {
    expect(tokenStoreErrorKind(err)).toBe(kind);
  });
});

describe('texts', () => {
  const http = (code: string, message = '', status = 400) => new CloudHttpError(status, { code, message }, true);

  it.each([
    [http('INVALID_CREDENTIALS', 'x', 401), 'Email veya parola hatalı.'],
    [http('EMAIL_TAKEN'), 'Bu email zaten kayıtlı.'],
    [http('EMAIL_NOT_FOUND'), 'Bu email kayıtlı değil.'],
    [http('TOKEN_EXPIRED'), 'Oturumunuz sona erdi, tekrar giriş yapın.'],
    [http('TOKEN_INVALID'), 'Oturumunuz sona erdi, tekrar giriş yapın.'],
    [http('KVKK_REQUIRED'), 'KVKK aydınlatma metnini onaylamanız gerekli.'],
    [http('PASSWORD_WEAK'), 'Parola en az 8 karakter olmalı.'],
    [http('RATE_LIMITED'), 'Çok fazla deneme. Lütfen biraz bekleyin.'],
    [http('VALIDATION', 'Telefon eksik'), 'Telefon eksik'],
    [http('VALIDATION'), 'Eksik veya hatalı alan.'],
    [http('USER_SUSPENDED'), 'Hesabınız askıya alındı. Helvo ekibine ulaşın.'],
    [http('USER_DELETED'), 'Bu hesap silinmiş.'],
    [http('MUST_CHANGE_PASSWORD'), 'Geçici parola — devam etmek için yeni parola belirleyin.'],
    [http('NOT_FOUND'), 'Kayıt bulunamadı.'],
    [http('ADMIN_REQUIRED'), 'Bu işlem için yönetici yetkisi gerekli.'],
    [http('TEAPOT', 'Çaydanlık'), 'Çaydanlık'],
    [http('TEAPOT', '', 503), 'Sunucu hatası (503).'],
    [http('toString'), 'Sunucu hatası (400).'],
    [
      new TypeError('Failed to fetch'),
      'Sunucuya ulaşılamadı. İnternet bağlantınızı kontrol edin veya Helvo sunucusu erişilemez olabilir.',
    ],
    [
      new TypeError('NetworkError when attempting to fetch resource.'),
      'Sunucuya ulaşılamadı. İnternet bağlantınızı kontrol edin veya Helvo sunucusu erişilemez olabilir.',
    ],
    [new Error('signal timeout'), 'Bağlantı zaman aşımına uğradı. Tekrar deneyin.'],
    [new Error('The user aborted a request.'), 'Bağlantı zaman aşımına uğradı. Tekrar deneyin.'],
    [new Error('blocked by CORS policy'), 'Sunucu bağlantı izni hatası (CORS). Helvo ekibine bildirin.'],
    [new Error('Beklenmedik durum'), 'Beklenmedik durum'],
    ['Command cloud_save_tokens not found', 'Bilinmeyen hata.'],
    [{ kind: 'io', message: 'oturum dosyası G/Ç hatası: disk' }, 'Bilinmeyen hata.'],
    [undefined, 'Bilinmeyen hata.'],
  ])('%o → %s', (err, text) => {
    expect(cloudErrorText(err)).toBe(text);
  });
});
