// "Raporu Dışa Aktar": the format, masking and notes choices, then the save dialog and the writing. While an export
// runs the dialog cannot be closed (its result would be lost on screen).

import { useState } from 'react';
import { errorText } from '../../core/invokeCommand';
import { ModalDialog } from '../../frame/ModalDialog';
import { commandDeps, exportReport, type ExportDeps, type ExportRequest } from './exportReport';
import { htmlDocumentMaker } from './htmlExport';
import { EXPORT_FORMAT } from './naming';
import type { PatientBodyComponent } from './PrintableReport';
import './export.css';

export interface ExportDialogProps {
  open: boolean;
  onClose: () => void;
  request: Omit<ExportRequest, 'anonymize' | 'includeNotes'>;
  // The viewer's report body of one patient, drawn for paper.
  Body: PatientBodyComponent;
  deps?: ExportDeps;
}

export function ExportDialog({ open, onClose, request, Body, deps }: ExportDialogProps) {
  const [anonymize, setAnonymize] = useState(true);
  const [includeNotes, setIncludeNotes] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const close = () => {
    if (!busy) onClose();
  };

  const run = async () => {
    setBusy(true);
    setError(null);
    try {
      const out = await exportReport(
        { ...request, anonymize, includeNotes },
        deps ?? commandDeps(htmlDocumentMaker(Body)),
      );
      if (out.kind === 'refused') setError(out.message);
      else if (out.kind === 'written') onClose();
    } catch (err) {
      setError(errorText(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <ModalDialog
      open={open}
      onClose={close}
      title="Raporu Dışa Aktar"
      size="md"
      closeOnEscape={!busy}
      closeOnOutsideClick={!busy}
      footer={
        <>
          <button type="button" className="btn" onClick={close} disabled={busy}>
            İptal
          </button>
          <button type="button" className="btn btn-primary" onClick={() => void run()} disabled={busy}>
            {busy ? 'Aktarılıyor…' : 'Konum seç ve aktar'}
          </button>
        </>
      }
    >
      <p className="hint">Format ve seçenekleri belirleyin</p>
      <fieldset className="export-field">
        <legend>Format</legend>
        <label className="export-choice export-choice--on">
          <input type="radio" name="export-format" checked readOnly />
          <span>
            <strong>{EXPORT_FORMAT.id.toUpperCase()}</strong> {EXPORT_FORMAT.label}
            <small>{EXPORT_FORMAT.description}</small>
          </span>
        </label>
      </fieldset>
      <label className={`export-choice ${anonymize ? 'export-choice--on' : 'export-choice--warn'}`}>
        <input type="checkbox" checked={anonymize} onChange={(e) => setAnonymize(e.target.checked)} disabled={busy} />
        <span>
          <strong>{anonymize ? '✓ Anonimleştir (önerilen)' : '⚠ Anonimleştirme KAPALI'}</strong>
          <small>
            {anonymize
              ? 'Hasta adı, TC ve doğum tarihi sayfa üzerinde maskelenir.'
              : 'Tüm kişisel bilgiler aktarılır — sadece güvenli ortamlar için.'}
          </small>
        </span>
      </label>
      <label className={`export-choice ${includeNotes ? 'export-choice--on' : ''}`}>
        <input
          type="checkbox"
          checked={includeNotes}
          onChange={(e) => setIncludeNotes(e.target.checked)}
          disabled={busy}
        />
        <span>
          <strong>{includeNotes ? '✓ Doktor notlarını dahil et' : 'Doktor notları dışa aktarılmayacak'}</strong>
          <small>
            {includeNotes
              ? 'Rapora read-only Doktor Notu bölümü + ayrıca "…-notlar.md" yedek dosyası (raporun yanına yazılır). Notlar doktor tarafından üretilir, kaybolması telafi edilemez.'
              : "Notlar storage'da kalır ama raporda görünmez ve yedek md dosyası üretilmez."}
          </small>
        </span>
      </label>
      {error && (
        <p className="export-error" role="alert">
          {error}
        </p>
      )}
    </ModalDialog>
  );
}
