// The problem report dialog ("Sorun bildir"), drawn above every screen while `problemReport` is open. It keeps its
// form on a failure and never closes on Escape or a click outside.

import { useEffect, useState } from 'react';
import { useStore } from '../core/store';
import { closeProblemReport, problemReport } from '../frame/statusSources';
import {
  collectBundle,
  currentSnapshot,
  DESCRIPTION_MAX,
  previewLines,
  submitProblemReport,
  type DiagnosticBundle,
} from './problemReport';
import { CountedTextArea, SendDialog, useSend } from './SendDialog';

export function ProblemReportOverlay() {
  const state = useStore(problemReport, (s) => s);
  if (!state.open) return null;
  return <ProblemReportDialog prefill={state.prefill ?? ''} onClose={closeProblemReport} />;
}

function ProblemReportDialog({ prefill, onClose }: { prefill: string; onClose: () => void }) {
  const [text, setText] = useState(prefill.slice(0, DESCRIPTION_MAX));
  const [withLogs, setWithLogs] = useState(true);
  const [bundle, setBundle] = useState<DiagnosticBundle | null>(null);
  const [snapshot, setSnapshot] = useState<Record<string, string>>({});
  const [openPreview, setOpenPreview] = useState(false);
  const send = useSend(async () => {
    const result = await submitProblemReport(text, withLogs);
    if (!result.ok) throw new Error(result.error);
    return result.reportId;
  });

  useEffect(() => {
    if (!withLogs) {
      setBundle(null);
      return;
    }
    let live = true;
    setSnapshot(currentSnapshot());
    collectBundle().then(
      (b) => live && setBundle(b ?? null),
      (err) => {
        console.error('[report-modal] bundle topla:', err);
        if (live) setBundle(null);
      },
    );
    return () => {
      live = false;
    };
  }, [withLogs]);

  const lines = bundle ? previewLines(bundle) : [];
  return (
    <SendDialog
      title="Sorun bildir"
      size="lg"
      sending={send.sending}
      error={send.error}
      onSend={send.run}
      onClose={onClose}
      sent={
        send.result && {
          title: '✓ Rapor iletildi',
          size: 'md',
          body: (
            <>
              <p>
                Raporunuz alındı. Ekibimiz inceleyecek; gerekirse Helvo hesabınıza tanımlı e-posta üzerinden ulaşılacak.
              </p>
              <p>
                Rapor numarası: <code className="report-id">{send.result.value}</code>
              </p>
            </>
          ),
        }
      }
    >
      <p>Yaşadığınız sorunu kısaca anlatın. Log dosyaları (varsa) çözüme hız katar.</p>
      <CountedTextArea
        label="Sorunun kısa özeti"
        rows={5}
        max={DESCRIPTION_MAX}
        placeholder="Örn: Mac'te Helvo'yu açtım, giriş yaptım ama sidecar bağlanmadı."
        value={text}
        onChange={setText}
        hint="Lütfen hasta bilgisi yazmayın. Sorunu hastadan bağımsız anlatın, hangi ekranda ne yaptığınız yeterli."
      />
      <label className="check">
        <input type="checkbox" checked={withLogs} onChange={(e) => setWithLogs(e.target.checked)} />
        <span>
          Log dosyalarını da gönder <span className="muted">(önerilir — son 500 satır, anonimleştirilir)</span>
        </span>
      </label>
      {withLogs && bundle && (
        <div className="report-preview">
          <button
            type="button"
            className="link preview-toggle"
            aria-expanded={openPreview}
            onClick={() => setOpenPreview(!openPreview)}
          >
            {openPreview ? '▾' : '▸'} Gönderilecekler ({bundle.os ?? '?'}, v{bundle.appVersion ?? '?'})
          </button>
          {openPreview && (
            <div className="preview-body">
              <p>
                Sistem: {bundle.os ?? '?'} / {bundle.arch ?? '?'} · Sürüm: {bundle.appVersion ?? '?'}
              </p>
              <h4>Uygulama durumu</h4>
              <ul className="snapshot-lines">
                {Object.entries(snapshot).map(([k, v]) => (
                  <li key={k}>{`${k}: ${v}`}</li>
                ))}
              </ul>
              <h4>log (son {lines.length} satır)</h4>
              <pre className="log-tail">{lines.length > 0 ? lines.join('\n') : '(boş)'}</pre>
              <p className="hint">
                Loglardaki numara ve kimlik desenleri gizlenir. İsim ve serbest metin gizlenemez — açıklamaya hasta
                bilgisi yazmayın.
              </p>
            </div>
          )}
        </div>
      )}
    </SendDialog>
  );
}
