// One patient's report: header, panic notifications, then the sections in the chosen layout.

import type { ReactNode } from 'react';
import type { LayoutId, ReportPatient, SectionId } from './types';

export type SectionOverrides = Partial<Record<SectionId, ReactNode | null>>;

export function PatientReport(props: { patient: ReportPatient; layout: LayoutId; overrides?: SectionOverrides }) {
  return <article className="patient-report">{props.patient.id}</article>;
}
