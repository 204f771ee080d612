// Choosing one unit of the run's patients; shown only when there are at least two.

import { useMemo, useState } from 'react';
import { patientCount, unitChoices } from '../load';
import type { FilterContext } from '../viewerTypes';

export function UnitFilter({ ctx }: { ctx: FilterContext }) {
  const choices = useMemo(() => unitChoices(ctx.run.patients), [ctx.run]);
  const [chosen, setChosen] = useState<string | null>(null);
  if (choices.length < 2) return null;
  const choose = (key: string | null) => {
    setChosen(key);
    ctx.setFilter(key === null ? null : (p) => (p.unit?.id ?? p.unit?.name) === key);
  };
  return (
    <div className="report-units" role="group" aria-label="Birim">
      <button
        type="button"
        className={chosen === null ? 'report-unit on' : 'report-unit'}
        aria-pressed={chosen === null}
        onClick={() => choose(null)}
      >
        Tümü <span className="report-unit-count">{patientCount(ctx.run)}</span>
      </button>
      {choices.map((c) => (
        <button
          key={c.key}
          type="button"
          className={chosen === c.key ? 'report-unit on' : 'report-unit'}
          aria-pressed={chosen === c.key}
          title={c.fullName}
          onClick={() => choose(c.key)}
        >
          {c.label} <span className="report-unit-count">{c.count}</span>
        </button>
      ))}
    </div>
  );
}
