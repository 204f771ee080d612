// What a problem report carries: the snapshot of the page's state (Turkish keys, text values), the arguments of
// `diagnostic_submit`, and the preview's view of a collected bundle. The dialog only draws these.

import { accountStore } from '../account/accountStore';
import { getCloudTokens } from '../cloud/client';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { consultationStatus, type ConsultationStatus } from '../frame/statusSources';
import { nightDutyStore } from '../hbys/nightDuty';
import { hbysSessionStore, type HbysSessionState } from '../hbys/sessionStore';
import { updaterStore } from './updater';

export const DESCRIPTION_MAX = 2000;
export const PREVIEW_LINES = 40;
export const BUNDLE_LINES = 500;

export interface SnapshotSources {
  hbys: Pick<HbysSessionState, 'currentAccount' | 'hbysError'>;
  signedIn: boolean;
  consultation: Pick<ConsultationStatus, 'pollError' | 'pendingCount' | 'lastPollAt'>;
  nightDuty: boolean;
  updateAvailable: boolean;
  now: number;
}

export function clientSnapshot(src: SnapshotSources): Record<string, string> {
  const snap: Record<string, string> = {};
  const account = src.hbys.currentAccount;
  snap.hbys = account
    ? account.isManual
      ? 'manuel'
      : `bağlı (${account.id})`
    : src.hbys.hbysError
      ? `kopuk — ${src.hbys.hbysError}`
      : 'bağlı değil';
  snap.cloud = src.signedIn ? 'oturum açık' : 'oturum yok';
  const c = src.consultation;
  if (c.pollError) snap['konsültasyon'] = `sorgu hatalı — ${c.pollError}`;
  else if (c.lastPollAt !== null) {
    const ago = Math.max(0, Math.round((src.now - c.lastPollAt) / 1000));
    snap['konsültasyon'] = `aktif — ${c.pendingCount} bekleyen, son sorgu ${ago}s önce`;
  } else snap['konsültasyon'] = 'izleme kapalı';
  snap['nöbet modu'] = src.nightDuty ? 'açık' : 'kapalı';
  if (src.updateAvailable) snap['güncelleme'] = 'yeni sürüm mevcut, kurulmamış';
  return snap;
}

export function currentSnapshot(): Record<string, string> {
  return clientSnapshot({
    hbys: hbysSessionStore.getState(),
    signedIn: accountStore.getState().user !== null,
    consultation: consultationStatus.getState(),
    nightDuty: nightDutyStore.getState().enabled,
    updateAvailable: updaterStore.getState().available !== null,
    now: Date.now(),
  });
}

export interface DiagnosticBundle {
  appVersion?: string;
  os?: string;
  arch?: string;
  helvoLogTail?: string[];
}

export function collectBundle(): Promise<DiagnosticBundle> {
  return invokeCommand<DiagnosticBundle>('diagnostic_collect_bundle', {
    lines: BUNDLE_LINES,
    clientState: currentSnapshot(),
  });
}

// The last lines of the log the preview shows.
export function previewLines(bundle: DiagnosticBundle): string[] {
  const tail = Array.isArray(bundle.helvoLogTail) ? bundle.helvoLogTail : [];
  return tail.slice(-PREVIEW_LINES);
}

export interface SubmitArgs {
  description: string;
  include_logs: boolean;
  severity: 'user_report';
  access_token: string | null;
  client_state: Record<string, string> | null;
}

export function submitArgs(description: string, includeLogs: boolean): SubmitArgs {
  return {
    description: description.trim(),
    include_logs: includeLogs,
    severity: 'user_report',
    access_token: getCloudTokens()?.accessToken ?? null,
    client_state: includeLogs ? currentSnapshot() : null,
  };
}

export type SubmitResult = { ok: true; reportId: string } | { ok: false; error: string };

export const BLANK_DESCRIPTION = 'Lütfen sorunu kısaca açıklayın.';

// Refuses a blank description before anything is called.
export async function submitProblemReport(description: string, includeLogs: boolean): Promise<SubmitResult> {
  if (description.trim() === '') return { ok: false, error: BLANK_DESCRIPTION };
  try {
    const answer = await invokeCommand<{ reportId?: unknown }>('diagnostic_submit', {
      args: submitArgs(description, includeLogs),
    });
    return { ok: true, reportId: String(answer?.reportId ?? '') };
  } catch (err) {
    return { ok: false, error: errorText(err) };
  }
}
