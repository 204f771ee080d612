import { describe, expect, it } from 'vitest';
import { renderOffscreen, TEXT_RENDER_FAILED, type Waits } from './offscreen';
import { PrintableReport, type PatientBodyComponent } from './PrintableReport';
import type { ExportPatient } from './types';

const instant: Waits = { frame: async () => undefined, sleep: async () => undefined };

const Body: PatientBodyComponent = ({ patient, layout }) => (
  <div className="body">
    {layout}:{String(patient.meta?.yas ?? '')}
  </div>
);

const patients: ExportPatient[] = [
  {
    id: 'TC-11111',
    name: 'Ayşe Kaya',
    meta: { oda: '2', yatak: 'A', yas: 70 },
    unit: { id: 'u1', name: 'Dahiliye (3. Kat)' },
  },
  { id: 'TC-22222', name: null, meta: { ad: 'Veli Er', oda: '10' }, unit: { id: 'u2', name: 'Kardiyoloji' } },
  { id: 'TC-33333', meta: {}, unit: null },
  { id: 'TC-44444', name: 'Nur Ak', meta: {}, unit: { id: 'u1', name: 'Dahiliye (3. Kat)' } },
];

async function render(notes: Record<string, string> = {}) {
  const root = await renderOffscreen(
    <PrintableReport
      title="Dahiliye Klinik Rapor"
      date="2026-03-01"
      subtitle="Dahiliye + 1 daha • 4 hasta"
      patients={patients}
      notes={notes}
      layout="two-col"
      generatedAt="01.03.2026 09:05"
      Body={Body}
    />,
    instant,
  );
  return { html: root.outerHTML, root: root as HTMLElement };
}

describe('printable report', () => {
  it('keys patients h1.. in report order, groups the list by unit and never writes a patient id', async () => {
    const { html, root } = await render();
    expect(html).not.toContain('TC-');
    expect([...root.querySelectorAll('section.patient')].map((s) => s.id)).toEqual([
      'hasta-h1',
      'hasta-h2',
      'hasta-h3',
      'hasta-h4',
    ]);
    expect([...root.querySelectorAll('.pl-group-head')].map((h) => [h.textContent, h.getAttribute('title')])).toEqual([
      ['Dahiliye (2)', 'Dahiliye (3. Kat)'],
      ['Kardiyoloji (1)', 'Kardiyoloji'],
      ['Birim atanmamış (1)', null],
    ]);
    expect([...root.querySelectorAll('a.pl-link')].map((a) => `${a.getAttribute('href')} ${a.textContent}`)).toEqual([
      '#hasta-h1 Ayşe Kaya2/A',
      '#hasta-h4 Nur Ak',
      '#hasta-h2 Veli Er10',
      '#hasta-h3 Hasta',
    ]);
    expect(root.querySelector('.pl-label')?.textContent).toBe('Hastalar (4)');
    expect(root.querySelector('#patient-list-toggle')).not.toBeNull();
    expect(root.querySelector('.export-foot')?.textContent).toBe('Helvo ile üretildi — 01.03.2026 09:05');
    expect(root.querySelector('#hasta-h1 .body')?.textContent).toBe('two-col:70');
  });

  it('makes the ends of the strip inert and links the neighbours', async () => {
    const { root } = await render();
    const strip = (key: string) => root.querySelector(`#hasta-${key} .patient-strip`)!;
    expect(strip('h1').querySelector('.strip-prev')?.hasAttribute('href')).toBe(false);
    expect(strip('h1').querySelector('.strip-next')?.getAttribute('href')).toBe('#hasta-h2');
    expect(strip('h4').querySelector('.strip-prev')?.getAttribute('href')).toBe('#hasta-h3');
    expect(strip('h4').querySelector('.strip-next')?.classList.contains('inert')).toBe(true);
  });

  it('puts a sanitised note beside the patients that have one', async () => {
    const { root } = await render({ 'TC-22222': '# Plan\n- **Hb** <img src=x onerror=alert(1)>', 'TC-33333': '  ' });
    const notes = [...root.querySelectorAll('aside.doctor-note')];
    expect(notes).toHaveLength(1);
    expect(notes[0].closest('section')?.id).toBe('hasta-h2');
    expect(notes[0].innerHTML).toContain('<h2 class="notes-h">Plan</h2>');
    expect(notes[0].querySelector('img')).toBeNull();
  });

  it('removes the stage also when there is nothing to take', async () => {
    const before = document.body.childElementCount;
    await expect(renderOffscreen(<div />, instant)).rejects.toThrow(TEXT_RENDER_FAILED);
    expect(document.body.childElementCount).toBe(before);
  });
});
