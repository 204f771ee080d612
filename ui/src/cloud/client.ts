// The page's client of the cloud account service: named routes, the bearer token with a proactive and a shared
// refresh, the service's error bodies, and their classifications and Turkish texts.

export interface StoredAuthTokens {
  accessToken: string;
  refreshToken: string;
  accessExpiresAt: string;
  refreshExpiresAt: string;
}

export interface Route {
  method: 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';
  path: string;
  auth: boolean;
}

export const routes = {
  'auth.register': { method: 'POST', path: '/auth/register', auth: false },
  'auth.login': { method: 'POST', path: '/auth/login', auth: false },
  'auth.refresh': { method: 'POST', path: '/auth/refresh', auth: false },
  'auth.logout': { method: 'POST', path: '/auth/logout', auth: true },
  'auth.passwordReset.request': { method: 'POST', path: '/auth/password-reset/request', auth: false },
  'auth.passwordReset.confirm': { method: 'POST', path: '/auth/password-reset/confirm', auth: false },
  'auth.verifyEmail': { method: 'POST', path: '/auth/verify-email', auth: false },
  'auth.resendVerifyEmail': { method: 'POST', path: '/auth/verify-email/resend', auth: false },
  'me.get': { method: 'GET', path: '/me', auth: true },
  'me.patch': { method: 'PATCH', path: '/me', auth: true },
  'me.passwordChange': { method: 'POST', path: '/me/password-change', auth: true },
  'me.keyBackup.put': { method: 'PUT', path: '/me/key-backup', auth: true },
  'me.keyBackup.get': { method: 'GET', path: '/me/key-backup', auth: true },
  'me.keyBackup.status': { method: 'GET', path: '/me/key-backup/status', auth: true },
  'me.usage.runs': { method: 'POST', path: '/me/usage/runs', auth: true },
  'me.diagnostics.submit': { method: 'POST', path: '/me/diagnostics', auth: false },
  'feedback.send': { method: 'POST', path: '/feedback', auth: true },
  'releases.latest': { method: 'GET', path: '/releases/latest', auth: false },
  'notifications.list': { method: 'GET', path: '/me/notifications', auth: true },
  'notifications.create': { method: 'POST', path: '/me/notifications', auth: true },
  'notifications.markRead': { method: 'POST', path: '/me/notifications/:id/read', auth: true },
  'notifications.delete': { method: 'DELETE', path: '/me/notifications/:id', auth: true },
  'marketplace.list': { method: 'GET', path: '/marketplace/packages', auth: true },
  'marketplace.download': { method: 'GET', path: '/marketplace/packages/:id/:version/download', auth: true },
  'catalog.list': { method: 'GET', path: '/catalog', auth: true },
  'catalog.builtins': { method: 'GET', path: '/catalog/builtins', auth: true },
  'catalog.workplaces': { method: 'GET', path: '/catalog/workplaces', auth: false },
  'catalog.acquire': { method: 'POST', path: '/catalog/:id/acquire', auth: true },
  'requests.create': { method: 'POST', path: '/requests', auth: true },
  'requests.list': { method: 'GET', path: '/requests', auth: true },
} as const satisfies Record<string, Route>;

export type RouteName = keyof typeof routes;

export const ACCEPT = 'application/vnd.helvo.v1+json';
export const REFRESH_AHEAD_MS = 300_000;

export interface CloudErrorPayload {
  code: string;
  message: string;
  details?: Record<string, unknown>;
}

export class CloudHttpError extends Error {
  readonly status: number;
  readonly payload: CloudErrorPayload;
  readonly bodyParsed: boolean;

  constructor(status: number, payload: CloudErrorPayload, bodyParsed: boolean) {
    super(payload.message);
    this.name = 'CloudHttpError';
    this.status = status;
    this.payload = payload;
    this.bodyParsed = bodyParsed;
  }
}

// ---- client state, one per page

let baseUrl = '';
let tokens: StoredAuthTokens | null = null;
let onRefreshed: ((t: StoredAuthTokens) => unknown) | null = null;
let refreshing: Promise<StoredAuthTokens> | null = null;
let clock: () => number = () => Date.now();

export function setCloudBaseUrl(url: string): void {
  baseUrl = url.replace(/\/+$/, '');
}

export function getCloudBaseUrl(): string {
  return baseUrl;
}

export function setCloudTokens(next: StoredAuthTokens | null): void {
  tokens = next;
}

export function getCloudTokens(): StoredAuthTokens | null {
  return tokens;
}

export function onTokensRefreshed(callback: ((t: StoredAuthTokens) => unknown) | null): void {
  onRefreshed = callback;
}

// Tests move the clock.
export function setCloudClock(now: (() => number) | null): void {
  clock = now ?? (() => Date.now());
}

// ---- requests

export interface RequestOptions {
  pathParams?: Record<string, string | number>;
  query?: Record<string, string | number | boolean | null | undefined>;
}

function buildPath(route: Route, options: RequestOptions): string {
  let path: string = route.path;
  for (const [name, value] of Object.entries(options.pathParams ?? {})) {
    path = path.replace(`:${name}`, encodeURIComponent(String(value)));
  }
  const query = new URLSearchParams();
  for (const [key, value] of Object.entries(options.query ?? {})) {
    if (value === undefined || value === null || value === '' || value === 0 || value === false) continue;
    query.append(key, String(value));
  }
  const text = query.toString();
  return text ? `${path}?${text}` : path;
}

async function sendOnce(route: Route, path: string, body: unknown): Promise<unknown> {
  if (!baseUrl) throw new Error('Cloud API URL ayarlı değil. setBaseUrl() çağrılmalı.');
  const headers: Record<string, string> = { Accept: ACCEPT };
  const hasBody = body !== undefined;
  if (hasBody) headers['Content-Type'] = 'application/json';
  if (route.auth && tokens) headers.Authorization = `Bearer ${tokens.accessToken}`;
  const response = await fetch(baseUrl + path, {
    method: route.method,
    headers,
    body: hasBody ? JSON.stringify(body) : undefined,
  });
  if (response.status === 204) return undefined;
  let parsed: unknown;
  try {
    const text = await response.text();
    parsed = text ? JSON.parse(text) : undefined;
  } catch {
    parsed = undefined;
  }
  if (!response.ok) {
    if (parsed && typeof parsed === 'object' && 'code' in parsed) {
      const p = parsed as Record<string, unknown>;
      const payload: CloudErrorPayload = {
        code: String(p.code),
        message: typeof p.message === 'string' ? p.message : '',
      };
      if (p.details && typeof p.details === 'object') payload.details = p.details as Record<string, unknown>;
      throw new CloudHttpError(response.status, payload, true);
    }
    throw new CloudHttpError(response.status, { code: 'INTERNAL', message: `HTTP ${response.status}` }, false);
  }
  return parsed;
}

// Refreshes the token set; callers that arrive while a refresh runs share its outcome, so one refresh token is
// never sent twice at once.
export function refreshTokens(): Promise<StoredAuthTokens> {
  if (refreshing) return refreshing;
  refreshing = (async () => {
    try {
      if (!tokens) throw new CloudHttpError(401, { code: 'TOKEN_INVALID', message: 'Token yok' }, false);
      const answer = (await sendOnce(routes['auth.refresh'], routes['auth.refresh'].path, {
        refreshToken: tokens.refreshToken,
      })) as { tokens: StoredAuthTokens };
      tokens = answer.tokens;
      try {
        await onRefreshed?.(answer.tokens);
      } catch {
        // the refreshed set is held in memory all the same
      }
      return answer.tokens;
    } finally {
      refreshing = null;
    }
  })();
  return refreshing;
}

function expiresSoon(t: StoredAuthTokens): boolean {
  const at = Date.parse(t.accessExpiresAt);
  if (Number.isNaN(at)) return false;
  return at - clock() <= REFRESH_AHEAD_MS;
}

export async function cloudRequest<T = unknown>(
  name: RouteName,
  body?: unknown,
  options: RequestOptions = {},
): Promise<T> {
  const route: Route = routes[name];
  const path = buildPath(route, options);
  if (route.auth && tokens?.refreshToken && tokens.accessExpiresAt && expiresSoon(tokens)) {
    await refreshTokens().catch(() => undefined);
  }
  try {
    return (await sendOnce(route, path, body)) as T;
  } catch (err) {
    if (!(err instanceof CloudHttpError) || err.status !== 401 || !route.auth || !tokens?.refreshToken) throw err;
    try {
      await refreshTokens();
    } catch (refreshFailure) {
      throw isAuthRejection(refreshFailure) ? err : refreshFailure;
    }
    return (await sendOnce(route, path, body)) as T;
  }
}

// ---- classifications

const NETWORK_WORDS = ['load failed', 'failed to fetch', 'fetch failed', 'networkerror', 'network error'];

function messageOf(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (err && typeof err === 'object' && typeof (err as { message?: unknown }).message === 'string') {
    return (err as { message: string }).message;
  }
  return typeof err === 'string' ? err : '';
}

export function isAuthRejection(err: unknown): boolean {
  if (!(err instanceof CloudHttpError)) return false;
  if (err.status === 401) return true;
  return (
    err.bodyParsed &&
    err.status >= 400 &&
    err.status <= 499 &&
    err.status !== 408 &&
    err.status !== 429 &&
    err.payload.code !== 'UNSUPPORTED_MEDIA_TYPE' &&
    err.payload.code !== 'PAYLOAD_TOO_LARGE'
  );
}

export function isNetworkError(err: unknown): boolean {
  if (err instanceof CloudHttpError || err === null || err === undefined) return false;
  const m = messageOf(err).toLowerCase();
  return [...NETWORK_WORDS, 'econnrefused', 'aborted', 'timeout'].some((w) => m.includes(w));
}

// refusedId: the program keeps nothing under this user id (it cannot be one of its folder names); the message is
// the program's own Turkish text for the user.
export type TokenStoreErrorKind = 'keyringUnavailable' | 'unreadable' | 'io' | 'refusedId';

const TOKEN_STORE_KINDS: readonly string[] = ['keyringUnavailable', 'unreadable', 'io', 'refusedId'];

export function tokenStoreErrorKind(err: unknown): TokenStoreErrorKind | null {
  if (!err || typeof err !== 'object' || err instanceof Error) return null;
  const kind = (err as { kind?: unknown }).kind;
  return typeof kind === 'string' && TOKEN_STORE_KINDS.includes(kind) ? (kind as TokenStoreErrorKind) : null;
}

export function cloudErrorClass(err: unknown): string {
  if (err instanceof CloudHttpError) return `sunucu HTTP ${err.status} ${err.payload.code}`;
  const kind = tokenStoreErrorKind(err);
  if (kind) return `token deposu ${kind}`;
  if (isNetworkError(err)) return 'ağ';
  return 'bilinmeyen';
}

const CODE_TEXTS: Record<string, string> = {
  INVALID_CREDENTIALS: 'Email veya parola hatalı.',
  EMAIL_TAKEN: 'Bu email zaten kayıtlı.',
  EMAIL_NOT_FOUND: 'Bu email kayıtlı değil.',
  TOKEN_EXPIRED: 'Oturumunuz sona erdi, tekrar giriş yapın.',
  TOKEN_INVALID: 'Oturumunuz sona erdi, tekrar giriş yapın.',
  KVKK_REQUIRED: 'KVKK aydınlatma metnini onaylamanız gerekli.',
  PASSWORD_WEAK: 'Parola en az 8 karakter olmalı.',
  RATE_LIMITED: 'Çok fazla deneme. Lütfen biraz bekleyin.',
  USER_SUSPENDED: 'Hesabınız askıya alındı. Helvo ekibine ulaşın.',
  USER_DELETED: 'Bu hesap silinmiş.',
  MUST_CHANGE_PASSWORD: 'Geçici parola — devam etmek için yeni parola belirleyin.',
  NOT_FOUND: 'Kayıt bulunamadı.',
  ADMIN_REQUIRED: 'Bu işlem için yönetici yetkisi gerekli.',
};

export function cloudErrorText(err: unknown): string {
  if (err instanceof CloudHttpError) {
    const code = err.payload.code;
    if (Object.hasOwn(CODE_TEXTS, code)) return CODE_TEXTS[code];
    if (code === 'VALIDATION') return err.payload.message || 'Eksik veya hatalı alan.';
    return err.payload.message || `Sunucu hatası (${err.status}).`;
  }
  // Command errors (texts, token-store objects) are neither service nor network errors.
  if (!(err instanceof Error)) return 'Bilinmeyen hata.';
  const message = err.message;
  const m = message.toLowerCase();
  if (NETWORK_WORDS.some((w) => m.includes(w))) {
    return 'Sunucuya ulaşılamadı. İnternet bağlantınızı kontrol edin veya Helvo sunucusu erişilemez olabilir.';
  }
  if (m.includes('aborted') || m.includes('timeout')) return 'Bağlantı zaman aşımına uğradı. Tekrar deneyin.';
  if (m.includes('cors')) return 'Sunucu bağlantı izni hatası (CORS). Helvo ekibine bildirin.';
  return message;
}
