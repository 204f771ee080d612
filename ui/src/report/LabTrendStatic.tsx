// The trend chart panel of the exported page: one static chart per chartable test, drawn in advance, only the
// first shown; the exported page's script switches them by the drop-down (by the chart's number, so no test name
// has to survive as a key), and without the script the page shows them all. Tests with too few values are listed
// but cannot be chosen, as in the viewer. Every element inside the section frame carries the patient key.

import { useMemo } from 'react';
import { mark } from './exportMarks';
import { LabTrendChart, TEXT_NO_CHARTABLE } from './LabTrendChart';
import { SectionFrame } from './SectionFrame';
import { trendTests } from './chart';
import { NoneText } from './Unavailable';
import type { LabResult, Order } from './types';

// The width a static chart is drawn for. It then scales with its box (tools.css caps how far it grows): drawn
// narrow, its labels stay legible on a phone and are not oversized beside a note on a desktop.
export const STATIC_CHART_WIDTH = 440;

export function LabTrendStaticPanel(props: { results: LabResult[]; orders: Order[]; patientKey: string }) {
  const tests = useMemo(() => trendTests(props.results), [props.results]);
  if (props.results.length === 0) return null;
  const key = props.patientKey;
  const data = { 'data-patient': key };
  const chartable = tests.filter((t) => t.chartable);
  return (
    <SectionFrame title="Lab Trend Grafiği" className="trend-static">
      <div {...data} {...mark('trendPanel')}>
        {chartable.length === 0 ? (
          <NoneText text={TEXT_NO_CHARTABLE} data={data} />
        ) : (
          <>
            <label className="trend-static-label" {...data}>
              Tetkik:{' '}
              <select className="trend-static-select" defaultValue="0" {...data} {...mark('trendSelect')}>
                {tests.map((t) => (
                  <option
                    key={t.name}
                    value={t.chartable ? String(chartable.indexOf(t)) : ''}
                    disabled={!t.chartable}
                    title={t.chartable ? undefined : `Yetersiz veri (${t.points.length} ölçüm — en az 3 gerekiyor)`}
                    {...data}
                  >
                    {t.chartable ? t.name : `${t.name} · veri yok`}
                  </option>
                ))}
              </select>
            </label>
            {chartable.map((t, i) => (
              <div
                key={t.name}
                className="trend-static-chart"
                hidden={i !== 0}
                {...data}
                {...mark('trendChart', String(i))}
              >
                <LabTrendChart
                  results={props.results}
                  orders={props.orders}
                  initialTest={t.name}
                  mode="static"
                  bare
                  patientKey={key}
                  width={STATIC_CHART_WIDTH}
                />
              </div>
            ))}
          </>
        )}
      </div>
    </SectionFrame>
  );
}
