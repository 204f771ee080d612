// Night duty: one switch kept in local storage. While the main window is open it keeps the program's keep-awake
// flag in step and, once the engine is ready and a user is signed in, logs into the HBYS with the saved account.
// The program says whether it could keep the computer awake (`consultation:keep_awake`); a refusal is kept in
// `keepAwakeStore` so that the night-duty status can warn instead of showing an "on" that does not hold.

import { scopeReady, userScopeStore } from '../account/userScope';
import { invokeCommand } from '../core/invokeCommand';
import { storageKeys } from '../core/storageKeys';
import { createPersistedStore, createStore } from '../core/store';
import { listen, type Unlisten } from '../host';
import { engineStore } from '../startup/engine';
import { hbysSessionStore } from './sessionStore';

export const nightDutyStore = createPersistedStore<{ enabled: boolean }>(storageKeys.nightDuty, 0, { enabled: false });

// The keep-awake request as the program last reported it: held, or refused with the system's text.
export const keepAwakeStore = createStore<{ active: boolean; error: string | null }>({ active: false, error: null });

function readKeepAwake(payload: unknown): { active: boolean; error: string | null } {
  const p = (payload ?? {}) as { active?: unknown; error?: unknown };
  return { active: p.active === true, error: typeof p.error === 'string' && p.error !== '' ? p.error : null };
}

// The warning the night-duty status shows while sleep prevention fails; null while it holds or is not asked for.
export function keepAwakeWarning(enabled: boolean, keepAwake: { error: string | null }): string | null {
  if (!enabled || keepAwake.error === null) return null;
  return 'Bilgisayarın uykuya geçmesi engellenemedi: bilgisayar uykuya geçerse konsültasyon takibi durur. Güç ayarlarından uykuyu kapatın.';
}

export function setNightDuty(enabled: boolean): void {
  nightDutyStore.setState({ enabled });
}

function sendNightDuty(enabled: boolean): void {
  void invokeCommand('consultation_set_night_duty', { enabled }).catch(() => {
    console.warn("[night-duty] uyku engelleme durumu backend'e yazılamadı");
  });
}

// A new clinician counts as signed in once the previous one's session is ended and the program serves the new one.
function autoLoginIfDue(): void {
  const due = engineStore.getState().sidecarReady && nightDutyStore.getState().enabled && scopeReady();
  if (due) void hbysSessionStore.startupAutoLogin();
}

let stops: Array<() => void> | null = null;
let stopKeepAwake: Unlisten | null = null;

// The main window's start-up step for night duty: sends the flag now and on each change, and tries the automatic
// login whenever the engine's readiness, the switch or the signed-in user changes.
export function startNightDuty(): void {
  if (stops) return;
  void listen('consultation:keep_awake', (e) => keepAwakeStore.setState(readKeepAwake(e.payload))).then((end) => {
    if (stops) stopKeepAwake = end;
    else end();
  });
  sendNightDuty(nightDutyStore.getState().enabled);
  stops = [
    nightDutyStore.subscribe((s, prev) => {
      if (s.enabled === prev.enabled) return;
      sendNightDuty(s.enabled);
      autoLoginIfDue();
    }),
    engineStore.subscribe((s, prev) => {
      if (s.sidecarReady !== prev.sidecarReady) autoLoginIfDue();
    }),
    userScopeStore.subscribe((s, prev) => {
      if (s.readyFor !== prev.readyFor) autoLoginIfDue();
    }),
  ];
  autoLoginIfDue();
}

export function resetNightDutyForTests(): void {
  for (const stop of stops ?? []) stop();
  stops = null;
  stopKeepAwake?.();
  stopKeepAwake = null;
  keepAwakeStore.setState({ active: false, error: null });
}

// ---- the dialog's rules

// Adds a candidate doctor: trimmed, nothing when empty, and nothing when the same name is listed already with
// other letter case by Turkish rules. Answers the new list (the field is emptied in every case but the empty one).
export function addCandidate(list: readonly string[], typed: string): string[] {
  const name = typed.trim();
  if (!name) return [...list];
  const key = name.toLocaleUpperCase('tr-TR');
  if (list.some((d) => d.toLocaleUpperCase('tr-TR') === key)) return [...list];
  return [...list, name];
}

export function moveCandidate(list: readonly string[], index: number, by: -1 | 1): string[] {
  const to = index + by;
  if (index < 0 || index >= list.length || to < 0 || to >= list.length) return [...list];
  const next = [...list];
  [next[index], next[to]] = [next[to], next[index]];
  return next;
}

export function candidateSummary(doctors: readonly string[]): string {
  if (doctors.length === 0) return '';
  return doctors.length === 1 ? `· ${doctors[0]}` : `· ${doctors[0]} +${doctors.length - 1}`;
}

export interface ConnectInput {
  connected: boolean;
  awaitingUser: boolean;
  connecting: boolean;
  sidecarReady: boolean;
  selected: boolean;
  passwordTyped: boolean;
  savedPassword: boolean;
}

export function connectLabel(c: ConnectInput): string {
  if (c.connected) return 'Oturum aktif';
  if (c.awaitingUser) return 'Giriş bekleniyor...';
  if (c.connecting) return 'Bağlanılıyor...';
  return c.sidecarReady ? 'Şimdi Bağlan' : 'Engine bekleniyor...';
}

export function connectDisabled(c: ConnectInput): boolean {
  return c.connecting || !c.sidecarReady || c.connected || !(c.selected && (c.passwordTyped || c.savedPassword));
}
