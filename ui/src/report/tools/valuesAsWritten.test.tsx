// A patient's laboratory values and culture words as the report window shows them, as it prints them and as the
// exported page holds them: a row written in two units shows every value with its unit and colours each by the range
// of its own unit; a count written with a thousands dot beside decimal commas and points is read and coloured; an
// antibiogram's letters are coloured as its words; and the laboratory's line breaks stay, as text.

import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installMockHost, type MockHost } from '../../host/mock';
import { htmlDocumentMaker } from '../export/htmlExport';
import { loadRun } from '../load';
import { ReportViewer } from '../ReportViewer';
import { exportBodyFor } from './ExportBody';
import { exportPatients } from './ToolViewer';

const lab = (tetkikAdi: string, sonuc: string, birim: string, referansAralik: string | undefined, tarih: string) => ({
  tup: 'Biyokimya',
  tetkikAdi,
  sonuc,
  birim,
  referansAralik,
  tarih,
});

const EXTRAS = {
  labResults: [
    lab('CRP', '130', 'mg/L', '0-5', '2026-03-10 06:00'),
    lab('CRP', '88', 'mg/L', '0-5', '2026-03-11 06:00'),
    lab('CRP', '21,7', 'mg/dL', '0-0,5', '2026-03-12 06:00'),
    lab('WBC', '9,8', '10³/µL', '4-10', '2026-03-10 06:00'),
    lab('WBC', '11.400', '/mm³', '4.000-10.000', '2026-03-11 06:00'),
    lab('WBC', '10.2', '10³/µL', '4-10', '2026-03-12 06:00'),
    lab('Kreatinin', '150', 'µmol/L', '62-106', '2026-03-10 06:00'),
    lab('Kreatinin', '1,1', 'mg/dL', '0,7-1,2', '2026-03-11 06:00'),
    lab('Kreatinin', '1,3', 'mg/dL', '0,7-1,2', '2026-03-12 06:00'),
  ],
  cultures: [
    {
      tetkikAdi: 'İdrar Kültürü',
      materyal: 'İdrar',
      sonuc: '1. Escherichia coli >100.000 cfu/mL\n2. Enterococcus faecalis 10.000 cfu/mL',
      tarih: '2026-03-12 10:00',
      organizmalar: [
        {
          organizma: 'Escherichia coli',
          antibiyogramlar: [
            { antibiyotik: 'Ampisilin', sonuc: '>16', duyarlilik: 'R' },
            { antibiyotik: 'Siprofloksasin', sonuc: '0,25', duyarlilik: ' s ' },
            { antibiyotik: 'Seftriakson', sonuc: '2', duyarlilik: 'i' },
            { antibiyotik: 'Nitrofurantoin', sonuc: '16', duyarlilik: 'Duyarlı' },
          ],
        },
      ],
      mikroskopi: 'Lökosit: bol\nGram negatif basil',
    },
    {
      tetkikAdi: 'Yara Kültürü',
      materyal: 'Yara',
      sonuc:
        'Staphylococcus aureus üredi.<br>Antibiyogram:<br><b>Oksasilin</b>: R<br><script>alert(1)</script>Vankomisin: S',
      tarih: '2026-03-11 10:00',
    },
  ],
};

// [name, values as shown, their colours] of each row with values
function labRows(root: ParentNode) {
  return [...root.querySelectorAll('.lab-table tbody tr:not(.lab-missing)')].map((tr) => {
    const cells = [...tr.querySelectorAll('td')].filter((td) => td.querySelector('.lab-value'));
    return [
      tr.querySelector('th')!.textContent,
      cells.map((td) => `${td.querySelector('.lab-value')!.textContent} ${td.querySelector('.lab-unit')?.textContent}`),
      cells.map((td) => td.querySelector('.lab-value')!.className),
    ];
  });
}
const HIGH = 'lab-value lab-high';
const LAB_ROWS = [
  ['CRP', ['21,7 mg/dL', '88 mg/L', '130 mg/L'], [HIGH, HIGH, HIGH]],
  ['WBC', ['10.2 10³/µL', '11.400 /mm³', '9,8 10³/µL'], [HIGH, HIGH, 'lab-value']],
  ['Kreatinin', ['1,3 mg/dL', '1,1 mg/dL', '150 µmol/L'], [HIGH, 'lab-value', HIGH]],
];

// each antibiogram line: [antibiotic, susceptibility as written, its colour]
const antibiogram = (root: ParentNode) =>
  [...root.querySelectorAll('.mic-table tbody tr')].map((tr) => {
    const cell = tr.querySelectorAll('td')[2];
    return [tr.querySelector('td')!.textContent, cell.textContent, cell.className];
  });
const ANTIBIOGRAM = [
  ['Ampisilin', 'R', 'mic-resistant'],
  ['Siprofloksasin', ' s ', 'mic-susceptible'],
  ['Seftriakson', 'i', 'mic-intermediate'],
  ['Nitrofurantoin', 'Duyarlı', 'mic-susceptible'],
];

// the laboratory's words and microscopy, each as plain text kept on its lines
const lines = (root: ParentNode) =>
  [...root.querySelectorAll('.culture-card .lab-lines')].map((el) => [el.childElementCount, el.textContent]);
const LINES = [
  [0, '1. Escherichia coli >100.000 cfu/mL\n2. Enterococcus faecalis 10.000 cfu/mL'],
  [0, 'Mikroskopi: Lökosit: bol\nGram negatif basil'],
  [0, 'Staphylococcus aureus üredi.\nAntibiyogram:\nOksasilin: R\nalert(1)Vankomisin: S'],
];

let host: MockHost;

const RUN = {
  run: { meta: { automationId: 'dahiliye-vizit', startedAt: '2026-03-12T21:04:00Z' }, patientIds: ['p-1'] },
  index: { 'p-1': { ad: 'Deniz Ak' } },
  patients: { 'p-1': { meta: { ad: 'Deniz Ak', oda: '2', yatak: '1' }, visit: { unit: null, extras: EXTRAS } } },
};
const answers = (name: string, args?: Record<string, unknown>): unknown =>
  ({
    run_read_meta: RUN.run.meta,
    run_read_patient_ids: RUN.run.patientIds,
    index_read: RUN.index,
    patient_list_visits: [],
    patient_read_visit: args?.id === 'p-1' ? RUN.patients['p-1'].visit : null,
    patient_read_meta: args?.id === 'p-1' ? RUN.patients['p-1'].meta : null,
  })[name];

beforeEach(() => {
  localStorage.clear();
  host = installMockHost('report-vizit');
  for (const name of ['run_read_meta', 'run_read_patient_ids', 'index_read', 'patient_list_visits'])
    host.answer(name, () => answers(name));
  for (const name of ['patient_read_visit', 'patient_read_meta'])
    host.answer(name, (args: Record<string, unknown>) => answers(name, args));
});
afterEach(cleanup);

describe('values and words as the laboratory wrote them, in the window, on paper and in the exported page', () => {
  it('in the window, and printed with every fold open', async () => {
    render(<ReportViewer runId="vizit-2026-03-12" mode="window" />);
    // (the sections below the header are drawn after it, the cultures last)
    await waitFor(() => expect(document.querySelector('.culture-card .mic-table')).not.toBeNull());
    expect(labRows(document)).toEqual(LAB_ROWS);
    expect(antibiogram(document)).toEqual(ANTIBIOGRAM);
    expect(lines(document)).toEqual(LINES);

    act(() => void window.dispatchEvent(new Event('beforeprint')));
    expect(document.querySelectorAll('.report-main details:not([open])')).toHaveLength(0);
    expect(labRows(document)).toEqual(LAB_ROWS);
    expect(antibiogram(document)).toEqual(ANTIBIOGRAM);
    expect(lines(document)).toEqual(LINES);
    act(() => void window.dispatchEvent(new Event('afterprint')));
  });

  it('in the exported page', async () => {
    const loaded = await loadRun('vizit-2026-03-12', async (name, args) => answers(name, args) as never);
    const patients = exportPatients(loaded);
    const html = await htmlDocumentMaker(exportBodyFor(patients))({
      request: {
        runId: 'vizit-2026-03-12',
        runMeta: loaded.meta,
        reportDate: '2026-03-12',
        patients,
        anonymize: true,
        includeNotes: false,
        layout: 'classic',
      },
      title: 'rapor',
      notes: {},
      generatedAt: '12.03.2026 22:00',
    });
    const page = new DOMParser().parseFromString(html, 'text/html').querySelector('#hasta-h1')!;
    expect(labRows(page)).toEqual(LAB_ROWS);
    expect(antibiogram(page)).toEqual(ANTIBIOGRAM);
    expect(lines(page)).toEqual(LINES);
  });
});
