// "Raporlar ve çıktılar" below an automation list: the list's visit reports and output folders, newest first. A
// report opens in the report viewer, an output folder in the run folder dialog.

import { useEffect, useRef, useState, useSyncExternalStore, type ComponentType } from 'react';
import type { ListReportsProps } from '../../automations/AutomationList';
import { errorText } from '../../core/invokeCommand';
import { ModalDialog } from '../../frame/ModalDialog';
import { messageDialog } from '../../host';
import { saveKept } from '../../host/closing';
import { openReportWindow, type ReportAbout } from '../../host/windows';
import {
  entryAutomation,
  runCountText,
  runDateText,
  type ArtifactEntry,
  type ReportEntry,
  type RunEntry,
} from './mergeRuns';
import { RunFolderDialog } from './RunFolderDialog';
import { RunsSection } from './runsSection';
import { FileMark, FolderMark } from './icons';
import { shortDateTime } from '../../automations/rules';
import './runs.css';

export const TEXT_UNREADABLE =
  'Bu rapor açılamıyor — farklı bir kullanıcı hesabının anahtarıyla kaydedilmiş olabilir. Silebilir veya ilgili hesapla giriş yapıp açabilirsiniz.';

// What the report viewer gives the dialog: the viewer in its dialog form for one run.
export interface ReportViewerProps {
  runId: string;
  mode: 'modal';
  fullScreen: boolean;
  onToggleFullScreen: () => void;
  onOpenInWindow: () => void;
  onClose: () => void;
}

// The viewer fills this in; without it a report opens in a window of its own.
export const reportViewerSlot: { Viewer: ComponentType<ReportViewerProps> | null } = { Viewer: null };

// The report moves to a window of its own only once the dialog's notes are saved: the new window reads them as
// stored, and text this window could not save would seem gone there (it stays here, with its failure).
export function notMovedText(lines: readonly string[]): string {
  return `Rapor yeni pencerede açılmadı; şunlar kaydedilemedi:\n${lines.map((l) => `• ${l}`).join('\n')}\n\nYazdığınız metin bu pencerede duruyor. Kaydedildiğinde ya da metni attığınızda rapor yeni pencerede açılabilir.`;
}

// The window is titled with the run's automation and date (`about`), never with the bare run id.
export async function openInWindow(runId: string, close: () => void, about?: ReportAbout): Promise<void> {
  const unsaved = await saveKept();
  if (unsaved.length > 0) {
    await messageDialog({ message: notMovedText(unsaved), kind: 'warning' }).catch(() => undefined);
    return;
  }
  try {
    await openReportWindow(runId, about);
    close();
  } catch (err) {
    console.error('openInWindow failed:', err);
    await messageDialog({ message: `Yeni pencere açılamadı: ${errorText(err)}`, kind: 'error' }).catch(() => undefined);
  }
}

function ReportViewerDialog({ runId, about, onClose }: { runId: string; about: ReportAbout; onClose: () => void }) {
  const [fullScreen, setFullScreen] = useState(false);
  const Viewer = reportViewerSlot.Viewer;
  if (!Viewer) return null;
  return (
    <ModalDialog
      open
      onClose={onClose}
      ariaLabel="Rapor"
      size={fullScreen ? 'bare' : '2xl'}
      closeOnEscape={false}
      closeOnOutsideClick={false}
    >
      <Viewer
        runId={runId}
        mode="modal"
        fullScreen={fullScreen}
        onToggleFullScreen={() => setFullScreen(!fullScreen)}
        onOpenInWindow={() => void openInWindow(runId, onClose, about)}
        onClose={onClose}
      />
    </ModalDialog>
  );
}

function nameFor(e: RunEntry, nameOf: (id: string) => string): string {
  const automation = entryAutomation(e);
  return (automation && nameOf(automation)) || automation || e.runId;
}

function ArtifactRow({ e, name, onOpen }: { e: ArtifactEntry; name: string; onOpen: () => void }) {
  return (
    <li className="run-row">
      <button type="button" className="run-row-main" title={e.dir} onClick={onOpen}>
        <FolderMark />
        <span className="run-name" title={name}>
          {name}
        </span>
      </button>
      <span className="run-meta">
        <span className="run-date">{runDateText(e.startedAt)}</span>
        {e.status === 'cancelled' && <span className="run-badge">yarıda kesildi</span>}
        <span className="run-count">{runCountText(e)}</span>
      </span>
    </li>
  );
}

function ReportRow({
  e,
  name,
  onOpen,
  onDelete,
}: {
  e: ReportEntry;
  name: string;
  onOpen: () => void;
  onDelete: () => Promise<boolean>;
}) {
  return (
    <li className={`run-row${e.readable ? '' : ' run-row--unreadable'}`}>
      <button
        type="button"
        className="run-row-main"
        title={e.readable ? e.runId : TEXT_UNREADABLE}
        disabled={!e.readable}
        onClick={onOpen}
      >
        <FileMark />
        <span className="run-name" title={e.readable ? name : undefined}>
          {name}
        </span>
      </button>
      <span className="run-meta">
        <span className="run-date">{runDateText(e.startedAt)}</span>
        <span className="run-count">{runCountText(e)}</span>
        <RunDelete onDelete={onDelete} />
      </span>
    </li>
  );
}

function RunDelete({ onDelete }: { onDelete: () => Promise<boolean> }) {
  const [asking, setAsking] = useState(false);
  return asking ? (
    <span className="run-confirm">
      Silinsin?
      <button
        type="button"
        className="btn btn-small run-delete"
        onClick={async () => {
          if (!(await onDelete())) setAsking(false);
        }}
      >
        Evet
      </button>
      <button type="button" className="btn btn-small" onClick={() => setAsking(false)}>
        Hayır
      </button>
    </span>
  ) : (
    <button type="button" className="btn btn-small btn-quiet" onClick={() => setAsking(true)}>
      Sil
    </button>
  );
}

// What could not be read, with a way to read it again.
function RunsFailed({ text, loading, onRetry }: { text: string; loading: boolean; onRetry: () => void }) {
  return (
    <div className="runs-failed" role="alert">
      <span>{text}</span>
      <button type="button" className="btn btn-small" disabled={loading} onClick={onRetry}>
        {loading ? 'Okunuyor…' : 'Yeniden dene'}
      </button>
    </div>
  );
}

export function ReportsSection({ ownsRun, nameOf }: ListReportsProps) {
  const section = useRef<RunsSection | null>(null);
  section.current ??= new RunsSection(ownsRun);
  const s = section.current;
  s.setFilter(ownsRun);
  const state = useSyncExternalStore(s.store.subscribe, s.store.getState);
  const [viewing, setViewing] = useState<{ runId: string; about: ReportAbout } | null>(null);
  const [folder, setFolder] = useState<ArtifactEntry | null>(null);

  useEffect(() => {
    void s.start();
    return () => s.stop();
  }, [s]);

  const openReport = (e: ReportEntry) => {
    const about: ReportAbout = { name: nameFor(e, nameOf), date: shortDateTime(e.startedAt) };
    if (reportViewerSlot.Viewer) setViewing({ runId: e.runId, about });
    else void openInWindow(e.runId, () => undefined, about);
  };

  const failure = state.failed !== null && (
    <RunsFailed text={state.failed} loading={state.loading} onRetry={() => void s.reload()} />
  );

  // A list that could not be read says what failed, never that there is nothing.
  if (state.entries.length === 0 && !state.loading && !state.stale && state.failed !== null) {
    return (
      <section className="runs-section" aria-label="Raporlar ve çıktılar">
        <span className="runs-title">Raporlar ve çıktılar</span>
        {failure}
      </section>
    );
  }

  // Only a list read and found empty says so; a stale one (emptied by a run that finished while it was closed)
  // keeps its header, whose opening reads it afresh.
  if (state.entries.length === 0 && !state.loading && !state.stale) {
    return (
      <section className="runs-section runs-section--empty" aria-label="Raporlar ve çıktılar">
        <span className="runs-title">Raporlar ve çıktılar</span> <span aria-hidden="true">·</span>{' '}
        <span className="muted">Henüz rapor veya çıktı yok — otomasyon çalıştırınca burada listelenir.</span>
      </section>
    );
  }

  return (
    <section className="runs-section" aria-label="Raporlar ve çıktılar">
      <div className="runs-head">
        <button type="button" className="runs-toggle" aria-expanded={state.open} onClick={() => s.toggle()}>
          <span aria-hidden="true">{state.open ? '▾' : '▸'}</span> Raporlar ve çıktılar{' '}
          {!state.stale && <span className="count">({state.entries.length})</span>}
        </button>
        {state.open && (
          <button
            type="button"
            className="btn btn-quiet btn-small"
            title="Yenile"
            aria-label="Yenile"
            disabled={state.loading}
            onClick={() => void s.reload()}
          >
            ⟳
          </button>
        )}
      </div>
      {state.open && failure}
      {state.open &&
        ((state.loading || state.stale) && state.entries.length === 0 ? (
          <p className="muted">Yükleniyor...</p>
        ) : state.entries.length === 0 ? (
          <p className="muted">Henüz rapor veya çıktı yok. Otomasyon çalıştırınca burada görünecek.</p>
        ) : (
          <ul className="run-rows">
            {state.entries.map((e) =>
              e.kind === 'artifact' ? (
                <ArtifactRow key={e.key} e={e} name={nameFor(e, nameOf)} onOpen={() => setFolder(e)} />
              ) : (
                <ReportRow
                  key={e.key}
                  e={e}
                  name={nameFor(e, nameOf)}
                  onOpen={() => openReport(e)}
                  onDelete={() => s.deleteReport(e.runId)}
                />
              ),
            )}
          </ul>
        ))}
      {viewing && <ReportViewerDialog runId={viewing.runId} about={viewing.about} onClose={() => setViewing(null)} />}
      {folder && <RunFolderDialog run={folder} name={nameFor(folder, nameOf)} onClose={() => setFolder(null)} />}
    </section>
  );
}
