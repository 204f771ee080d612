// The institution and unit of a user, chosen from the service's list. The full form (registration) has a label
// and a hint; the compact form (settings) has neither.

import { useEffect, useMemo, useState } from 'react';
import { cloudRequest } from '../cloud/client';
import type { Workplace } from './accountStore';

export interface WorkplaceOrg {
  id: string;
  name: string;
}

export interface WorkplaceUnit {
  id: string;
  orgId: string;
  name: string;
}

export interface WorkplaceList {
  orgs: WorkplaceOrg[];
  units: WorkplaceUnit[];
}

export const UNIT_RESULTS_MAX = 60;

const trLower = (s: string) => s.toLocaleLowerCase('tr');

// The institution's units whose name holds the typed text, compared in Turkish lower case.
export function matchingUnits(units: WorkplaceUnit[], orgId: string | undefined, query: string): WorkplaceUnit[] {
  const q = trLower(query.trim());
  return units.filter((u) => u.orgId === orgId && trLower(u.name).includes(q)).slice(0, UNIT_RESULTS_MAX);
}

export function WorkplacePicker({
  value,
  onChange,
  compact = false,
}: {
  value: Workplace | null;
  onChange: (next: Workplace | null) => void;
  compact?: boolean;
}) {
  const [list, setList] = useState<WorkplaceList | null>(null);
  const [failed, setFailed] = useState(false);
  const [query, setQuery] = useState('');

  useEffect(() => {
    let live = true;
    cloudRequest<Partial<WorkplaceList>>('catalog.workplaces')
      .then((a) => live && setList({ orgs: a?.orgs ?? [], units: a?.units ?? [] }))
      .catch(() => live && setFailed(true));
    return () => {
      live = false;
    };
  }, []);

  const org = list?.orgs.find((o) => o.id === value?.orgId);
  const unit = list?.units.find((u) => u.id === value?.unitId && u.orgId === value?.orgId);
  const units = useMemo(() => (list && org ? matchingUnits(list.units, org.id, query) : []), [list, org, query]);

  if (failed)
    return <p className="hint">Kurum listesi şu an alınamadı. Sonra Ayarlar'dan kurum ve birim ekleyebilirsiniz.</p>;
  if (!list) return <p className="hint">Kurum listesi yükleniyor…</p>;

  return (
    <div className={`workplace${compact ? ' compact' : ''}`}>
      {!compact && (
        <span className="field-label">
          Kurum ve birim <span className="muted">(opsiyonel)</span>
        </span>
      )}
      <select
        aria-label="Kurum"
        value={value?.orgId ?? ''}
        onChange={(e) => {
          setQuery('');
          onChange(e.target.value ? { orgId: e.target.value } : null);
        }}
      >
        {!value?.orgId && (
          <option value="" disabled hidden>
            Kurum seçin
          </option>
        )}
        <option value="">Kurum seçilmedi</option>
        {list.orgs.map((o) => (
          <option key={o.id} value={o.id}>
            {o.name}
          </option>
        ))}
      </select>
      {unit ? (
        <span className="chosen-unit">
          {unit.name}
          <button
            type="button"
            className="known-remove"
            title="Birimi kaldır"
            aria-label="Birimi kaldır"
            onClick={() => onChange({ orgId: value!.orgId })}
          >
            ×
          </button>
        </span>
      ) : (
        <>
          <input
            type="search"
            aria-label="Birim"
            disabled={!org}
            placeholder={org ? 'Birim ara ve seç' : 'Önce kurum seçin'}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
          />
          {org && query.trim() !== '' && (
            <ul className="unit-list" role="listbox">
              {units.length === 0 ? (
                <li className="muted">Eşleşen birim yok.</li>
              ) : (
                units.map((u) => (
                  <li key={u.id}>
                    <button type="button" onClick={() => onChange({ orgId: org.id, unitId: u.id })}>
                      {u.name}
                    </button>
                  </li>
                ))
              )}
            </ul>
          )}
        </>
      )}
      {!compact && <p className="hint">Birim seçmek zorunda değilsiniz. Sonradan Ayarlar'dan değiştirebilirsiniz.</p>}
    </div>
  );
}
