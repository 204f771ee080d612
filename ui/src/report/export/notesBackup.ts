// The doctors' notes saved beside an exported report as Markdown, so that notes written on this computer are
// not lost with it. Grouped by unit when the report spans several units.

import { anonymizeText } from './anonymize';
import { dateTimeNowText } from './dates';
import { distinctUnitCount, groupByUnit, roomText, textOf, type ExportPatient } from './types';

export interface NotesBackupInput {
  title: string;
  patients: ExportPatient[];
  // Patient id → note; only the patients with a note are written.
  notes: Record<string, string>;
  anonymize: boolean;
  now: Date;
}

function noteOf(notes: Record<string, string>, p: ExportPatient): string | null {
  const text = Object.prototype.hasOwnProperty.call(notes, p.id) ? notes[p.id] : undefined;
  return text !== undefined && text.trim() !== '' ? text : null;
}

export function buildNotesBackup({ title, patients, notes, anonymize, now }: NotesBackupInput): string {
  const lines = [`# Helvo Doktor Notları — ${title}`, `Üretildi: ${dateTimeNowText(now)}`];
  if (anonymize) lines.push('> Anonimleştirilmiş — hasta kimlik bilgileri maskeli.');
  lines.push('');

  const patientLines = (p: ExportPatient, level: string) => {
    const name = anonymize ? 'Anonim Hasta' : textOf(p.meta?.ad) || p.name || p.id;
    const room = roomText(p.meta);
    lines.push('', `${level} ${name}${room ? ` (${room})` : ''}`, '', noteOf(notes, p)!.trim(), '', '---');
  };

  const withNote = (list: ExportPatient[]) => list.filter((p) => noteOf(notes, p) !== null);
  if (distinctUnitCount(patients) >= 2) {
    for (const group of groupByUnit(patients)) {
      const noted = withNote(group.patients);
      if (!noted.length) continue;
      lines.push('', `## ${group.unit ? (group.unit.name ?? group.unit.id ?? '') : 'Birim atanmamış'}`);
      noted.forEach((p) => patientLines(p, '###'));
    }
  } else {
    withNote(patients).forEach((p) => patientLines(p, '##'));
  }
  const text = lines.join('\n');
  return anonymize ? anonymizeText(text, patients) : text;
}
