// The report viewer: one run's patients on the left, the selected patient's report in the middle, and a drawer on
// the right that the notes editor fills. Loading and the frame live here; the patient's report is PatientReport.
// What other screens add (header buttons, a banner, a unit filter, the right drawer) comes in through slots.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { storageKeys } from '../core/storageKeys';
import { readSetting, useStore, writeSetting } from '../core/store';
import { closeWindow } from '../host';
import { PatientReport, prepareReport } from './PatientReport';
import { reportLayoutStore } from './layout';
import { useOpenForPrint } from './printing';
import {
  TEXT_LOADING,
  bedLabel,
  displayName,
  listedPatients,
  loadFailure,
  loadRun,
  patientCount,
  reportSubtitle,
  reportTitleParts,
} from './load';
import type { ReportViewerProps } from './viewerTypes';
import type { LoadedRun, ReportPatient, UnreadablePatient } from './types';
import './report.css';

type Loaded = { state: 'loading' } | { state: 'failed'; error: string } | { state: 'ready'; run: LoadedRun };

// A patient of the list: one with a report, or one whose visit could not be read.
type Listed = ReportPatient | UnreadablePatient;
const hasReport = (p: Listed): p is ReportPatient => 'visit' in p;

export const TEXT_PATIENT_UNREADABLE = 'Bu hastanın bu rapordaki kaydı okunamadı';
export const TEXT_PATIENT_UNREADABLE_WHY =
  "Kayıt çözülemedi — farklı bir kullanıcı hesabının anahtarıyla kaydedilmiş ya da bozulmuş olabilir. Hastanın durumunu HBYS UI'sından kontrol edin.";

function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target.closest('[contenteditable]:not([contenteditable="false"])')) return true;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) {
    return !['button', 'checkbox', 'radio', 'range', 'color', 'file', 'submit', 'reset', 'image'].includes(target.type);
  }
  return false;
}

// A modal dialog that does not hold the viewer lies over it (the export dialog, an alarm): the keys are its.
function underDialog(viewer: Element | null): boolean {
  return [...document.querySelectorAll('[aria-modal="true"]')].some((d) => !d.contains(viewer));
}

function useRun(
  runId: string,
  load: (runId: string) => Promise<LoadedRun>,
  ready?: (runId: string) => LoadedRun | null,
): Loaded {
  const [loaded, setLoaded] = useState<Loaded>(() => {
    const run = ready?.(runId);
    return run ? { state: 'ready', run } : { state: 'loading' };
  });
  // The run the first frame was drawn with is not read again.
  const drawnWith = useRef(loaded.state === 'ready' ? runId : null);
  useEffect(() => {
    const drawn = drawnWith.current === runId;
    drawnWith.current = null;
    if (drawn) return;
    let live = true;
    setLoaded({ state: 'loading' });
    load(runId).then(
      (run) => live && setLoaded({ state: 'ready', run }),
      (err) => live && setLoaded({ state: 'failed', error: loadFailure(err) }),
    );
    return () => {
      live = false;
    };
  }, [runId, load]);
  return loaded;
}

const defaultLoad = (runId: string) => loadRun(runId);

export function ReportViewer(props: ReportViewerProps) {
  const loaded = useRun(props.runId, props.load ?? defaultLoad, props.ready);
  const close = () => {
    if (props.mode === 'modal') props.onClose?.();
    else void closeWindow().catch(() => undefined);
  };
  if (loaded.state === 'loading') {
    return (
      <main className="report-viewer report-message">
        <p className="muted">{TEXT_LOADING}</p>
      </main>
    );
  }
  if (loaded.state === 'failed') {
    return (
      <main className="report-viewer report-message">
        <p className="report-error" role="alert">
          {loaded.error}
        </p>
        <button type="button" className="btn btn-primary" onClick={close}>
          Kapat
        </button>
      </main>
    );
  }
  return <LoadedViewer {...props} run={loaded.run} />;
}

function LoadedViewer(props: ReportViewerProps & { run: LoadedRun }) {
  const { run, slots } = props;
  const layout = useStore(reportLayoutStore, (s) => s.layout);
  const [predicate, setPredicate] = useState<((p: ReportPatient) => boolean) | null>(null);
  // The patients whose visit could not be read stand in the list too (a unit filter leaves them out: their unit is
  // not known).
  const all = useMemo<Listed[]>(() => listedPatients(run), [run]);
  const shown = useMemo<Listed[]>(() => (predicate ? run.patients.filter(predicate) : all), [run, all, predicate]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const selectedEntry = shown.find((p) => p.id === selectedId) ?? shown[0] ?? null;
  const selected = selectedEntry && hasReport(selectedEntry) ? selectedEntry : null;
  const position = selectedEntry ? shown.indexOf(selectedEntry) : -1;
  const [collapsed, setCollapsed] = useState(() => readSetting(storageKeys.sidebarCollapsed) === '1');
  const root = useRef<HTMLElement>(null);
  const main = useRef<HTMLElement>(null);

  // Each patient opens at the top of the report, with the name and the panic notifications in view.
  const selectedKey = selectedEntry?.id ?? null;
  // (a report just drawn stands at its top already: setting it would lay the page out before its first frame)
  const shownKey = useRef(selectedKey);
  useLayoutEffect(() => {
    if (shownKey.current === selectedKey) return;
    shownKey.current = selectedKey;
    if (main.current) main.current.scrollTop = 0;
  }, [selectedKey]);

  const toggleList = (next: boolean) => {
    setCollapsed(next);
    writeSetting(storageKeys.sidebarCollapsed, next ? '1' : '0');
  };
  const step = useCallback(
    (delta: number) => {
      const next = shown[position + delta];
      if (next) setSelectedId(next.id);
    },
    [shown, position],
  );

  // The neighbours of the selected patient are prepared while the page is idle.
  useEffect(() => {
    const around = [shown[position + 1], shown[position - 1]].filter((p): p is ReportPatient => !!p && hasReport(p));
    if (around.length === 0) return;
    const idle = window.requestIdleCallback ?? ((f: () => void) => window.setTimeout(f, 50));
    const cancel = window.cancelIdleCallback ?? window.clearTimeout;
    const handle = idle(() => around.forEach(prepareReport));
    return () => cancel(handle);
  }, [shown, position]);

  // A report window prints the selected patient's whole report (report.css); Ctrl+P asks for it, as the window
  // offers no printing of its own.
  const printable = props.mode === 'window';
  useOpenForPrint(root, printable);
  useEffect(() => {
    if (!printable) return;
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey || e.key.toLowerCase() !== 'p') return;
      if (underDialog(root.current)) return;
      e.preventDefault();
      window.print();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [printable]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
      if (e.altKey || e.ctrlKey || e.metaKey || isTyping(e.target) || underDialog(root.current)) return;
      e.preventDefault();
      step(e.key === 'ArrowLeft' ? -1 : 1);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [step]);

  const ctx = { run, selected, layout, mode: props.mode };
  const nameOf = (p: Listed) => displayName(p) || p.id;
  const title = reportTitleParts(run.meta);
  const prev = position > 0 ? shown[position - 1] : null;
  const next = position >= 0 && position < shown.length - 1 ? shown[position + 1] : null;

  return (
    <main ref={root} className={`report-viewer report-${props.mode}${props.fullScreen ? ' report-fullscreen' : ''}`}>
      <header className="report-header">
        <div className="report-heading">
          <h1>
            {title.name} — <span className="report-date">{title.date}</span>
          </h1>
          <p className="muted">{reportSubtitle(run.meta, run.patients, patientCount(run))}</p>
        </div>
        <div className="report-header-buttons">{slots?.headerButtons?.(ctx)}</div>
      </header>
      {slots?.banner?.(ctx)}
      {slots?.filter?.({ ...ctx, shown: shown.filter(hasReport), setFilter: (f) => setPredicate(() => f) })}
      <div className="report-body">
        {collapsed ? (
          <button
            type="button"
            className="report-list-open"
            title="Hasta listesini aç"
            onClick={() => toggleList(false)}
          >
            ◀ Hastalar ({shown.length})
          </button>
        ) : (
          <nav className="report-list" aria-label="Hastalar" style={{ width: props.listWidth ?? 180 }}>
            <div className="report-list-head">
              <span>Hastalar ({shown.length})</span>
              <button type="button" className="report-icon-btn" title="Listeyi gizle" onClick={() => toggleList(true)}>
                ◀
              </button>
            </div>
            <ul>
              {shown.map((p) => (
                <li key={p.id}>
                  <button
                    type="button"
                    className={`report-list-item${p === selectedEntry ? ' selected' : ''}${hasReport(p) ? '' : ' unreadable'}`}
                    aria-current={p === selectedEntry ? 'true' : undefined}
                    title={hasReport(p) ? undefined : TEXT_PATIENT_UNREADABLE_WHY}
                    onClick={() => setSelectedId(p.id)}
                  >
                    <span className="report-list-name">{displayName(p) || '—'}</span>
                    <span className="report-list-bed">
                      {bedLabel(p.meta, p.id)}
                      {!hasReport(p) && <span className="report-list-unreadable"> · okunamadı</span>}
                    </span>
                  </button>
                </li>
              ))}
            </ul>
          </nav>
        )}
        {slots?.listHandle?.(ctx)}
        {/* the report and the drawer beside it, or the drawer under it where the body is narrow */}
        <div className="report-pane">
          <section className="report-main" ref={main}>
            {selectedEntry ? (
              <>
                <div className="report-nav" role="toolbar" aria-label="Hasta gezinme">
                  <button
                    type="button"
                    className="btn"
                    disabled={!prev}
                    title={prev ? `← ${nameOf(prev)}` : 'Önceki hasta yok'}
                    onClick={() => step(-1)}
                  >
                    ← Önceki
                  </button>
                  <span className="report-nav-pos">
                    {position + 1} / {shown.length}
                  </span>
                  <button
                    type="button"
                    className="btn"
                    disabled={!next}
                    title={next ? `${nameOf(next)} →` : 'Sonraki hasta yok'}
                    onClick={() => step(1)}
                  >
                    Sonraki →
                  </button>
                  <span className="muted report-nav-hint">←/→ klavye ile gez</span>
                </div>
                {selected ? (
                  <PatientReport key={selected.id} patient={selected} layout={layout} firstScreenFirst />
                ) : (
                  <UnreadableReport patient={selectedEntry} />
                )}
              </>
            ) : (
              <p className="muted report-empty">Hasta seçin</p>
            )}
          </section>
          {selected && slots?.rightDrawer?.({ ...ctx, patient: selected })}
        </div>
      </div>
    </main>
  );
}

// In place of the report of a patient whose visit could not be read (in the viewer and in the exported page).
export function UnreadableReport({ patient }: { patient: Listed }) {
  const bed = bedLabel(patient.meta, '');
  return (
    <article className="patient-report">
      <header className="patient-header">
        <h2>{displayName(patient) || '—'}</h2>
        {bed && <span className="patient-bed">{bed}</span>}
      </header>
      <div className="report-notice" role="note">
        <p className="report-notice-title">⚠ {TEXT_PATIENT_UNREADABLE}</p>
        <p>{TEXT_PATIENT_UNREADABLE_WHY}</p>
      </div>
    </article>
  );
}
