// The report as an exported page holds it: a header, the patient list (keyed h1, h2, … so no patient id is ever
// written), and one section per patient with its strip, its report body and its note. Rendered off screen and
// taken as HTML; nothing in it may need a script to be read.

import { memo, type ComponentType } from 'react';
import { sanitizeHtml } from '../notes/sanitize';
import { MASK_APART_PROPS } from './anonymize';
import { noteToExportHtml } from './noteHtml';
import { distinctUnitCount, groupByUnit, roomText, shortUnitName, textOf, type ExportPatient } from './types';

export const PRINTABLE_ROOT_CLASS = 'printable-root';

// The report body of one patient as the viewer draws it for paper: the patient header, panic notifications and
// the sections of the chosen layout, with the static trend panel in place of the interactive one.
export type PatientBodyComponent = ComponentType<{ patient: ExportPatient; layout: string }>;

export interface PrintableReportProps {
  title: string;
  date: string;
  subtitle: string;
  patients: ExportPatient[];
  notes: Record<string, string>;
  layout: string;
  generatedAt: string;
  Body: PatientBodyComponent;
  // How many patients' sections are drawn (all when not given): a long report is drawn a few patients at a time.
  drawn?: number;
}

export function listName(p: ExportPatient): string {
  return p.name || textOf(p.meta?.ad) || 'Hasta';
}

export function patientKey(index: number): string {
  return `h${index + 1}`;
}

function PatientLink({ p, index }: { p: ExportPatient; index: number }) {
  const room = roomText(p.meta);
  return (
    <li>
      <a className="pl-link" href={`#hasta-${patientKey(index)}`} data-key={patientKey(index)}>
        <span className="pl-name">{listName(p)}</span>
        {room && <span className="pl-room">{room}</span>}
        {p.unreadable && <span className="pl-unreadable">okunamadı</span>}
      </a>
    </li>
  );
}

function PatientList({ patients }: { patients: ExportPatient[] }) {
  const index = new Map(patients.map((p, i) => [p, i]));
  const grouped = distinctUnitCount(patients) >= 2;
  return (
    <aside className="patient-list" aria-label="Hasta listesi">
      <input type="checkbox" id="patient-list-toggle" className="pl-toggle" hidden />
      <label htmlFor="patient-list-toggle" className="pl-label" {...MASK_APART_PROPS}>
        Hastalar ({patients.length})
      </label>
      <div className="pl-body">
        {grouped ? (
          groupByUnit(patients).map((g) => {
            const full = g.unit?.name ?? g.unit?.id ?? '';
            return (
              <div className="pl-group" key={full || '-'}>
                <div className="pl-group-head" title={g.unit ? full : undefined}>
                  {g.unit ? `${shortUnitName(full)} (${g.patients.length})` : `Birim atanmamış (${g.patients.length})`}
                </div>
                <ul>
                  {g.patients.map((p) => (
                    <PatientLink key={index.get(p)} p={p} index={index.get(p)!} />
                  ))}
                </ul>
              </div>
            );
          })
        ) : (
          <ul>
            {patients.map((p, i) => (
              <PatientLink key={i} p={p} index={i} />
            ))}
          </ul>
        )}
      </div>
    </aside>
  );
}

function Strip({ patients, index }: { patients: ExportPatient[]; index: number }) {
  const p = patients[index];
  const room = roomText(p.meta);
  const prev = index > 0 ? `#hasta-${patientKey(index - 1)}` : undefined;
  const next = index < patients.length - 1 ? `#hasta-${patientKey(index + 1)}` : undefined;
  return (
    <div className="patient-strip">
      <a className={`strip-prev${prev ? '' : ' inert'}`} href={prev} title="Önceki hasta" aria-disabled={!prev}>
        ‹
      </a>
      <span className="strip-name">{listName(p)}</span>
      {room && <span className="strip-room">{room}</span>}
      <a className={`strip-next${next ? '' : ' inert'}`} href={next} title="Sonraki hasta" aria-disabled={!next}>
        ›
      </a>
    </div>
  );
}

// One patient's section; drawn once, however often the report around it is drawn again with more patients.
const PatientSection = memo(function PatientSection({
  patients,
  index,
  note,
  layout,
  Body,
}: {
  patients: ExportPatient[];
  index: number;
  note: string | null;
  layout: string;
  Body: PatientBodyComponent;
}) {
  return (
    <section className="patient" id={`hasta-${patientKey(index)}`}>
      <Strip patients={patients} index={index} />
      <div className={`patient-body${note ? ' has-note' : ''}`}>
        <div className="patient-sections">
          <Body patient={patients[index]} layout={layout} />
        </div>
        {note && (
          <aside className="doctor-note" aria-label="Doktor Notu">
            <h2>Doktor Notu</h2>
            <div dangerouslySetInnerHTML={{ __html: sanitizeHtml(noteToExportHtml(note)) }} />
          </aside>
        )}
      </div>
    </section>
  );
});

export function PrintableReport({
  title,
  date,
  subtitle,
  patients,
  notes,
  layout,
  generatedAt,
  Body,
  drawn = patients.length,
}: PrintableReportProps) {
  return (
    <div className={`${PRINTABLE_ROOT_CLASS} export-report`}>
      <header className="export-head" {...MASK_APART_PROPS}>
        <h1>
          {title} <span className="export-date">{date}</span>
        </h1>
        <div className="export-subtitle">{subtitle}</div>
      </header>
      <div className="export-main">
        <PatientList patients={patients} />
        <div className="patients">
          {patients.slice(0, drawn).map((p, i) => (
            <PatientSection
              key={i}
              patients={patients}
              index={i}
              note={notes[p.id]?.trim() ? notes[p.id] : null}
              layout={layout}
              Body={Body}
            />
          ))}
        </div>
      </div>
      <footer className="export-foot">Helvo ile üretildi — {generatedAt}</footer>
    </div>
  );
}
