// The signed-in account of the page: restoring the saved sign-in at start, the offline mode with a cached profile,
// signing in and out, and the built-in tools the service hides from this user. The program keeps tokens, profile,
// last user and known addresses on disk through its cloud_* commands.

import {
  cloudErrorClass,
  cloudErrorText,
  cloudRequest,
  getCloudTokens,
  isAuthRejection,
  isNetworkError,
  onTokensRefreshed,
  setCloudBaseUrl,
  setCloudTokens,
  tokenStoreErrorKind,
  CloudHttpError,
  type StoredAuthTokens,
} from '../cloud/client';
import { invokeCommand } from '../core/invokeCommand';
import { pageLog } from '../core/pageLog';
import { storageKeys } from '../core/storageKeys';
import { createStore } from '../core/store';

export interface Workplace {
  orgId: string;
  unitId?: string;
}

export interface CloudUser {
  id: string;
  email: string;
  firstName: string;
  lastName: string;
  workplace?: Workplace | null;
  mustChangePassword?: boolean;
  emailVerifyRequired?: boolean;
  emailVerifiedAt?: string | null;
  passwordChangedAt?: string | null;
}

export interface AccountState {
  user: CloudUser | null;
  isInitializing: boolean;
  isPending: boolean;
  error: string | null;
  offline: boolean;
  sessionFileUnreadable: boolean;
  hiddenBuiltinIds: string[];
}

export const TEXT_TOKENS_UNREADABLE = 'Kayıtlı oturumunuz okunamadı. Lütfen tekrar giriş yapın.';
export const TEXT_KEYSTORE_SILENT =
  'Sistem anahtar deposu yanıt vermediği için kayıtlı oturumunuz açılamadı. Tekrar giriş yapabilirsiniz.';
// A sign-in the service accepted but the system key store could not keep.
export const TEXT_KEYSTORE_UNREACHABLE =
  'Sistem anahtar deposuna erişilemiyor; oturumunuz bu bilgisayarda saklanamadı. Anahtar deposunu açıp tekrar deneyin.';
export const TEXT_SESSION_FILE =
  "Oturum dosyasına erişilemiyor (dosya izni ya da disk sorunu). İnternet bağlantısı sorun değil. Helvo'yu yeniden başlatın, sürerse destekle iletişime geçin.";

export const OFFLINE_RETRY_MS = 60_000;
export const IO_RETRY_DELAY_MS = 200;

// Work that later parts of the page attach to the account's moments (run-report uploads, key backup).
export const accountHooks: {
  startUpload?: (userId: string) => void;
  refreshKeyBackup?: (password: string, passwordChangedAt: string | null | undefined) => void;
  // Brings the program to the signed-in user and answers the user it then serves (the program makes, hands out
  // and backs up only the key of the user it serves).
  serveUser?: () => Promise<string | null | undefined>;
  // A remembered sign-in, before the account holds its user: the program serves that user first (it keeps a
  // session only for the user it serves) and answers the user it then serves.
  serveBeforeSignIn?: (userId: string) => Promise<string | null | undefined>;
  uploadKeyBackup?: (password: string) => void;
  // Finishes the signed-in user's work on this device (notes saved, windows closed, sessions ended) before the
  // sign-out clears the account; false when the user chose to keep working (text that could not be saved), and the
  // sign-out does not happen.
  beforeSignOut?: () => Promise<boolean>;
} = {};

const initial: AccountState = {
  user: null,
  isInitializing: true,
  isPending: false,
  error: null,
  offline: false,
  sessionFileUnreadable: false,
  hiddenBuiltinIds: [],
};

const store = createStore<AccountState>({ ...initial });

let fileErrors = 0;
let retryTimer: ReturnType<typeof setInterval> | null = null;

export type TokenLoad =
  | { result: 'ok'; tokens: StoredAuthTokens }
  | { result: 'none' }
  | { result: 'keyring-unavailable'; cls: string }
  | { result: 'io-unavailable'; cls: string }
  | { result: 'unreadable'; cls: string };

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function noteFileErrors(load: TokenLoad): TokenLoad {
  fileErrors = load.result === 'io-unavailable' ? fileErrors + 1 : 0;
  store.setState({ sessionFileUnreadable: fileErrors >= 3 });
  return load;
}

// Loads a user's saved tokens; an "io" failure is tried once more after 200 ms before it counts.
export async function loadTokens(userId: string): Promise<TokenLoad> {
  for (let attempt = 1; ; attempt++) {
    try {
      const tokens = await invokeCommand<StoredAuthTokens | null>('cloud_load_tokens', { userId });
      return noteFileErrors(tokens ? { result: 'ok', tokens } : { result: 'none' });
    } catch (err) {
      const kind = tokenStoreErrorKind(err);
      const cls = cloudErrorClass(err);
      if (kind === 'keyringUnavailable') return noteFileErrors({ result: 'keyring-unavailable', cls });
      if (kind === 'io') {
        if (attempt === 1) {
          await sleep(IO_RETRY_DELAY_MS);
          continue;
        }
        return noteFileErrors({ result: 'io-unavailable', cls: `${cls} (yeniden denendi)` });
      }
      return noteFileErrors({ result: 'unreadable', cls });
    }
  }
}

function keepTokens(userId: string, tokens: StoredAuthTokens, persist: boolean): void {
  setCloudTokens(tokens);
  onTokensRefreshed(
    persist
      ? async (fresh) => {
          try {
            await invokeCommand('cloud_save_tokens', { userId, tokens: fresh });
            await invokeCommand('cloud_remember_last_user', { userId });
          } catch (err) {
            pageLog.warn('cloud-auth', `yenilenen token kalıcı yazılamadı (${cloudErrorClass(err)})`);
          }
        }
      : null,
  );
}

function dropTokens(): void {
  onTokensRefreshed(null);
  setCloudTokens(null);
}

function stopRetry(): void {
  if (retryTimer !== null) clearInterval(retryTimer);
  retryTimer = null;
}

async function loadHiddenBuiltins(): Promise<string[]> {
  try {
    const answer = await cloudRequest<{ items?: { id: string; audienceMatched?: boolean }[] }>('catalog.builtins');
    return (answer?.items ?? []).filter((i) => i.audienceMatched === false).map((i) => i.id);
  } catch {
    return [];
  }
}

function startUpload(userId: string): void {
  try {
    accountHooks.startUpload?.(userId);
  } catch {
    // uploads are best effort
  }
}

async function offlineIdentity(reason: string): Promise<boolean> {
  let userId: string | null;
  let profile: Pick<CloudUser, 'id' | 'email' | 'firstName' | 'lastName'> | null = null;
  try {
    userId = await invokeCommand<string | null>('cloud_get_last_user');
    if (userId) profile = await invokeCommand('cloud_load_profile', { userId });
  } catch {
    return false;
  }
  if (!userId || !profile) return false;
  pageLog.warn(
    'cevrimdisi',
    `çevrimdışı kimlikle açılıyor: ${reason}; bellekte token ${getCloudTokens() ? 'var' : 'yok'}`,
  );
  store.setState({
    user: { id: profile.id, email: profile.email, firstName: profile.firstName, lastName: profile.lastName },
    offline: true,
    error: null,
  });
  stopRetry();
  retryTimer = setInterval(() => void retryOnline(), OFFLINE_RETRY_MS);
  return true;
}

function backToSignIn(reason: string, text: string | null): void {
  pageLog.warn('cevrimdisi', `çevrimdışından giriş ekranına dönülüyor: ${reason}`);
  dropTokens();
  stopRetry();
  fileErrors = 0;
  store.setState({ user: null, offline: false, error: text, sessionFileUnreadable: false });
}

async function restore(userId: string): Promise<void> {
  const load = await loadTokens(userId);
  if (load.result === 'keyring-unavailable' || load.result === 'io-unavailable') {
    if (await offlineIdentity(load.cls)) return;
    pageLog.warn('cloud-auth', 'token deposu erişilemez, çevrimdışı kimlik yok — giriş ekranı');
    store.setState({ error: load.result === 'io-unavailable' ? TEXT_SESSION_FILE : TEXT_KEYSTORE_SILENT });
    return;
  }
  if (load.result === 'unreadable') {
    pageLog.warn('cloud-auth', `kayıtlı oturum okunamadı (${load.cls}) — giriş ekranı`);
    store.setState({ error: TEXT_TOKENS_UNREADABLE });
    return;
  }
  if (load.result === 'none') return;

  const tokens = load.tokens;
  const refreshEnds = Date.parse(tokens.refreshExpiresAt);
  if (!Number.isNaN(refreshEnds) && refreshEnds < Date.now()) {
    await invokeCommand('cloud_clear_tokens', { userId }).catch(() => undefined);
    await invokeCommand('cloud_clear_profile', { userId }).catch(() => undefined);
    await invokeCommand('cloud_clear_last_user').catch(() => undefined);
    return;
  }

  keepTokens(userId, tokens, true);
  // The hidden tools are asked for alongside the profile, just after it; they count only when the profile comes.
  const profile = cloudRequest<{ user: CloudUser }>('me.get');
  const hidden = loadHiddenBuiltins();
  try {
    const answer = await profile;
    const hiddenBuiltinIds = await hidden;
    stopRetry();
    store.setState({ user: answer.user, offline: false, hiddenBuiltinIds });
    startUpload(answer.user.id);
  } catch (err) {
    const cls = cloudErrorClass(err);
    let wentOffline = false;
    if (isNetworkError(err) || (err instanceof CloudHttpError && !isAuthRejection(err))) {
      wentOffline = await offlineIdentity(cls);
      if (!wentOffline)
        pageLog.warn('cloud-auth', `sunucuya ulaşılamadı (${cls}), çevrimdışı kimlik yok — giriş ekranı`);
    } else {
      pageLog.warn('cloud-auth', `açılışta oturum reddedildi (${cls}) — giriş ekranı`);
    }
    if (!wentOffline) {
      dropTokens();
      store.setState({ error: cloudErrorText(err) });
    }
  }
}

// Restores the saved sign-in at start-up.
export async function init(baseUrl: string): Promise<void> {
  store.setState({ isInitializing: true, error: null });
  setCloudBaseUrl(baseUrl);
  try {
    const userId = await invokeCommand<string | null>('cloud_get_last_user').catch(() => null);
    if (userId) await restore(userId);
  } finally {
    store.setState({ isInitializing: false });
  }
}

export async function retryOnline(): Promise<void> {
  if (!store.getState().offline) return;
  if (!getCloudTokens()) {
    const userId = store.getState().user?.id;
    const load: TokenLoad = userId ? await loadTokens(userId) : { result: 'none' };
    if (load.result === 'keyring-unavailable' || load.result === 'io-unavailable') return;
    if (load.result === 'none' || load.result === 'unreadable') {
      const cls = load.result === 'none' ? 'kayıt yok' : load.cls;
      backToSignIn(`kayıtlı token yeniden okunamadı (${cls})`, TEXT_TOKENS_UNREADABLE);
      return;
    }
    keepTokens(userId!, load.tokens, true);
  }
  const profile = cloudRequest<{ user: CloudUser }>('me.get');
  const hidden = loadHiddenBuiltins();
  try {
    const answer = await profile;
    const hiddenBuiltinIds = await hidden;
    stopRetry();
    store.setState({ user: answer.user, offline: false, error: null, hiddenBuiltinIds });
    pageLog.info('cevrimdisi', 'bağlantı geri geldi — çevrimiçi moda dönüldü');
    startUpload(answer.user.id);
  } catch (err) {
    const cls = cloudErrorClass(err);
    if (isAuthRejection(err)) {
      backToSignIn(`oturum reddedildi (${cls})`, cloudErrorText(err));
      return;
    }
    if (err instanceof CloudHttpError && ['UNSUPPORTED_MEDIA_TYPE', 'PAYLOAD_TOO_LARGE'].includes(err.payload.code)) {
      pageLog.warn('cloud-auth', `oturum ucu istemci hatası döndü (${cls}), oturum düşürülmedi`);
    }
  }
}

export interface Credentials {
  email: string;
  password: string;
}

export interface RegisterData {
  firstName: string;
  lastName: string;
  email: string;
  phoneNumber: string;
  password: string;
  kvkkAccepted: boolean;
  inviteCode?: string;
  workplace?: Workplace;
}

// The version of the data-protection notice the page shows; a user who acknowledged it is not shown it again.
export const KVKK_NOTICE_VERSION = 2;

export function kvkkNoticeAcknowledged(userId: string): boolean {
  try {
    return Number(localStorage.getItem(storageKeys.kvkkNoticeAck(userId)) ?? 0) >= KVKK_NOTICE_VERSION;
  } catch {
    return false;
  }
}

export function acknowledgeKvkkNotice(userId: string): void {
  try {
    localStorage.setItem(storageKeys.kvkkNoticeAck(userId), String(KVKK_NOTICE_VERSION));
  } catch {
    // the notice shows again next time
  }
}

function refreshKeyBackup(password: string, passwordChangedAt: string | null | undefined): void {
  try {
    accountHooks.refreshKeyBackup?.(password, passwordChangedAt);
  } catch {
    // the key backup is refreshed another time
  }
}

// Saves the tokens of a remembered sign-in: false when the program refuses the user's id (it cannot keep anything
// under it). The sign-in then goes on unremembered, and the refused user screen says why (the program refuses to
// serve that user too) with a way on; any other failure fails the sign-in.
async function saveTokens(userId: string, tokens: StoredAuthTokens): Promise<boolean> {
  try {
    await invokeCommand('cloud_save_tokens', { userId, tokens });
    return true;
  } catch (err) {
    if (tokenStoreErrorKind(err) !== 'refusedId') throw err;
    pageLog.warn('cloud-auth', `oturum hatırlanamadı: program kullanıcı kimliğini reddetti (${cloudErrorClass(err)})`);
    return false;
  }
}

// Sign-in and registration share their path: keep the tokens, save them when remembered, note the address.
async function signIn(
  route: 'auth.login' | 'auth.register',
  body: object,
  password: string,
  remember: boolean,
  afterSignIn?: (user: CloudUser) => Promise<void>,
): Promise<boolean> {
  store.setState({ isPending: true, error: null });
  try {
    const answer = await cloudRequest<{ user: CloudUser; tokens: StoredAuthTokens }>(route, body);
    const user = answer.user;
    keepTokens(user.id, answer.tokens, false);
    const hidden = loadHiddenBuiltins();
    // The program keeps a session only for the user it serves: it serves this one before the session is saved. A
    // user it refuses to serve signs in unremembered, and the refused user screen says why.
    const served = remember ? await (accountHooks.serveBeforeSignIn?.(user.id) ?? user.id) : null;
    const remembered = served === user.id && (await saveTokens(user.id, answer.tokens));
    if (remembered) keepTokens(user.id, answer.tokens, true);
    if (remembered) {
      await invokeCommand('cloud_remember_last_user', { userId: user.id });
      await invokeCommand('cloud_save_profile', {
        userId: user.id,
        profile: { id: user.id, email: user.email, firstName: user.firstName ?? '', lastName: user.lastName ?? '' },
      }).catch(() => undefined);
    }
    await invokeCommand('cloud_add_known_email', { email: user.email }).catch(() => undefined);
    const hiddenBuiltinIds = await hidden;
    stopRetry();
    store.setState({ user, isPending: false, offline: false, hiddenBuiltinIds });
    if (afterSignIn) await afterSignIn(user);
    else refreshKeyBackup(password, user.passwordChangedAt);
    startUpload(user.id);
    return true;
  } catch (err) {
    const error = tokenStoreErrorKind(err) === 'keyringUnavailable' ? TEXT_KEYSTORE_UNREACHABLE : cloudErrorText(err);
    store.setState({ error, isPending: false });
    // A user the program was brought to for this sign-in is served no longer.
    if (!store.getState().user) await accountHooks.serveUser?.().catch(() => undefined);
    return false;
  }
}

export function login(credentials: Credentials, remember = true): Promise<boolean> {
  return signIn(
    'auth.login',
    { email: credentials.email, password: credentials.password },
    credentials.password,
    remember,
  );
}

// Registration stores the notice as read (the new user accepted it on the form) and makes the user's key at once,
// so that its first backup can be made with the typed password.
export function register(data: RegisterData, remember = true): Promise<boolean> {
  return signIn('auth.register', data, data.password, remember, async (user) => {
    acknowledgeKvkkNotice(user.id);
    try {
      // Another user signed in meanwhile: their own key set-up follows.
      if (accountHooks.serveUser && (await accountHooks.serveUser()) !== user.id) return;
      await invokeCommand('crypto_provision_master_key', { userId: user.id });
    } catch (err) {
      console.warn(
        '[keybackup] register provision başarısız (bootstrap fallback devreye girer):',
        cloudErrorClass(err),
      );
    }
    refreshKeyBackup(data.password, user.passwordChangedAt);
  });
}

// Changes the password; the key backup is made again under the new one, without asking whether it is stale.
export async function changePassword(currentPassword: string, newPassword: string): Promise<void> {
  await cloudRequest('me.passwordChange', { currentPassword, newPassword });
  try {
    accountHooks.uploadKeyBackup?.(newPassword);
  } catch {
    // the backup is made again at the next sign-in
  }
}

// After a successful forced change the screen gives way to the application.
export function passwordChanged(): void {
  const user = store.getState().user;
  if (user) store.setState({ user: { ...user, mustChangePassword: false } });
}

export function replaceUser(user: CloudUser): void {
  store.setState({ user });
}

// Signs out, unless the user keeps working (something of theirs could not be saved). Every clear step is tried even
// when an earlier one fails: a last user left behind without tokens would bring the user back offline at the next
// start.
export async function logout(): Promise<void> {
  try {
    if ((await accountHooks.beforeSignOut?.()) === false) return;
  } catch {
    // the sign-out goes on: the change of user finishes what is left
  }
  await cloudRequest('auth.logout').catch(() => undefined);
  const userId = store.getState().user?.id;
  dropTokens();
  if (userId) {
    const steps: [string, Record<string, unknown> | undefined][] = [
      ['cloud_clear_tokens', { userId }],
      ['cloud_clear_last_user', undefined],
      ['cloud_clear_profile', { userId }],
    ];
    for (const [cmd, args] of steps) await invokeCommand(cmd, args).catch(() => undefined);
  }
  stopRetry();
  fileErrors = 0;
  store.setState({
    user: null,
    error: null,
    offline: false,
    hiddenBuiltinIds: [],
    sessionFileUnreadable: false,
    isPending: false,
  });
}

export async function refreshBuiltins(): Promise<void> {
  if (!getCloudTokens()) return;
  store.setState({ hiddenBuiltinIds: await loadHiddenBuiltins() });
}

export function clearError(): void {
  store.setState({ error: null });
}

// Used by the base-address choice when it cannot start the restore at all.
export function failStart(text: string): void {
  store.setState({ isInitializing: false, error: text });
}

export const accountStore = {
  getState: store.getState,
  subscribe: store.subscribe,
  setState: store.setState,
  init,
  retryOnline,
  login,
  register,
  logout,
  refreshBuiltins,
  clearError,
};

// Tests start from a fresh account.
export function resetAccountForTests(): void {
  stopRetry();
  dropTokens();
  fileErrors = 0;
  store.setState({ ...initial });
}
