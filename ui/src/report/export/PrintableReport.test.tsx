import { useEffect, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { usePendingPart } from '../../core/completion';
import { lazyPart } from '../../core/lazyPart';
import { renderOffscreen, TEXT_RENDER_FAILED, TEXT_RENDER_INCOMPLETE } from './offscreen';
import { PrintableReport, type PatientBodyComponent } from './PrintableReport';
import type { ExportPatient } from './types';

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

const PROPS = {
  title: 'Dahiliye Klinik Rapor',
  date: '2026-03-01',
  subtitle: 'Dahiliye + 1 daha • 4 hasta',
  patients,
  notes: {},
  layout: 'two-col',
  generatedAt: '01.03.2026 09:05',
  Body,
};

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

  it('takes the copy once every part is drawn, however long drawing takes, and fails when a part never is', async () => {
    // a part drawn half a second late (a slow machine's deferred cards), and one that hands over to another
    function Late({ ms, children }: { ms: number; children: React.ReactNode }) {
      const [ready, setReady] = useState(false);
      usePendingPart(!ready);
      useEffect(() => {
        const t = setTimeout(() => setReady(true), ms);
        return () => clearTimeout(t);
      }, [ms]);
      return ready ? <>{children}</> : <div aria-busy="true" />;
    }
    const Chained: PatientBodyComponent = ({ patient }) => (
      <Late ms={500}>
        <Late ms={100}>
          <p className="drawn">{patient.id}</p>
        </Late>
      </Late>
    );
    const stage = () => document.body.childElementCount;
    const before = stage();
    const root = await renderOffscreen(<PrintableReport {...PROPS} patients={patients.slice(0, 2)} Body={Chained} />);
    expect([...root.querySelectorAll('.drawn')].map((p) => p.textContent)).toEqual(['TC-11111', 'TC-22222']);
    expect(root.querySelector('[aria-busy="true"]')).toBeNull();

    const Never: PatientBodyComponent = () => <Late ms={1e9}>x</Late>;
    await expect(renderOffscreen(<PrintableReport {...PROPS} Body={Never} />, undefined, 300)).rejects.toThrow(
      TEXT_RENDER_INCOMPLETE,
    );

    // a part that waits for ever without a boundary of its own (the step is never committed) fails as well
    const Forever: PatientBodyComponent = () => {
      throw new Promise(() => undefined);
    };
    await expect(renderOffscreen(<PrintableReport {...PROPS} Body={Forever} />, undefined, 300)).rejects.toThrow(
      TEXT_RENDER_INCOMPLETE,
    );

    // code that cannot be loaded fails the copy at once (a stalled part would wait for ever here)
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const Missing = lazyPart<object>(() => Promise.reject(new Error('yok')));
    await expect(
      renderOffscreen(<PrintableReport {...PROPS} Body={() => <Missing />} />, undefined, Infinity),
    ).rejects.toThrow(TEXT_RENDER_INCOMPLETE);
    vi.restoreAllMocks();
    expect(stage()).toBe(before);
  });

  it('draws a long report a few patients at a time, saying how far it has come, and stops when cancelled', async () => {
    const ward: ExportPatient[] = Array.from({ length: 30 }, (_, i) => ({ id: `W${i}`, meta: { yas: i } }));
    // each patient takes 60 ms to draw on this clock: four fit in a step
    let clock = 0;
    const Slow: PatientBodyComponent = ({ patient }) => {
      clock += 60;
      return <p className="drawn">{String(patient.meta?.yas)}</p>;
    };
    const between: number[] = [];
    const waits = {
      frame: async () => undefined,
      task: async () => void between.push(clock),
      now: () => clock,
    };
    const seen: number[] = [];
    const make = (drawn: number) => <PrintableReport {...PROPS} patients={ward} Body={Slow} drawn={drawn} />;
    const root = await renderOffscreen({ make, total: 30, onProgress: (d) => seen.push(d) }, waits);
    expect(root.querySelectorAll('.drawn')).toHaveLength(30);
    expect(seen[0]).toBe(1);
    expect(seen.at(-1)).toBe(30);
    // each step draws only its new patients, no more than fit in a step's time, and the window gets its turn
    expect(Math.max(...seen.slice(1).map((d, i) => d - seen[i]))).toBeLessThanOrEqual(4);
    expect(between.length).toBe(seen.length - 1);
    expect(clock).toBe(30 * 60);

    const before = document.body.childElementCount;
    const controller = new AbortController();
    const cancelling = renderOffscreen(
      { make, total: 30, signal: controller.signal, onProgress: (d) => d >= 5 && controller.abort() },
      waits,
    );
    await expect(cancelling).rejects.toThrow(expect.objectContaining({ name: 'AbortError' }));
    expect(document.body.childElementCount).toBe(before);
  });

  it('removes the stage also when there is nothing to take', async () => {
    const before = document.body.childElementCount;
    await expect(renderOffscreen(<div />)).rejects.toThrow(TEXT_RENDER_FAILED);
    expect(document.body.childElementCount).toBe(before);
  });
});
