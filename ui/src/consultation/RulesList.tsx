// "Bildirim Kuralları": the rules in priority order with their summaries, a switch each, an edit mode for deleting
// and dragging, and the editor for a new or an existing rule. Every change sends the whole set.

import { memo, useState } from 'react';
import { Icon } from '../frame/icons';
import { RuleEditor } from './RuleEditor';
import { moveRule, newRule, ruleSummary, saveRule, type AlarmRule } from './rules';

interface Props {
  rules: AlarmRule[];
  activeIds: ReadonlySet<string>;
  onUpdate: (rules: AlarmRule[]) => Promise<unknown>;
}

// A failed send reaches the page log through invokeCommand; the list keeps what the program has.
const send = (p: Promise<unknown>) => void p.catch(() => undefined);

export function RulesList({ rules, activeIds, onUpdate }: Props) {
  const [editing, setEditing] = useState(false);
  const [open, setOpen] = useState<{ rule: AlarmRule; mode: 'create' | 'edit' } | null>(null);
  const [dragFrom, setDragFrom] = useState<number | null>(null);

  return (
    <section className="rules panel" aria-label="Bildirim Kuralları">
      <div className="rules-head">
        <h3>Bildirim Kuralları</h3>
        {rules.length > 0 && (
          <span className="rules-actions">
            <button
              type="button"
              className="btn btn-small btn-quiet"
              title={editing ? 'Düzenlemeyi bitir' : 'Sırala / sil'}
              onClick={() => setEditing(!editing)}
            >
              {editing ? 'Bitir' : 'Düzenle'}
            </button>
            {!editing && (
              <button
                type="button"
                className="btn btn-small"
                onClick={() => setOpen({ rule: newRule(rules.length), mode: 'create' })}
              >
                + Yeni kural
              </button>
            )}
          </span>
        )}
      </div>
      {editing && (
        <p className="muted hint">
          Üstten alta öncelik sırası. Birden fazla kural eşleşirse, listede en üsttekinin alarmı çalar. Sürükleyerek
          sıralayın veya silin.
        </p>
      )}
      {rules.length === 0 ? (
        <div className="rules-empty">
          <p className="muted">Henüz bildirim kuralı yok.</p>
          <button
            type="button"
            className="btn btn-small btn-primary"
            onClick={() => setOpen({ rule: newRule(0), mode: 'create' })}
          >
            Bildirim ekle
          </button>
        </div>
      ) : (
        <ol className="rule-rows">
          {rules.map((rule, i) => (
            <RuleRow
              key={rule.id}
              rule={rule}
              index={i}
              editing={editing}
              active={activeIds.has(rule.id)}
              onOpen={() => setOpen({ rule, mode: 'edit' })}
              onToggle={() => send(onUpdate(saveRule(rules, { ...rule, enabled: !rule.enabled })))}
              onDelete={() => send(onUpdate(rules.filter((r) => r.id !== rule.id)))}
              onDragStart={() => setDragFrom(i)}
              onDrop={() => {
                if (dragFrom !== null && dragFrom !== i) send(onUpdate(moveRule(rules, dragFrom, i)));
                setDragFrom(null);
              }}
            />
          ))}
        </ol>
      )}
      {open && (
        <RuleEditor
          rule={open.rule}
          mode={open.mode}
          onCancel={() => setOpen(null)}
          onSave={(rule) => {
            setOpen(null);
            send(onUpdate(saveRule(rules, rule)));
          }}
        />
      )}
    </section>
  );
}

interface RowProps {
  rule: AlarmRule;
  index: number;
  editing: boolean;
  active: boolean;
  onOpen: () => void;
  onToggle: () => void;
  onDelete: () => void;
  onDragStart: () => void;
  onDrop: () => void;
}

const RuleRow = memo(function RuleRow({
  rule,
  index,
  editing,
  active,
  onOpen,
  onToggle,
  onDelete,
  onDragStart,
  onDrop,
}: RowProps) {
  const bellText = rule.showOverlay === false ? 'Tetiklendi (arka planda — modal kapalı)' : 'Tetiklendi';
  return (
    <li
      className={`rule-row${rule.enabled ? '' : ' is-disabled'}`}
      style={{ borderLeftColor: rule.color }}
      draggable={editing}
      onDragStart={editing ? onDragStart : undefined}
      onDragOver={editing ? (e) => e.preventDefault() : undefined}
      onDrop={
        editing
          ? (e) => {
              e.preventDefault();
              onDrop();
            }
          : undefined
      }
    >
      {editing && (
        <span className="drag-handle" aria-hidden="true">
          ⋮⋮
        </span>
      )}
      <span className="rule-pos">{index + 1}</span>
      {active && (
        <span className="rule-bell" role="img" aria-label={bellText} title={bellText}>
          <Icon name="bell" size={16} />
        </span>
      )}
      {editing ? (
        <span className="rule-text">
          <span className="rule-name">{rule.name}</span>
          <span className="rule-summary">{ruleSummary(rule)}</span>
        </span>
      ) : (
        <button type="button" className="rule-text" onClick={onOpen}>
          <span className="rule-name">{rule.name}</span>
          <span className="rule-summary">{ruleSummary(rule)}</span>
        </button>
      )}
      {editing ? (
        <button type="button" className="btn btn-small btn-danger" onClick={onDelete}>
          Kuralı sil
        </button>
      ) : (
        <label className="switch">
          <input
            type="checkbox"
            role="switch"
            aria-label={rule.enabled ? 'Kapat' : 'Aç'}
            checked={rule.enabled}
            onChange={onToggle}
          />
          <span className="switch-track" aria-hidden="true" />
        </label>
      )}
    </li>
  );
});
