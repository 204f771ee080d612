// The problem report dialog ("Sorun bildir"), drawn above every screen while `problemReport` is open. It keeps its
// form on a failure and never closes on Escape or a click outside.

import { useEffect, useState } from 'react';
import { useStore } from '../core/store';
import { ModalDialog } from '../frame/ModalDialog';
import { closeProblemReport, problemReport } from '../frame/statusSources';
import {
  collectBundle,
  currentSnapshot,
  DESCRIPTION_MAX,
  previewLines,
  submitProblemReport,
  type DiagnosticBundle,
} from './problemReport';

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
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [reportId, setReportId] = useState<string | null>(null);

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

  const send = async () => {
    setError(null);
    setSending(true);
    const result = await submitProblemReport(text, withLogs);
    setSending(false);
    if (result.ok) setReportId(result.reportId);
    else setError(result.error);
  };

  if (reportId !== null) {
    return (
      <ModalDialog
        open
        onClose={onClose}
        title="✓ Rapor iletildi"
        size="md"
        closeOnEscape={false}
        closeOnOutsideClick={false}
        footer={
          <button type="button" className="btn btn-primary" onClick={onClose}>
            Kapat
          </button>
        }
      >
        <p>Raporunuz alındı. Ekibimiz inceleyecek; gerekirse Helvo hesabınıza tanımlı e-posta üzerinden ulaşılacak.</p>
        <p>
          Rapor numarası: <code className="report-id">{reportId}</code>
        </p>
      </ModalDialog>
    );
  }

  const lines = bundle ? previewLines(bundle) : [];
  return (
    <ModalDialog
      open
      onClose={onClose}
      title="Sorun bildir"
      size="lg"
      closeOnEscape={false}
      closeOnOutsideClick={false}
      footer={
        <>
          <button type="button" className="btn btn-quiet" disabled={sending} onClick={onClose}>
            İptal
          </button>
          <button type="button" className="btn btn-primary" disabled={sending} onClick={() => void send()}>
            {sending ? 'Gönderiliyor…' : 'Gönder'}
          </button>
        </>
      }
    >
      <p>Yaşadığınız sorunu kısaca anlatın. Log dosyaları (varsa) çözüme hız katar.</p>
      <label className="field">
        Sorunun kısa özeti
        <textarea
          rows={5}
          maxLength={DESCRIPTION_MAX}
          placeholder="Örn: Mac'te Helvo'yu açtım, giriş yaptım ama sidecar bağlanmadı."
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      </label>
      <div className="field-foot">
        <span className="hint">
          Lütfen hasta bilgisi yazmayın. Sorunu hastadan bağımsız anlatın, hangi ekranda ne yaptığınız yeterli.
        </span>
        <span className="counter">
          {text.length}/{DESCRIPTION_MAX}
        </span>
      </div>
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
      {error && <p className="form-error">{error}</p>}
    </ModalDialog>
  );
}
