import { describe, expect, it } from 'vitest';
import { readPatientMeta, readVisit } from '../read';
import fixture from '../testdata/visit-run.json';
import {
  findLeaks,
  IDENTITIES,
  keptTexts,
  markedSpellings,
  metaOf,
  type SpellingCase,
} from '../testdata/identitySpellings.js';
import { exportWardAnonymised } from '../testdata/exportedWard';
import type { ReportPatient } from '../types';

// A ward whose records and notes write each patient's identities in every spelling the generator makes, each
// spelling between its own marks ("⟦qaab⟧ … ⟦⟧"), spread over the fields the report shows (clinical notes, imaging
// names, which the screen cuts short, consultation requests, warnings) and all of them in the doctor's note; the
// run's unit and automation id write them all again, so they reach the file name, the page's title, its heading and
// the backup's heading. The anonymised export (the page's text and attribute values, the notes backup, the names)
// must let a reader recognise none of them, and keep the ordinary words and dates that merely look like one.

// What must stay: a district that begins with a doctor's name, a lab test named as a patient's surname and its date,
// a control date that shares the birth date's day and month; and for each patient the texts the generator makes
// that merely look like the patient (another person of the same given name, a place named like the surname, a
// colleague whose name holds the patient's short names, a year of a protocol number).
const KEPT_NOTE = "Ataköy'den devir; kontrol 09.04.2026, Demir düşük.";
const KEPT_TEXTS = [KEPT_NOTE, ...IDENTITIES.flatMap(keptTexts)];
const KEPT_ON_PAGE = ["Ataköy'den devir", 'kontrol 09.04.2026', 'Demir düşük', 'Demir', '9 Nisan 2026', ...KEPT_TEXTS];

function ward() {
  const cases: SpellingCase[] = [];
  const notes: Record<string, string> = {};
  const base = fixture.patients['p-a'].visit;
  const patients: ReportPatient[] = IDENTITIES.map((identity, n) => {
    const visit = structuredClone(base);
    const extras = visit.extras as unknown as Record<string, unknown[]>;
    const kept = [KEPT_NOTE, ...keptTexts(identity)];
    const clinicalNotes: unknown[] = kept.map((izlem) => ({ tarih: '2026-03-12 07:00', doktor: 'Dr. Nöbetçi', izlem }));
    const radiology: unknown[] = [];
    const consultations: unknown[] = [];
    const warnings: string[] = [];
    const lines: string[] = [...kept];
    const first = cases.length;
    markedSpellings(identity, { markup: true }, cases).forEach((marked, i) => {
      // a numbered list in the note, as clinicians write their plans
      lines.push(i % 7 === 0 ? `${(i % 9) + 1}. ${marked}` : marked);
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

// Every spelling of every identity in one line, as a run's unit or automation id might carry them.
function namesLine(cases: SpellingCase[], tag: string): string {
  return IDENTITIES.flatMap((identity) => markedSpellings(identity, { tag }, cases)).join(' ');
}

describe('an anonymised export of a ward', () => {
  it('leaves no spelling of an identity in the page, its attributes, the notes backup or the names, and keeps ordinary words', async () => {
    const { cases, notes, patients } = ward();
    const unitCases: SpellingCase[] = [];
    const nameCases: SpellingCase[] = [];
    const { doc, page, attributes, backup, asked } = await exportWardAnonymised(patients, notes, {
      name: `rapor-${namesLine(nameCases, 'n')}-2026-03-12`,
      unit: namesLine(unitCases, 'u'),
    });
    expect(findLeaks(cases, [[page, ...attributes], [backup]])).toEqual([]);
    expect(
      findLeaks(nameCases, [asked, [doc.title], [backup.split('\n')[0]]]),
      'the file name, <title> and the backup heading',
    ).toEqual([]);
    expect(findLeaks(unitCases, [[doc.querySelector('h1')!.textContent!]]), 'the page heading').toEqual([]);

    const shown = `${page}\n${attributes.join('\n')}`;
    for (const kept of KEPT_ON_PAGE) expect(shown.includes(kept), kept).toBe(true);
    for (const kept of KEPT_TEXTS) expect(backup.includes(kept), kept).toBe(true);
    expect([...doc.querySelectorAll('.lab-name')].map((t) => t.textContent)).toContain('Demir');
    // imaging names are masked whole, then cut as the screen cuts them
    const imaging = [...doc.querySelectorAll('.imaging-row [data-cut]')];
    expect(imaging.length).toBeGreaterThan(0);
    for (const el of imaging) {
      expect(el.textContent!.length).toBeLessThanOrEqual(40);
      expect(el.getAttribute('title')!.startsWith(el.textContent!.replace(/\.\.\.$/, ''))).toBe(true);
    }
    // a whole export of a ward that holds every generated spelling of four identities: longer than one test's
    // default on a busy machine
  }, 120_000);
});
