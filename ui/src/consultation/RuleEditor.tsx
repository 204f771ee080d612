// The rule editor ("Yeni Bildirim" / "Bildirimi Düzenle"): schedule, look, conditions and sound of one rule, with
// a test button for the sound, and the unit-name picker of the department condition.

import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { CARD_COLOURS } from '../automations/rules';
import { ModalDialog } from '../frame/ModalDialog';
import { useAlarmSound } from './player';
import {
  canSave,
  conditionNumber,
  conditionOfType,
  conditionTypes,
  editableCopy,
  freeEntry,
  opSymbol,
  pickerKey,
  repeatCount,
  repeatInterval,
  scheduleHint,
  suggestions,
  toggleName,
  type AlarmRule,
  type Condition,
} from './rules';
import { soundCatalogue, soundCategories } from './sounds';

interface Props {
  rule: AlarmRule;
  mode: 'create' | 'edit';
  onSave: (rule: AlarmRule) => void;
  onCancel: () => void;
}

export function RuleEditor({ rule: given, mode, onSave, onCancel }: Props) {
  const [rule, setRule] = useState(() => editableCopy(given));
  const player = useAlarmSound();
  const set = (patch: Partial<AlarmRule>) => setRule((r) => ({ ...r, ...patch }));
  const setCondition = (i: number, c: Condition) =>
    setRule((r) => ({ ...r, conditions: r.conditions.map((x, k) => (k === i ? c : x)) }));
  const cancel = () => {
    player.stop();
    onCancel();
  };
  const schedule = rule.schedule.type === 'timeRange' ? rule.schedule : null;

  return (
    <ModalDialog
      open
      onClose={cancel}
      closeOnEscape={false}
      closeOnOutsideClick={false}
      ariaLabel={mode === 'create' ? 'Yeni Bildirim' : 'Bildirimi Düzenle'}
      size="lg"
      footer={
        <>
          <button type="button" className="btn" onClick={cancel}>
            İptal
          </button>
          <button
            type="button"
            className="btn btn-primary"
            disabled={!canSave(rule)}
            onClick={() => {
              player.stop();
              onSave({ ...rule, name: rule.name.trim() });
            }}
          >
            Kaydet
          </button>
        </>
      }
    >
      <div className="rule-editor">
        <div className="editor-title">
          <h2 className="modal-title">{mode === 'create' ? 'Yeni Bildirim' : 'Bildirimi Düzenle'}</h2>
          <button type="button" className="btn btn-quiet btn-small" aria-label="Kapat" onClick={cancel}>
            ×
          </button>
        </div>

        <fieldset>
          <legend>Zamanlama</legend>
          <div className="row">
            <label>
              <input type="radio" checked={!schedule} onChange={() => set({ schedule: { type: 'always' } })} /> Her
              zaman
            </label>
            <label>
              <input
                type="radio"
                checked={Boolean(schedule)}
                onChange={() => set({ schedule: { type: 'timeRange', start: '08:00', end: '17:00' } })}
              />{' '}
              Saat aralığı
            </label>
            {schedule && (
              <span className="time-range">
                <input
                  type="time"
                  aria-label="Başlangıç"
                  value={schedule.start}
                  onChange={(e) => set({ schedule: { ...schedule, start: e.target.value || '00:00' } })}
                />
                →
                <input
                  type="time"
                  aria-label="Bitiş"
                  value={schedule.end}
                  onChange={(e) => set({ schedule: { ...schedule, end: e.target.value || '00:00' } })}
                />
              </span>
            )}
          </div>
          <p className="muted hint">{scheduleHint(rule.schedule)}</p>
        </fieldset>

        <fieldset>
          <legend>Görünüm</legend>
          <label className="field">
            <span>Bildirim adı</span>
            <input
              type="text"
              value={rule.name}
              placeholder="Örn: Acil — 30 dk bekleyen"
              onChange={(e) => set({ name: e.target.value })}
            />
          </label>
          <label className="switch">
            <input
              type="checkbox"
              role="switch"
              checked={rule.enabled}
              onChange={() => set({ enabled: !rule.enabled })}
            />
            <span className="switch-track" aria-hidden="true" />
            <span>Etkin</span>
          </label>
          <div className="row">
            <span>Renk</span>
            <span className="swatches">
              {CARD_COLOURS.filter((c) => c.value !== '').map((c) => (
                <button
                  key={c.value}
                  type="button"
                  className={`swatch${rule.color === c.value ? ' is-chosen' : ''}`}
                  style={{ background: c.value }}
                  title={c.name}
                  aria-label={c.name}
                  aria-pressed={rule.color === c.value}
                  onClick={() => set({ color: c.value })}
                />
              ))}
            </span>
          </div>
          <div className="row rule-preview">
            <span>Önizleme</span>
            <span className="preview-dot" style={{ background: rule.color }} aria-hidden="true" />
            <span>{rule.name.trim() || 'Bildirim adı'}</span>
            {!rule.enabled && <span className="muted">(pasif)</span>}
          </div>
        </fieldset>

        <fieldset>
          <legend>Koşullar</legend>
          <p className="muted hint">
            Tüm koşullar <strong>VE</strong> ile birleşir — alternatif durumlar için ayrı bildirim oluşturun.
          </p>
          <ol className="conditions">
            {rule.conditions.map((c, i) => (
              <ConditionRow
                key={i}
                index={i}
                condition={c}
                only={rule.conditions.length === 1}
                onChange={(next) => setCondition(i, next)}
                onRemove={() => setRule((r) => ({ ...r, conditions: r.conditions.filter((_, k) => k !== i) }))}
              />
            ))}
          </ol>
          {rule.conditions.length === 0 && <p className="form-error">En az bir koşul ekleyin.</p>}
          <button
            type="button"
            className="btn btn-small"
            onClick={() => setRule((r) => ({ ...r, conditions: [...r.conditions, conditionOfType('maxWait')] }))}
          >
            + Koşul ekle
          </button>
        </fieldset>

        <fieldset>
          <legend>Bildirim Sesi</legend>
          <label className="switch">
            <input
              type="checkbox"
              role="switch"
              checked={rule.showOverlay}
              onChange={() => set({ showOverlay: !rule.showOverlay })}
            />
            <span className="switch-track" aria-hidden="true" />
            <span>Tam ekran uyarı penceresi</span>
          </label>
          <p className="muted hint">
            Bildirim tetiklenince ekranı kaplayan büyük uyarı açılır. Kapalıyken yalnızca arka planda ses çalar.
          </p>
          <div className="row" role="radiogroup" aria-label="Çalma şekli">
            <span>Çalma şekli</span>
            {[
              ['once', 'Tek sefer'],
              ['periodic', 'Periyodik tekrar'],
              ['silent', 'Sessiz'],
            ].map(([value, label]) => (
              <label key={value}>
                <input type="radio" checked={rule.playMode === value} onChange={() => set({ playMode: value })} />{' '}
                {label}
                {value === 'silent' && <span className="muted"> (sadece görsel)</span>}
              </label>
            ))}
          </div>
          {rule.playMode !== 'silent' && (
            <>
              <label className="field">
                <span>Ses</span>
                <select value={rule.sound} onChange={(e) => set({ sound: e.target.value })}>
                  {soundCategories.map((cat) => (
                    <optgroup key={cat.id} label={cat.name}>
                      {soundCatalogue
                        .filter((s) => s.category === cat.id)
                        .map((s) => (
                          <option key={s.id} value={s.id}>
                            {s.name}
                          </option>
                        ))}
                    </optgroup>
                  ))}
                </select>
              </label>
              <label className="field">
                <span>Şiddet</span>
                <span className="row">
                  <input
                    type="range"
                    min={0}
                    max={100}
                    step={5}
                    value={rule.volume}
                    onChange={(e) => set({ volume: Number(e.target.value) })}
                  />
                  <span>{rule.volume}/100</span>
                </span>
              </label>
              {rule.playMode === 'periodic' && (
                <div className="row">
                  <NumberField
                    label="Tekrar aralığı (saniye)"
                    value={rule.periodicIntervalSec}
                    min={0.5}
                    step={0.5}
                    parse={repeatInterval}
                    onChange={(v) => set({ periodicIntervalSec: v })}
                  />
                  <NumberField
                    label="Tekrar sayısı (0 girilirse süresiz)"
                    value={rule.periodicCount}
                    min={0}
                    step={1}
                    parse={repeatCount}
                    onChange={(v) => set({ periodicCount: v })}
                  />
                </div>
              )}
              <button
                type="button"
                className="btn btn-small"
                onClick={() =>
                  player.isPlaying
                    ? player.stop()
                    : player.play({
                        soundId: rule.sound,
                        volume: rule.volume,
                        playMode: rule.playMode,
                        periodicIntervalSec: rule.periodicIntervalSec,
                        periodicCount: rule.periodicCount,
                      })
                }
              >
                {player.isPlaying ? '■ Durdur' : '▶ Sesi dene'}
              </button>
            </>
          )}
        </fieldset>
      </div>
    </ModalDialog>
  );
}

// A number field that keeps what is typed and hands the parsed value on when the field is left.
function NumberField(props: {
  label: string;
  value: number;
  min: number;
  step: number;
  parse: (text: string) => number;
  onChange: (v: number) => void;
}) {
  const [text, setText] = useState(String(props.value));
  useEffect(() => setText(String(props.value)), [props.value]);
  return (
    <label className="field">
      <span>{props.label}</span>
      <input
        type="number"
        min={props.min}
        step={props.step}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={() => {
          const v = props.parse(text);
          setText(String(v));
          props.onChange(v);
        }}
      />
    </label>
  );
}

function ConditionRow({
  index,
  condition,
  only,
  onChange,
  onRemove,
}: {
  index: number;
  condition: Condition;
  only: boolean;
  onChange: (c: Condition) => void;
  onRemove: () => void;
}) {
  const type = conditionTypes.find((t) => t.type === condition.type);
  const values = Array.isArray(condition.value) ? (condition.value as string[]) : [];
  return (
    <li className="condition-row">
      <span className="condition-pos">{index + 1}</span>
      <select
        aria-label="Koşul türü"
        value={condition.type}
        onChange={(e) => onChange(conditionOfType(e.target.value))}
      >
        {conditionTypes.map((t) => (
          <option key={t.type} value={t.type}>
            {t.label}
          </option>
        ))}
      </select>
      {type && type.ops.length > 0 && (
        <select
          aria-label="İşleç"
          value={condition.op}
          onChange={(e) => onChange({ ...condition, op: e.target.value })}
        >
          {type.ops.map((op) => (
            <option key={op} value={op}>
              {opSymbol(op)}
            </option>
          ))}
        </select>
      )}
      {(condition.type === 'maxWait' || condition.type === 'accumulation') && (
        <span className="row">
          <input
            type="number"
            aria-label="Değer"
            min={0}
            value={String(condition.value)}
            onChange={(e) => onChange({ ...condition, value: conditionNumber(e.target.value) })}
          />
          {type?.unit}
        </span>
      )}
      {condition.type === 'priority' &&
        [
          ['normal', 'Normal'],
          ['urgent', 'Acil'],
        ].map(([v, label]) => (
          <label key={v}>
            <input
              type="checkbox"
              checked={values.includes(v)}
              onChange={() => onChange({ ...condition, value: toggleName(values, v) })}
            />{' '}
            {label}
          </label>
        ))}
      {condition.type === 'department' && (
        <UnitNamePicker chosen={values} onChange={(names) => onChange({ ...condition, value: names })} />
      )}
      <button
        type="button"
        className="btn btn-quiet btn-small"
        title="Koşulu sil"
        aria-label="Koşulu sil"
        disabled={only}
        onClick={onRemove}
      >
        ×
      </button>
    </li>
  );
}

export function UnitNamePicker({ chosen, onChange }: { chosen: string[]; onChange: (names: string[]) => void }) {
  const [query, setQuery] = useState('');
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) {
        setOpen(false);
        setQuery('');
      }
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);

  const list = suggestions(query);
  const free = freeEntry(query);
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    const r = pickerKey(e.key, query, chosen);
    if (r.kind === 'none') return;
    if (e.key === 'Escape') e.stopPropagation();
    e.preventDefault();
    if (r.kind === 'add') {
      if (!chosen.includes(r.name)) onChange([...chosen, r.name]);
      setQuery('');
    } else if (r.kind === 'toggle') {
      onChange(toggleName(chosen, r.name));
    } else if (r.kind === 'removeLast') {
      onChange(chosen.slice(0, -1));
    } else {
      setOpen(false);
      setQuery('');
    }
  };

  return (
    <div className="unit-picker" ref={box}>
      <div className="chips">
        {chosen.map((name) => (
          <span key={name} className="chip">
            {name}
            <button
              type="button"
              aria-label={`${name} kaldır`}
              onClick={() => onChange(chosen.filter((n) => n !== name))}
            >
              ×
            </button>
          </span>
        ))}
        <input
          type="text"
          aria-label="Birim ara"
          placeholder={chosen.length === 0 ? 'Birim ara…' : undefined}
          value={query}
          onFocus={() => setOpen(true)}
          onChange={(e) => {
            setQuery(e.target.value);
            setOpen(true);
          }}
          onKeyDown={onKey}
        />
      </div>
      {open && (
        <ul className="suggestions" role="listbox" aria-label="Birimler">
          {free !== null && (
            <li>
              <button
                type="button"
                onClick={() => {
                  if (!chosen.includes(free)) onChange([...chosen, free]);
                  setQuery('');
                }}
              >
                + "{free}" ekle
              </button>
            </li>
          )}
          {list.map((name) => (
            <li key={name} role="option" aria-selected={chosen.includes(name)}>
              <button type="button" onClick={() => onChange(toggleName(chosen, name))}>
                <span className="check" aria-hidden="true">
                  {chosen.includes(name) ? '✓' : ''}
                </span>
                {name}
              </button>
            </li>
          ))}
          {list.length === 0 && free === null && <li className="muted">Eşleşen birim yok</li>}
        </ul>
      )}
    </div>
  );
}
