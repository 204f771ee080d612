// The companion window's state for both flows, as a pure step function: the finished latch makes the first
// outcome stick, so a late event or poll answer never turns a finished window back.

export type CompanionPhase =
  'waiting' | 'starting' | 'authorizing' | 'recording' | 'finishing' | 'connected' | 'failed';

export const PHASE_TEXTS: Readonly<Record<CompanionPhase, string>> = {
  waiting: "Tarayıcıda giriş yapın, sonra Yetkilendir'e basın.",
  starting: 'Tarayıcı açılıyor…',
  authorizing: 'Yetkilendiriliyor…',
  recording: "Gezinme kaydediliyor. İstediğiniz ekranlarda gezinin, bitince Tamamla'ya basın.",
  finishing: 'Kayıt anonimleştiriliyor…',
  connected: 'Tamamlandı. Bu pencere kapanacak.',
  failed: 'İşlem tamamlanamadı.',
};

export const TEXT_CAPTURE_READY = 'Kayıt hazır — talep penceresine dönün.';
export const TEXT_CANCELLED = 'İşlem iptal edildi.';
export const TEXT_NO_PENDING = 'Bekleyen yetkilendirme bulunamadı.';
export const TEXT_EXPORT_FAILED = 'Kayıt dışa aktarılamadı.';

export interface CompanionState {
  phase: CompanionPhase;
  message: string | null;
  finished: boolean;
}

export interface CaptureOutcome {
  kind: string;
  captureId?: string;
  message?: string;
}

export interface CaptureStatusAnswer {
  recording?: boolean;
  lastOutcome?: CaptureOutcome | null;
}

export type CompanionAction =
  | { type: 'session_status'; state: string; message?: string }
  | { type: 'capture_status'; state: string; message?: string }
  | { type: 'poll'; answer: CaptureStatusAnswer | null }
  | { type: 'authorize' }
  | { type: 'authorized'; ok: boolean }
  | { type: 'finish' }
  | { type: 'finished'; success: boolean; error?: string | null }
  | { type: 'cancel' }
  | { type: 'failed'; message: string };

export function initialCompanion(flow: 'authorize' | 'capture'): CompanionState {
  return { phase: flow === 'capture' ? 'starting' : 'waiting', message: null, finished: false };
}

const done = (phase: CompanionPhase, message: string | null): CompanionState => ({ phase, message, finished: true });

export function companionStep(s: CompanionState, a: CompanionAction): CompanionState {
  // The user's own cancel always ends the window; everything else is ignored once finished.
  if (a.type === 'cancel') return done('failed', TEXT_CANCELLED);
  if (s.finished) return s;
  switch (a.type) {
    case 'session_status':
      if (a.state === 'connected') return done('connected', null);
      if (a.state === 'error' || a.state === 'disconnected') return done('failed', a.message ?? null);
      return s;
    case 'capture_status':
      if (a.state === 'recording') return { ...s, phase: 'recording' };
      if (a.state === 'discarded' || a.state === 'rejected') return done('failed', a.message ?? null);
      return s;
    case 'poll': {
      const answer = a.answer;
      if (!answer) return s;
      if (answer.recording === true) return s.phase === 'starting' ? { ...s, phase: 'recording' } : s;
      const outcome = answer.lastOutcome;
      if (!outcome) return s;
      return outcome.kind === 'completed'
        ? done('connected', TEXT_CAPTURE_READY)
        : done('failed', outcome.message ?? null);
    }
    case 'authorize':
      return { ...s, phase: 'authorizing', message: null };
    case 'authorized':
      return a.ok ? s : done('failed', TEXT_NO_PENDING);
    case 'finish':
      return { ...s, phase: 'finishing' };
    case 'finished':
      return a.success ? done('connected', TEXT_CAPTURE_READY) : done('failed', a.error || TEXT_EXPORT_FAILED);
    case 'failed':
      return done('failed', a.message);
  }
}

// The host part of an address for the window's line; the whole text when it is no valid address.
export function hostOf(target: string): string {
  try {
    const host = new URL(target).host;
    return host || target;
  } catch {
    return target;
  }
}
