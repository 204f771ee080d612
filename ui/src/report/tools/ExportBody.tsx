// The viewer's export: its dialog, whose page draws each patient's report as the viewer does with the static trend
// panel in place of the chart, keyed by the patient's place in the report (patient ids never reach the page), and
// the patients whose visit could not be read as the viewer shows them. The viewer loads this when the dialog is
// first opened.

import { useMemo, type ComponentProps } from 'react';
import { ExportDialog } from '../export/ExportDialog';
import { LabTrendStaticPanel } from '../LabTrendStatic';
import { normalizedExtras } from '../normalize';
import { PatientReport } from '../PatientReport';
import type { PatientBodyComponent } from '../export/PrintableReport';
import { patientKey } from '../export/PrintableReport';
import { UnreadableReport } from '../ReportViewer';
import type { ExportPatient } from '../export/types';
import type { LayoutId, ReportPatient, UnreadablePatient } from '../types';

export function exportBodyFor(patients: ExportPatient[]): PatientBodyComponent {
  function ReadablePatientBody({ patient, layout }: { patient: ReportPatient; layout: string }) {
    const key = patientKey(Math.max(0, patients.indexOf(patient)));
    const extras = useMemo(() => normalizedExtras(patient.visit.extras), [patient]);
    const overrides = {
      'lab-trend':
        extras.labResults.length > 0 ? (
          <LabTrendStaticPanel results={extras.labResults} orders={extras.orders} patientKey={key} />
        ) : null,
    };
    return <PatientReport patient={patient} layout={layout as LayoutId} overrides={overrides} />;
  }
  return function ExportPatientBody({ patient, layout }) {
    // a patient whose visit could not be read says so, as in the viewer
    if (patient.unreadable) return <UnreadableReport patient={patient as UnreadablePatient} />;
    return <ReadablePatientBody patient={patient as ReportPatient} layout={layout} />;
  };
}

type ExportRequestOfViewer = ComponentProps<typeof ExportDialog>['request'];

export function ViewerExportDialog({ request, onClose }: { request: ExportRequestOfViewer; onClose: () => void }) {
  const Body = useMemo(() => exportBodyFor(request.patients), [request.patients]);
  return <ExportDialog open onClose={onClose} Body={Body} request={request} />;
}
