// The doctors' notes saved beside an exported report, so that notes written on this computer are not lost with it.
// Grouped by unit when the report spans several units. Most who receive it read it as plain text: each note is
// written as the clinician reads it (noteText.ts), with headings and separators a Markdown viewer shows as well.
//
// Masked, the backup is read as one text like the page (a name split by a line or a list item is one name), and
// only its text changes: the marks of the notes and of the backup stay whole.

import { identityMatcher, maskParts, MASKS, type IdentityMatcher, type Section, type TextPart } from './anonymize';
import { dateTimeNowText } from './dates';
import { notePieces, piecesText, type Piece } from './noteText';
import { distinctUnitCount, groupByUnit, roomText, textOf, type ExportPatient } from './types';

export interface NotesBackupInput {
  title: string;
  patients: ExportPatient[];
  // Patient id → note; only the patients with a note are written.
  notes: Record<string, string>;
  anonymize: boolean;
  now: Date;
  // the patients' identities, when already built for the page
  matcher?: IdentityMatcher;
}

function noteOf(notes: Record<string, string>, p: ExportPatient): string | null {
  const text = Object.prototype.hasOwnProperty.call(notes, p.id) ? notes[p.id] : undefined;
  return text !== undefined && text.trim() !== '' ? text : null;
}

export function buildNotesBackup({ title, patients, notes, anonymize, now, matcher }: NotesBackupInput): string {
  const pieces: Piece[] = [];
  // where each text piece stands: in a patient's part of the backup, or in its own heading (read as the page's
  // sections are: a date there is a birth date of that patient's, or one a label marks)
  const sections = new Map<Piece, Section>();
  let section: Section = null;
  const line = (mark: string, text: string) => {
    if (mark) pieces.push({ kind: 'mark', text: mark });
    if (text) {
      const piece: Piece = { kind: 'text', text };
      sections.set(piece, section);
      pieces.push(piece);
    }
    pieces.push({ kind: 'break' });
  };
  line('# ', `Helvo Doktor Notları — ${title}`);
  line('', `Üretildi: ${dateTimeNowText(now)}`);
  if (anonymize) line('> ', 'Anonimleştirilmiş — hasta kimlik bilgileri maskeli.');
  line('', '');

  const patientLines = (p: ExportPatient, level: string) => {
    section = patients.indexOf(p);
    const room = roomText(p.meta);
    line('', '');
    // masked, the heading's name is the mask itself, written as markup so that masking the text never reads it
    // again (a patient named "… Hasta" would turn it into "Anonim Anonim Hasta")
    if (anonymize) line(`${level} ${MASKS.name}`, room ? ` (${room})` : '');
    else line(`${level} `, `${textOf(p.meta?.ad) || p.name || p.id}${room ? ` (${room})` : ''}`);
    line('', '');
    for (const piece of notePieces(noteOf(notes, p)!)) {
      sections.set(piece, section);
      pieces.push(piece);
    }
    pieces.push({ kind: 'break' });
    line('', '');
    line('---', '');
    section = null;
  };

  const withNote = (list: ExportPatient[]) => list.filter((p) => noteOf(notes, p) !== null);
  if (distinctUnitCount(patients) >= 2) {
    for (const group of groupByUnit(patients)) {
      const noted = withNote(group.patients);
      if (!noted.length) continue;
      line('', '');
      line('## ', group.unit ? (group.unit.name ?? group.unit.id ?? '') : 'Birim atanmamış');
      noted.forEach((p) => patientLines(p, '###'));
    }
  } else {
    withNote(patients).forEach((p) => patientLines(p, '##'));
  }
  // the last line's break
  pieces.pop();
  if (!anonymize) return piecesText(pieces);

  // the text pieces read as one: apart by a line break where a line ends, joined across marks within a line; each
  // patient's part of the backup on its own
  const identities = matcher ?? identityMatcher(patients);
  const masked: string[] = [];
  let parts: TextPart[] = [];
  let partsSection: Section = null;
  const flush = () => {
    masked.push(...maskParts(parts, identities, partsSection));
    parts = [];
  };
  let joint = '';
  for (const p of pieces) {
    if (p.kind === 'break') joint = '\n';
    else if (p.kind === 'text') {
      const at = sections.get(p) ?? null;
      if (parts.length && at !== partsSection) flush();
      partsSection = at;
      parts.push({ text: p.text, joint, decode: 'addresses' });
      joint = '';
    }
  }
  flush();
  return piecesText(pieces, masked);
}
