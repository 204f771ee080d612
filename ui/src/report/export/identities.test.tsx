import { describe, expect, it } from 'vitest';
import { readPatientMeta, readVisit } from '../read';
import fixture from '../testdata/visit-run.json';
import { IDENTITIES, leaks, metaOf, spellingsOf, type TestIdentity } from '../testdata/identitySpellings.js';
import { exportBodyFor } from '../tools/ExportBody';
import type { ReportPatient } from '../types';
import { htmlDocumentMaker } from './htmlExport';
import { buildNotesBackup } from './notesBackup';

// A ward whose records and notes write each patient's identities in every spelling the generator makes, each
// spelling between its own marks ("⟦qab⟧ … ⟦⟧"), spread over the fields the report shows (clinical notes, imaging
// names, which the screen cuts short, consultation requests, warnings) and all of them in the doctor's note. The
// anonymised page (its text and attribute values) and the notes backup must let a reader recognise none of them,
// and keep the ordinary words and dates that merely look like one.

interface Case {
  identity: TestIdentity;
  tag: string;
  rule: string;
  text: string;
}

const tagOf = (i: number) => `q${String.fromCharCode(97 + Math.floor(i / 26))}${String.fromCharCode(97 + (i % 26))}`;

// What must stay: a district that begins with a doctor's name, a lab test named as a patient's surname and its date,
// a control date that shares the birth date's day and month.
const KEPT_NOTE = "Ataköy'den devir; kontrol 09.04.2026, Demir düşük.";
const KEPT = ["Ataköy'den devir", 'kontrol 09.04.2026', 'Demir düşük', 'Demir', '9 Nisan 2026'];

function ward() {
  const cases: Case[] = [];
  const notes: Record<string, string> = {};
  const base = fixture.patients['p-a'].visit;
  const patients: ReportPatient[] = IDENTITIES.map((identity, n) => {
    const visit = structuredClone(base) as typeof base & { extras: Record<string, unknown[]> };
    const extras = visit.extras;
    const clinicalNotes: unknown[] = [{ tarih: '2026-03-12 07:00', doktor: 'Dr. Nöbetçi', izlem: KEPT_NOTE }];
    const radiology: unknown[] = [];
    const consultations: unknown[] = [];
    const warnings: string[] = [];
    const lines: string[] = [KEPT_NOTE];
    spellingsOf(identity, { markup: true }).forEach(({ rule, text }, i) => {
      const tag = tagOf(cases.length);
      cases.push({ identity, tag, rule, text });
      const marked = `⟦${tag}⟧ ${text} ⟦⟧`;
      lines.push(marked);
      if (rule === 'markup') return;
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

// Every text of the masked outputs in which a case's mark stands, each cut at the next mark.
function segments(texts: string[], tag: string): string[] {
  const out: string[] = [];
  const mark = `⟦${tag}⟧`;
  for (const text of texts) {
    for (let at = text.indexOf(mark); at >= 0; at = text.indexOf(mark, at + 1)) {
      const from = at + mark.length;
      const end = text.indexOf('⟦', from);
      out.push(text.slice(from, end < 0 ? undefined : end));
    }
  }
  return out;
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

    const failures: string[] = [];
    for (const c of cases) {
      const inPage = segments([page, ...attributes], c.tag);
      const inBackup = segments([backup], c.tag);
      // every spelling reached both outputs, so none passes for having been left out
      if (inPage.length === 0 || inBackup.length === 0) failures.push(`${c.rule} ${JSON.stringify(c.text)}: missing`);
      for (const s of [...inPage, ...inBackup]) {
        const left = leaks(s, c.identity);
        if (left.length)
          failures.push(`${c.rule} ${JSON.stringify(c.text)} → ${JSON.stringify(s)}: ${left.join(', ')}`);
      }
    }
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
