// `LabTrendChart`: one laboratory test over time against its range, drawn as plain SVG, with the orders below it
// as bars ending at the latest measurement. Interactive in the viewer (test picker, hover, drug choice); static
// in the export, where every element carries the patient key and the bars carry their data as attributes.

import { useEffect, useId, useMemo, useRef, useState, type ReactNode } from 'react';
import { usePendingPart } from '../core/completion';
import { useStore } from '../core/store';
import { formatLongDateTime, formatShortDate } from './dates';
import {
  BAR_COLOURS,
  CHART,
  HOVER_BOX,
  TIMELINE,
  type DrugBar,
  type TrendTest,
  barHoverText,
  chartFrame,
  drugBars,
  drugList,
  hoverBoxAt,
  hoverStrips,
  initialTest,
  isDrugVisible,
  pointClass,
  pointText,
  tickLabels,
  timelineHeight,
  trendArrow,
  trendTests,
  xLabelIndices,
  yScale,
  yTicks,
} from './chart';
import { ganttDrugChoice, toggleGanttDrug } from './drugChoice';
import { mark } from './exportMarks';
import { SectionFrame } from './SectionFrame';
import { normalizeResultText } from './text';
import { NoneText } from './Unavailable';
import type { LabResult, Order } from './types';

export const TEXT_NO_CHARTABLE = 'Bu hastanın grafiklenebilir lab değeri yok (en az 3 ölçüm gerekli).';
export const TEXT_NO_DRUG_SHOWN = "Gantt'ta gösterilecek ilaç seçili değil — sağ üstteki ⚙ İlaçlar'dan ekleyin.";

export interface LabTrendChartProps {
  results: LabResult[];
  orders: Order[];
  initialTest?: string;
  mode?: 'interactive' | 'static';
  // Without the section frame (the export's panel draws its own).
  bare?: boolean;
  // Static mode: written on every element as data-patient.
  patientKey?: string;
  // The width to draw for: the interactive chart measures its container; a static chart is drawn for this width
  // (default 800 px) and then scales with its box.
  width?: number;
}

// The width of a box, as it is laid out and whenever it changes (`fixed`: that width, not measured).
function useWidth(ref: React.RefObject<HTMLDivElement | null>, fixed?: number): number {
  const [width, setWidth] = useState(fixed ?? CHART.width);
  const [measured, setMeasured] = useState(false);
  usePendingPart(fixed === undefined && !measured && typeof ResizeObserver !== 'undefined');
  useEffect(() => {
    const el = ref.current;
    if (fixed !== undefined || !el || typeof ResizeObserver === 'undefined') return;
    // The observer reports the size once layout has run, so showing a report forces no extra layout here.
    const ro = new ResizeObserver((entries) => {
      const w = Math.round(entries[entries.length - 1].contentRect.width);
      if (w > 0) setWidth(w);
      setMeasured(true);
    });
    ro.observe(el);
    return () => ro.disconnect();
  }, [ref, fixed]);
  return fixed ?? width;
}

export function LabTrendChart(props: LabTrendChartProps) {
  const tests = useMemo(() => trendTests(props.results), [props.results]);
  const body = <TrendBody {...props} tests={tests} />;
  if (props.bare) return body;
  return <SectionFrame title="Lab Trend Grafiği">{body}</SectionFrame>;
}

function TrendBody(props: LabTrendChartProps & { tests: TrendTest[] }) {
  const { tests } = props;
  const isStatic = props.mode === 'static';
  const data: Data = isStatic && props.patientKey !== undefined ? { 'data-patient': props.patientKey } : {};
  const [chosen, setChosen] = useState<string | undefined>(props.initialTest);
  const test = initialTest(tests, chosen);
  if (!test) return <NoneText text={TEXT_NO_CHARTABLE} data={data} />;
  return (
    <div className="trend" {...data}>
      <TrendHeader test={test} tests={tests} onPick={setChosen} isStatic={isStatic} data={data} />
      <TrendPlot
        key={test.name}
        test={test}
        orders={props.orders}
        isStatic={isStatic}
        data={data}
        width={props.width}
      />
    </div>
  );
}

type Data = Record<string, string>;

function useClickOutside(open: boolean, close: () => void): React.RefObject<HTMLDivElement | null> {
  const ref = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) close();
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open, close]);
  return ref;
}

function TrendHeader(props: {
  test: TrendTest;
  tests: TrendTest[];
  onPick(name: string): void;
  isStatic: boolean;
  data: Data;
}) {
  const { test, tests, data } = props;
  const [open, setOpen] = useState(false);
  const ref = useClickOutside(open, () => setOpen(false));
  const range = test.lab.referansAralik;
  const latest = normalizeResultText(test.lab.sonuc);
  return (
    <div className="trend-head" {...data}>
      {props.isStatic ? (
        <strong {...data}>{test.name}</strong>
      ) : (
        <div className="trend-picker" ref={ref}>
          <button type="button" className="btn trend-picker-btn" aria-expanded={open} onClick={() => setOpen(!open)}>
            {test.name} ▾
          </button>
          {open && (
            <ul className="trend-menu" role="listbox" aria-label="Tetkik">
              {tests.map((t) => (
                <li key={t.name}>
                  <button
                    type="button"
                    role="option"
                    aria-selected={t === test}
                    disabled={!t.chartable}
                    title={t.chartable ? undefined : `Yetersiz veri (${t.points.length} ölçüm — en az 3 gerekiyor)`}
                    onClick={() => {
                      props.onPick(t.name);
                      setOpen(false);
                    }}
                  >
                    <span>{t.name}</span>
                    <span className="muted">
                      {normalizeResultText(t.lab.sonuc)}
                      {!t.chartable && ' · veri yok'}
                    </span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
      {range && (
        <span className="muted" {...data}>
          Ref: {range}
        </span>
      )}
      <span className="trend-latest" {...data}>
        {latest}
        {test.lab.birim ? ` ${test.lab.birim}` : ''}{' '}
        <span aria-label="eğilim" {...data}>
          {trendArrow(test.points)}
        </span>
      </span>
    </div>
  );
}

function TrendPlot(props: { test: TrendTest; orders: Order[]; isStatic: boolean; data: Data; width?: number }) {
  const { test, isStatic, data } = props;
  const wrap = useRef<HTMLDivElement | null>(null);
  const width = useWidth(wrap, isStatic ? (props.width ?? CHART.width) : props.width);
  const [hover, setHover] = useState<number | null>(null);
  const range = test.range;
  const pts = test.points;
  const scale = yScale(
    pts.map((p) => p.value),
    range,
  );
  const frame = chartFrame(pts, scale, width);
  const xs = pts.map((p) => frame.x(p.time));
  const ys = pts.map((p) => frame.y(p.value));
  const ticks = yTicks(scale);
  const tickTexts = tickLabels(ticks);
  const labels = xLabelIndices(pts.length);
  const line = xs.map((x, i) => `${i === 0 ? 'M' : 'L'}${x.toFixed(1)},${ys[i].toFixed(1)}`).join('');
  const area = `${line}L${xs[xs.length - 1].toFixed(1)},${frame.plotBottom}L${xs[0].toFixed(1)},${frame.plotBottom}Z`;
  const strips = hoverStrips(xs, frame);
  const cls = (p: TrendTest['points'][number]) => pointClass(p, range);

  return (
    <div ref={wrap} className="trend-plot" {...data}>
      <svg
        {...fluidSize(isStatic, width, CHART.height)}
        viewBox={`0 0 ${width} ${CHART.height}`}
        role="img"
        aria-label={`${test.name} grafiği`}
        className={isStatic ? 'trend-svg trend-fluid' : 'trend-svg'}
        {...data}
      >
        {ticks.map((t, i) => (
          <g key={t} {...data}>
            <line
              className="trend-grid"
              x1={frame.plotLeft}
              x2={frame.plotRight}
              y1={frame.y(t)}
              y2={frame.y(t)}
              {...data}
            />
            <text className="trend-tick" x={frame.plotLeft - 6} y={frame.y(t) + 4} textAnchor="end" {...data}>
              {tickTexts[i]}
            </text>
          </g>
        ))}
        {range?.low != null && range.high != null && (
          <rect
            className="trend-band"
            x={frame.plotLeft}
            width={frame.plotRight - frame.plotLeft}
            y={frame.y(range.high)}
            height={Math.max(0, frame.y(range.low) - frame.y(range.high))}
            {...data}
          />
        )}
        {[range?.high, range?.low].map((b, i) =>
          b == null ? null : (
            <line
              key={i}
              className="trend-bound"
              x1={frame.plotLeft}
              x2={frame.plotRight}
              y1={frame.y(b)}
              y2={frame.y(b)}
              strokeDasharray="4 3"
              {...data}
            />
          ),
        )}
        <path className="trend-area" d={area} {...data} />
        <path className="trend-line" d={line} fill="none" {...data} />
        {pts.map((p, i) => (
          <g key={i} {...data}>
            {p.today && <circle className={`trend-halo trend-${cls(p)}`} cx={xs[i]} cy={ys[i]} r={9} {...data} />}
            <circle
              className={`trend-point trend-${cls(p)}${p.bound ? ' trend-beyond' : ''}`}
              cx={xs[i]}
              cy={ys[i]}
              r={p.today ? 5 : 3.5}
              {...data}
            />
            {p.bound && (
              <text
                className={`trend-beyond-label trend-${cls(p)}`}
                x={xs[i]}
                y={p.bound === '>' ? Math.max(ys[i] - (p.today ? 13 : 8), 10) : ys[i] + (p.today ? 22 : 17)}
                textAnchor={i === pts.length - 1 && pts.length > 1 ? 'end' : i === 0 ? 'start' : 'middle'}
                {...data}
              >
                {pointText(p)}
              </text>
            )}
          </g>
        ))}
        {labels.map((i) => (
          <text
            key={i}
            className="trend-tick"
            x={xs[i]}
            y={CHART.height - 8}
            textAnchor={i === pts.length - 1 && pts.length > 1 ? 'end' : 'middle'}
            {...data}
          >
            {formatShortDate(pts[i].tarih)}
          </text>
        ))}
        {!isStatic && (
          <g className="trend-hover">
            {strips.map((s, i) => (
              <rect
                key={i}
                data-testid="trend-strip"
                x={s.from}
                width={Math.max(0, s.to - s.from)}
                y={frame.plotTop}
                height={frame.plotBottom - frame.plotTop}
                fill="transparent"
                onMouseEnter={() => setHover(i)}
                onMouseLeave={() => setHover((h) => (h === i ? null : h))}
              />
            ))}
            {hover !== null && pts[hover] && (
              <HoverBox
                x={xs[hover]}
                y={ys[hover]}
                width={width}
                frame={frame}
                point={pts[hover]}
                birim={test.lab.birim}
              />
            )}
          </g>
        )}
      </svg>
      <DrugTimeline orders={props.orders} test={test} width={width} isStatic={isStatic} data={data} />
    </div>
  );
}

// A static drawing fills its box's width and keeps its proportions (its box may be a phone's or a page beside a
// note); the interactive one is drawn for the width it measured.
function fluidSize(isStatic: boolean, width: number, height: number): { width: number | string; height?: number } {
  return isStatic ? { width: '100%' } : { width, height };
}

function HoverBox(props: {
  x: number;
  y: number;
  width: number;
  frame: ReturnType<typeof chartFrame>;
  point: TrendTest['points'][number];
  birim?: string;
}) {
  const at = hoverBoxAt(props.x, props.y, props.width);
  return (
    <g pointerEvents="none" data-testid="trend-hover">
      <line
        className="trend-cursor"
        x1={props.x}
        x2={props.x}
        y1={props.frame.plotTop}
        y2={props.frame.plotBottom}
        strokeDasharray="3 3"
      />
      <rect className="trend-box" x={at.x} y={at.y} width={HOVER_BOX.width} height={HOVER_BOX.height} rx={4} />
      <text className="trend-box-value" x={at.x + 8} y={at.y + 15}>
        {pointText(props.point)}
        {props.birim ? ` ${props.birim}` : ''}
      </text>
      <text className="trend-box-date" x={at.x + 8} y={at.y + 29}>
        {formatLongDateTime(props.point.tarih)}
      </text>
    </g>
  );
}

function barShape(bar: DrugBar, y: number): string {
  const h = TIMELINE.rowHeight;
  const r = bar.x + bar.width;
  if (!bar.beforeChart) return `M${bar.x},${y}H${r}V${y + h}H${bar.x}Z`;
  // zigzag left edge: the drug started before the chart's first point
  const z = 3;
  const steps = 4;
  let d = `M${bar.x},${y}H${r}V${y + h}H${bar.x}`;
  for (let i = steps - 1; i >= 0; i--) {
    const yy = y + (i * h) / steps;
    d += `L${bar.x + (i % 2 === 0 ? z : 0)},${yy + h / steps / 2}L${bar.x},${yy}`;
  }
  return `${d}Z`;
}

function DrugTimeline(props: { orders: Order[]; test: TrendTest; width: number; isStatic: boolean; data: Data }) {
  const { isStatic, data } = props;
  const choice = useStore(ganttDrugChoice, (s) => s);
  const [hoverBar, setHoverBar] = useState<DrugBar | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const menuRef = useClickOutside(menuOpen, () => setMenuOpen(false));
  const clipId = useId().replace(/:/g, '');
  const frame = chartFrame(props.test.points, { bottom: 0, top: 1 }, props.width);
  const bars = drugBars(props.orders, props.test.points, frame);
  const visible = bars.filter((b) => isDrugVisible(choice, b.key, b.antibiotic));
  const drawn = visible.slice(0, TIMELINE.maxRows);
  const more = visible.length - drawn.length;
  const keys = drugList(props.orders);
  const totalKeys = keys.antibiotics.length + keys.others.length;
  const visibleKeys = [...keys.antibiotics, ...keys.others].filter((k) =>
    isDrugVisible(choice, k.key, k.antibiotic),
  ).length;

  if (isStatic && drawn.length === 0) return null;
  if (!isStatic && bars.length === 0) return null;

  let hoverText: ReactNode = null;
  if (hoverBar) hoverText = <span className="trend-bar-info">{barHoverText(hoverBar)}</span>;

  const menu = (
    <div className="trend-drugs" ref={menuRef}>
      <button
        type="button"
        className="btn btn-quiet"
        title="Gantt'ta gösterilecek ilaçları seç (tercih kaydedilir)"
        aria-expanded={menuOpen}
        onClick={() => setMenuOpen(!menuOpen)}
      >
        ⚙ İlaçlar ({visibleKeys}/{totalKeys})
      </button>
      {menuOpen && (
        <div className="trend-menu trend-drug-menu" role="menu">
          {totalKeys === 0 && <p className="muted">Order yok.</p>}
          {(
            [
              ['Antibiyotikler', keys.antibiotics],
              ["Diğer order'lar", keys.others],
            ] as const
          ).map(([title, entries]) =>
            entries.length === 0 ? null : (
              <div key={title}>
                <p className="trend-menu-title">{title}</p>
                {entries.map((e) => {
                  const on = isDrugVisible(choice, e.key, e.antibiotic);
                  return (
                    <button
                      key={e.key}
                      type="button"
                      role="menuitemcheckbox"
                      aria-checked={on}
                      onClick={() => toggleGanttDrug(e.key, e.antibiotic)}
                    >
                      <span className="trend-check">{on ? '✓' : ''}</span>
                      {e.label}
                      {e.count > 1 && <span className="muted"> ×{e.count}</span>}
                    </button>
                  );
                })}
              </div>
            ),
          )}
        </div>
      )}
    </div>
  );

  const height = timelineHeight(drawn.length);
  return (
    <div className="trend-timeline" {...data} {...(isStatic ? mark('timeline') : {})}>
      <div className="trend-timeline-head" {...data}>
        <span className="muted" {...data} {...(isStatic ? mark('timelineLabel') : {})}>
          İlaçlar
        </span>
        {more > 0 && (
          <span className="muted" {...data} {...(isStatic ? mark('timelineLabel') : {})}>
            +{more} fazla
          </span>
        )}
        {!isStatic && hoverText}
        {!isStatic && menu}
        {isStatic && <span className="trend-bar-info" hidden {...data} {...mark('timelineInfo')} />}
      </div>
      {drawn.length === 0 ? (
        <p className="muted report-empty">{TEXT_NO_DRUG_SHOWN}</p>
      ) : (
        <svg
          {...fluidSize(isStatic, props.width, height)}
          viewBox={`0 0 ${props.width} ${height}`}
          className={isStatic ? 'trend-bars trend-fluid' : 'trend-bars'}
          {...data}
        >
          {drawn.map((b, row) => {
            const y = TIMELINE.pad + row * (TIMELINE.rowHeight + TIMELINE.rowGap);
            const id = `${clipId}-${row}`;
            const barData = isStatic
              ? {
                  ...mark('timelineBar', barHoverText(b)),
                  'data-generic': b.generic ?? '',
                  'data-drug': b.ilacAdi,
                  'data-doz': b.doz,
                  'data-days': String(b.days),
                  'data-before': b.beforeChart ? '1' : '0',
                }
              : {};
            return (
              <g
                key={b.index}
                className="trend-bar"
                onMouseEnter={isStatic ? undefined : () => setHoverBar(b)}
                onMouseLeave={isStatic ? undefined : () => setHoverBar(null)}
                {...data}
                {...barData}
              >
                <clipPath id={id} {...data}>
                  <rect x={b.x} y={y} width={b.width} height={TIMELINE.rowHeight} {...data} />
                </clipPath>
                <path d={barShape(b, y)} fill={BAR_COLOURS[row % BAR_COLOURS.length]} {...data} />
                <text
                  x={b.x + (b.beforeChart ? 7 : 4)}
                  y={y + 12}
                  className="trend-bar-label"
                  clipPath={`url(#${id})`}
                  {...data}
                >
                  {b.shortName}
                </text>
              </g>
            );
          })}
        </svg>
      )}
    </div>
  );
}
