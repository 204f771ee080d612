// The report's sections other than labs, trend and cultures.

import { formatLongDate } from './dates';
import {
  CUT_ATTRIBUTE,
  cutText,
  fetchNotice,
  hasAllergyNote,
  imagingGroups,
  notesByDay,
  orderConsultations,
} from './sections';
import { Fold, SectionFrame } from './SectionFrame';
import { NoneText, SkippedText, UnavailableNote, useUnavailable } from './Unavailable';
import type { Antibiotic, Catheter, Ceiba, ClinicalNote, Consultation, Extras, Order, RadiologyItem } from './types';

export const TEXT_NO_WARNINGS = "HBYS'de bu hasta için kayıtlı uyarı bulunamadı.";
export const TEXT_NO_ALLERGIES = "HBYS'de bu hasta için kayıtlı alerji bulunamadı.";
export const TEXT_NO_IMAGING = 'Bu hastanın henüz görüntüleme sonucu yok.';
export const TEXT_NO_ORDERS = "Bu hastanın aktif order'ı yok.";
export const TEXT_NO_CONSULTS = 'Bu hastanın konsültasyon kaydı yok.';
export const TEXT_NO_NOTES = 'Bu hastanın klinik izlem kaydı yok.';

const dash = (s: string | number | null | undefined) => (s === null || s === undefined || s === '' ? '—' : String(s));

export function FetchHealthNotice({ health }: { health: Extras['fetchHealth'] }) {
  const n = fetchNotice(health);
  if (!n) return null;
  return (
    <div className="report-notice" role="note">
      <p className="report-notice-title">
        ⚠ Bu raporda eksik bölümler var{n.clinical && " — KLİNİK KARAR ÖNCESİ HBYS UI'sından DOĞRULAYIN"}
      </p>
      {n.failed.length > 0 && <p>HBYS'den alınamadı: {n.failed.join(', ')}</p>}
      {n.skipped.length > 0 && <p>Atlandı (HBYS payload eksikliği): {n.skipped.join(', ')}</p>}
      <p className="muted">
        Bu bölümler raporda "kayıt yok" değil "alınamadı" placeholder'ı ile gösterildi. Hastanın gerçek durumu HBYS
        UI'sından kontrol edilmelidir.
      </p>
    </div>
  );
}

export function DiagnosesSection({ extras }: { extras: Extras }) {
  const unavailable = useUnavailable();
  if (extras.diagnoses.length === 0 && !unavailable) return null;
  return (
    <SectionFrame title="Tanılar" count={extras.diagnoses.length}>
      <ul className="report-list-plain">
        {extras.diagnoses.map((d, i) => (
          <li key={i}>
            <span className="report-code">{d.icdKod}</span> {d.adi}
          </li>
        ))}
      </ul>
    </SectionFrame>
  );
}

// The items the record holds; below a "not fetched" note they are what the record still has (a partial answer or
// what an earlier step kept), never the whole truth.
function ItemList({ items }: { items: string[] }) {
  if (items.length === 0) return null;
  return (
    <ul className="report-list-plain report-warnings">
      {items.map((w, i) => (
        <li key={i}>{w}</li>
      ))}
    </ul>
  );
}

export function WarningsSection({ extras }: { extras: Extras }) {
  const status = extras.fetchHealth.warnings ?? 'ok';
  if (status === 'failed') {
    return (
      <SectionFrame title="Uyarılar" badge="⚠" className="report-alert">
        <p className="report-alert-line">⚠ Uyarı bilgisi HBYS'den alınamadı</p>
        <p>
          Endpoint hata verdi. Eczacı uyarısı, ilaç etkileşimi, kritik flag<strong> olabilir veya olmayabilir</strong> —
          karar vermeden önce<strong> MUTLAKA HBYS UI'sından doğrulayın</strong>.
        </p>
        <ItemList items={extras.warnings} />
      </SectionFrame>
    );
  }
  if (status === 'skipped') {
    return (
      <SectionFrame title="Uyarılar" badge="⚠" className="report-alert">
        <p className="report-alert-line">⚠ Uyarı bilgisi alınamadı (önkoşul eksik)</p>
        <SkippedText />
        <ItemList items={extras.warnings} />
      </SectionFrame>
    );
  }
  if (extras.warnings.length === 0) {
    return (
      <SectionFrame title="Uyarılar" badge="0">
        <p className="muted">{TEXT_NO_WARNINGS}</p>
      </SectionFrame>
    );
  }
  return (
    <SectionFrame title="Uyarılar" count={extras.warnings.length}>
      <ItemList items={extras.warnings} />
    </SectionFrame>
  );
}

export function AllergiesSection({ extras }: { extras: Extras }) {
  const status = extras.fetchHealth.allergies ?? 'ok';
  const note = hasAllergyNote(extras.warnings);
  if (status === 'failed' || status === 'skipped') {
    return (
      <SectionFrame title="Alerjiler" badge="⚠" className="report-alert">
        <UnavailableNote value={{ status, subject: 'Alerji bilgisi', noun: 'alerji' }} />
        <ItemList items={extras.allergies} />
      </SectionFrame>
    );
  }
  if (extras.allergies.length === 0) {
    if (note) {
      return (
        <SectionFrame title="Alerjiler" badge="⚠" className="report-alert">
          <p>
            Sistemde girilmiş bir alerji kaydı bulunamadı, ancak uyarılarda alerji notu tespit edildi.{' '}
            <strong>Uyarılar bölümündeki alerji notunu inceleyin</strong> ve gerekli doğrulamaları yapın.
          </p>
        </SectionFrame>
      );
    }
    return (
      <SectionFrame title="Alerjiler" badge="0">
        <p className="muted">{TEXT_NO_ALLERGIES}</p>
      </SectionFrame>
    );
  }
  return (
    <SectionFrame title="Alerjiler" count={extras.allergies.length}>
      <ItemList items={extras.allergies} />
      {note && <p className="muted">Not: Uyarılarda da alerji notu geçiyor — Uyarılar bölümünü kontrol edin.</p>}
    </SectionFrame>
  );
}

function ImagingItem({ item }: { item: RadiologyItem }) {
  return (
    <Fold
      summary={
        <span className="imaging-row">
          <span className="muted">{formatLongDate(item.tarih)}</span>{' '}
          <span title={item.kodAdi} {...{ [CUT_ATTRIBUTE]: 40 }}>
            {cutText(item.kodAdi, 40)}
          </span>{' '}
          <span className="muted">{item.onayPersonel}</span>
        </span>
      }
    >
      {item.istemAciklama && <p>İstem: {item.istemAciklama}</p>}
      <p className="report-prewrap">{item.raporPlain || '—'}</p>
    </Fold>
  );
}

export function RadiologySection({ items }: { items: RadiologyItem[] }) {
  const groups = imagingGroups(items);
  const count = groups.reduce((n, g) => n + g.items.length, 0);
  if (count === 0) {
    return (
      <SectionFrame title="Görüntüleme" count={0}>
        <NoneText text={TEXT_NO_IMAGING} />
      </SectionFrame>
    );
  }
  return (
    <SectionFrame title="Görüntüleme" count={count}>
      <p className="muted">{groups.map((g) => `${g.items.length} ${g.label}`).join(', ')}</p>
      {groups.map((g) => (
        <div key={g.label} className="imaging-group">
          <h4>
            {g.label} ({g.items.length})
          </h4>
          {g.subGroups.map((s) => (
            <div key={s.altTip}>
              {g.subGroups.length > 1 && (
                <h5>
                  {s.altTip} ({s.items.length})
                </h5>
              )}
              {s.items.map((item, i) => (
                <ImagingItem key={item.risOrderId || i} item={item} />
              ))}
            </div>
          ))}
        </div>
      ))}
    </SectionFrame>
  );
}

export function OrdersSection({ orders }: { orders: Order[] }) {
  if (orders.length === 0) {
    return (
      <SectionFrame title="Order / Tedavi" count={0}>
        <NoneText text={TEXT_NO_ORDERS} />
      </SectionFrame>
    );
  }
  return (
    <SectionFrame title="Order / Tedavi" count={orders.length}>
      <table className="report-table">
        <thead>
          <tr>
            <th>Tedavi</th>
            <th>Doz</th>
            <th>Gün</th>
          </tr>
        </thead>
        <tbody>
          {orders.map((o, i) => (
            <tr key={i}>
              <td>{dash(o.ilacAdi)}</td>
              <td>{dash(o.doz)}</td>
              <td>{dash(o.gun)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </SectionFrame>
  );
}

function ConsultCard({ c }: { c: Consultation }) {
  return (
    <div className={`consult${c.sonucAciklama.trim() === '' ? ' consult-open' : ''}`}>
      <p>
        <strong>{dash(c.birim)}</strong> <span className="muted">{c.doktor}</span>{' '}
        <span className="muted">{formatLongDate(c.tarih)}</span>
      </p>
      <p>
        <span className="report-label">İstem</span> {dash(c.istemSebebi)}
      </p>
      <p>
        <span className="report-label">Sonuç</span> {dash(c.sonucAciklama.trim())}
      </p>
    </div>
  );
}

export function ConsultSection({ items }: { items: Consultation[] }) {
  if (items.length === 0) {
    return (
      <SectionFrame title="Konsültasyonlar" count={0}>
        <NoneText text={TEXT_NO_CONSULTS} />
      </SectionFrame>
    );
  }
  return (
    <SectionFrame title="Konsültasyonlar" count={items.length}>
      {orderConsultations(items).map((c, i) => (
        <ConsultCard key={i} c={c} />
      ))}
    </SectionFrame>
  );
}

export function NotesSection({ notes }: { notes: ClinicalNote[] }) {
  if (notes.length === 0) {
    return (
      <SectionFrame title="Klinik İzlem" count={0}>
        <NoneText text={TEXT_NO_NOTES} />
      </SectionFrame>
    );
  }
  const days = notesByDay(notes);
  return (
    <SectionFrame title="Klinik İzlem" count={notes.length}>
      {days.map((d, i) => (
        <Fold
          key={d.key}
          open={i === 0}
          summary={
            <span>
              <strong>{formatLongDate(d.tarih)}</strong>
              {d.notes.length > 1 && <span className="muted"> {d.notes.length} not</span>}
              {d.doctors.length > 0 && <span className="muted"> · {d.doctors.join(', ')}</span>}
            </span>
          }
        >
          {d.notes.map((n, j) => (
            <div key={j} className="note">
              {d.notes.length > 1 && n.doktor && <p className="report-label">{n.doktor}</p>}
              <p className="report-prewrap">{n.izlem || '—'}</p>
            </div>
          ))}
        </Fold>
      ))}
    </SectionFrame>
  );
}

function CatheterTable({ items, past }: { items: Catheter[]; past: boolean }) {
  return (
    <table className="report-table">
      <thead>
        <tr>
          <th>Tip</th>
          <th>Gün</th>
          <th>Bölge</th>
          <th>{past ? 'Tarih' : 'Başlangıç'}</th>
        </tr>
      </thead>
      <tbody>
        {items.map((c, i) => (
          <tr key={i}>
            <td>{dash(c.name)}</td>
            <td>{dash(c.days)}</td>
            <td>{dash(c.area)}</td>
            <td>
              {past ? `${formatLongDate(c.startDate)} – ${formatLongDate(c.endDate)}` : formatLongDate(c.startDate)}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function AntibioticTable({ items, past }: { items: Antibiotic[]; past: boolean }) {
  return (
    <table className="report-table">
      <thead>
        <tr>
          <th>İlaç</th>
          <th>Gün</th>
          <th>{past ? 'Tarih' : 'Başlangıç'}</th>
        </tr>
      </thead>
      <tbody>
        {items.map((a, i) => (
          <tr key={i}>
            <td>{dash(a.name)}</td>
            <td>{dash(a.days)}</td>
            <td>
              {past ? `${formatLongDate(a.startDate)} – ${formatLongDate(a.endDate)}` : formatLongDate(a.startDate)}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function ActivePast<T>(props: {
  active: T[];
  past: T[];
  none: string;
  title: string;
  noActive: string;
  table: (items: T[], past: boolean) => React.ReactNode;
}) {
  if (props.active.length === 0 && props.past.length === 0) return <p className="muted">{props.none}</p>;
  return (
    <>
      <h4>
        {props.title} — Aktif ({props.active.length})
      </h4>
      {props.active.length === 0 ? <p className="muted">{props.noActive}</p> : props.table(props.active, false)}
      {props.past.length > 0 && <Fold summary={`Geçmiş (${props.past.length})`}>{props.table(props.past, true)}</Fold>}
    </>
  );
}

export function CeibaSection({ ceiba }: { ceiba: Ceiba | null }) {
  if (!ceiba) return null;
  const f = ceiba.fever;
  const v = ceiba.ventilator;
  return (
    <SectionFrame title="Ceiba YB Verileri">
      {!f || f.maxTemp === null ? (
        <p className="muted">Son 24 saatte ateş ölçümü kaydedilmemiş.</p>
      ) : (
        <p className={f.isHigh ? 'ceiba-fever-high' : 'ceiba-fever'}>
          {f.isHigh ? '⚠' : '✓'} Son 24h en yüksek ateş: {f.maxTemp.toFixed(1)}°C — {f.isHigh ? 'Yüksek' : 'Normal'}
          {f.maxAt && <span className="muted"> ({formatLongDate(f.maxAt)})</span>}
        </p>
      )}
      <h4>Ventilator</h4>
      {v ? (
        <dl className="ceiba-vent">
          <dt>Mode</dt>
          <dd>{dash(v.mode)}</dd>
          <dt>FIO₂</dt>
          <dd>{dash(v.fio2)}</dd>
          <dt>PEEP S.</dt>
          <dd>{dash(v.peepSetting)}</dd>
        </dl>
      ) : (
        <p className="muted">Ölçüm yok.</p>
      )}
      <h4>Vazopressör / Acil İlaç</h4>
      {ceiba.vasopressors.length === 0 ? (
        <p className="muted">Aktif vazopressör yok.</p>
      ) : (
        <ul className="report-list-plain report-list-bare">
          {ceiba.vasopressors.map((x, i) => (
            <li key={i}>• {dash(x.name)}</li>
          ))}
        </ul>
      )}
      <ActivePast
        active={ceiba.activeCatheters}
        past={ceiba.pastCatheters}
        none="Kateter kaydı yok."
        title="Kateter"
        noActive="Aktif kateter yok."
        table={(items, past) => <CatheterTable items={items} past={past} />}
      />
      <ActivePast
        active={ceiba.activeAntibiotics}
        past={ceiba.pastAntibiotics}
        none="Antibiyotik kaydı yok."
        title="Antibiyotik"
        noActive="Aktif antibiyotik yok."
        table={(items, past) => <AntibioticTable items={items} past={past} />}
      />
    </SectionFrame>
  );
}
