// The main window's record of the one HBYS session the page works with ("manual-session"): what the engine and
// the program's watchdog report, the page's own attach and logout, and the start-up login with a saved account.
// Runs on the page's one thread; the store's listeners are called synchronously on each change.

import { accountStore } from '../account/accountStore';
import { scopeReady } from '../account/userScope';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { createStore } from '../core/store';
import { listen } from '../host';
import { engineMessage } from './engineMessage';
import {
  HBYS_ERROR_TEXTS,
  MANUAL_SESSION,
  MESSAGE_AUTO_LOGIN_OK,
  MESSAGE_LOGIN_OK,
  TEXT_CREDENTIALS_REJECTED,
  hbysErrorText,
  summarize,
  type HbysStatusSummary,
  type SessionStatus,
} from './sessionTexts';

export { MANUAL_SESSION, hbysErrorText, type HbysStatusSummary, type SessionStatus } from './sessionTexts';

export interface CurrentAccount {
  id: string;
  isManual: true;
}

export interface SilentLoginPayload {
  username: string;
  password: string;
  candidateDoctors?: string[];
  organizasyonId: number;
}

export interface AttachResult {
  success: boolean;
  error?: string | null;
  code?: string | null;
}

export interface HbysSessionState {
  currentAccount: CurrentAccount | null;
  sessionStates: Readonly<Record<string, SessionStatus>>;
  hbysConnecting: boolean;
  hbysError: string | null;
  reauthing: boolean;
}

const MANUAL_ACCOUNT: CurrentAccount = Object.freeze({ id: MANUAL_SESSION, isManual: true as const });

const initial: HbysSessionState = {
  currentAccount: null,
  sessionStates: {},
  hbysConnecting: false,
  hbysError: null,
  reauthing: false,
};

const store = createStore<HbysSessionState>({ ...initial });

// The account record the page uses while its session is current.
export function currentAccount(): CurrentAccount | null {
  return store.getState().currentAccount;
}

function withStatus(states: Readonly<Record<string, SessionStatus>>, status: SessionStatus) {
  return { ...states, [status.accountId]: status };
}

function accountIdOf(payload: unknown): string | null {
  if (!payload || typeof payload !== 'object') return null;
  const id = (payload as { accountId?: unknown }).accountId;
  return typeof id === 'string' ? id : null;
}

function readStatus(payload: unknown): SessionStatus | null {
  const accountId = accountIdOf(payload);
  if (accountId === null) return null;
  const p = payload as { state?: unknown; message?: unknown };
  return {
    accountId,
    state: typeof p.state === 'string' ? p.state : 'disconnected',
    message: typeof p.message === 'string' ? p.message : '',
  };
}

// ---- events

type Effect = (payload: unknown) => void;

// The program's silent re-login is its user's: its events name that user (`userId`). One is taken only while the
// page follows the user the program serves and names that user, so an attempt of the clinician who left never
// shows as the next one's session.
function forServedUser(payload: unknown): boolean {
  const user = accountStore.getState().user?.id ?? null;
  if (!scopeReady(user)) return false;
  if (!payload || typeof payload !== 'object' || !Object.hasOwn(payload, 'userId')) return true;
  return (payload as { userId?: unknown }).userId === user;
}

function reauthEffect(effect: Effect): Effect {
  return (payload) => {
    if (forServedUser(payload)) effect(payload);
  };
}

const REAUTH_BUSY: Effect = reauthEffect(() => store.setState({ reauthing: true }));

export const sessionEvents: Readonly<Record<string, Effect>> = {
  'sidecar:session_status': (payload) => {
    const status = readStatus(payload);
    if (!status) return;
    store.setState((s) => ({
      sessionStates: withStatus(s.sessionStates, status),
      ...(status.accountId === MANUAL_SESSION && status.state === 'connected'
        ? { currentAccount: MANUAL_ACCOUNT }
        : {}),
    }));
  },
  'session:connection_lost': (payload) => {
    const id = accountIdOf(payload);
    const s = store.getState();
    if (id === null || !Object.hasOwn(s.sessionStates, id)) return;
    store.setState({
      sessionStates: withStatus(s.sessionStates, { ...s.sessionStates[id], state: 'error' }),
      hbysError: HBYS_ERROR_TEXTS.CONNECTION_LOST,
    });
  },
  'session:connection_restored': (payload) => {
    const id = accountIdOf(payload);
    const s = store.getState();
    if (id !== null && Object.hasOwn(s.sessionStates, id)) {
      store.setState({
        sessionStates: withStatus(s.sessionStates, { ...s.sessionStates[id], state: 'connected' }),
        ...(id === MANUAL_SESSION ? { currentAccount: MANUAL_ACCOUNT } : {}),
      });
    }
    store.setState({ hbysError: null });
  },
  'sidecar:restarting': () =>
    store.setState({ currentAccount: null, sessionStates: {}, hbysConnecting: false, reauthing: false }),
  'session:auth_lost': REAUTH_BUSY,
  'session:reauth_started': REAUTH_BUSY,
  'session:reauth_failed': REAUTH_BUSY,
  'session:reauth_doctors_unavailable': REAUTH_BUSY,
  'session:reauth_success': reauthEffect(() =>
    store.setState((s) => ({
      reauthing: false,
      hbysError: null,
      currentAccount: MANUAL_ACCOUNT,
      sessionStates: withStatus(s.sessionStates, {
        accountId: MANUAL_SESSION,
        state: 'connected',
        message: MESSAGE_AUTO_LOGIN_OK,
      }),
    })),
  ),
  'session:reauth_exhausted': reauthEffect(() => store.setState({ reauthing: false })),
  'session:reauth_credential_error': reauthEffect(() =>
    store.setState({ reauthing: false, hbysError: TEXT_CREDENTIALS_REJECTED }),
  ),
};

let initialized: Promise<void> | null = null;

// Subscribes to the session's events; later calls answer the first call's promise.
function init(): Promise<void> {
  initialized ??= Promise.all(
    Object.entries(sessionEvents).map(([event, effect]) =>
      listen(event, (e) => effect(e.payload)).catch((err) => {
        console.error(`[hbys-auth] ${event} dinlenemedi:`, err);
      }),
    ),
  ).then(() => undefined);
  return initialized;
}

// ---- operations

// Counts the sessions the page has ended for a change of user: an attach that answers after its user signed out
// belongs to nobody on this page.
let generation = 0;

async function attachHbys(silentLogin?: SilentLoginPayload | null): Promise<boolean> {
  const started = generation;
  store.setState({ hbysConnecting: true, hbysError: null });
  let answer: AttachResult | null;
  try {
    answer = await invokeCommand<AttachResult | null>('auth_attach', {
      accountId: MANUAL_SESSION,
      silentLogin: silentLogin ?? null,
    });
  } catch (err) {
    if (started !== generation) return false;
    store.setState({ hbysConnecting: false, hbysError: hbysErrorText(null, errorText(err)) });
    return false;
  }
  if (started !== generation) {
    // The previous user's hospital login is not handed on to the next clinician.
    if (answer?.success === true) await closeSession();
    return false;
  }
  if (answer && answer.success === true) {
    const message = silentLogin ? MESSAGE_AUTO_LOGIN_OK : MESSAGE_LOGIN_OK;
    store.setState((s) => ({
      currentAccount: MANUAL_ACCOUNT,
      sessionStates: withStatus(s.sessionStates, { accountId: MANUAL_SESSION, state: 'connected', message }),
      hbysConnecting: false,
    }));
    return true;
  }
  store.setState({ hbysConnecting: false, hbysError: hbysErrorText(answer?.code, answer?.error) });
  return false;
}

async function closeSession(): Promise<void> {
  try {
    await invokeCommand('auth_logout', { accountId: MANUAL_SESSION });
  } catch {
    console.warn('[hbys-auth] auth_logout başarısız (oturum yine de kapatıldı)');
  }
}

async function disconnectHbys(): Promise<void> {
  await closeSession();
  store.setState((s) => {
    const { [MANUAL_SESSION]: _gone, ...rest } = s.sessionStates;
    return { sessionStates: rest, currentAccount: null };
  });
}

const WAITING = new Set(['connecting', 'logging_in', 'awaiting_user_login']);
// A login was under way when the page forgot the session (the page's own, or the program's silent re-login):
// ending the session cancels it too.
let cancelOnEnd = false;

// A change of user: the page forgets the previous clinician's session at once (its state, its error, its login
// under way), so nothing of it is drawn or finished for the next one.
function forgetSession(): void {
  const s = store.getState();
  cancelOnEnd ||= s.hbysConnecting || s.reauthing || WAITING.has(s.sessionStates[MANUAL_SESSION]?.state ?? '');
  generation += 1;
  store.setState({ ...initial });
}

// What else works in the session and ends before the leaving clinician's session closes (their automations).
export const sessionEndWaits: Array<() => Promise<unknown>> = [];

// The clinician who leaves takes their hospital session along. What uses the session stops first (consultation
// polling, whose failing poll would otherwise start the program's silent re-login, and the sessionEndWaits), a
// login still under way is cancelled, and the session is closed: the next clinician starts with no session of the
// previous one's.
async function endSessionOfUser(): Promise<void> {
  forgetSession();
  const cancel = cancelOnEnd;
  cancelOnEnd = false;
  await invokeCommand('consultation_stop_polling').catch(() => undefined);
  await Promise.all(sessionEndWaits.map((wait) => wait().catch(() => undefined)));
  if (cancel) await engineMessage('session.attach.cancel', { accountId: MANUAL_SESSION }).catch(() => undefined);
  await closeSession();
}

function clearHbysError(): void {
  store.setState({ hbysError: null });
}

interface SavedAccount {
  username: string;
  candidateDoctors?: string[];
  organizasyonId?: number;
  ownerUserId?: string;
}

export interface EngineCredentials {
  username: string;
  password: string;
}

// The active saved account's username and password, as `hbys_credentials_for_engine` answers them: a pair
// (positional, as the program writes it) or an object; null for anything else.
export function readCredentials(value: unknown): EngineCredentials | null {
  const [username, password] = Array.isArray(value)
    ? value
    : value && typeof value === 'object'
      ? [(value as { username?: unknown }).username, (value as { password?: unknown }).password]
      : [];
  return typeof username === 'string' && typeof password === 'string' ? { username, password } : null;
}

let autoLogin: Promise<void> | null = null;

// The login with the saved account of the signed-in user. Calls that come while one runs share it, so the engine
// is never asked to log in twice at once (start-up fires several triggers close together).
function startupAutoLogin(): Promise<void> {
  autoLogin ??= runAutoLogin().finally(() => {
    autoLogin = null;
  });
  return autoLogin;
}

// The program answers the saved login of the user it serves; the page uses it only while that user is still the
// one it follows, so a login read just before a change of user is never used for the next clinician.
async function runAutoLogin(): Promise<void> {
  const s = store.getState();
  const manual = s.sessionStates[MANUAL_SESSION]?.state;
  if (s.hbysConnecting || manual === 'connected' || manual === 'connecting') return;
  const userId = accountStore.getState().user?.id ?? null;
  const started = generation;
  const stillTheirs = () => started === generation && scopeReady(userId);
  if (!stillTheirs()) return;

  const reachable = await invokeCommand<boolean>('hbys_check_reachable').catch(() => false);
  if (!stillTheirs()) return;
  if (reachable !== true) {
    store.setState({ hbysError: HBYS_ERROR_TEXTS.NETWORK_UNREACHABLE });
    return;
  }
  let credentials = readCredentials(await invokeCommand('hbys_credentials_for_engine').catch(() => null));
  if (!credentials) return;
  try {
    const accounts = await invokeCommand<SavedAccount[]>('hbys_accounts_list').catch(() => [] as SavedAccount[]);
    const account = (Array.isArray(accounts) ? accounts : []).find((a) => a && a.username === credentials!.username);
    if (!stillTheirs() || !account || !account.ownerUserId || account.ownerUserId !== userId) return;
    const doctors = Array.isArray(account.candidateDoctors) ? account.candidateDoctors : [];
    await attachHbys({
      username: credentials.username,
      password: credentials.password,
      ...(doctors.length > 0 ? { candidateDoctors: doctors } : {}),
      organizasyonId: account.organizasyonId || 2,
    });
  } finally {
    // The password lives only for this call.
    credentials = null;
  }
}

export const hbysSessionStore = {
  getState: store.getState,
  subscribe: store.subscribe,
  setState: store.setState,
  init,
  attachHbys,
  disconnectHbys,
  clearHbysError,
  startupAutoLogin,
  endSessionOfUser,
  forgetSession,
};

export function hbysStatusSummary(state: HbysSessionState = store.getState()): HbysStatusSummary {
  return summarize(state);
}

// Tests start from an empty store; the event subscriptions of an earlier test's host are forgotten.
export function resetHbysSessionForTests(): void {
  initialized = null;
  autoLogin = null;
  generation = 0;
  cancelOnEnd = false;
  store.setState({ ...initial });
}
