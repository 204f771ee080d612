// The laboratory panel table and the screening section (antigen/PCR table, rectal swab tiles).

import { formatLongDate, formatShortDate, parseDate } from './dates';
import {
  HISTORY_COLUMNS,
  LAB_PANEL,
  type LabClass,
  type MergedLab,
  findPanelTests,
  mergeLabResults,
  mixesUnits,
  rowClass,
  screeningView,
  shownName,
  splitChips,
  swabLabel,
  swabStatus,
  type SwabTileData,
  tableHistory,
  unitOfValue,
} from './labs';
import { OrganismList, asLines } from './CultureSection';
import { Fold, SectionFrame } from './SectionFrame';
import { NoneText } from './Unavailable';
import { normalizeResultText } from './text';
import type { HistoryEntry, LabResult, Organism } from './types';

export const TEXT_NO_LABS = 'Bu hastanın lab sonucu yok.';
export const TEXT_NO_SCREENING = 'Bu hastanın tarama (antijen/PCR + rektal sürüntü) sonucu yok.';

const cls = (c: LabClass) => (c === 'normal' ? 'lab-value' : `lab-value lab-${c}`);
const columns = Array.from({ length: HISTORY_COLUMNS }, (_, i) => i + 1);

function HistoryHead() {
  return (
    <thead>
      <tr>
        <th colSpan={2} />
        <th colSpan={HISTORY_COLUMNS} className="lab-history-note">
          En son günden geriye doğru — tarihler tetkikler arasında değişebilir
        </th>
      </tr>
      <tr>
        <th className="lab-name">Tetkik</th>
        <th>En son</th>
        {columns.map((c) => (
          <th key={c}>{c}</th>
        ))}
      </tr>
    </thead>
  );
}

function Value(props: {
  value: string;
  cls: LabClass;
  tarih: string;
  title: string;
  chips?: boolean;
  awaited?: string;
  // the unit it was written in, shown where its row holds values in more than one
  birim?: string;
}) {
  const text = normalizeResultText(props.value) || '—';
  return (
    <td title={props.title}>
      {props.chips ? (
        <span className="lab-chips">
          {splitChips(text).map((chip, i) => (
            <span key={i} className={`lab-chip ${cls(props.cls)}`}>
              {chip}
            </span>
          ))}
        </span>
      ) : (
        <span className={cls(props.cls)}>{text}</span>
      )}
      {props.birim && <span className="lab-unit">{props.birim}</span>}
      <ValueDate tarih={props.tarih} />
      {props.awaited !== undefined && (
        <span className="lab-awaited" title={`Sonucu beklenen tetkik: ${formatLongDate(props.awaited)}`}>
          ⏳ {formatShortDate(props.awaited)} bekleniyor
        </span>
      )}
    </td>
  );
}

// A value's day; one whose date cannot be read is shown all the same, marked as such.
function ValueDate({ tarih }: { tarih: string }) {
  if (parseDate(tarih)) return <span className="lab-date">{formatShortDate(tarih)}</span>;
  return (
    <span className="lab-date lab-undated" title={tarih.trim() ? `Tarihi okunamadı: ${tarih}` : 'Tarihi yok'}>
      tarihsiz
    </span>
  );
}

// `apart`: one of several series of a panel test, told by its unit (or its own name). A row whose values were written
// in more than one unit (CRP in mg/L, then in mg/dL) shows each value with its unit, so that no change of unit reads
// as a rise or a fall.
function LabRow(props: { lab: MergedLab; chips?: boolean; apart?: boolean }) {
  const { lab } = props;
  const shown = shownName(lab.tetkikAdi, lab.birim);
  const name = props.apart ? `${shown} (${lab.birim || lab.tetkikAdi})` : shown;
  const history = tableHistory(lab);
  const range = lab.referansAralik;
  const mixed = mixesUnits(lab);
  const unitOf = (entry: HistoryEntry) => (mixed ? unitOfValue(lab, entry) : undefined);
  return (
    <tr>
      <th
        scope="row"
        className="lab-name"
        title={name !== lab.tetkikAdi ? `Laboratuvardaki adı: ${lab.tetkikAdi}` : undefined}
      >
        {name}
      </th>
      <Value
        value={lab.sonuc}
        cls={rowClass(lab, lab)}
        tarih={lab.tarih}
        awaited={lab.awaited}
        chips={props.chips}
        birim={unitOf(lab)}
        title={range ? `${range} — ${formatLongDate(lab.tarih)}` : `Tarih: ${formatLongDate(lab.tarih)}`}
      />
      {columns.map((c) => {
        const h = history[c - 1];
        const date = parseDate(h?.tarih ?? '') ? formatLongDate(h.tarih) : 'Tarihi okunamadı';
        return h ? (
          <Value
            key={c}
            value={h.sonuc}
            cls={rowClass(lab, h)}
            tarih={h.tarih}
            chips={props.chips}
            birim={unitOf(h)}
            title={h.referansAralik ? `${h.referansAralik} ${h.birim} — ${date}` : date}
          />
        ) : (
          <td key={c} className="muted">
            —
          </td>
        );
      })}
    </tr>
  );
}

export function LabSection(props: { results: LabResult[] }) {
  const merged = mergeLabResults(props.results);
  // a panel test's every series of blood, the newest first (a unit no factor joins to the other's, "CRP (hs)")
  const rows = LAB_PANEL.map((name) => ({ name, labs: findPanelTests(merged, name) }));
  const found = rows.filter((r) => r.labs.length > 0).length;
  if (found === 0) {
    return (
      <SectionFrame title="Laboratuvar" count={0}>
        <NoneText text={TEXT_NO_LABS} />
      </SectionFrame>
    );
  }
  return (
    <SectionFrame title="Laboratuvar" count={found}>
      <div className="lab-scroll">
        <table className="lab-table">
          <HistoryHead />
          <tbody>
            {rows.map((r) =>
              r.labs.length > 0 ? (
                r.labs.map((lab, i) => (
                  <LabRow key={`${r.name}-${i}`} lab={lab} apart={r.labs.length > 1 && !sameName(r.labs, lab)} />
                ))
              ) : (
                <tr key={r.name} title="Bu tetkik için sonuç yok" className="lab-missing">
                  <th scope="row" className="lab-name">
                    {r.name}
                  </th>
                  <td className="muted">—</td>
                  {columns.map((c) => (
                    <td key={c} className="muted">
                      —
                    </td>
                  ))}
                </tr>
              ),
            )}
          </tbody>
        </table>
      </div>
    </SectionFrame>
  );
}

// Whether a series' name alone tells it from the others of its row (no other series of the same shown name).
function sameName(labs: MergedLab[], lab: MergedLab): boolean {
  return labs.filter((l) => shownName(l.tetkikAdi, l.birim) === shownName(lab.tetkikAdi, lab.birim)).length === 1;
}

const organismNames = (organisms: Organism[]) => [
  ...new Set(organisms.map((o) => o.organizma.trim()).filter((n) => n !== '')),
];

// A swab: its name, date and the laboratory's words; a swab that grew names its organisms (a carrier culture often
// comes with an empty text and the organism alone) and opens to their antibiograms. When the latest swab has not
// found the carrier (still being worked on, or negative), the earlier one that did is named on the tile.
function SwabTile({ tile }: { tile: SwabTileData }) {
  const swab = tile.latest;
  const earlier = tile.earlierPositive;
  const organisms = swab.organizmalar ?? [];
  const names = organismNames(organisms);
  const words = normalizeResultText(swab.sonuc);
  const status = swabStatus(swab);
  const earlierOrganisms = earlier?.organizmalar ?? [];
  const earlierNames = organismNames(earlierOrganisms);
  const antibiograms = organisms.some((o) => o.antibiyogramlar.length > 0) ? organisms : earlierOrganisms;
  return (
    <li className={`swab-tile swab-${status}${earlier ? ' swab-carrier' : ''}`} title={swab.tetkikAdi}>
      <strong>{swabLabel(swab.tetkikAdi)}</strong>
      <span className="lab-date">{formatShortDate(swab.tarih)}</span>
      {names.length > 0 && <span className="swab-organisms">{names.join(', ')}</span>}
      {(words !== '' || names.length === 0) && (
        <span className="lab-lines">{asLines(words) || swab.durum?.trim() || '—'}</span>
      )}
      {earlier && (
        <span className="swab-earlier" title={`Önceki pozitif sürüntü: ${formatLongDate(earlier.tarih)}`}>
          ⚠ Önceki pozitif ({formatShortDate(earlier.tarih)}):{' '}
          {earlierNames.length > 0 ? earlierNames.join(', ') : normalizeResultText(earlier.sonuc)}
        </span>
      )}
      {antibiograms.some((o) => o.antibiyogramlar.length > 0) && (
        <Fold summary="Antibiyogram" className="swab-antibiogram">
          <OrganismList organisms={antibiograms} />
        </Fold>
      )}
    </li>
  );
}

export function ScreeningSection(props: { results: LabResult[] }) {
  // every swab stays, one with an empty text too (pending, or its organisms are its result)
  const { swabs, tests } = screeningView(props.results);
  const count = swabs.length + tests.length;
  if (count === 0) {
    return (
      <SectionFrame title="Tarama" count={0}>
        <NoneText text={TEXT_NO_SCREENING} />
      </SectionFrame>
    );
  }
  return (
    <SectionFrame title="Tarama" count={count}>
      <h4>Antijen / PCR</h4>
      {tests.length === 0 ? (
        <p className="muted">Antijen/PCR sonucu yok</p>
      ) : (
        <div className="lab-scroll">
          <table className="lab-table">
            <thead>
              <tr>
                <th className="lab-name">Tetkik</th>
                <th>En son</th>
                {columns.map((c) => (
                  <th key={c}>{c}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {tests.map((t) => (
                <LabRow key={`${t.tup ?? ''}-${t.tetkikAdi}`} lab={t} chips />
              ))}
            </tbody>
          </table>
        </div>
      )}
      <h4>Rektal sürüntü</h4>
      {swabs.length === 0 ? (
        <p className="muted">Rektal sürüntü sonucu yok</p>
      ) : (
        <ul className="swab-tiles">
          {swabs.map((s) => (
            <SwabTile key={`${s.latest.tup ?? ''}-${s.latest.tetkikAdi}`} tile={s} />
          ))}
        </ul>
      )}
    </SectionFrame>
  );
}
