// The visit report, as other screens use it.
//
// - `ReportViewer`: one run's report. Props and slots: viewerTypes.ts (`ReportViewerProps`, `ReportViewerSlots`,
//   `ReportContext`, `FilterContext`). In "window" mode the load error's "Kapat" closes the window; in "modal" mode
//   it calls `onClose`. Slots: `headerButtons`, `banner`, `filter`, `listHandle`, `rightDrawer`.
// - `PatientReport`: one patient's report in a layout, with `overrides` per section id (null hides a section) — the
//   export replaces "lab-trend" with `LabTrendStaticPanel`.
// - `LabTrendStaticPanel`: the static trend panel (one chart per chartable test, only the first shown; every element
//   inside its section frame carries `data-patient` = the patient key; drug bars carry their data as attributes).
//   The exported page's script finds it, the section frames, the timelines and the copy buttons by the attributes
//   of exportMarks.ts.
// - Layout choice: `LAYOUTS`, `reportLayoutStore`, `setReportLayout` (stored under `helvo:report-layout`).
// - Loading and frame rules: `loadRun`, `reportTitle`, `reportSubtitle`, `reportDate`, `unitChoices`, `unitLabel`,
//   `bedLabel`, `displayName`. A loaded run keeps the patients whose visit could not be read apart
//   (`LoadedRun.unreadable`); `patientCount` counts every patient of the run.
// - Doctor notes as stored: `noteFromStored` gives the Markdown of a stored note (the editor's own, or one written
//   before its escapes, read as it always was), `noteToStored` the text to store for the editor's Markdown.
// - `ToolViewer`: the viewer with its tools filled in (layout picker, export, dialog buttons, verification banner,
//   unit filter, list width, notes drawer) — what the report window and the reports list's dialog show.
// - Record readers and types for anything that reads a visit itself: read.ts, types.ts.

export { ReportViewer } from './ReportViewer';
export type { FilterContext, ReportContext, ReportViewerProps, ReportViewerSlots, ViewerMode } from './viewerTypes';
export { PatientReport, type SectionOverrides } from './PatientReport';
export { LabTrendStaticPanel } from './LabTrendStatic';
export { LAYOUTS, reportLayoutStore, setReportLayout, readLayout } from './layout';
export {
  bedLabel,
  displayName,
  loadRun,
  patientCount,
  reportDate,
  reportSubtitle,
  reportTitle,
  unitChoices,
  unitLabel,
  type UnitChoice,
} from './load';
export { noteFromStored, noteToStored } from './notes/markdown';
export { readExtras, readVisit, readPatientMeta, readRunMeta } from './read';
export type * from './types';
export { installReportViews } from './views';
export { ToolViewer, exportDefaultName, type ToolViewerProps } from './tools/ToolViewer';
