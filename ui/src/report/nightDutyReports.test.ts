// The night-duty table of culture, PCR, antigen, serology and parasite results (testdata/night-duty-culture-reports.txt),
// each read as the ward's report shows it: the result alone in a patient's culture list, its card found in the
// section's view, and the badge of that card (a viral panel line shows its colour, read here as the badge it stands
// for).

import table from './testdata/night-duty-culture-reports.txt?raw';
import { buildCultureView, cultureStatus, groupBadge, resultBadge } from './cultures';
import { describeRows, tableLines } from './testdata/knownRows';
import type { CultureResult } from './types';

const BADGES: Record<string, string> = {
  grown: '⚠ Üreme oldu',
  none: 'Üreme yok',
  interim: 'Üreme yok (ara sonuç)',
  see: 'Yoruma bakın',
  pos: '⚠ Pozitif',
  neg: 'Negatif',
};

const DEFAULT_ACCEPTED = '03.03.2025 09:10';
const DEFAULT_RESULTED = '08.03.2025 11:00';

const rows = tableLines(table, 5).map((row) => {
  const [badge, tetkikAdi, materyal, dates, sonuc] = row.cells;
  const accepted = badge.split('/').map((b) => {
    if (!(b in BADGES)) throw new Error(`line ${row.line}: unknown badge "${b}"`);
    return BADGES[b];
  });
  const [kabulTarihi, tarih] = dates === '' ? [DEFAULT_ACCEPTED, DEFAULT_RESULTED] : dates.split(' > ');
  if (!tarih) throw new Error(`line ${row.line}: dates are "accepted > resulted"`);
  const culture: CultureResult = {
    tetkikAdi,
    materyal,
    sonuc: sonuc.replaceAll('\\n', '\n'),
    kabulTarihi,
    tarih,
    organizmalar: [],
    panik: [],
  };
  return { ...row, accepted, culture };
});

// What the section shows for a patient whose only culture is this one.
function shownBadge(culture: CultureResult): string {
  const view = buildCultureView([culture]);
  const card = view.cards[0];
  if (card) return card.kind === 'group' ? groupBadge(card.members) : resultBadge(card.culture, card.category);
  if (view.viral.length === 1) {
    const status = cultureStatus(view.viral[0]);
    if (status === 'growth') return BADGES.pos;
    if (status === 'no-growth') return BADGES.neg;
    if (status === 'unclear') return BADGES.see;
    return `viral panel line: ${status}`;
  }
  return 'no card';
}

describeRows(
  'night-duty culture and test reports',
  rows,
  (row) => `${row.culture.tetkikAdi}: ${row.culture.sonuc.slice(0, 70).replaceAll('\n', ' ')}`,
  (row) => {
    const shown = shownBadge(row.culture);
    return { right: row.accepted.includes(shown), shown: `"${shown}"` };
  },
);
