// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readExtras } from './read';
import { bedLabel, comparePatients, reportSubtitle, reportTitle, unitLabel } from './load';
import {
  cutText,
  fetchNotice,
  hasAllergyNote,
  imagingGroups,
  notesByDay,
  orderConsultations,
  sexLabel,
} from './sections';
import type { ReportPatient } from './types';

describe('patient header rules', () => {
  it.each([
    ['E', 'Erkek'],
    [' erkek ', 'Erkek'],
    ['1', 'Erkek'],
    ['K', 'Kadın'],
    ['2', 'Kadın'],
    ['kadın', 'Kadın'],
    ['KADIN', 'Kadın'],
    ['X', null],
    [undefined, null],
  ])('sex %j is %j', (value, label) => expect(sexLabel(value)).toBe(label));

  it.each([
    [{ oda: '2', yatak: 'A' }, '2/A'],
    [{ oda: '2' }, '2'],
    [{ yatak: 'B' }, 'B'],
    [{}, 'P-7'],
  ])('bed label of %j', (meta, label) => expect(bedLabel(meta, 'P-7')).toBe(label));
});

describe('run frame', () => {
  const p = (id: string, oda?: string, yatak?: string, unit?: string): ReportPatient => ({
    id,
    name: null,
    meta: { oda, yatak },
    unit: unit ? { name: unit } : null,
    visit: { unit: null, extras: readExtras({}) },
  });

  it('orders by room then bed, numbers numerically, missing first', () => {
    const sorted = [
      p('a', '10', '1'),
      p('b', '2', '2'),
      p('c', '2', '10'),
      p('d', undefined, '1'),
      p('e', 'Ç1'),
      p('f', 'C1'),
    ].sort(comparePatients);
    expect(sorted.map((x) => x.id)).toEqual(['d', 'b', 'c', 'a', 'f', 'e']);
  });

  it.each([
    ['no units: the scope', { scope: { unit: 'Dahiliye' } }, [p('a'), p('b')], 'Dahiliye • 2 hasta'],
    ['no units and no scope', null, [p('a')], '— • 1 hasta'],
    [
      'one unit, parenthesis dropped',
      null,
      [p('a', '', '', 'KVC YB (2. kat)'), p('b', '', '', 'KVC YB')],
      'KVC YB • 2 hasta',
    ],
    ['several units', null, [p('a', '', '', 'A'), p('b', '', '', 'B'), p('c', '', '', 'C')], 'A + 2 daha • 3 hasta'],
  ])('subtitle: %s', (_, meta, patients, text) => expect(reportSubtitle(meta, patients)).toBe(text));

  it.each([
    [{ startedAt: '2026-03-12T21:04:00Z', scope: { unit: 'Dahiliye YB' } }, 'Dahiliye YB Klinik Rapor — 2026-03-12'],
    [{ startedAt: '2026-03-12T21:04:00Z' }, 'Helvo Raporu — 2026-03-12'],
  ])('title of %j', (meta, title) => expect(reportTitle(meta)).toBe(title));

  it('drops only a trailing parenthesised part of a unit name', () => {
    expect(unitLabel('Göğüs (A) Servisi (3)')).toBe('Göğüs (A) Servisi');
  });
});

describe('section rules', () => {
  it.each([
    ['all fine', {}, null],
    [
      'only labs failed: no clinical suffix',
      { labs: 'failed' },
      { clinical: false, failed: ['Lab sonuçları'], skipped: [] },
    ],
    [
      'warnings skipped',
      { warnings: 'skipped', orders: 'failed', radiology: 'ok' },
      { clinical: true, failed: ['Order/Tedavi'], skipped: ['Uyarılar'] },
    ],
  ] as const)('fetch notice: %s', (_, health, notice) => expect(fetchNotice(health)).toEqual(notice));

  it.each([
    [['Penisilin ALERJİSİ var'], true],
    [['Alerji: yok'], true],
    [['Düşme riski'], false],
  ])('allergy note in %j: %s', (warnings, yes) => expect(hasAllergyNote(warnings)).toBe(yes));

  it('groups imaging by the seven modalities and drops the rest', () => {
    const item = (modalite: string, altTip = '') => ({
      risOrderId: '',
      modalite,
      altTip,
      kodAdi: '',
      tarih: '',
      onayPersonel: '',
      istemAciklama: '',
      raporPlain: '',
    });
    const groups = imagingGroups([
      item('US', 'Batın'),
      item('XR'),
      item('BT', 'Toraks'),
      item('US'),
      item('US', 'Batın'),
    ]);
    expect(groups.map((g) => [g.label, g.items.length, g.subGroups.map((s) => [s.altTip, s.items.length])])).toEqual([
      ['BT', 1, [['Toraks', 1]]],
      [
        'USG',
        3,
        [
          ['Batın', 2],
          ['(Genel)', 1],
        ],
      ],
    ]);
  });

  it.each([
    ['a'.repeat(40), 'a'.repeat(40)],
    ['a'.repeat(41), `${'a'.repeat(37)}...`],
  ])('cut of a %#', (s, out) => expect(cutText(s)).toBe(out));

  it('puts unanswered consultations first, then the newest', () => {
    const c = (birim: string, tarih: string, sonucAciklama = '') => ({
      birim,
      doktor: '',
      tarih,
      istemSebebi: '',
      sonucAciklama,
    });
    const order = orderConsultations([
      c('a', '2026-03-10', 'tamam'),
      c('b', '2026-03-09'),
      c('c', '2026-03-11 10:00', 'ok'),
      c('d', '2026-03-11', ' '),
    ]);
    expect(order.map((x) => x.birim)).toEqual(['d', 'b', 'c', 'a']);
  });

  it('groups notes by day, newest first, each doctor once', () => {
    const n = (tarih: string, doktor: string) => ({ tarih, doktor, izlem: '' });
    const days = notesByDay([n('2026-03-10 08:00', 'Dr. A'), n('2026-03-11', 'Dr. B'), n('10.3.2026 20:00', 'Dr. A')]);
    expect(days.map((d) => [d.key, d.notes.length, d.doctors])).toEqual([
      [20260311, 1, ['Dr. B']],
      [20260310, 2, ['Dr. A']],
    ]);
  });
});
