// One patient's report: the header, the panic notifications, then the sections in the chosen layout.

import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { usePendingPart } from '../core/completion';
import { invokeCommand } from '../core/invokeCommand';
import { CultureSection } from './CultureSection';
import { formatLongDate, formatShortDate } from './dates';
import { mark } from './exportMarks';
import { LabSection, ScreeningSection } from './LabTables';
import { trendTests } from './chart';
import { buildCultureView } from './cultures';
import { mergeLabResults } from './labs';
import { LabTrendChart } from './LabTrendChart';
import { normalizedExtras } from './normalize';
import { readPatientMeta } from './read';
import { CopyButton } from './SectionFrame';
import { sectionUnavailable, sexLabel } from './sections';
import { SourceUnavailable } from './Unavailable';
import {
  AllergiesSection,
  CeibaSection,
  ConsultSection,
  DiagnosesSection,
  FetchHealthNotice,
  NotesSection,
  OrdersSection,
  RadiologySection,
  WarningsSection,
} from './Sections';
import type { Extras, LayoutId, PanicNotification, PatientMeta, ReportPatient, SectionId } from './types';

// Replacement content per section id; null hides the section.
export type SectionOverrides = Partial<Record<SectionId, ReactNode | null>>;

function sectionContent(extras: Extras): Record<SectionId, ReactNode> {
  return {
    diagnoses: <DiagnosesSection extras={extras} />,
    warnings: <WarningsSection extras={extras} />,
    allergies: <AllergiesSection extras={extras} />,
    'lab-trend':
      extras.labResults.length > 0 ? <LabTrendChart results={extras.labResults} orders={extras.orders} /> : null,
    lab: <LabSection results={extras.labResults} />,
    culture: <CultureSection cultures={extras.cultures} />,
    screening: <ScreeningSection results={extras.screening} />,
    radiology: <RadiologySection items={extras.radiology} />,
    order: <OrdersSection orders={extras.orders} />,
    consult: <ConsultSection items={extras.consultations} />,
    'clinical-notes': <NotesSection notes={extras.clinicalNotes} />,
    ceiba: extras.ceiba ? <CeibaSection ceiba={extras.ceiba} /> : null,
  };
}

const STACK: SectionId[] = [
  'lab-trend',
  'lab',
  'culture',
  'ceiba',
  'screening',
  'radiology',
  'order',
  'consult',
  'clinical-notes',
];
const GRID: SectionId[] = ['lab-trend', 'lab', 'culture', 'ceiba', 'screening', 'radiology', 'order', 'clinical-notes'];

// True once the frame drawn with the first render stands (at once where nothing is put off).
function useAfterFirstFrame(putOff: boolean): boolean {
  const [done, setDone] = useState(!putOff);
  usePendingPart(!done);
  useEffect(() => {
    if (done) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setDone(true));
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [done]);
  return done;
}

const SectionsToCome = () => <div className="report-sections-to-come" aria-hidden="true" />;

// A layout of one visit's sections; `extras` is taken as it is (normalise first). With `firstScreenFirst` the top
// of the report (the notices, diagnoses, warnings and allergies) is drawn at once and the sections under it once
// that frame stands: the patient shows sooner, and the rest follows a frame later, before it can be scrolled to.
// Until then an empty block a screen high holds their place, so that the report reaches below the fold from its
// first frame on.
export function ReportLayout(props: {
  extras: Extras;
  layout: LayoutId;
  overrides?: SectionOverrides;
  firstScreenFirst?: boolean;
}) {
  const all = useAfterFirstFrame(props.firstScreenFirst === true);
  const built = useMemo(() => sectionContent(props.extras), [props.extras]);
  const get = (id: SectionId): ReactNode => {
    const content = props.overrides && id in props.overrides ? props.overrides[id] : built[id];
    const unavailable = sectionUnavailable(id, props.extras.fetchHealth);
    return unavailable && content !== null && content !== undefined ? (
      <SourceUnavailable value={unavailable}>{content}</SourceUnavailable>
    ) : (
      content
    );
  };
  const some = (ids: SectionId[]) => ids.filter((id) => get(id) !== null && get(id) !== undefined);
  const pair = (
    <div className="report-pair">
      {get('warnings')}
      {get('allergies')}
    </div>
  );
  if (props.layout === 'two-col') {
    return (
      <div className="report-layout report-two-col">
        <FetchHealthNotice health={props.extras.fetchHealth} />
        {get('diagnoses')}
        {pair}
        {all ? (
          <>
            <div className="report-grid">
              {some(GRID).map((id) => (
                <div key={id} className="report-cell" data-section={id}>
                  {get(id)}
                </div>
              ))}
            </div>
            {get('consult')}
          </>
        ) : (
          <SectionsToCome />
        )}
      </div>
    );
  }
  return (
    <div className="report-layout report-classic">
      <FetchHealthNotice health={props.extras.fetchHealth} />
      {get('diagnoses')}
      {pair}
      {all ? (
        some(STACK).map((id) => (
          <div key={id} data-section={id}>
            {get(id)}
          </div>
        ))
      ) : (
        <SectionsToCome />
      )}
    </div>
  );
}

function usePatientMeta(patient: ReportPatient): PatientMeta | null {
  // The answer and the patient it is for: a header never shows another patient's record while the next one is read.
  const [fetched, setFetched] = useState<{ patient: ReportPatient; meta: PatientMeta | null } | null>(null);
  usePendingPart(!patient.meta && fetched?.patient !== patient);
  useEffect(() => {
    if (patient.meta) return;
    let live = true;
    invokeCommand('patient_read_meta', { id: patient.id }).then(
      (m) => live && setFetched({ patient, meta: readPatientMeta(m) }),
      () => live && setFetched({ patient, meta: null }),
    );
    return () => {
      live = false;
    };
  }, [patient]);
  return patient.meta ?? (fetched?.patient === patient ? fetched.meta : null);
}

export function PatientHeader({ patient }: { patient: ReportPatient }) {
  const meta = usePatientMeta(patient);
  const name = meta?.ad || patient.name || '—';
  const bed = meta?.oda ? (meta.yatak ? `${meta.oda}/${meta.yatak}` : meta.oda) : '';
  const ageSex = [meta?.yas, sexLabel(meta?.cinsiyet) ?? undefined].filter(Boolean).join(' / ');
  return (
    <header className="patient-header">
      <h2>{name}</h2>
      {bed && <span className="patient-bed">{bed}</span>}
      {ageSex && (
        <span>
          <span className="report-label">Yaş/Cinsiyet:</span> {ageSex}
        </span>
      )}
      {meta?.servis && (
        <span>
          <span className="report-label">Birim:</span> {meta.servis}
        </span>
      )}
      {meta?.yatis && (
        <span>
          <span className="report-label">Yatış:</span> {formatLongDate(meta.yatis)}
        </span>
      )}
    </header>
  );
}

export function PanicList({ items }: { items: PanicNotification[] }) {
  if (items.length === 0) return null;
  return (
    <section className="panic-list" aria-label="Panik bildirimler">
      <h3>
        ⚠ Panik Bildirim <span className="report-badge">{items.length}</span>
      </h3>
      <ul>
        {items.map((p, i) => (
          <li key={i}>
            {/* the label and its message, read apart by the export's masking (a culture named for a wound beside a
                message about it is no name) */}
            <strong {...mark('maskApart')}>{p.tetkikAdi || p.materyal || '—'}</strong>
            <span {...mark('maskApart')}>{p.mesaj}</span>
            <span className="muted">{formatShortDate(p.tarih)}</span>
            <CopyButton text={p.mesaj} title="Panik bildirim metnini kopyala" />
          </li>
        ))}
      </ul>
    </section>
  );
}

export function PatientReport(props: {
  patient: ReportPatient;
  layout: LayoutId;
  overrides?: SectionOverrides;
  firstScreenFirst?: boolean;
}) {
  const extras = normalizedExtras(props.patient.visit.extras);
  return (
    <article className="patient-report">
      <PatientHeader patient={props.patient} />
      <PanicList items={extras.panikBildirimleri} />
      <ReportLayout
        extras={extras}
        layout={props.layout}
        overrides={props.overrides}
        firstScreenFirst={props.firstScreenFirst}
      />
    </article>
  );
}

// Computes what a patient's report draws from (normalised sections, merged labs, chart series, culture cards),
// so that showing the patient later only draws.
export function prepareReport(patient: ReportPatient): void {
  const extras = normalizedExtras(patient.visit.extras);
  trendTests(extras.labResults);
  mergeLabResults(extras.screening);
  buildCultureView(extras.cultures);
}
