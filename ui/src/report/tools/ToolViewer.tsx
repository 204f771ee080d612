// The report viewer with its tools: layout picker and export in the header (and, in a dialog, full screen, new
// window and close), the verification banner, the unit filter, the list width handle and the notes drawer.

import { useState } from 'react';
import { lazyPart } from '../../core/lazyPart';
import { Icon } from '../../frame/icons';
import { listedPatients, patientCount, reportDate } from '../load';
import { ReportViewer } from '../ReportViewer';
import type { ExportPatient } from '../export/types';
import type { LoadedRun } from '../types';
import type { ReportContext, ReportViewerSlots, ViewerMode } from '../viewerTypes';
import { DragHandle } from './drag';
import { LayoutPicker } from './LayoutPicker';
import { NotesDrawer } from './NotesDrawer';
import { initialListWidth, storeListWidth } from './panes';
import { UnitFilter } from './UnitFilter';
import { VerificationBanner } from './VerificationBanner';
import './tools.css';

// The export's code loads when its dialog is first opened.
const ViewerExport = lazyPart(() => import('./ExportBody').then((m) => m.ViewerExportDialog));

export interface ToolViewerProps {
  runId: string;
  mode: ViewerMode;
  // Dialog mode only.
  fullScreen?: boolean;
  onToggleFullScreen?: () => void;
  onOpenInWindow?: () => void;
  onClose?: () => void;
  load?: (runId: string) => Promise<LoadedRun>;
  ready?: (runId: string) => LoadedRun | null;
}

// "rapor-<automationId>-<report date>", "run" standing in for a missing automation id.
export function exportDefaultName(run: LoadedRun): string {
  return `rapor-${run.meta?.automationId || 'run'}-${reportDate(run.meta)}`;
}

// Every patient the viewer lists, in its order: those whose visit could not be read too, marked so.
export function exportPatients(run: LoadedRun): ExportPatient[] {
  return listedPatients(run).map((p) => ('visit' in p ? p : { ...p, unit: null, unreadable: true }));
}

function ExportButton({ ctx }: { ctx: ReportContext }) {
  const [open, setOpen] = useState(false);
  const { run } = ctx;
  return (
    <>
      <button
        type="button"
        className="btn"
        title="HTML olarak dışa aktar (anonimleştirme seçenekli)"
        onClick={() => setOpen(true)}
      >
        ⤓ Dışa aktar
      </button>
      {open && (
        <ViewerExport
          onClose={() => setOpen(false)}
          request={{
            runId: run.runId,
            defaultName: exportDefaultName(run),
            runMeta: run.meta,
            reportDate: reportDate(run.meta),
            patients: exportPatients(run),
            patientCount: patientCount(run),
            layout: ctx.layout,
          }}
        />
      )}
    </>
  );
}

export function ToolViewer(props: ToolViewerProps) {
  const [listWidth, setListWidth] = useState(initialListWidth);
  const slots: ReportViewerSlots = {
    headerButtons: (ctx) => (
      <>
        <LayoutPicker />
        <ExportButton ctx={ctx} />
        {props.mode === 'modal' && (
          <>
            <button
              type="button"
              className="btn"
              title={props.fullScreen ? 'Pencere boyutunda göster' : 'Tam ekran'}
              onClick={props.onToggleFullScreen}
            >
              <Icon name={props.fullScreen ? 'shrink' : 'expand'} size={16} />
              {props.fullScreen ? 'Küçült' : 'Tam ekran'}
            </button>
            <button type="button" className="btn" title="Bağımsız pencerede aç" onClick={props.onOpenInWindow}>
              <Icon name="newWindow" size={16} />
              Yeni pencere
            </button>
            <button type="button" className="btn" onClick={props.onClose}>
              Kapat
            </button>
          </>
        )}
      </>
    ),
    banner: (ctx) => <VerificationBanner runId={ctx.run.runId} />,
    filter: (ctx) => <UnitFilter ctx={ctx} />,
    listHandle: () => (
      <DragHandle
        className="report-drag report-list-drag"
        title="Sürükleyerek liste genişliğini değiştir"
        onRelease={(x, handle) => {
          const list = handle.previousElementSibling;
          if (!list?.classList.contains('report-list')) return;
          setListWidth(storeListWidth(x - list.getBoundingClientRect().left));
        }}
      />
    ),
    rightDrawer: (ctx) => <NotesDrawer patient={ctx.patient} />,
  };
  return (
    <ReportViewer
      runId={props.runId}
      mode={props.mode}
      fullScreen={props.fullScreen}
      onClose={props.onClose}
      listWidth={listWidth}
      slots={slots}
      load={props.load}
      ready={props.ready}
    />
  );
}
