// What the frame shows of the page's other services: the update, the HBYS session, the consultation tracker and
// the inbox. Each source starts in its off state; the screens that own these services keep them up to date.

import { createStore } from '../core/store';

export interface UpdaterStatus {
  available: { version: string } | null;
  installing: boolean;
  downloaded: number;
  total: number | null;
  bannerDismissedFor: string | null;
}

export const updaterStatus = createStore<UpdaterStatus>({
  available: null,
  installing: false,
  downloaded: 0,
  total: null,
  bannerDismissedFor: null,
});

// What the banner's "Sonra" does; the update store puts its own `dismissBanner` here.
export const updaterActions: { dismissBanner: () => void } = {
  dismissBanner: () => {
    const offer = updaterStatus.getState().available;
    if (offer) updaterStatus.setState({ bannerDismissedFor: offer.version });
  },
};

export type HbysConnection = 'disconnected' | 'connecting' | 'failed' | 'needsAuth' | 'connected';

export interface HbysStatus {
  state: HbysConnection;
  label: string | null;
  error: string | null;
  currentAccount: string | null;
}

export const hbysStatus = createStore<HbysStatus>({
  state: 'disconnected',
  label: null,
  error: null,
  currentAccount: null,
});

export interface ConsultationStatus {
  active: boolean;
  pollError: string | null;
  pendingCount: number;
  // The tracker's summary as the home screen shows it ("2 bekleyen", "Bağlantı yok", "Bekleyen yok").
  summaryText: string;
  connected: boolean;
  lastPollAt: number | null;
  oldestWaitMinutes: number | null;
}

export const consultationStatus = createStore<ConsultationStatus>({
  active: false,
  pollError: null,
  pendingCount: 0,
  summaryText: '',
  connected: false,
  lastPollAt: null,
  oldestWaitMinutes: null,
});

export const inboxStatus = createStore<{ unseenCount: number }>({ unseenCount: 0 });

// The problem-report dialog's state: whether it is open and the text it opens with. The dialog is drawn by the
// settings screen's module.
export const problemReport = createStore<{ open: boolean; prefill: string | null }>({ open: false, prefill: null });

export function openProblemReport(prefill: string | null = null): void {
  problemReport.setState({ open: true, prefill });
}

export function closeProblemReport(): void {
  problemReport.setState({ open: false, prefill: null });
}
