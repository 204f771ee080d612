// The user's master key on this device: whenever the engine is ready and the signed-in user changes (and after
// every engine restart or a retry from a key dialog) the program is told the current user, the user's key is made
// sure of — present, restored from the cloud backup, or new — and handed to the engine. A new key is only ever
// made on the service's definite answer that no backup exists, or on the user's explicit choice.
// The cloud backup of the key is refreshed after a sign-in when it is stale, and made afresh after a password
// change. Keys and passwords are never written to any log.

import { cloudErrorClass, cloudRequest } from '../cloud/client';
import { invokeCommand } from '../core/invokeCommand';
import { createStore } from '../core/store';
import { keyDialogState } from '../frame/slots';
import { engineStore } from '../startup/engine';
import { accountStore } from './accountStore';
import { settleProgramUser } from './userScope';

export type KeyState = 'Present' | 'AllSourcesMissing' | 'KeyringUnavailable' | 'Corrupt';
export type BackupState = 'exists' | 'missing' | 'uncertain';
export type BlockReason = 'offline' | 'keyring' | 'corrupt';
export type KeyAction = 'new' | 'use' | 'restore' | { blocked: BlockReason };

export interface KeySetupState {
  restoreFor: string | null;
  blocked: { userId: string; reason: BlockReason } | null;
  newKeyFor: string | null;
  retry: number;
  // The user whose key last reached the engine; a sign-in's backup refresh waits for it.
  keyReadyFor: string | null;
}

export const keySetupStore = createStore<KeySetupState>({
  restoreFor: null,
  blocked: null,
  newKeyFor: null,
  retry: 0,
  keyReadyFor: null,
});

// Waits before each of the five backup status attempts.
export const BACKUP_STATUS_WAITS_MS = [0, 400, 900, 1800, 3000];

const sleep = (ms: number) => (ms > 0 ? new Promise((r) => setTimeout(r, ms)) : Promise.resolve());

export function decideKey(newKeyAsked: boolean, state: KeyState | string, backup: BackupState | null): KeyAction {
  if (newKeyAsked) return 'new';
  if (state === 'KeyringUnavailable') return { blocked: 'keyring' };
  if (state === 'Corrupt') return { blocked: 'corrupt' };
  if (state === 'AllSourcesMissing') {
    if (backup === 'exists') return 'restore';
    if (backup === 'missing') return 'new';
    return { blocked: 'offline' };
  }
  return 'use';
}

export async function backupStatusWithRetries(): Promise<BackupState> {
  for (const wait of BACKUP_STATUS_WAITS_MS) {
    await sleep(wait);
    try {
      const answer = await cloudRequest<{ exists?: boolean }>('me.keyBackup.status');
      return answer?.exists ? 'exists' : 'missing';
    } catch {
      // tried again after the next wait
    }
  }
  return 'uncertain';
}

async function handKeyToEngine(userId: string | null): Promise<void> {
  const key = await invokeCommand<string>('crypto_get_master_key', userId ? { userId } : {});
  await invokeCommand('sidecar_request', {
    msgType: 'crypto.set_master_key',
    payload: userId ? { key, userId } : { key },
  });
}

interface MigrationAnswer {
  migrated_files?: number;
  errors?: string[];
}

async function moveLegacyData(userId: string): Promise<void> {
  try {
    const answer = await invokeCommand<MigrationAnswer>('migrate_legacy_data_for_user', { userId });
    if ((answer?.migrated_files ?? 0) > 0)
      console.info(`[migration] ${answer.migrated_files} dosya kullanıcı klasörüne taşındı`);
    if (answer?.errors && answer.errors.length > 0) console.warn('[migration] hatalar:', answer.errors);
  } catch (err) {
    console.error('[migration] başarısız:', errorText(err));
  }
}

// Error texts only: an error object of a command could carry its arguments.
function errorText(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (typeof err === 'string') return err;
  if (err && typeof err === 'object' && 'message' in err) return String((err as { message: unknown }).message);
  return cloudErrorClass(err);
}

export async function runKeySetup(): Promise<void> {
  const userId = accountStore.getState().user?.id ?? null;
  try {
    // The program serves the user first (the previous user's work finished): another user signed in meanwhile
    // has a set-up of their own coming.
    if ((await settleProgramUser()) !== userId) return;
    if (userId) {
      const asked = keySetupStore.getState().newKeyFor === userId;
      let action: KeyAction = 'new';
      if (!asked) {
        const state = await invokeCommand<KeyState>('crypto_probe_key_state', { userId });
        const backup = state === 'AllSourcesMissing' ? await backupStatusWithRetries() : null;
        action = decideKey(false, state, backup);
      }
      if (accountStore.getState().user?.id !== userId) return; // another user signed in meanwhile
      if (action === 'restore') {
        keySetupStore.setState({ restoreFor: userId });
        return;
      }
      if (typeof action === 'object') {
        keySetupStore.setState({ blocked: { userId, reason: action.blocked } });
        return;
      }
      if (action === 'new') {
        await invokeCommand('crypto_provision_master_key', { userId });
        if (asked) keySetupStore.setState({ newKeyFor: null });
      }
    }
    await handKeyToEngine(userId);
    keySetupStore.setState({ keyReadyFor: userId });
    if (userId) await moveLegacyData(userId);
  } catch (err) {
    console.error('[crypto] master key bootstrap failed:', errorText(err));
  }
}

// One set-up at a time; a request while one runs starts one more after it.
let running: Promise<void> | null = null;
let again = false;

export function scheduleKeySetup(): Promise<void> {
  if (running) {
    again = true;
    return running;
  }
  running = (async () => {
    do {
      again = false;
      await runKeySetup();
    } while (again);
    running = null;
  })();
  return running;
}

// Resolves once no set-up runs.
export function keySetupSettled(): Promise<void> {
  return running ?? Promise.resolve();
}

// Runs at start-up: the set-up follows the engine's readiness, the signed-in user and the retry counter. Answers
// the function that stops following them.
export function startKeySetup(): () => void {
  const maybeRun = () => {
    if (engineStore.getState().sidecarReady) void scheduleKeySetup();
  };
  const stops = [
    engineStore.subscribe((s, prev) => {
      if (s.sidecarReady && !prev.sidecarReady) maybeRun();
    }),
    accountStore.subscribe((s, prev) => {
      if ((s.user?.id ?? null) === (prev.user?.id ?? null)) return;
      keySetupStore.setState({ keyReadyFor: null, restoreFor: null, blocked: null });
      maybeRun();
    }),
    keySetupStore.subscribe((s, prev) => {
      keyDialogState.setState({ open: Boolean(s.restoreFor || s.blocked) });
      if (s.retry !== prev.retry) maybeRun();
    }),
  ];
  maybeRun();
  return () => stops.forEach((stop) => stop());
}

export function retryKeySetup(): void {
  keySetupStore.setState((s) => ({ blocked: null, restoreFor: null, retry: s.retry + 1 }));
}

export function chooseNewKey(userId: string): void {
  keySetupStore.setState((s) => ({ restoreFor: null, newKeyFor: userId, retry: s.retry + 1 }));
}

// ---- the cloud backup of the key

export function backupIsStale(
  status: { exists?: boolean; keyVersion?: number | null; updatedAt?: string | null },
  passwordChangedAt: string | null | undefined,
): boolean {
  if (!status.exists || status.keyVersion !== 1) return true;
  if (passwordChangedAt && status.updatedAt) {
    const changed = Date.parse(passwordChangedAt);
    const updated = Date.parse(status.updatedAt);
    if (!Number.isNaN(changed) && !Number.isNaN(updated) && changed > updated) return true;
  }
  return false;
}

export async function uploadKeyBackup(userId: string, password: string): Promise<void> {
  try {
    const backup = await invokeCommand<{ blob: string; kdfParams: unknown }>('crypto_build_key_backup', {
      userId,
      password,
    });
    await cloudRequest('me.keyBackup.put', { blob: backup.blob, kdfParams: backup.kdfParams, keyVersion: 1 });
  } catch (err) {
    console.warn('[keybackup] yedek yenilenemedi (non-blocking):', errorText(err));
  }
}

// Resolves true once the user's key has reached the engine on this device, false when another user signs in
// (or the user signs out) first.
export function keyReady(userId: string): Promise<boolean> {
  const settled = () => {
    if (keySetupStore.getState().keyReadyFor === userId) return true;
    if (accountStore.getState().user?.id !== userId) return false;
    return null;
  };
  const now = settled();
  if (now !== null) return Promise.resolve(now);
  return new Promise((resolve) => {
    const check = () => {
      const r = settled();
      if (r === null) return;
      stopKey();
      stopUser();
      resolve(r);
    };
    const stopKey = keySetupStore.subscribe(check);
    const stopUser = accountStore.subscribe(check);
  });
}

// After a sign-in: the backup is built only once this device holds the user's key (a new device first restores
// it or makes it), then uploaded when the service's copy is stale.
export async function refreshKeyBackupIfStale(
  userId: string,
  password: string,
  passwordChangedAt: string | null | undefined,
): Promise<void> {
  if (!(await keyReady(userId))) return;
  let status: { exists?: boolean; keyVersion?: number | null; updatedAt?: string | null };
  try {
    status = await cloudRequest('me.keyBackup.status');
  } catch (err) {
    console.warn('[keybackup] yedek alınamadı (non-blocking):', errorText(err));
    return;
  }
  if (backupIsStale(status, passwordChangedAt)) await uploadKeyBackup(userId, password);
}

export function resetKeySetupForTests(): void {
  running = null;
  again = false;
  keySetupStore.setState({ restoreFor: null, blocked: null, newKeyFor: null, retry: 0, keyReadyFor: null });
}
