// The trend chart panel of the exported page: one static chart per test, drawn in advance, only the first shown;
// the exported page's script switches them by the drop-down. Every element carries the patient key.

import { useMemo } from 'react';
import { LabTrendChart } from './LabTrendChart';
import { trendTests } from './chart';
import type { LabResult, Order } from './types';

export function LabTrendStaticPanel(props: {
  results: LabResult[];
  orders: Order[];
  patientKey: string;
  width?: number;
}) {
  const names = useMemo(() => trendTests(props.results).map((t) => t.name), [props.results]);
  if (props.results.length === 0) return null;
  const key = props.patientKey;
  return (
    <section className="report-section trend-static" data-patient={key}>
      <h3 data-patient={key}>Lab Trend Grafiği</h3>
      <label data-patient={key}>
        Tetkik:{' '}
        <select className="trend-static-select" data-patient={key} defaultValue={names[0]}>
          {names.map((n) => (
            <option key={n} value={n} data-patient={key}>
              {n}
            </option>
          ))}
        </select>
      </label>
      {names.map((n, i) => (
        <div key={n} className="trend-static-chart" data-patient={key} data-test={n} hidden={i !== 0}>
          <LabTrendChart
            results={props.results}
            orders={props.orders}
            initialTest={n}
            mode="static"
            bare
            patientKey={key}
            width={props.width}
          />
        </div>
      ))}
    </section>
  );
}
