// "Kültür Sonuçları": grouped blood / catheter-blood / stool cards, single cards, organisms with their
// antibiograms, panic lines, and the respiratory viral panel last. Every card and member shows its badge and the
// laboratory's words beside it.

import { type ReactNode, useDeferredValue } from 'react';
import { usePendingPart } from '../core/completion';
import { formatLongDate, formatShortDate } from './dates';
import {
  CATEGORY_LABELS,
  TEST_CATEGORIES,
  type CultureCard,
  type CultureCategory,
  type CultureStatus,
  type Member,
  buildCultureView,
  cultureStatus,
  groupBadge,
  groupStatus,
  grows,
  organismsNotInWords,
  resultBadge,
  resultWords,
  susceptibility,
} from './cultures';
import { CopyButton, Fold, SectionFrame } from './SectionFrame';
import { NoneText } from './Unavailable';
import { normalizeResultText } from './text';
import { plainFold } from './turkish';
import type { CultureResult, Organism } from './types';

export const TEXT_NO_CULTURES = 'Bu hastanın henüz kültür sonucu yok.';

const STATUS_CLASS: Record<CultureStatus, string> = {
  growth: 'culture-growth',
  'no-growth': 'culture-negative',
  interim: 'culture-waiting',
  unclear: 'culture-unclear',
  'in-analysis': 'culture-waiting',
  'no-result': 'culture-waiting',
};
export const TITLE_UNCLEAR = 'Laboratuvarın ifadesi üreme olup olmadığını açıkça söylemiyor: sonucu okuyun.';

// The laboratory's words with its own line breaks (an antibiogram, a numbered list, paragraphs), shown as text by
// the `lab-lines` style: a run of empty lines is one.
export function asLines(text: string): string {
  return text.replace(/[ \t]*\n(?:[ \t]*\n)+[ \t]*/g, '\n\n');
}

// A result as the laboratory wrote it: its badge, the organisms it grew when its words do not name the growth, and
// the words themselves.
function ResultLine({ c, badge, status }: { c: CultureResult; badge: string; status: CultureStatus }) {
  const words = resultWords(c, badge);
  const named = organismsNotInWords(c);
  return (
    <>
      <span
        className={`culture-badge ${STATUS_CLASS[status]}`}
        title={status === 'unclear' ? TITLE_UNCLEAR : undefined}
      >
        {badge}
      </span>
      {named.length > 0 && <span className="culture-organisms culture-growth">{named.join(', ')}</span>}
      {words && <span className="culture-words lab-lines">{asLines(words)}</span>}
    </>
  );
}

function DateSpan(props: { kind: 'İstem' | 'Sonuç'; value: string | undefined; className?: string }) {
  const { kind, value } = props;
  if (!(value ?? '').trim()) return null;
  return (
    <span
      className={`culture-date${props.className ? ` ${props.className}` : ''}`}
      title={`${kind}: ${formatLongDate(value)}`}
    >
      {kind} {formatShortDate(value)}
    </span>
  );
}

function Dates({ c, result = true }: { c: CultureResult; result?: boolean }) {
  const parts: ReactNode[] = [];
  if ((c.kabulTarihi ?? '').trim()) parts.push(<DateSpan key="i" kind="İstem" value={c.kabulTarihi} />);
  if (result && c.tarih.trim()) parts.push(<DateSpan key="s" kind="Sonuç" value={c.tarih} />);
  return <span className="culture-dates muted">{parts.map((p, i) => [i > 0 ? ' · ' : null, p])}</span>;
}

const PANIC = <span className="culture-panic">⚠ Panik bildirim</span>;

export function OrganismList({ organisms }: { organisms: Organism[] }) {
  return organisms.map((o, i) => (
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
  ));
}

function Details({ c }: { c: CultureResult }) {
  return (
    <div className="culture-details">
      {c.panik.map((p, i) => (
        <p key={i} className="culture-panic-line">
          {PANIC} <span>{p.mesaj}</span> <span className="muted">{formatShortDate(p.tarih)}</span>{' '}
          <CopyButton text={p.mesaj} title="Panik bildirim metnini kopyala" />
        </p>
      ))}
      <OrganismList organisms={c.organizmalar} />
      {c.mikroskopi && <p className="lab-lines">Mikroskopi: {asLines(c.mikroskopi.trim())}</p>}
    </div>
  );
}

// A result opens to what its summary line leaves out: panic lines, organisms, microscopy.
const opens = (c: CultureResult) => c.organizmalar.length > 0 || c.panik.length > 0 || !!c.mikroskopi?.trim();

function MemberRow({ m }: { m: Member }) {
  const status = cultureStatus(m);
  const head = (
    <span className="culture-row">
      <span className="culture-sub">{m.sub ?? (m.tetkikAdi || '—')}</span>
      <ResultLine c={m} badge={resultBadge(m)} status={status} />
      {m.panik.length > 0 && PANIC}
      {/* a bottle still waiting has no result date of its own */}
      {status === 'in-analysis' || status === 'no-result' ? null : (
        <DateSpan kind="Sonuç" value={m.tarih} className="culture-dates muted" />
      )}
    </span>
  );
  if (!opens(m)) return <div className="culture-member">{head}</div>;
  return (
    <Fold summary={head} className="culture-member">
      <Details c={m} />
    </Fold>
  );
}

// What a card names beside its category: the specimen when the label does not already say it ("Diğer kültür" of a
// CSF, a wound, a tracheal aspirate), else nothing.
export function specimenLabel(category: CultureCategory, c: Pick<CultureResult, 'materyal' | 'tetkikAdi'>): string {
  // a test that is no culture is told by its name ("COVID-19 PCR", "Brucella Rose Bengal", "ARB (EZN) bakısı")
  if (TEST_CATEGORIES.includes(category)) return c.tetkikAdi.trim() || c.materyal.trim();
  const label = plainFold(CATEGORY_LABELS[category]);
  const material = c.materyal.trim();
  if (material && !label.includes(plainFold(material))) return material;
  if (category === 'diger') return c.tetkikAdi.trim();
  return '';
}

function Card({ card }: { card: CultureCard }) {
  if (card.kind === 'group') {
    const first = card.members[0];
    const status = groupStatus(card.members);
    const growth = status === 'growth';
    const summary = (
      <span className="culture-summary">
        <strong>{CATEGORY_LABELS[card.category]}</strong>
        <span className={`culture-badge ${STATUS_CLASS[status]}`}>{groupBadge(card.members)}</span>
        {card.members.some((m) => m.panik.length > 0) && PANIC}
        <span className="muted">({card.members.length})</span>
        {/* each bottle carries its own result date */}
        <Dates c={first} result={false} />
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
  const status = cultureStatus(c);
  const growth = status === 'growth';
  const specimen = specimenLabel(card.category, c);
  const summary = (
    <span className="culture-summary">
      <strong title={c.tetkikAdi || undefined}>
        {CATEGORY_LABELS[card.category]}
        {specimen && (
          <>
            {' — '}
            <span className="culture-specimen">{specimen}</span>
          </>
        )}
      </strong>
      <ResultLine c={c} badge={resultBadge(c, card.category)} status={status} />
      {c.panik.length > 0 && PANIC}
      <Dates c={c} />
    </span>
  );
  if (!opens(c)) {
    return <div className={`culture-card report-fold-flat${growth ? ' culture-card-growth' : ''}`}>{summary}</div>;
  }
  return (
    <Fold summary={summary} className={`culture-card${growth ? ' culture-card-growth' : ''}`}>
      <Details c={c} />
    </Fold>
  );
}

function ViralPanel({ results }: { results: CultureResult[] }) {
  const positive = results.filter(grows).length;
  const allNegative = results.every((r) => cultureStatus(r) === 'no-growth');
  return (
    <Fold
      className="culture-card viral-panel"
      summary={
        <span className="culture-summary">
          <strong>Solunum Yolu Viral Panel</strong>
          {positive > 0 ? (
            <span className="culture-growth">{positive} pozitif bulgu</span>
          ) : allNegative ? (
            <span className="culture-negative">{results.length} sonuç (negatif)</span>
          ) : (
            <span className="muted">{results.length} sonuç</span>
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
          {results.map((r, i) => {
            const status = cultureStatus(r);
            const named = organismsNotInWords(r);
            const words = normalizeResultText(r.sonuc);
            return (
              <tr key={i}>
                <td>{r.tetkikAdi || '—'}</td>
                <td className={status === 'growth' || status === 'no-growth' ? STATUS_CLASS[status] : ''}>
                  <span className="lab-lines">
                    {asLines([...named, words].filter((t) => t !== '').join(' · ')) || r.durum?.trim() || '—'}
                  </span>
                </td>
                <td>{formatShortDate(r.tarih)}</td>
              </tr>
            );
          })}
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
