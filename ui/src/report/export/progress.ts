// How far a long export has come, and its cancel: the clinician may stop an export until its files are being
// written; it then stops at its next step, and nothing is written.

export type ExportPhase = 'identities' | 'notes' | 'draw' | 'complete' | 'mask' | 'write';

export interface ExportProgress {
  phase: ExportPhase;
  // parts done of all (patients, notes); 0 of 0 for a phase that counts nothing
  done: number;
  total: number;
}

export interface ExportControl {
  signal?: AbortSignal;
  onProgress?(progress: ExportProgress): void;
}

export function cancelled(): Error {
  return new DOMException('Dışa aktarma iptal edildi.', 'AbortError');
}

export function isCancel(err: unknown): boolean {
  return err instanceof DOMException && err.name === 'AbortError';
}

export function throwIfCancelled(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw cancelled();
}
