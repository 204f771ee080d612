// The viewer's props and slots (the exported interface lives in index.ts).

import type { ReactNode } from 'react';
import type { LayoutId, LoadedRun, ReportPatient } from './types';

export type ViewerMode = 'window' | 'modal';

// What every slot is told: the loaded run, the selected patient (null when none) and the current layout.
export interface ReportContext {
  run: LoadedRun;
  selected: ReportPatient | null;
  layout: LayoutId;
  mode: ViewerMode;
}

export interface FilterContext extends ReportContext {
  // The patients the list shows now.
  shown: ReportPatient[];
  // Shows only the patients the predicate keeps (null: all). The selection moves to the first shown patient when
  // the selected one is filtered out.
  setFilter(predicate: ((p: ReportPatient) => boolean) | null): void;
}

export interface ReportViewerSlots {
  // Buttons at the right of the header (layout picker, export, and in modal mode full screen / new window / close).
  headerButtons?: (ctx: ReportContext) => ReactNode;
  // Under the header (the verification banner).
  banner?: (ctx: ReportContext) => ReactNode;
  // Above the patient list and report (the unit filter).
  filter?: (ctx: FilterContext) => ReactNode;
  // Between the patient list and the report (a drag handle for the list width).
  listHandle?: (ctx: ReportContext) => ReactNode;
  // At the right of the report, only while a patient is selected (the notes drawer).
  rightDrawer?: (ctx: ReportContext & { patient: ReportPatient }) => ReactNode;
}

export interface ReportViewerProps {
  runId: string;
  // "window": the page of a report window; its close action closes the window. "modal": inside a dialog over the
  // main window; its close action calls onClose.
  mode: ViewerMode;
  onClose?: () => void;
  // Modal mode: the dialog fills the screen.
  fullScreen?: boolean;
  // Width of the patient list in px (180 when not given).
  listWidth?: number;
  slots?: ReportViewerSlots;
  // Replaces the loading of the run (tests, previews).
  load?: (runId: string) => Promise<LoadedRun>;
  // The run when it is already read (a report window's early reading): drawn at once, and not loaded again.
  ready?: (runId: string) => LoadedRun | null;
}
