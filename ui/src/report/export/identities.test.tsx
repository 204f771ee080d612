import { describe, expect, it } from 'vitest';
import { readPatientMeta, readVisit } from '../read';
import fixture from '../testdata/visit-run.json';
import { findLeaks, IDENTITIES, markedSpellings, metaOf, type SpellingCase } from '../testdata/identitySpellings.js';
import { exportBodyFor } from '../tools/ExportBody';
import type { ReportPatient } from '../types';
import { htmlDocumentMaker } from './htmlExport';
import { buildNotesBackup } from './notesBackup';

// A ward whose records and notes write each patient's identities in every spelling the generator makes, each
// spelling between its own marks ("⟦qab⟧ … ⟦⟧"), spread over the fields the report shows (clinical notes, imaging
// names, which the screen cuts short, consultation requests, warnings) and all of them in the doctor's note. The
// anonymised page (its text and attribute values) and the notes backup must let a reader recognise none of them,
// and keep the ordinary words and dates that merely look like one.

// What must stay: a district that begins with a doctor's name, a lab test named as a patient's surname and its date,
// a control date that shares the birth date's day and month.
const KEPT_NOTE = "Ataköy'den devir; kontrol 09.04.2026, Demir düşük.";
const KEPT = ["Ataköy'den devir", 'kontrol 09.04.2026', 'Demir düşük', 'Demir', '9 Nisan 2026'];

function ward() {
  const cases: SpellingCase[] = [];
  const notes: Record<string, string> = {};
  const base = fixture.patients['p-a'].visit;
  const patients: ReportPatient[] = IDENTITIES.map((identity, n) => {
    const visit = structuredClone(base);
    const extras = visit.extras as unknown as Record<string, unknown[]>;
    const clinicalNotes: unknown[] = [{ tarih: '2026-03-12 07:00', doktor: 'Dr. Nöbetçi', izlem: KEPT_NOTE }];
    const radiology: unknown[] = [];
    const consultations: unknown[] = [];
    const warnings: string[] = [];
    const lines: string[] = [KEPT_NOTE];
    const first = cases.length;
    markedSpellings(identity, { markup: true }, cases).forEach((marked, i) => {
      lines.push(marked);
      if (cases[first + i].rule === 'markup') return;
      if (i % 4 === 0) clinicalNotes.push({ tarih: '2026-03-12 08:00', doktor: 'Dr. Nöbetçi', izlem: marked });
      else if (i % 4 === 1)
        radiology.push({
          risOrderId: `r${i}`,
          modalite: 'BT',
          altTip: 'Toraks',
          kodAdi: `${marked} Toraks BT kontrastsız`,
          tarih: '2026-03-09 11:00',
          onayPersonel: 'Dr. Nöbetçi',
          istemAciklama: '',
          raporPlain: 'Olağan.',
        });
      else if (i % 4 === 2)
        consultations.push({
          birim: 'Kardiyoloji',
          doktor: 'Dr. Nöbetçi',
          tarih: '2026-03-11 10:00',
          istemSebebi: marked,
          sonucAciklama: '',
        });
      else warnings.push(marked);
    });
    Object.assign(extras, { clinicalNotes, radiology, consultations, warnings });
    extras.screening = [
      ...extras.screening,
      {
        tup: 'Biyokimya',
        tetkikAdi: 'Demir',
        sonuc: '38',
        birim: 'µg/dL',
        referansAralik: '50-170',
        tarih: '2026-04-09 06:00',
        onceki: [],
      },
    ];
    notes[`p${n}`] = lines.join('\n\n');
    return {
      id: `p${n}`,
      name: identity.index,
      meta: readPatientMeta({ ...metaOf(identity), oda: String(n + 1), yatak: '1' }),
      visit: readVisit(visit)!,
      unit: null,
    };
  });
  return { cases, notes, patients };
}

describe('an anonymised export of a ward', () => {
  it('leaves no spelling of an identity in the page, its attributes or the notes backup, and keeps ordinary words', async () => {
    const { cases, notes, patients } = ward();
    const html = await htmlDocumentMaker(exportBodyFor(patients))({
      request: {
        runId: 'run-1',
        runMeta: { scope: { unit: 'Dahiliye' } },
        reportDate: '2026-03-12',
        patients,
        anonymize: true,
        includeNotes: true,
        layout: 'classic',
      },
      title: 'rapor',
      notes,
      generatedAt: '12.03.2026 22:00',
    });
    const backup = buildNotesBackup({ title: 'rapor', patients, notes, anonymize: true, now: new Date(2026, 2, 12) });
    const doc = new DOMParser().parseFromString(html, 'text/html');
    const page = doc.body.textContent ?? '';
    const attributes = [...doc.body.querySelectorAll('*')].flatMap((e) => [...e.attributes].map((a) => a.value));

    const failures = findLeaks(cases, [[page, ...attributes], [backup]]);
    expect(failures).toEqual([]);
    expect(cases.length).toBeGreaterThan(300);

    for (const kept of KEPT) expect(page + attributes.join('\n'), kept).toContain(kept);
    expect(backup).toContain(KEPT_NOTE);
    expect([...doc.querySelectorAll('.lab-name')].map((t) => t.textContent)).toContain('Demir');
    // imaging names are masked whole, then cut as the screen cuts them
    const imaging = [...doc.querySelectorAll('.imaging-row [data-cut]')];
    expect(imaging.length).toBeGreaterThan(0);
    for (const el of imaging) {
      expect(el.textContent!.length).toBeLessThanOrEqual(40);
      expect(el.getAttribute('title')!.startsWith(el.textContent!.replace(/\.\.\.$/, ''))).toBe(true);
    }
  });
});
