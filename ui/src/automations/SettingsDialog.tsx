// A card's settings: the name and colour the card shows, the automation's own fields (each change stored at once),
// the unit picker and the limit control, and removing an installed workflow from this computer.

import { useEffect, useState } from 'react';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { AUTOMATIONS_CHANGED } from '../core/storageKeys';
import { ModalDialog } from '../frame/ModalDialog';
import { emit, messageDialog } from '../host';
import {
  CARD_COLOURS,
  chosenUnits,
  cutName,
  fieldsOf,
  limitOnBlur,
  limitOnInput,
  pickerUnits,
  unitIds,
  VISIT_CATEGORY,
  type AutomationInfo,
  type ConfigValues,
  type DisplayChoices,
  type FieldSpec,
} from './rules';

export interface SettingsDialogProps {
  open: boolean;
  automation: AutomationInfo;
  config: ConfigValues;
  onConfig: (next: ConfigValues) => void;
  display: DisplayChoices;
  onDisplay: (next: DisplayChoices) => void;
  onClose: () => void;
}

export function SettingsDialog(props: SettingsDialogProps) {
  const { automation: a, display } = props;
  const [name, setName] = useState(display.name ?? '');
  useEffect(() => {
    if (props.open) setName(display.name ?? '');
    // eslint-disable-next-line react-hooks/exhaustive-deps -- reset when the dialog opens, not while typing
  }, [props.open]);

  const saveName = () => {
    const text = name.trim();
    props.onDisplay({ ...display, name: text === '' || text === a.name ? undefined : text });
  };
  const fields = fieldsOf(a);

  return (
    <ModalDialog
      open={props.open}
      onClose={props.onClose}
      title={`${a.name} — Ayarlar`}
      size="lg"
      footer={
        <>
          <button type="button" className="btn btn-quiet" onClick={props.onClose}>
            Vazgeç
          </button>
          <button
            type="button"
            className="btn btn-primary"
            onClick={() => {
              saveName();
              props.onClose();
            }}
          >
            Kaydet
          </button>
        </>
      }
    >
      <div className="settings-form">
        <label className="field">
          Görünen ad
          <input
            type="text"
            value={name}
            placeholder={a.name}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                saveName();
              }
            }}
          />
          <span className="hint">Kartta görünen başlık. Boş bırakılırsa otomasyonun kendi adı kullanılır.</span>
        </label>

        <fieldset className="colour-field">
          <legend className="field-label">Kart rengi</legend>
          <div className="swatches">
            {CARD_COLOURS.map((c) => (
              <button
                key={c.name}
                type="button"
                className={`swatch${(display.color ?? '') === c.value ? ' chosen' : ''}`}
                style={c.value ? { background: c.value } : undefined}
                title={c.name}
                aria-label={c.name}
                aria-pressed={(display.color ?? '') === c.value}
                onClick={() => props.onDisplay({ ...display, color: c.value || undefined })}
              />
            ))}
          </div>
        </fieldset>

        {fields.length === 0 ? (
          <p className="muted">Bu otomasyon için ek ayar bulunmuyor.</p>
        ) : (
          fields.map(([key, f]) => (
            <SettingField
              key={key}
              field={f}
              value={props.config[key]}
              onChange={(v) => props.onConfig({ ...props.config, [key]: v })}
            />
          ))
        )}

        {a.category !== VISIT_CATEGORY && <RemoveSection automation={a} onRemoved={props.onClose} />}
      </div>
    </ModalDialog>
  );
}

function SettingField({
  field: f,
  value,
  onChange,
}: {
  field: FieldSpec;
  value: unknown;
  onChange: (v: unknown) => void;
}) {
  const label = `${f.label ?? ''}${f.required ? ' *' : ''}`;
  const hint = f.type !== 'birim-select' && f.hint ? <span className="hint">{f.hint}</span> : null;
  switch (f.type) {
    case 'select':
      return (
        <label className="field">
          {label}
          <select value={typeof value === 'string' ? value : ''} onChange={(e) => onChange(e.target.value)}>
            {/* Nothing chosen yet: the field says so rather than seem to hold its first option. */}
            {!(f.options ?? []).some((o) => o.value === value) && (
              <option value="" disabled>
                Seçin...
              </option>
            )}
            {(f.options ?? []).map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
          {hint}
        </label>
      );
    case 'multi-select': {
      const chosen = Array.isArray(value) ? value.map(String) : [];
      return (
        <fieldset className="field">
          <legend className="field-label">{label}</legend>
          <div className="toggle-row">
            {(f.options ?? []).map((o) => {
              const on = chosen.includes(o.value);
              return (
                <button
                  key={o.value}
                  type="button"
                  className={`toggle${on ? ' on' : ''}`}
                  aria-pressed={on}
                  onClick={() => onChange(on ? chosen.filter((c) => c !== o.value) : [...chosen, o.value])}
                >
                  {o.label}
                </button>
              );
            })}
          </div>
          {hint}
        </fieldset>
      );
    }
    case 'birim-select':
      return <UnitPicker label={label} field={f} value={value} onChange={onChange} />;
    case 'boolean':
      return (
        <div className="field">
          <span className="field-label">{label}</span>
          <label className="switch">
            <input type="checkbox" checked={value === true} onChange={(e) => onChange(e.target.checked)} />
            <span className="switch-track" aria-hidden="true" />
            <span>{value === true ? 'Evet' : 'Hayır'}</span>
          </label>
          {hint}
        </div>
      );
    case 'number':
      return (
        <div className="field">
          <span className="field-label">{label}</span>
          <LimitControl label={f.label ?? 'Sınır'} value={value} onChange={onChange} />
          {hint}
        </div>
      );
    default:
      return (
        <label className="field">
          {label}
          <input
            type="text"
            value={typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value)}
            placeholder={f.hint ?? ''}
            onChange={(e) => onChange(e.target.value)}
          />
          {hint}
        </label>
      );
  }
}

// 0 or no value is "no limit"; a limit is a whole number of at least 1.
export function LimitControl({
  label,
  value,
  onChange,
}: {
  label: string;
  value: unknown;
  onChange: (v: number) => void;
}) {
  const n = typeof value === 'number' ? value : Number(value ?? 0);
  const limited = Number.isFinite(n) && n > 0;
  const [text, setText] = useState(limited ? String(n) : '');
  useEffect(() => {
    if (limited) setText(String(n));
  }, [limited, n]);
  return (
    <div className="limit-control">
      <div className="segmented" role="radiogroup" aria-label={label}>
        <button
          type="button"
          role="radio"
          aria-checked={!limited}
          className={!limited ? 'on' : ''}
          onClick={() => onChange(0)}
        >
          Sınır yok
        </button>
        <button
          type="button"
          role="radio"
          aria-checked={limited}
          className={limited ? 'on' : ''}
          onClick={() => {
            if (!limited) onChange(1);
          }}
        >
          Sınır belirle
        </button>
      </div>
      {limited && (
        <div className="limit-value">
          <button
            type="button"
            className="icon-btn"
            title="Azalt"
            aria-label="Azalt"
            disabled={n <= 1}
            onClick={() => onChange(Math.max(1, n - 1))}
          >
            −
          </button>
          <input
            type="number"
            min={1}
            aria-label={`${label} değeri`}
            value={text}
            onChange={(e) => {
              setText(e.target.value);
              const v = limitOnInput(e.target.value);
              if (v !== null) onChange(v);
            }}
            onBlur={() => {
              const v = limitOnBlur(text);
              setText(String(v));
              onChange(v);
            }}
          />
          <button type="button" className="icon-btn" title="Artır" aria-label="Artır" onClick={() => onChange(n + 1)}>
            +
          </button>
        </div>
      )}
    </div>
  );
}

function UnitPicker({
  label,
  field,
  value,
  onChange,
}: {
  label: string;
  field: FieldSpec;
  value: unknown;
  onChange: (v: number[]) => void;
}) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const ids = unitIds(value);
  const chosen = chosenUnits(value);
  const list = open ? pickerUnits(field.filter, ids, search) : [];
  const toggle = (id: number) => onChange(ids.includes(id) ? ids.filter((x) => x !== id) : [...ids, id]);
  return (
    <div className="field unit-picker">
      <span className="field-label">{label}</span>
      {chosen.length > 0 && (
        <div className="chips">
          {chosen.map((u) => (
            <span key={u.id} className="chip" title={u.adi}>
              {cutName(u.adi)}
              <button type="button" aria-label={`${u.adi} birimini çıkar`} onClick={() => toggle(u.id)}>
                ×
              </button>
            </span>
          ))}
        </div>
      )}
      <button
        type="button"
        className="btn unit-button"
        onClick={() => {
          setSearch('');
          setOpen(true);
        }}
      >
        {ids.length > 0 ? `${ids.length} birim seçili — değiştirmek için tıklayın` : 'Birim seçmek için tıklayın...'}
      </button>
      {ids.length === 0 && field.hint && <span className="hint">{field.hint}</span>}
      <ModalDialog
        open={open}
        onClose={() => setOpen(false)}
        title="Birim Seçimi"
        size="md"
        footer={
          <>
            <span className="muted picker-count">
              {ids.length > 0 ? `${ids.length} birim seçili` : 'Hiç seçilmedi'}
            </span>
            <button type="button" className="btn btn-primary" onClick={() => setOpen(false)}>
              Tamam
            </button>
          </>
        }
      >
        <input
          type="search"
          className="picker-search"
          placeholder="Birim ara (isim veya kod)..."
          aria-label="Birim ara (isim veya kod)..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        {list.length === 0 ? (
          <p className="muted">Sonuç bulunamadı</p>
        ) : (
          <ul className="picker-list">
            {list.map((u) => {
              const on = ids.includes(u.id);
              return (
                <li key={u.id}>
                  <button type="button" aria-pressed={on} className={on ? 'on' : ''} onClick={() => toggle(u.id)}>
                    <span className="check-mark" aria-hidden="true">
                      {on ? '✓' : ''}
                    </span>
                    <span className="unit-name">{u.adi}</span>
                    <span className="muted unit-id">{u.id}</span>
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </ModalDialog>
    </div>
  );
}

function RemoveSection({ automation: a, onRemoved }: { automation: AutomationInfo; onRemoved: () => void }) {
  const [asking, setAsking] = useState(false);
  const remove = async () => {
    setAsking(false);
    try {
      await invokeCommand('marketplace_uninstall', { automationId: a.id });
      onRemoved();
      await emit(AUTOMATIONS_CHANGED, null).catch(() => undefined);
    } catch (err) {
      await messageDialog({ message: `Kaldırılamadı: ${errorText(err)}`, kind: 'error' }).catch(() => undefined);
    }
  };
  return (
    <section className="remove-section">
      <h3>Bu iş akışını kaldır</h3>
      <p className="hint">
        İş akışı yalnızca bu bilgisayardan kaldırılır; hesabınızdaki kaydı ve önceki çıktıları durur.
      </p>
      {asking ? (
        <span className="confirm-inline">
          Emin misiniz?
          <button type="button" className="btn btn-danger" onClick={() => void remove()}>
            Evet, kaldır
          </button>
          <button type="button" className="btn btn-quiet" onClick={() => setAsking(false)}>
            Vazgeç
          </button>
        </span>
      ) : (
        <button type="button" className="btn" onClick={() => setAsking(true)}>
          Kaldır
        </button>
      )}
    </section>
  );
}
