// One automation's card: its header with the run controls, the details, the results of the last run, progress and
// log while a run is on, and the dialogs for settings, stopping, resetting and the observation output. The run
// itself is kept by the card's controller (cardRun.ts); the card only draws it.

import { memo, useDeferredValue, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { readSetting, useStore, writeSetting } from '../core/store';
import { storageKeys } from '../core/storageKeys';
import { ModalDialog } from '../frame/ModalDialog';
import { openReportWindow } from '../host/windows';
import { engineStore } from '../startup/engine';
import { createCardRun, isResumable, TEXT_NEEDS_UNIT, type CardRun, type LogRecord } from './cardRun';
import { ObservationDialog } from './ObservationDialog';
import { SettingsDialog } from './SettingsDialog';
import {
  checkpointLabel,
  fieldsOf,
  fieldSummary,
  fileCountText,
  needsUnit,
  parseConfig,
  parseDisplay,
  recentRuns,
  runDuration,
  runStatusMark,
  shortDateTime,
  shortUnitName,
  unitFieldKey,
  chosenUnits,
  type AutomationInfo,
  type ConfigValues,
  type DisplayChoices,
} from './rules';

export interface RunCardProps {
  automation: AutomationInfo;
  ordering: boolean;
  first: boolean;
  last: boolean;
  onUp: () => void;
  onDown: () => void;
}

function useConfig(a: AutomationInfo) {
  const key = storageKeys.automationConfig(a.id);
  const [config, setConfig] = useState<ConfigValues>(() => parseConfig(readSetting(key), a));
  const ref = useRef(config);
  ref.current = config;
  const change = (next: ConfigValues) => {
    setConfig(next);
    ref.current = next;
    writeSetting(key, JSON.stringify(next));
  };
  return { config, change, current: () => ref.current };
}

function useDisplay(id: string) {
  const key = storageKeys.automationDisplay(id);
  const [display, setDisplay] = useState<DisplayChoices>(() => parseDisplay(readSetting(key)));
  const change = (next: DisplayChoices) => {
    const clean: DisplayChoices = {};
    if (next.name) clean.name = next.name;
    if (next.color) clean.color = next.color;
    setDisplay(clean);
    writeSetting(key, JSON.stringify(clean));
  };
  return { display, change };
}

export function RunCard(props: RunCardProps) {
  const { automation: a } = props;
  const cfg = useConfig(a);
  const disp = useDisplay(a.id);
  const [run] = useState<CardRun>(() => createCardRun(a, { config: cfg.current }));
  const s = useStore(run.store, (x) => x);
  const ready = useStore(engineStore, (x) => x.sidecarReady);
  const [expanded, setExpanded] = useState(false);
  const [resetOpen, setResetOpen] = useState(false);
  const [observationOpen, setObservationOpen] = useState(false);

  useEffect(() => {
    void run.refreshInfo();
    return () => run.dispose();
  }, [run]);

  const title = disp.display.name ?? a.name;
  const resumable = isResumable(s, a.id);
  const missingUnit = needsUnit(a, cfg.config);
  const unitKey = unitFieldKey(a);
  const running = s.state === 'running';
  const finished = s.state === 'completed' || s.state === 'failed' || s.state === 'cancelled';

  return (
    <article
      className={`run-card state-${s.state}`}
      aria-label={title}
      style={disp.display.color ? { borderLeft: `3px solid ${disp.display.color}` } : undefined}
    >
      <div className="run-card-head">
        {props.ordering && (
          <span className="order-buttons">
            <button
              type="button"
              className="icon-btn"
              title="Yukarı taşı"
              aria-label="Yukarı taşı"
              disabled={props.first}
              onClick={props.onUp}
            >
              ▲
            </button>
            <button
              type="button"
              className="icon-btn"
              title="Aşağı taşı"
              aria-label="Aşağı taşı"
              disabled={props.last}
              onClick={props.onDown}
            >
              ▼
            </button>
          </span>
        )}
        <StatusMark state={s.state} />
        <button type="button" className="card-title" aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
          <strong>{title}</strong>
          {a.version && <span className="muted version">v{a.version}</span>}
          <span className={`chevron${expanded ? ' open' : ''}`} aria-hidden="true">
            ›
          </span>
          {!expanded && a.description && <span className="muted card-desc">{a.description}</span>}
        </button>
        {unitKey && <UnitSummary value={cfg.config[unitKey]} />}
        {!props.ordering && (
          <span className="card-buttons">
            {s.state === 'idle' && (
              <button type="button" className="btn btn-quiet" onClick={() => run.setSettingsOpen(true)}>
                Ayarlar
              </button>
            )}
            {resumable && (
              <>
                <button
                  type="button"
                  className="btn"
                  title="Yarım kalan koşunun kaydını siler, sonraki çalıştırma baştan başlar"
                  onClick={() => setResetOpen(true)}
                >
                  Sıfırla
                </button>
                <button
                  type="button"
                  className="btn btn-primary"
                  title="Yarım kalan koşu kaldığı yerden sürer"
                  disabled={!ready || missingUnit}
                  onClick={() => void run.resumeRun()}
                >
                  Kaldığı yerden devam et
                </button>
              </>
            )}
            {s.state === 'idle' && !resumable && (
              <button
                type="button"
                className="btn btn-primary"
                title={
                  missingUnit
                    ? 'Çalıştırmadan önce en az bir birim seçin (ayarlar).'
                    : ready
                      ? 'Otomasyonu çalıştır'
                      : 'Sidecar bağlantısı bekleniyor...'
                }
                disabled={!ready || missingUnit}
                onClick={() => void run.start()}
              >
                Çalıştır
              </button>
            )}
            {running &&
              (s.stopAsked ? (
                <span className="confirm-inline" role="group" aria-label="Emin misiniz?">
                  Emin misiniz?
                  <button type="button" className="btn btn-danger" onClick={() => void run.confirmStop()}>
                    Evet
                  </button>
                  <button type="button" className="btn btn-quiet" onClick={run.dismissStop}>
                    Hayır
                  </button>
                </span>
              ) : (
                <button type="button" className="btn" onClick={run.askStop}>
                  Durdur
                </button>
              ))}
            {finished && !resumable && (
              <button type="button" className="btn" onClick={run.resetFinished}>
                Sıfırla
              </button>
            )}
          </span>
        )}
      </div>

      {resumable && (
        <p className="resume-line">
          Yarım kalan koşu var
          {shortDateTime(s.resume?.updatedAt) ? ` (son kayıt ${shortDateTime(s.resume?.updatedAt)})` : ''}. Kaldığı
          yerden devam edebilir ya da sıfırlayıp baştan başlatabilirsiniz.
        </p>
      )}
      {s.cardMessage && <p className="card-message">{s.cardMessage}</p>}

      {expanded && <Details automation={a} config={cfg.config} />}

      <Results run={run} title={title} onShowObservation={() => setObservationOpen(true)} />

      {s.state !== 'idle' && <ProgressArea run={run} />}

      <RecentRuns run={run} automationId={a.id} />

      <SettingsDialog
        open={s.settingsOpen}
        automation={a}
        config={cfg.config}
        onConfig={cfg.change}
        display={disp.display}
        onDisplay={disp.change}
        onClose={() => run.setSettingsOpen(false)}
      />
      <ResetDialog open={resetOpen} run={run} onClose={() => setResetOpen(false)} />
      {s.observation && (
        <ObservationDialog
          open={observationOpen}
          observation={s.observation}
          title={title}
          onClose={() => setObservationOpen(false)}
        />
      )}
    </article>
  );
}

const MARKS: Record<string, { tone: string; title: string }> = {
  idle: { tone: 'grey', title: 'Henüz çalıştırılmadı' },
  completed: { tone: 'green', title: 'Son çalıştırma başarılı' },
  failed: { tone: 'red', title: 'Son çalıştırma başarısız' },
  cancelled: { tone: 'red', title: 'Son çalıştırma iptal edildi' },
};

function StatusMark({ state }: { state: string }) {
  if (state === 'running') {
    return <span className="spinner" role="img" aria-label="Çalışıyor" title="Çalışıyor" />;
  }
  const m = MARKS[state] ?? MARKS.idle;
  return <span className={`status-dot dot-${m.tone}`} role="img" aria-label={m.title} title={m.title} />;
}

function UnitSummary({ value }: { value: unknown }) {
  const units = chosenUnits(value);
  if (units.length === 0) {
    return (
      <span className="unit-summary warn" title={TEXT_NEEDS_UNIT}>
        ⚠ Birim seçilmedi — ayarlardan birim seçin
      </span>
    );
  }
  const rest = units.slice(2);
  return (
    <span className="unit-summary">
      {units.slice(0, 2).map((u) => (
        <span key={u.id} className="unit-tag" title={u.adi}>
          {shortUnitName(u.adi)}
        </span>
      ))}
      {rest.length > 0 && (
        <span className="unit-tag more" title={rest.map((u) => u.adi).join(', ')}>
          +{rest.length} daha
        </span>
      )}
    </span>
  );
}

function Details({ automation: a, config }: { automation: AutomationInfo; config: ConfigValues }) {
  const fields = fieldsOf(a);
  return (
    <div className="card-details">
      {a.description && <p>{a.description}</p>}
      {a.guide && <p className="guide">{a.guide}</p>}
      {fields.length > 0 && (
        <div className="settings-summary">
          <h3>Ayarlar</h3>
          <dl>
            {fields.map(([key, f]) => (
              <div key={key} className="summary-row">
                <dt>{f.label ?? key}</dt>
                <dd>{fieldSummary(f, config[key])}</dd>
              </div>
            ))}
          </dl>
        </div>
      )}
    </div>
  );
}

function Results({ run, title, onShowObservation }: { run: CardRun; title: string; onShowObservation: () => void }) {
  const s = useStore(run.store, (x) => x);
  const o = s.observation;
  return (
    <>
      {s.state === 'completed' && s.storageRunId && (
        <div className="result-line">
          <span>Rapor hazır.</span>
          <button
            type="button"
            className="btn btn-primary"
            onClick={() =>
              void openReportWindow(s.storageRunId!, { name: title, date: shortDateTime(s.finishedAt) }).catch(
                () => undefined,
              )
            }
          >
            Raporu aç
          </button>
        </div>
      )}
      {s.state === 'completed' && s.output && (
        <div className="result-line">
          <span>{s.output.fileCount} dosya üretildi.</span>
          <button
            type="button"
            className="btn"
            onClick={() => void run.openPath(s.output!.dir, 'Çıktı klasörü açılamadı: ', 'error')}
          >
            Çıktıları aç
          </button>
        </div>
      )}
      {s.state !== 'running' && o && (
        <div className="result-line">
          <span>
            {o.findings.length > 0
              ? 'Gözlem çıktısı hazır. Hasta verisine benzeyen alan var, göndermeden önce bakın.'
              : 'Gözlem çıktısı hazır.'}
          </span>
          <button
            type="button"
            className="btn"
            onClick={onShowObservation}
            aria-label={`Gözlem çıktısını göster — ${title}`}
          >
            Gözlem çıktısını göster
          </button>
          <button
            type="button"
            className="btn btn-quiet"
            onClick={() => void run.openPath(o.sendDir, 'Gözlem klasörü açılamadı: ', 'error')}
          >
            Klasörü aç
          </button>
        </div>
      )}
      {s.notice && (
        <div className="card-notice" role="status">
          <span>{s.notice}</span>
          <button type="button" className="icon-btn" aria-label="Kapat" title="Kapat" onClick={run.dismissNotice}>
            ✕
          </button>
        </div>
      )}
    </>
  );
}

function readShowDebug(): boolean {
  return readSetting(storageKeys.showDebugLogs) === '1';
}

function ProgressArea({ run }: { run: CardRun }) {
  const percent = useStore(run.store, (x) => x.percent);
  const message = useStore(run.store, (x) => x.message);
  const lastLog = useStore(run.store, (x) => x.lastLog);
  const error = useStore(run.store, (x) => x.error);
  const pct = Math.max(0, Math.min(100, Math.round(percent)));
  return (
    <div className="progress-area">
      <div className="progress-row">
        <div className="progress-bar" role="progressbar" aria-valuenow={pct} aria-valuemin={0} aria-valuemax={100}>
          <span style={{ width: `${pct}%` }} />
        </div>
        <span className="progress-percent">%{pct}</span>
      </div>
      {message && <p className="progress-message">{message}</p>}
      {lastLog && <p className="muted last-log">{lastLog.message}</p>}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <LogBox run={run} />
    </div>
  );
}

const timeFormat = new Intl.DateTimeFormat('tr-TR', { hour: '2-digit', minute: '2-digit', second: '2-digit' });

function logTime(ts: string | undefined): string {
  if (!ts) return '';
  const d = new Date(ts);
  return Number.isNaN(d.getTime()) ? '' : timeFormat.format(d);
}

const LogLine = memo(function LogLine({ record, withTime }: { record: LogRecord; withTime: boolean }) {
  const debug = record.channel === 'debug';
  return (
    <li className={`log-line level-${record.level ?? 'info'}`}>
      {withTime && <span className="log-time">{logTime(record.timestamp)}</span>}
      {withTime && debug && <span className="log-debug">[debug]</span>}
      <span className="log-message" title={record.message}>
        {record.message}
      </span>
    </li>
  );
});

// The log box draws only the lines in and near its view, so a run with thousands of records stays quick to use;
// every line keeps one row's height (longer messages are cut, the whole text as the tooltip).
const LOG_ROW_PX = 21;
const LOG_BOX_PX = 180;
const LOG_OVERSCAN = 15;

export function logWindow(count: number, scrollTop: number): { start: number; end: number } {
  const first = Math.floor(scrollTop / LOG_ROW_PX);
  const start = Math.max(0, Math.min(first, count) - LOG_OVERSCAN);
  const end = Math.min(count, first + Math.ceil(LOG_BOX_PX / LOG_ROW_PX) + LOG_OVERSCAN);
  return { start, end };
}

const LogLines = memo(function LogLines(props: {
  records: LogRecord[];
  withTime: boolean;
  start: number;
  end: number;
}) {
  const { records, withTime, start, end } = props;
  return (
    <>
      {start > 0 && <li aria-hidden="true" style={{ height: start * LOG_ROW_PX }} />}
      {records.slice(start, end).map((r, i) => (
        <LogLine key={start + i} record={r} withTime={withTime} />
      ))}
      {end < records.length && <li aria-hidden="true" style={{ height: (records.length - end) * LOG_ROW_PX }} />}
    </>
  );
});

// The log box: the user's lines, or every line with times when developer lines are on. The lines follow the
// records and the checkbox at React's deferred pace, so a busy run never holds up the user's clicks.
function LogBox({ run }: { run: CardRun }) {
  const logs = useDeferredValue(useStore(run.store, (x) => x.logs));
  const [debugChecked, setShowDebug] = useState(readShowDebug);
  const showDebug = useDeferredValue(debugChecked);
  // Where the user scrolled to, with the lines it was for: new records or the switch take the box back to its end.
  const [scrolled, setScrolled] = useState<{ top: number; logs: LogRecord[]; debug: boolean } | null>(null);
  const box = useRef<HTMLOListElement>(null);
  const { shown, userCount } = useMemo(() => {
    const user = logs.filter((r) => (r.channel ?? 'user') === 'user');
    // With developer lines on, the header tells how many of all records are the user's own.
    return { shown: showDebug ? logs : user, userCount: user.length };
  }, [logs, showDebug]);
  const atEnd = !scrolled || scrolled.logs !== logs || scrolled.debug !== showDebug;
  // At the end the window is drawn where the box is about to be scrolled, so one render and one layout suffice.
  const top = atEnd ? Math.max(0, shown.length * LOG_ROW_PX - LOG_BOX_PX) : scrolled.top;
  const { start, end } = logWindow(shown.length, top);

  useLayoutEffect(() => {
    const el = box.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [logs, showDebug]);

  return (
    <div className="log-box">
      <div className="log-head">
        <span>
          Durum{' '}
          <span className="muted">
            ({showDebug && userCount < logs.length ? `${userCount}/${logs.length}` : shown.length})
          </span>
        </span>
        <label className="log-toggle">
          <input
            type="checkbox"
            checked={debugChecked}
            onChange={(e) => {
              setShowDebug(e.target.checked);
              writeSetting(storageKeys.showDebugLogs, e.target.checked ? '1' : '0');
            }}
          />
          Geliştirici logları
        </label>
      </div>
      {shown.length === 0 ? (
        <p className="muted log-empty">Henüz log yok</p>
      ) : (
        <ol
          className="log-lines"
          ref={box}
          aria-label="Durum kayıtları"
          onScroll={(e) => setScrolled({ top: e.currentTarget.scrollTop, logs, debug: showDebug })}
        >
          <LogLines records={shown} withTime={showDebug} start={start} end={end} />
        </ol>
      )}
    </div>
  );
}

function RecentRuns({ run, automationId }: { run: CardRun; automationId: string }) {
  const runs = useStore(run.store, (x) => x.runs);
  const mine = recentRuns(runs, automationId);
  if (mine.length === 0) return null;
  return (
    <details className="recent-runs">
      <summary>Son koşular ({mine.length})</summary>
      <ul>
        {mine.map((r) => {
          const m = runStatusMark(r.status, r.stopReason);
          const duration = runDuration(r.startedAt, r.finishedAt);
          return (
            <li key={r.dir} className={`recent-run status-${r.status ?? 'unknown'}`}>
              <span className="run-mark" aria-hidden="true">
                {m.mark}
              </span>
              <span>{m.label}</span>
              <span className="muted">{shortDateTime(r.startedAt) ?? 'Tarih yok'}</span>
              {duration && <span className="muted">{duration}</span>}
              {typeof r.progress === 'number' && <span className="muted">%{r.progress}</span>}
              <span className="muted">{fileCountText(r)}</span>
              <button
                type="button"
                className="link"
                onClick={() => void run.openPath(r.dir, 'Klasör açılamadı: ', 'cardMessage')}
              >
                Klasörü aç
              </button>
            </li>
          );
        })}
      </ul>
    </details>
  );
}

function ResetDialog({ open, run, onClose }: { open: boolean; run: CardRun; onClose: () => void }) {
  const resume = useStore(run.store, (x) => x.resume);
  const [chosen, setChosen] = useState<string[]>([]);
  useEffect(() => {
    if (open) setChosen([]);
  }, [open]);
  const checkpoints = resume?.checkpoints ?? [];
  const several = checkpoints.length > 1;
  const remove = (keys: string[]) => {
    onClose();
    void run.clearCheckpoints(keys);
  };
  return (
    <ModalDialog
      open={open}
      onClose={onClose}
      title="Koşu sıfırlansın mı?"
      size="sm"
      footer={
        <>
          <button type="button" className="btn btn-quiet" onClick={onClose}>
            Vazgeç
          </button>
          {several ? (
            <button
              type="button"
              className="btn btn-danger"
              disabled={chosen.length === 0}
              onClick={() => remove(chosen)}
            >
              Seçilenleri sil
            </button>
          ) : (
            <button type="button" className="btn btn-danger" onClick={() => remove(checkpoints.map((c) => c.key))}>
              Kaydı sil
            </button>
          )}
        </>
      }
    >
      {several ? (
        <>
          <p>
            Bu iş akışının birden çok yarım koşu kaydı var. Silinecekleri seçin, seçilmeyenler kaldığı yerden
            sürdürülebilir. Önceki koşuların çıktı klasörleri silinmez.
          </p>
          <div className="checkpoint-list">
            {checkpoints.map((c) => (
              <label key={c.key} className="check">
                <input
                  type="checkbox"
                  checked={chosen.includes(c.key)}
                  onChange={(e) => setChosen(e.target.checked ? [...chosen, c.key] : chosen.filter((k) => k !== c.key))}
                />
                <span>
                  {checkpointLabel(c.key)} <span className="muted">{shortDateTime(c.updatedAt) ?? ''}</span>
                </span>
              </label>
            ))}
          </div>
        </>
      ) : (
        <p>
          Yarım kalan koşunun kaydı silinecek. Sonraki çalıştırma baştan başlar. Önceki koşuların çıktı klasörleri
          silinmez.
        </p>
      )}
    </ModalDialog>
  );
}
