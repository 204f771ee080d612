// "Raporu Dışa Aktar": the format, masking and notes choices, then the save dialog and the writing. While an export
// runs it shows how far it has come (patients drawn of all, then masked), and its "İptal" cancels it until the files
// are being written; Escape and a click outside do nothing then (a stray key would throw away minutes of work). A
// cancelled export leaves the dialog open, saying that nothing was written.

import { useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '../../core/invokeCommand';
import { ModalDialog } from '../../frame/ModalDialog';
import {
  commandDeps,
  dictionaryAnswers,
  exportReport,
  TEXT_LIMITS,
  TEXT_NO_DICTIONARY,
  type BackupFailure,
  type ExportDeps,
  type ExportRequest,
} from './exportReport';
import { htmlDocumentMaker } from './htmlExport';
import { EXPORT_FORMAT } from './naming';
import type { ExportProgress } from './progress';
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

export const TEXT_CANCELLED = 'Dışa aktarma durduruldu; hiçbir dosya yazılmadı.';

// What an export is doing, in words.
export function progressText({ phase, done, total }: ExportProgress): string {
  switch (phase) {
    case 'identities':
      return 'Kimlik bilgileri hazırlanıyor…';
    case 'notes':
      return `Doktor notları okunuyor: ${done} / ${total}`;
    case 'draw':
      return `Hastalar hazırlanıyor: ${done} / ${total} hasta`;
    case 'complete':
      return 'Rapor tamamlanıyor…';
    case 'mask':
      return `Kimlik bilgileri maskeleniyor: ${done} / ${total} hasta`;
    case 'write':
      return 'Dosyalar yazılıyor…';
  }
}

export function ExportDialog({ open, onClose, request, Body, deps }: ExportDialogProps) {
  const [anonymize, setAnonymize] = useState(true);
  const [includeNotes, setIncludeNotes] = useState(true);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<ExportProgress | null>(null);
  const [cancelling, setCancelling] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [stopped, setStopped] = useState(false);
  // The page is written, its notes backup is not: said here, with a way to write it again.
  const [backupFailure, setBackupFailure] = useState<BackupFailure | null>(null);
  const [retrying, setRetrying] = useState(false);
  const abort = useRef<AbortController | null>(null);
  const writing = progress?.phase === 'write';
  const used = useMemo(() => deps ?? commandDeps(htmlDocumentMaker(Body)), [deps, Body]);
  // whether the program's dictionary answers, asked when the dialog opens (null: not yet known)
  const [dictionary, setDictionary] = useState<boolean | null>(null);
  useEffect(() => {
    if (!open) return;
    let live = true;
    void dictionaryAnswers(used).then((answers) => live && setDictionary(answers));
    return () => {
      live = false;
    };
  }, [open, used]);

  const close = () => {
    if (!busy) onClose();
  };

  const cancel = () => {
    if (!busy) onClose();
    else if (!writing) {
      setCancelling(true);
      abort.current?.abort();
    }
  };

  const run = async () => {
    const controller = new AbortController();
    abort.current = controller;
    setBusy(true);
    setError(null);
    setStopped(false);
    setBackupFailure(null);
    setProgress(null);
    setCancelling(false);
    try {
      const out = await exportReport({ ...request, anonymize, includeNotes }, used, {
        signal: controller.signal,
        onProgress: setProgress,
      });
      if (out.kind === 'refused') setError(out.message);
      else if (out.kind === 'written' && out.backupFailure) setBackupFailure(out.backupFailure);
      else if (out.kind === 'written') onClose();
      else if (controller.signal.aborted) setStopped(true);
    } catch (err) {
      setError(errorText(err));
    } finally {
      abort.current = null;
      setBusy(false);
      setProgress(null);
      setCancelling(false);
    }
  };

  const retryBackup = async () => {
    if (!backupFailure) return;
    setRetrying(true);
    const next = await backupFailure.retry();
    setRetrying(false);
    if (next) setBackupFailure(next);
    else onClose();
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
          <button
            type="button"
            className="btn"
            onClick={cancel}
            disabled={cancelling || writing}
            title={busy && !writing ? 'Dışa aktarmayı durdur; hiçbir dosya yazılmaz' : undefined}
          >
            {cancelling ? 'Durduruluyor…' : backupFailure ? 'Kapat' : 'İptal'}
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
          {anonymize && <small className="export-limits">{TEXT_LIMITS}</small>}
        </span>
      </label>
      {anonymize && dictionary === false && (
        <div className="export-warning" role="note">
          {TEXT_NO_DICTIONARY}
        </div>
      )}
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
      {busy && progress && (
        <div className="export-progress" role="status">
          <span>{progressText(progress)}</span>
          <progress
            max={progress.total || undefined}
            value={progress.total ? progress.done : undefined}
            aria-label="Dışa aktarma ilerlemesi"
          />
        </div>
      )}
      {stopped && (
        <p className="export-notice" role="status">
          {TEXT_CANCELLED}
        </p>
      )}
      {error && (
        <p className="export-error" role="alert">
          {error}
        </p>
      )}
      {backupFailure && (
        <div className="export-error" role="alert">
          <p>{backupFailure.message}</p>
          <button type="button" className="btn btn-small" onClick={() => void retryBackup()} disabled={retrying}>
            {retrying ? 'Yazılıyor…' : 'Yedeği yeniden yaz'}
          </button>
        </div>
      )}
    </ModalDialog>
  );
}
