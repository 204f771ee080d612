// The request form's state and calls, outside the dialog: the fields, an optional recorded navigation that must
// be looked at and confirmed in its preview before anything is sent, sending, and the user's earlier requests.
//
// Threading: the page's single thread. A capture that is not sent stays with the engine until it is removed here
// ("Kaldır", or after sending).

import { cloudRequest } from '../cloud/client';
import { errorText } from '../core/invokeCommand';
import { createStore, type Store } from '../core/store';
import {
  discardCapture,
  openCapturePreview,
  readCapture,
  startGuidedCapture,
  type CaptureRecord,
  type CaptureResult,
} from '../hbys/guidedCapture';

export type RequestType = 'is-akisi' | 'hizmet';
export type UsagePattern = 'one-time' | 'daily' | 'weekly' | 'continuous';

export const USAGE_PATTERNS: [UsagePattern, string][] = [
  ['one-time', 'Tek kullanımlık'],
  ['daily', 'Günlük'],
  ['weekly', 'Haftalık'],
  ['continuous', 'Sürekli (arka planda)'],
];

export const REQUEST_TYPES: [RequestType, string, string][] = [
  ['is-akisi', 'İş akışı', 'Çalıştırırsınız, biter, çıktı verir'],
  ['hizmet', 'Hizmet', 'Arka planda sürekli çalışır'],
];

export const STATUS_LABELS: Record<string, string> = {
  new: 'Yeni',
  reviewing: 'İnceleniyor',
  answered: 'Yanıtlandı',
  closed: 'Kapandı',
};

export const LIMITS = { title: 200, description: 4000, scope: 1000 };

export interface PreviousRequest {
  id: string;
  title: string;
  status: string;
  adminNote?: string | null;
}

export interface RequestFormState {
  type: RequestType;
  title: string;
  description: string;
  scope: string;
  usage: UsagePattern;
  url: string;
  capturing: boolean;
  capture: { id: string; record: CaptureRecord } | null;
  previewOpen: boolean;
  confirmed: boolean;
  captureError: string | null;
  sending: boolean;
  sent: boolean;
  error: string | null;
  previous: PreviousRequest[] | null;
}

export interface RequestFormDeps {
  cloud<T>(name: 'requests.list' | 'requests.create', body?: unknown): Promise<T>;
  startCapture(url: string): Promise<CaptureResult>;
  openPreview(captureId: string): Promise<boolean>;
  readCapture(captureId: string): Promise<CaptureRecord | null>;
  discardCapture(captureId: string): Promise<void>;
}

export const defaultRequestFormDeps: RequestFormDeps = {
  cloud: (name, body) => cloudRequest(name, body),
  startCapture: startGuidedCapture,
  openPreview: openCapturePreview,
  readCapture,
  discardCapture,
};

// "<host> — <n> servis, <m> sayfa" of a recorded navigation.
export function captureSummary(record: CaptureRecord): string {
  const host = typeof record.host === 'string' ? record.host : '—';
  const count = (v: unknown) => (Array.isArray(v) ? v.length : 0);
  return `Kayıt ekli: ${host} — ${count(record.requests)} servis, ${count(record.navigation)} sayfa. İçerik anonimdir (yalnız yol/yapı).`;
}

export function sendBlockedReason(s: RequestFormState): string | null {
  if (s.capture && !s.confirmed) return 'Önizlemeyi inceleyip onaylamadan gönderemezsiniz.';
  return null;
}

export function canSend(s: RequestFormState): boolean {
  return !s.sending && s.title.trim() !== '' && s.description.trim() !== '' && sendBlockedReason(s) === null;
}

function readPrevious(answer: unknown): PreviousRequest[] {
  const items = answer && typeof answer === 'object' ? (answer as { items?: unknown }).items : null;
  if (!Array.isArray(items)) return [];
  return items.filter((r): r is PreviousRequest => Boolean(r) && typeof r === 'object' && typeof r.title === 'string');
}

export class RequestForm {
  readonly store: Store<RequestFormState>;

  constructor(
    type: RequestType | null,
    private readonly deps: RequestFormDeps = defaultRequestFormDeps,
  ) {
    this.store = createStore<RequestFormState>({
      type: type ?? 'is-akisi',
      title: '',
      description: '',
      scope: '',
      usage: 'one-time',
      url: '',
      capturing: false,
      capture: null,
      previewOpen: false,
      confirmed: false,
      captureError: null,
      sending: false,
      sent: false,
      error: null,
      previous: null,
    });
  }

  get state(): RequestFormState {
    return this.store.getState();
  }

  set(patch: Partial<Pick<RequestFormState, 'type' | 'title' | 'description' | 'scope' | 'usage' | 'url'>>): void {
    const clipped = { ...patch };
    if (clipped.title !== undefined) clipped.title = clipped.title.slice(0, LIMITS.title);
    if (clipped.description !== undefined) clipped.description = clipped.description.slice(0, LIMITS.description);
    if (clipped.scope !== undefined) clipped.scope = clipped.scope.slice(0, LIMITS.scope);
    this.store.setState(clipped);
  }

  async loadPrevious(): Promise<void> {
    try {
      this.store.setState({ previous: readPrevious(await this.deps.cloud('requests.list')) });
    } catch {
      this.store.setState({ previous: null });
    }
  }

  async startCapture(): Promise<void> {
    const url = this.state.url.trim();
    if (!url || this.state.capturing || this.state.sending) return;
    this.store.setState({ capturing: true, captureError: null });
    const result = await this.deps.startCapture(url);
    if (result.ok) {
      this.store.setState({
        capturing: false,
        capture: { id: result.captureId, record: result.capture },
        confirmed: false,
      });
    } else {
      this.store.setState({ capturing: false, captureError: result.error ?? null });
    }
  }

  async openPreview(): Promise<void> {
    const capture = this.state.capture;
    if (!capture || this.state.previewOpen) return;
    this.store.setState({ previewOpen: true });
    const confirmed = await this.deps.openPreview(capture.id);
    if (!confirmed) {
      this.store.setState({ previewOpen: false });
      return;
    }
    // The preview may have edited the record: what goes out is what the user confirmed.
    const edited = await this.deps.readCapture(capture.id);
    this.store.setState({
      previewOpen: false,
      confirmed: true,
      capture: edited ? { id: capture.id, record: edited } : capture,
    });
  }

  async removeCapture(): Promise<void> {
    const capture = this.state.capture;
    if (!capture) return;
    this.store.setState({ capture: null, confirmed: false });
    await this.deps.discardCapture(capture.id);
  }

  async send(): Promise<void> {
    const s = this.state;
    if (s.sending || sendBlockedReason(s) !== null) return;
    const title = s.title.trim();
    const description = s.description.trim();
    if (!title || !description) {
      this.store.setState({ error: 'Başlık ve açıklama gerekli.' });
      return;
    }
    this.store.setState({ sending: true, error: null });
    const body: Record<string, unknown> = { kind: 'workflow', title, description, usagePattern: s.usage };
    const scope = s.scope.trim();
    if (scope) body.scopeNote = scope;
    if (s.capture) body.capture = s.capture.record;
    try {
      await this.deps.cloud('requests.create', body);
    } catch (err) {
      this.store.setState({ sending: false, error: errorText(err) });
      return;
    }
    const capture = this.state.capture;
    this.store.setState({ sending: false, sent: true, capture: null, confirmed: false });
    if (capture) await this.deps.discardCapture(capture.id);
    await this.loadPrevious();
  }
}
