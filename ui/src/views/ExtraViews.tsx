// The views of the extra windows. Each registers its real screen in `viewRegistry`; until then the window says
// the view is not available in this version and offers to close.

import type { ComponentType } from 'react';
import { createRoot } from 'react-dom/client';
import { closeWindow, ready } from '../host';
import type { View } from './chooseView';

export const viewRegistry: {
  authPanel?: ComponentType<{ view: Extract<View, { kind: 'authPanel' }> }>;
  capturePreview?: ComponentType<{ view: Extract<View, { kind: 'capturePreview' }> }>;
  report?: ComponentType<{ view: Extract<View, { kind: 'report' }> }>;
} = {};

function Unavailable({ title }: { title: string }) {
  return (
    <main className="window-view">
      <section className="card quiet-card">
        <h1>{title}</h1>
        <p className="muted">Bu pencere bu sürümde henüz kullanıma açılmadı.</p>
        <button type="button" className="btn btn-primary" onClick={() => void closeWindow().catch(() => undefined)}>
          Kapat
        </button>
      </section>
    </main>
  );
}

export function ExtraView({ view }: { view: Exclude<View, { kind: 'main' }> }) {
  if (view.kind === 'authPanel') {
    const V = viewRegistry.authPanel;
    return V ? <V view={view} /> : <Unavailable title="Yetkilendirme" />;
  }
  if (view.kind === 'capturePreview') {
    const V = viewRegistry.capturePreview;
    return V ? <V view={view} /> : <Unavailable title="Gönderilecek kayıt — önizleme" />;
  }
  const V = viewRegistry.report;
  return V ? <V view={view} /> : <Unavailable title={`Rapor — ${view.runId}`} />;
}

// Draws the view of this extra window into the page, then tells the host the page listens (extra windows subscribe
// in their own views; nothing they wait for is held back).
export function showExtraView(view: Exclude<View, { kind: 'main' }>): void {
  createRoot(document.getElementById('root')!).render(<ExtraView view={view} />);
  void ready().catch(() => undefined);
}
