// The viewer's export: its dialog, whose page draws each patient's report as the viewer does with the static trend
// panel in place of the chart, keyed by the patient's place in the report (patient ids never reach the page). The
// viewer loads this when the dialog is first opened.

import { useMemo, type ComponentProps } from 'react';
import { ExportDialog } from '../export/ExportDialog';
import { LabTrendStaticPanel } from '../LabTrendStatic';
import { normalizedExtras } from '../normalize';
import { PatientReport } from '../PatientReport';
import type { PatientBodyComponent } from '../export/PrintableReport';
import { patientKey } from '../export/PrintableReport';
import type { LayoutId, ReportPatient } from '../types';

export function exportBodyFor(patients: ReportPatient[]): PatientBodyComponent {
  return function ExportPatientBody({ patient, layout }) {
    const p = patient as ReportPatient;
    const key = patientKey(Math.max(0, patients.indexOf(p)));
    const extras = useMemo(() => normalizedExtras(p.visit.extras), [p]);
    const overrides = {
      'lab-trend':
        extras.labResults.length > 0 ? (
          <LabTrendStaticPanel results={extras.labResults} orders={extras.orders} patientKey={key} />
        ) : null,
    };
    return <PatientReport patient={p} layout={layout as LayoutId} overrides={overrides} />;
  };
}

type ExportRequestOfViewer = ComponentProps<typeof ExportDialog>['request'] & { patients: ReportPatient[] };

export function ViewerExportDialog({ request, onClose }: { request: ExportRequestOfViewer; onClose: () => void }) {
  const Body = useMemo(() => exportBodyFor(request.patients), [request.patients]);
  return <ExportDialog open onClose={onClose} Body={Body} request={request} />;
}
