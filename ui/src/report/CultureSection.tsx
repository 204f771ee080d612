// "Kültür Sonuçları": grouped blood / catheter-blood / stool cards, single cards, organisms with their
// antibiograms, panic lines, and the respiratory viral panel last.

import { useDeferredValue } from 'react';
import { usePendingPart } from '../core/completion';
import { formatLongDate, formatShortDate } from './dates';
import {
  CATEGORY_LABELS,
  type CultureCard,
  type Member,
  buildCultureView,
  cultureStatus,
  groupBadge,
  grows,
  isNegative,
  susceptibility,
} from './cultures';
import { CopyButton, Fold, SectionFrame } from './SectionFrame';
import { NoneText } from './Unavailable';
import { normalizeResultText } from './text';
import type { CultureResult } from './types';

export const TEXT_NO_CULTURES = 'Bu hastanın henüz kültür sonucu yok.';

function memberText(c: CultureResult): string {
  const status = cultureStatus(c);
  if (status === 'in-analysis') return c.durum?.trim() || 'Analiz aşamasında';
  if (status === 'no-result') return 'Sonuç yok';
  if (status !== 'growth') return normalizeResultText(c.sonuc) || '—';
  // grown by its organisms alone: their names say what grew
  const organisms = c.organizmalar.map((o) => o.organizma.trim()).filter((n) => n !== '');
  return `⚠ ${normalizeResultText(c.sonuc) || organisms.join(', ') || '—'}`;
}

function Dates({ c }: { c: CultureResult }) {
  const parts = [];
  if ((c.kabulTarihi ?? '').trim()) {
    parts.push(
      <span key="i" title={`İstem: ${formatLongDate(c.kabulTarihi)}`}>
        İstem {formatShortDate(c.kabulTarihi)}
      </span>,
    );
  }
  if (c.tarih.trim()) {
    parts.push(
      <span key="s" title={`Sonuç: ${formatLongDate(c.tarih)}`}>
        Sonuç {formatShortDate(c.tarih)}
      </span>,
    );
  }
  return <span className="culture-dates muted">{parts.map((p, i) => [i > 0 ? ' · ' : null, p])}</span>;
}

const PANIC = <span className="culture-panic">⚠ Panik bildirim</span>;

function Details({ c }: { c: CultureResult }) {
  return (
    <div className="culture-details">
      {c.panik.map((p, i) => (
        <p key={i} className="culture-panic-line">
          {PANIC} <span>{p.mesaj}</span> <span className="muted">{formatShortDate(p.tarih)}</span>{' '}
          <CopyButton text={p.mesaj} title="Panik bildirim metnini kopyala" />
        </p>
      ))}
      {c.organizmalar.map((o, i) => (
        <div key={i} className="culture-organism">
          <strong>
            {o.organizma || '—'}
            {o.koloni ? ` (${o.koloni})` : ''}
          </strong>
          {o.antibiyogramlar.length === 0 ? (
            <p className="muted">Antibiyogram henüz hazır değil.</p>
          ) : (
            <table className="report-table mic-table">
              <thead>
                <tr>
                  <th>Antibiyotik</th>
                  <th>MIC</th>
                  <th>Duyarlılık</th>
                </tr>
              </thead>
              <tbody>
                {o.antibiyogramlar.map((a, j) => (
                  <tr key={j}>
                    <td>{a.antibiyotik || '—'}</td>
                    <td>{a.sonuc || '—'}</td>
                    <td className={`mic-${susceptibility(a.duyarlilik)}`}>{a.duyarlilik || '—'}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
      ))}
      {c.mikroskopi && <p>Mikroskopi: {c.mikroskopi}</p>}
    </div>
  );
}

const opens = (c: CultureResult) => grows(c) || c.panik.length > 0;

function MemberRow({ m }: { m: Member }) {
  const head = (
    <span className="culture-row">
      <span className="culture-sub">{m.sub ?? (m.tetkikAdi || '—')}</span>
      <span className={grows(m) ? 'culture-growth' : ''}>{memberText(m)}</span>
      {m.panik.length > 0 && PANIC}
    </span>
  );
  if (!opens(m)) return <div className="culture-member">{head}</div>;
  return (
    <Fold summary={head} className="culture-member">
      <Details c={m} />
    </Fold>
  );
}

function Card({ card }: { card: CultureCard }) {
  if (card.kind === 'group') {
    const first = card.members[0];
    const growth = card.members.some(grows);
    const summary = (
      <span className="culture-summary">
        <strong>{CATEGORY_LABELS[card.category]}</strong>
        <span className={`culture-badge${growth ? ' culture-growth' : ''}`}>{groupBadge(card.members)}</span>
        {card.members.some((m) => m.panik.length > 0) && PANIC}
        <span className="muted">({card.members.length})</span>
        <Dates c={first} />
      </span>
    );
    return (
      <Fold summary={summary} open className={`culture-card${growth ? ' culture-card-growth' : ''}`}>
        {card.members.map((m, i) => (
          <MemberRow key={i} m={m} />
        ))}
      </Fold>
    );
  }
  const c = card.culture;
  const growth = grows(c);
  const summary = (
    <span className="culture-summary">
      <strong>{CATEGORY_LABELS[card.category]}</strong>
      <span className={growth ? 'culture-growth' : ''}>{growth ? '⚠ Üreme oldu' : memberText(c)}</span>
      {c.panik.length > 0 && PANIC}
      <Dates c={c} />
    </span>
  );
  if (!opens(c)) return <div className="culture-card report-fold-flat">{summary}</div>;
  return (
    <Fold summary={summary} className={`culture-card${growth ? ' culture-card-growth' : ''}`}>
      <Details c={c} />
    </Fold>
  );
}

function ViralPanel({ results }: { results: CultureResult[] }) {
  const positive = results.filter(grows).length;
  return (
    <Fold
      className="culture-card viral-panel"
      summary={
        <span className="culture-summary">
          <strong>Solunum Yolu Viral Panel</strong>
          {positive > 0 ? (
            <span className="culture-growth">{positive} pozitif bulgu</span>
          ) : (
            <span className="culture-negative">{results.length} sonuç (üreme yok)</span>
          )}
        </span>
      }
    >
      <table className="report-table">
        <thead>
          <tr>
            <th>Tetkik</th>
            <th>Sonuç</th>
            <th>Tarih</th>
          </tr>
        </thead>
        <tbody>
          {results.map((r, i) => (
            <tr key={i}>
              <td>{r.tetkikAdi || '—'}</td>
              <td className={grows(r) ? 'culture-growth' : isNegative(r.sonuc) ? 'culture-negative' : ''}>
                {normalizeResultText(r.sonuc) || '—'}
              </td>
              <td>{formatShortDate(r.tarih)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </Fold>
  );
}

const NONE: CultureResult[] = [];

export function CultureSection(props: { cultures: CultureResult[] }) {
  // Hundreds of culture cards are drawn just after the rest of the report, so moving to a patient paints the
  // header, labs and chart first.
  const cultures = useDeferredValue(props.cultures, NONE);
  const drawing = cultures !== props.cultures;
  usePendingPart(drawing);
  if (props.cultures.length === 0) {
    return (
      <SectionFrame title="Kültür Sonuçları" count={0}>
        <NoneText text={TEXT_NO_CULTURES} />
      </SectionFrame>
    );
  }
  const view = buildCultureView(cultures);
  return (
    <SectionFrame title="Kültür Sonuçları" count={props.cultures.length}>
      <div className="culture-cards" aria-busy={drawing}>
        {view.cards.map((card, i) => (
          <Card key={i} card={card} />
        ))}
        {view.viral.length > 0 && <ViralPanel results={view.viral} />}
      </div>
    </SectionFrame>
  );
}
