import { afterEach, describe, expect, it } from 'vitest';
import { htmlDocumentMaker } from '../export/htmlExport';
import { NARROW_COLLAPSED_SECTIONS } from '../export/document';
import { MARKS } from '../exportMarks';
import { ganttDrugChoice } from '../drugChoice';
import { loadRun } from '../load';
import fixture from '../testdata/visit-run.json';
import { buildNotesBackup } from '../export/notesBackup';
import { patientCount } from '../load';
import { TEXT_PATIENT_UNREADABLE } from '../ReportViewer';
import { exportBodyFor } from './ExportBody';
import { exportPatients } from './ToolViewer';

afterEach(() => ganttDrugChoice.setState({ hidden: [], shown: [] }));

// The fixture's run with identities in its records, some of them written to break out of the markup.
function run(unreadable = false) {
  const data = structuredClone(fixture) as typeof fixture & {
    patients: Record<string, { meta: Record<string, string> }>;
  };
  Object.assign(data.patients['p-a'].meta as Record<string, string>, {
    oda: '" autofocus onfocus="document.title=1" x="',
    servis: '<img src=x onerror=alert(1)>',
    tckimlik: '10000000146',
    doktor: 'Doç. Dr. Ata',
  });
  // (every word of a name is masked wherever it stands, so the ward's markup below shares none with it)
  data.index['p-b'].ad = 'pl-room"><svg onload=confirm(2)>';
  // a fourth patient whose visit of the run is stored but reads as nothing
  const patients = data.patients as Record<string, { visit?: unknown; meta?: unknown }>;
  if (unreadable) patients['p-x'] = { meta: { ad: 'Okunamayan Hasta', oda: '99', yatak: '9' } };
  return loadRun('run-1', async (name: string, args?: Record<string, unknown>) => {
    const patient = patients[String(args?.id)];
    const answers: Record<string, unknown> = {
      run_read_meta: data.run.meta,
      run_read_patient_ids: unreadable ? [...data.run.patientIds, 'p-x'] : data.run.patientIds,
      // (p-gone had no visit in this run)
      patient_list_visits: args?.id === 'p-x' ? [{ run_id: 'run-1' }] : [],
      index_read: data.index,
      patient_read_visit: patient?.visit ?? null,
      patient_read_meta: patient?.meta ?? null,
    };
    return answers[name] as never;
  });
}

describe('the exported page of a real report', () => {
  it('carries every mark its script looks for, and masked holds no identity and no markup from the records', async () => {
    const loaded = await run();
    const make = htmlDocumentMaker(exportBodyFor(loaded.patients));
    const html = await make({
      request: {
        runId: 'run-1',
        runMeta: loaded.meta,
        reportDate: '2026-03-12',
        patients: loaded.patients,
        // one more patient in the run, whose visit could not be read: counted as the viewer counts it
        patientCount: loaded.patients.length + 1,
        anonymize: true,
        includeNotes: true,
        layout: 'classic',
      },
      title: 'rapor',
      notes: { 'p-a': 'Dr. Ata aradı; TC 100 000 001 46' },
      generatedAt: '12.03.2026 22:00',
    });
    const doc = new DOMParser().parseFromString(html, 'text/html');
    const body = doc.body;

    for (const attr of Object.values(MARKS)) expect(body.querySelector(`[${attr}]`), attr).not.toBeNull();
    expect(body.querySelector('.export-subtitle')!.textContent).toBe(
      `Dahiliye YB + 1 daha • ${loaded.patients.length + 1} hasta`,
    );
    // every part is drawn: the culture cards too, which the viewer draws after the rest
    expect(body.querySelector('[aria-busy="true"]')).toBeNull();
    expect(body.querySelectorAll('#hasta-h1 .culture-card').length).toBeGreaterThan(0);
    const titles = [...body.querySelectorAll(`#hasta-h1 [${MARKS.frame}]`)].map((f) => f.getAttribute(MARKS.frame));
    expect(titles).toEqual(expect.arrayContaining([...NARROW_COLLAPSED_SECTIONS, 'Lab Trend Grafiği']));
    expect(body.querySelector(`[${MARKS.copy}]`)!.getAttribute(MARKS.copy)).toBe('Kan kültüründe Gram negatif basil');

    for (const identity of ['Ayten Kaya', 'Bora Şen', 'Cemal Öztürk', 'confirm(2)', '10000000146'])
      expect(body.innerHTML, identity).not.toContain(identity);
    expect(body.querySelector('#hasta-h1 .doctor-note p')!.textContent).toBe('Anonim Hekim aradı; TC ***********');
    // the room and the ward are no identities: they stay, as text
    expect(body.querySelector('#hasta-h1 .strip-room')!.textContent).toBe(
      '" autofocus onfocus="document.title=1" x="/1',
    );
    expect(body.querySelector('#hasta-h1 .patient-header')!.textContent).toContain('<img src=x onerror=alert(1)>');
    const attributes = [...body.querySelectorAll('*')].flatMap((e) => [...e.attributes].map((a) => a.name));
    expect(attributes.filter((n) => n.startsWith('on') || n === 'autofocus')).toEqual([]);
    expect(body.querySelectorAll('img')).toHaveLength(0);
  });

  it('lists every patient the viewer lists, the one whose visit could not be read with "okunamadı"', async () => {
    const loaded = await run(true);
    const patients = exportPatients(loaded);
    const notes = { 'p-x': 'Sabah kültür sonucuna bak' };
    const html = await htmlDocumentMaker(exportBodyFor(patients))({
      request: {
        runId: 'run-1',
        runMeta: loaded.meta,
        reportDate: '2026-03-12',
        patients,
        patientCount: patientCount(loaded),
        anonymize: false,
        includeNotes: true,
        layout: 'classic',
      },
      title: 'rapor',
      notes,
      generatedAt: '12.03.2026 22:00',
    });
    const body = new DOMParser().parseFromString(html, 'text/html').body;
    expect(body.querySelector('.export-subtitle')!.textContent).toMatch(/ • 4 hasta$/);
    expect(body.querySelector('.pl-label')!.textContent).toBe('Hastalar (4)');
    // (the ward's patients under their units, the unreadable one, without a unit, after them and last by room)
    const list = [...body.querySelectorAll('.pl-link')].map((a) => a.textContent);
    expect([list.length, list[3]]).toEqual([4, 'Okunamayan Hasta99/9okunamadı']);
    const section = body.querySelector('#hasta-h4')!;
    expect(section.querySelector('.strip-name')!.textContent).toBe('Okunamayan Hasta');
    expect(section.querySelector('.report-notice-title')!.textContent).toBe(`⚠ ${TEXT_PATIENT_UNREADABLE}`);
    // its note is in the page, as it is in the notes backup written beside it
    expect(section.querySelector('.doctor-note')!.textContent).toContain('Sabah kültür sonucuna bak');
    expect(buildNotesBackup({ title: 'rapor', patients, notes, anonymize: false, now: new Date() })).toContain(
      '## Okunamayan Hasta (99/9)',
    );
  });
});
