import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockHost } from '../host/mock';
import { LabTrendChart, TEXT_NO_CHARTABLE, TEXT_NO_DRUG_SHOWN } from './LabTrendChart';
import { LabTrendStaticPanel } from './LabTrendStatic';
import { PanicList, PatientReport, ReportLayout } from './PatientReport';
import { normalizeExtras } from './normalize';
import { readExtras } from './read';
import { ganttDrugChoice } from './drugChoice';
import { renderOffscreen } from './export/offscreen';
import { PrintableReport } from './export/PrintableReport';
import { exportBodyFor } from './tools/ExportBody';
import type { ReportPatient } from './types';

beforeEach(() => {
  localStorage.clear();
  installMockHost();
  ganttDrugChoice.setState({ hidden: [], shown: [] });
});
afterEach(cleanup);

const layout = (extras: unknown, id: 'classic' | 'two-col' = 'classic', overrides = {}) =>
  render(<ReportLayout extras={readExtras(extras)} layout={id} overrides={overrides} />);
const text = () => document.body.textContent ?? '';

// The "none" texts of the sections built from a fetched source.
const NONE_TEXTS = [
  'Bu hastanın lab sonucu yok.',
  'Bu hastanın henüz kültür sonucu yok.',
  'Bu hastanın tarama (antijen/PCR + rektal sürüntü) sonucu yok.',
  'Bu hastanın henüz görüntüleme sonucu yok.',
  "Bu hastanın aktif order'ı yok.",
  'Bu hastanın konsültasyon kaydı yok.',
  'Bu hastanın klinik izlem kaydı yok.',
];

describe('empty, failed and skipped texts', () => {
  it('an empty visit shows every empty text and leaves out diagnoses, trend and intensive care', () => {
    layout({});
    for (const t of [
      "HBYS'de bu hasta için kayıtlı uyarı bulunamadı.",
      "HBYS'de bu hasta için kayıtlı alerji bulunamadı.",
      ...NONE_TEXTS,
    ]) {
      expect(screen.getByText(t)).toBeTruthy();
    }
    expect(text()).not.toContain('Tanılar');
    expect(text()).not.toContain('Lab Trend');
    expect(text()).not.toContain('Ceiba');
    expect(text()).not.toContain('eksik bölümler');
  });

  it.each([
    [
      'warnings failed',
      { fetchHealth: { warnings: 'failed' } },
      [
        "⚠ Uyarı bilgisi HBYS'den alınamadı",
        "Endpoint hata verdi. Eczacı uyarısı, ilaç etkileşimi, kritik flag olabilir veya olmayabilir — karar vermeden önce MUTLAKA HBYS UI'sından doğrulayın.",
        "⚠ Bu raporda eksik bölümler var — KLİNİK KARAR ÖNCESİ HBYS UI'sından DOĞRULAYIN",
        "HBYS'den alınamadı: Uyarılar",
      ],
    ],
    [
      'allergies skipped',
      { fetchHealth: { allergies: 'skipped' } },
      [
        '⚠ Alerji bilgisi alınamadı (önkoşul eksik)',
        "HBYS payload'ında hasta kimliği bulunamadı, fetch atlandı. Karar vermeden önce MUTLAKA HBYS UI'sından doğrulayın.",
        'Atlandı (HBYS payload eksikliği): Alerjiler',
      ],
    ],
    [
      'allergies failed',
      { fetchHealth: { allergies: 'failed' } },
      [
        "⚠ Alerji bilgisi HBYS'den alınamadı",
        "Endpoint hata verdi. Bu hastada alerji olabilir veya olmayabilir — karar vermeden önce MUTLAKA HBYS UI'sından doğrulayın.",
      ],
    ],
    [
      'only labs failed',
      { fetchHealth: { labs: 'failed' } },
      ['⚠ Bu raporda eksik bölümler var', "HBYS'den alınamadı: Lab sonuçları"],
    ],
    [
      'an allergy note in the warnings',
      { warnings: ['Penisilin ALERJİ'] },
      [
        'Sistemde girilmiş bir alerji kaydı bulunamadı, ancak uyarılarda alerji notu tespit edildi. Uyarılar bölümündeki alerji notunu inceleyin ve gerekli doğrulamaları yapın.',
      ],
    ],
    [
      'allergies and a note',
      { warnings: ['alerji: bkz'], allergies: ['Penisilin'] },
      ['Not: Uyarılarda da alerji notu geçiyor — Uyarılar bölümünü kontrol edin.'],
    ],
  ])('%s', (_, extras, texts) => {
    layout(extras);
    const paragraphs = [...document.querySelectorAll('p')].map((p) => p.textContent);
    for (const t of texts) expect(paragraphs).toContain(t);
  });

  it('the clinical suffix stays off when only labs failed', () => {
    layout({ fetchHealth: { labs: 'failed', orders: 'skipped' } });
    expect(text()).not.toContain('KLİNİK KARAR');
    expect(text()).toContain('Bu bölümler raporda "kayıt yok" değil "alınamadı" placeholder\'ı ile gösterildi.');
  });

  it('the bold parts of the failed warning text are bold', () => {
    layout({ fetchHealth: { warnings: 'failed' } });
    const bold = [...document.querySelectorAll('strong')].map((b) => b.textContent);
    expect(bold).toEqual([' olabilir veya olmayabilir', " MUTLAKA HBYS UI'sından doğrulayın"]);
  });
});

// Every source but warnings and allergies failed or skipped, and nothing came for them.
const UNFETCHED = {
  fetchHealth: { detay: 'failed', labs: 'failed', orders: 'skipped', consultations: 'failed', radiology: 'skipped' },
};
// Title, badge and first line of every section.
const sectionLines = (root: ParentNode) =>
  [...root.querySelectorAll('.report-section')].map((s) => {
    const title = s.querySelector('.report-section-title')!;
    const own = [...title.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent);
    return [own.join(''), title.querySelector('.report-badge')?.textContent, s.querySelector('p')?.textContent];
  });
const FAILED = (subject: string) => `⚠ ${subject} HBYS'den alınamadı`;
const SKIPPED = (subject: string) => `⚠ ${subject} alınamadı (önkoşul eksik)`;
const UNFETCHED_SECTIONS = {
  Tanılar: ['⚠', FAILED('Tanı bilgisi')],
  Uyarılar: ['0', "HBYS'de bu hasta için kayıtlı uyarı bulunamadı."],
  Alerjiler: ['0', "HBYS'de bu hasta için kayıtlı alerji bulunamadı."],
  Laboratuvar: ['⚠', FAILED('Lab bilgisi')],
  'Kültür Sonuçları': ['⚠', FAILED('Kültür bilgisi')],
  Tarama: ['⚠', FAILED('Tarama bilgisi')],
  Görüntüleme: ['⚠', SKIPPED('Görüntüleme bilgisi')],
  'Order / Tedavi': ['⚠', SKIPPED('Order bilgisi')],
  Konsültasyonlar: ['⚠', FAILED('Konsültasyon bilgisi')],
  'Klinik İzlem': ['⚠', FAILED('Klinik izlem bilgisi')],
};

describe('sections whose source was not fetched', () => {
  it.each(['classic', 'two-col'] as const)('say "alınamadı" in place of their "none" text (%s)', (id) => {
    layout(UNFETCHED, id);
    expect(Object.fromEntries(sectionLines(document).map(([t, ...rest]) => [t, rest]))).toEqual(UNFETCHED_SECTIONS);
    for (const t of NONE_TEXTS) expect(text()).not.toContain(t);
    const skipped = screen.getByText(SKIPPED('Order bilgisi')).closest('section')!;
    expect(skipped.textContent).toContain("HBYS payload'ında hasta kimliği bulunamadı, fetch atlandı.");
    const failed = screen.getByText(FAILED('Klinik izlem bilgisi')).closest('section')!;
    expect(failed.textContent).toContain(
      "Endpoint hata verdi. Bu hastada klinik izlem kaydı olabilir veya olmayabilir — karar vermeden önce MUTLAKA HBYS UI'sından doğrulayın.",
    );
  });

  it('keeps what the record still holds below the note', () => {
    layout({
      fetchHealth: { consultations: 'failed', detay: 'skipped' },
      consultations: [{ birim: 'Kardiyoloji', istemSebebi: 'Göğüs ağrısı', sonucAciklama: '' }],
      diagnoses: [{ icdKod: 'I20', adi: 'Angina' }],
    });
    const consult = screen.getByText(FAILED('Konsültasyon bilgisi')).closest('section')!;
    expect(consult.textContent).toContain('Göğüs ağrısı');
    expect(screen.getByText(SKIPPED('Tanı bilgisi')).closest('section')!.textContent).toContain('Angina');
  });

  // The note, then the items of the record, in the viewer and on the exported page.
  const NOTE_THEN_ITEMS = {
    fetchHealth: { allergies: 'failed', warnings: 'skipped', labs: 'failed' },
    allergies: ['Lateks'],
    warnings: ['Heparin: kanama riski'],
    labResults: [{ tetkikAdi: 'CRP', sonuc: '12', tarih: '2026-03-12' }],
  };
  const noteThenItems = (root: ParentNode) =>
    Object.fromEntries(
      [...root.querySelectorAll('.report-section')].map((s) => [
        s.querySelector('.report-section-title')!.firstChild!.nextSibling!.textContent,
        [
          s.querySelector('.report-badge')?.textContent,
          [...s.querySelectorAll('.report-alert-line, li, .report-empty')].map((e) => e.textContent),
        ],
      ]),
    );
  const NOTE_THEN_ITEMS_SEEN = {
    Uyarılar: ['⚠', ['⚠ Uyarı bilgisi alınamadı (önkoşul eksik)', 'Heparin: kanama riski']],
    Alerjiler: ['⚠', [FAILED('Alerji bilgisi'), 'Lateks']],
    // the trend chart: the labs could not be read, not "too few values to chart"
    'Lab Trend Grafiği': ['⚠', [FAILED('Lab bilgisi')]],
  };

  it('warnings and allergies of a failed or skipped source list the items of the record below the note', () => {
    layout(NOTE_THEN_ITEMS);
    expect(noteThenItems(document)).toMatchObject(NOTE_THEN_ITEMS_SEEN);
    expect(text()).not.toContain(TEXT_NO_CHARTABLE);
  });

  const exported = (extras: unknown) => {
    const patient: ReportPatient = {
      id: 'p1',
      name: 'Deniz Ak',
      meta: {},
      unit: null,
      visit: { unit: null, extras: readExtras(extras) },
    };
    return renderOffscreen(
      <PrintableReport
        title="Rapor"
        date="2026-03-12"
        subtitle=""
        patients={[patient]}
        notes={{}}
        layout="classic"
        generatedAt=""
        Body={exportBodyFor([patient])}
      />,
    );
  };

  it('the exported page shows the same placeholders and the items below them', async () => {
    const page = await exported(UNFETCHED);
    expect(Object.fromEntries(sectionLines(page).map(([t, ...rest]) => [t, rest]))).toEqual(UNFETCHED_SECTIONS);
    for (const t of NONE_TEXTS) expect(page.textContent).not.toContain(t);
    const failed = await exported(NOTE_THEN_ITEMS);
    expect(noteThenItems(failed)).toMatchObject(NOTE_THEN_ITEMS_SEEN);
    expect(failed.textContent).not.toContain(TEXT_NO_CHARTABLE);
  });
});

describe('sections with content', () => {
  it('ceiba: fever, ventilator, vasopressors, catheters and antibiotics with their past', () => {
    layout({
      ceiba: {
        fever: { maxTemp: 38, maxAt: '2026-03-12 03:00', isHigh: true },
        ventilator: { mode: 'SIMV', fio2: '40' },
        vasopressors: [],
        activeCatheters: [],
        pastCatheters: [{ name: 'Periferik', days: 2, startDate: '2026-03-01', endDate: '2026-03-03' }],
        activeAntibiotics: [],
        pastAntibiotics: [],
      },
    });
    expect(text()).toContain('⚠ Son 24h en yüksek ateş: 38.0°C — Yüksek (12 Mart 2026)');
    expect(screen.getByText('SIMV')).toBeTruthy();
    expect(screen.getAllByText('—').length).toBeGreaterThan(0);
    for (const t of [
      'Aktif vazopressör yok.',
      'Aktif kateter yok.',
      'Antibiyotik kaydı yok.',
      'Geçmiş (1)',
      '1 Mart 2026 – 3 Mart 2026',
    ]) {
      expect(text()).toContain(t);
    }
  });

  it('ceiba without fever or ventilator readings', () => {
    layout({ ceiba: { fever: { maxTemp: null } } });
    expect(screen.getByText('Son 24 saatte ateş ölçümü kaydedilmemiş.')).toBeTruthy();
    expect(screen.getByText('Ölçüm yok.')).toBeTruthy();
    expect(screen.getByText('Kateter kaydı yok.')).toBeTruthy();
  });

  it('clinical notes: newest day open, note count, each doctor once', () => {
    layout({
      clinicalNotes: [
        { tarih: '2026-03-12 08:00', doktor: 'Dr. A', izlem: 'sabah' },
        { tarih: '2026-03-12 20:00', doktor: 'Dr. A', izlem: 'akşam' },
        { tarih: '2026-03-11', doktor: 'Dr. B', izlem: 'dün' },
      ],
    });
    const days = [...document.querySelectorAll('details')];
    expect(days.map((d) => [d.querySelector('summary')?.textContent, d.open])).toEqual([
      ['12 Mart 2026 2 not · Dr. A', true],
      ['11 Mart 2026 · Dr. B', false],
    ]);
  });

  it('imaging: other modalities neither shown nor counted; long names cut at 40', () => {
    layout({
      radiology: [
        { modalite: 'XR', kodAdi: 'Grafi' },
        { modalite: 'MR', kodAdi: 'Beyin MR difüzyon ağırlıklı kontrastlı inceleme protokolü', tarih: '2026-03-01' },
      ],
    });
    expect(screen.getByText('1 MR')).toBeTruthy();
    const cut = screen.getByTitle('Beyin MR difüzyon ağırlıklı kontrastlı inceleme protokolü').textContent!;
    expect([cut.length, cut.endsWith('...')]).toEqual([40, true]);
    expect(text()).not.toContain('Grafi');
  });

  it('an override replaces a section and null hides one (two-column layout too)', () => {
    layout({ labResults: [{ tetkikAdi: 'CRP', sonuc: '3', tarih: '2026-03-01' }] }, 'two-col', {
      'lab-trend': <p>yerine</p>,
      order: null,
    });
    expect(screen.getByText('yerine')).toBeTruthy();
    expect(text()).not.toContain('Order / Tedavi');
    const cells = [...document.querySelectorAll('.report-grid > .report-cell')].map((c) =>
      c.getAttribute('data-section'),
    );
    expect(cells).toEqual(['lab-trend', 'lab', 'culture', 'screening', 'radiology', 'clinical-notes']);
  });
});

// Cultures, swabs and the viral panel as the laboratory wrote them: each card and member with its badge and words.
describe('cultures as the laboratory wrote them', () => {
  const resistant = [{ antibiyotik: 'Meropenem', sonuc: '>8', duyarlilik: 'Dirençli' }];
  // [tag, red, badge, organisms named, words, specimen] of each card, and of each member of a group
  const line = (row: Element) => [
    row.querySelector('.culture-badge')?.textContent ?? null,
    row.querySelector('.culture-organisms')?.textContent ?? null,
    row.querySelector('.culture-words')?.textContent ?? null,
  ];
  const cards = () =>
    [...document.querySelectorAll('.culture-card:not(.viral-panel)')].map((card) => [
      card.tagName,
      card.classList.contains('culture-card-growth'),
      ...line(card.querySelector('.culture-summary')!),
      card.querySelector('.culture-specimen')?.textContent ?? null,
    ]);

  it('single cards: the badge, the words beside it, the organisms a card grew by, the specimen', () => {
    const single = (
      tetkikAdi: string,
      materyal: string,
      sonuc: string,
      tarih: string,
      organizmalar: unknown[] = [],
    ) => ({
      tetkikAdi,
      materyal,
      sonuc,
      tarih,
      organizmalar,
    });
    layout({
      cultures: [
        single('İdrar kültürü', 'İdrar', 'E. coli üredi', '2026-03-20', [
          { organizma: 'Escherichia coli', antibiyogramlar: resistant },
        ]),
        single('Yara kültürü', 'Yara', 'Staphylococcus aureus izole edilmiştir', '2026-03-19'),
        single('Balgam kültürü', 'Balgam', 'Sonuçlandı', '2026-03-18', [{ organizma: 'MRSA' }]),
        single('Kateter ucu kültürü', 'Kateter ucu', 'Üreme olmamıştır', '2026-03-17'),
        single('BOS kültürü', 'BOS', 'Üreme yok', '2026-03-16'),
        single('Trakeal aspirat kültürü', 'Trakeal aspirat', 'Kontaminasyon olabilir, tekrarı önerilir', '2026-03-15'),
        single('Plevra sıvısı kültürü', '', 'Koagülaz negatif stafilokok üredi', '2026-03-14'),
        single('Doku kültürü', 'Sağ ayak doku', '', '2026-03-13'),
      ],
    });
    expect(cards()).toEqual([
      ['DETAILS', true, '⚠ Üreme oldu', null, 'E. coli üredi', null],
      ['DIV', true, '⚠ Üreme oldu', null, 'Staphylococcus aureus izole edilmiştir', 'Yara'],
      ['DETAILS', true, '⚠ Üreme oldu', 'MRSA', 'Sonuçlandı', null],
      ['DIV', false, 'Üreme yok', null, 'Üreme olmamıştır', null],
      ['DIV', false, 'Üreme yok', null, null, 'BOS'],
      ['DIV', false, 'Yoruma bakın', null, 'Kontaminasyon olabilir, tekrarı önerilir', 'Trakeal aspirat'],
      ['DIV', true, '⚠ Üreme oldu', null, 'Koagülaz negatif stafilokok üredi', 'Plevra sıvısı kültürü'],
      ['DIV', false, 'Sonuç yok', null, null, 'Sağ ayak doku'],
    ]);
    expect(screen.getByText('Dirençli').className).toBe('mic-resistant');
  });

  it('a PCR is no culture, and the words keep the case the laboratory wrote them in', () => {
    const single = (tetkikAdi: string, materyal: string, sonuc: string, tarih: string) => ({
      tetkikAdi,
      materyal,
      sonuc,
      tarih,
    });
    layout({
      cultures: [
        single('HSV-1/2 PCR', 'BOS', 'Saptanmadı', '2026-03-20'),
        single('MRSA PCR', 'Burun', 'MRSA DNA saptandı', '2026-03-19'),
        single('COVID-19 PCR', 'Nazofarenks', 'Negatif', '2026-03-18'),
        single('Gaita kültürü', 'Gaita', 'E. coli O157:H7 saptanmadı', '2026-03-17'),
        single('Kan kültürü', 'Kan', 'Sağ kol: Kluyvera ascorbata, sol kol: üreme yok', '2026-03-16'),
      ],
    });
    const titles = [...document.querySelectorAll('.culture-card:not(.viral-panel) strong')].map((t) => t.textContent);
    expect(titles).toEqual([
      'PCR / antijen testi — HSV-1/2 PCR',
      'PCR / antijen testi — MRSA PCR',
      'Gaita kültürü',
      'Kan kültürü',
    ]);
    expect(cards().map((c) => c.slice(2, 5))).toEqual([
      ['Negatif', null, 'Saptanmadı'],
      ['⚠ Pozitif', null, 'MRSA DNA saptandı'],
      ['Üreme yok', null, null],
      ['⚠ Üreme oldu', null, null],
    ]);
    const members = [...document.querySelectorAll('.culture-member')].map(line);
    expect(members).toEqual([
      ['Üreme yok', null, 'E. coli O157:H7 saptanmadı'],
      ['⚠ Üreme oldu', null, 'Sağ kol: Kluyvera ascorbata, sol kol: üreme yok'],
    ]);
    expect(document.querySelector('.viral-panel')!.textContent).toContain('COVID-19 PCR');
    expect(document.querySelector('.viral-panel .culture-summary')!.textContent).toContain('1 sonuç (negatif)');
  });

  it('a blood pair with one bottle negative and the other without result or status says both', () => {
    layout({
      cultures: [
        {
          tetkikAdi: 'Kan Kültürü Sağ Kol Aerob',
          materyal: 'Kan',
          sonuc: 'Üreme yok',
          tarih: '2026-03-16',
          kabulTarihi: '2026-03-10 23:50',
        },
        {
          tetkikAdi: 'Kan Kültürü Sol Kol Aerob',
          materyal: 'Kan',
          sonuc: '',
          tarih: '',
          kabulTarihi: '2026-03-11 00:05',
        },
      ],
    });
    expect(document.querySelectorAll('.culture-card')).toHaveLength(1);
    expect(document.querySelector('.culture-summary > .culture-badge')!.textContent).toBe(
      'Üreme yok (1/2), 1 bekleniyor',
    );
    expect([...document.querySelectorAll('.culture-member')].map(line)).toEqual([
      ['Üreme yok', null, null],
      ['Sonuç yok', null, null],
    ]);
  });

  it('a blood pair of one morning: the grown bottle beside the negative one, each with its words and result date', () => {
    const bottle = (side: string, sonuc: string, tarih: string, extra = {}) => ({
      materyal: 'Kan',
      tetkikAdi: `Kan Kültürü ${side} Kol Aerob`,
      sonuc,
      tarih,
      kabulTarihi: `2026-03-11 06:0${side === 'Sağ' ? 2 : 9}`,
      ...extra,
    });
    layout({
      cultures: [
        bottle('Sol', 'Üreme olmadı', '2026-03-16 09:00'),
        bottle('Sağ', 'Gram negatif basil üredi', '2026-03-12 14:20', {
          panik: [{ mesaj: 'Kan kültüründe Gram negatif basil', tarih: '2026-03-12 14:20' }],
          organizmalar: [{ organizma: 'Klebsiella pneumoniae', antibiyogramlar: resistant }],
        }),
        // the anaerobic bottle of the right arm still incubating: no result date of its own
        {
          ...bottle('Sağ', '', '2026-03-12 14:20', { durum: 'İnkübasyonda' }),
          tetkikAdi: 'Kan Kültürü Sağ Kol Anaerob',
        },
      ],
    });
    const card = document.querySelector('.culture-card')!;
    const summary = card.querySelector('.culture-summary')!;
    expect([
      summary.querySelector('.culture-badge')!.textContent,
      summary.querySelector('.culture-dates')!.textContent,
    ]).toEqual(['⚠ Üreme oldu', 'İstem 11 Mart']);
    const members = [...card.querySelectorAll('.culture-member')].map((m) => [
      m.querySelector('.culture-sub')!.textContent,
      ...line(m),
      m.querySelector('.culture-date')?.textContent ?? null,
    ]);
    expect(members).toEqual([
      ['Sağ Kol Aerob', '⚠ Üreme oldu', null, 'Gram negatif basil üredi', 'Sonuç 12 Mart'],
      ['Sağ Kol Anaerob', 'İnkübasyonda', null, null, null],
      ['Sol Kol Aerob', 'Üreme yok', null, 'Üreme olmadı', 'Sonuç 16 Mart'],
    ]);
  });

  it('a member grown only by its organisms names them; a member without a verdict is not "Üreme yok"', () => {
    const bottle = (kind: string, sonuc: string, organizmalar: unknown[] = []) => ({
      materyal: 'Kan',
      tetkikAdi: `Kan Kültürü ${kind}`,
      sonuc,
      tarih: '2026-03-12',
      kabulTarihi: '2026-03-10',
      organizmalar,
    });
    layout({
      cultures: [
        bottle('Aerob', 'Üreme yok', [{ organizma: 'Candida albicans' }]),
        bottle('Anaerob', 'Kontaminasyon?'),
      ],
    });
    expect([...document.querySelectorAll('.culture-member')].map(line)).toEqual([
      ['⚠ Üreme oldu', 'Candida albicans', 'Üreme yok'],
      ['Yoruma bakın', null, 'Kontaminasyon?'],
    ]);
    layout({ cultures: [bottle('Aerob', 'Üreme yok'), bottle('Anaerob', 'Kontaminasyon?')] });
    expect(document.querySelectorAll('.culture-summary > .culture-badge')[1].textContent).toBe('Yoruma bakın');
  });

  it('a carrier swab with an empty text shows its organism, grown, with its antibiogram; every swab stays', () => {
    layout(
      normalizeExtras(
        readExtras({
          cultures: [
            {
              materyal: 'Rektal sürüntü',
              tetkikAdi: 'CRE-Rektal Sürüntü Kültürü',
              sonuc: '',
              tarih: '2026-03-10',
              organizmalar: [{ organizma: 'Klebsiella pneumoniae (KPC)', antibiyogramlar: resistant }],
            },
          ],
          screening: [
            {
              tetkikAdi: 'VRE-Rektal Sürüntü Kültürü',
              sonuc: 'Enterococcus faecium (VRE) izole edildi',
              tarih: '2026-03-09',
            },
            { tetkikAdi: 'MRSA-Rektal Sürüntü Kültürü', sonuc: '', durum: 'Ekim yapıldı', tarih: '2026-03-11' },
          ],
        }),
      ),
    );
    const tiles = [...document.querySelectorAll('.swab-tile')].map((t) => [
      t.className,
      t.querySelector('strong')!.textContent,
      t.querySelector('.swab-organisms')?.textContent ?? null,
    ]);
    expect(tiles).toEqual([
      ['swab-tile swab-positive', 'VRE', null],
      ['swab-tile swab-undecided', 'MRSA', null],
      ['swab-tile swab-positive', 'CRE', 'Klebsiella pneumoniae (KPC)'],
    ]);
    expect(screen.getByText('Ekim yapıldı')).toBeTruthy();
    const cre = document.querySelectorAll('.swab-tile')[2];
    expect(cre.querySelector('.mic-resistant')!.textContent).toBe('Dirençli');
  });

  // A carrier culture lands in the screening section whichever signal moved it there (its name or its material),
  // and keeps what grew there: a tile naming the organism with its antibiogram, never a "—" row among the PCRs.
  it.each(
    [
      ['Karbapenem Dirençli Enterobacterales Taraması', 'Rektal sürüntü'],
      ['VRE Kültürü', ''],
      ['VRE Kültürü', 'Sürüntü'],
      ['CRE-Rektal Sürüntü Kültürü', 'Rektal Sürüntü'],
      ['Sürüntü kültürü', 'REKTAL SÜRÜNTÜ'],
    ].flatMap(([tetkikAdi, materyal]) => [
      [tetkikAdi, materyal, ''],
      [tetkikAdi, materyal, 'Sonuçlandı'],
    ]),
  )('a carrier culture %j of %j with the text %j is a swab tile with its organism', (tetkikAdi, materyal, sonuc) => {
    layout(
      normalizeExtras(
        readExtras({
          cultures: [
            {
              tetkikAdi,
              materyal,
              sonuc,
              tarih: '2026-03-09',
              organizmalar: [{ organizma: 'Klebsiella pneumoniae (KPC)', antibiyogramlar: resistant }],
            },
          ],
          screening: [{ tetkikAdi: 'SARS-CoV-2 PCR', sonuc: 'Not Detected', tarih: '2026-03-09' }],
        }),
      ),
    );
    const tiles = [...document.querySelectorAll('.swab-tile')];
    expect(tiles.map((t) => [t.className, t.querySelector('.swab-organisms')?.textContent])).toEqual([
      ['swab-tile swab-positive', 'Klebsiella pneumoniae (KPC)'],
    ]);
    expect(tiles[0].querySelector('.mic-resistant')!.textContent).toBe('Dirençli');
    const rows = [...document.querySelectorAll('.lab-table tbody th')].map((th) => th.textContent);
    expect(rows).toEqual(['SARS-CoV-2 PCR']);
  });

  // A known carrier stays in sight: the latest swab still being worked on (or negative) names the earlier positive.
  it.each([
    ['pending', { sonuc: '', durum: 'Çalışılıyor' }, 'swab-undecided', 'Çalışılıyor'],
    ['without result or status', { sonuc: '' }, 'swab-undecided', '—'],
    ['negative', { sonuc: 'Üreme olmadı' }, 'swab-negative', 'Üreme olmadı'],
  ])('the latest swab %s beside an earlier positive one', (_, latest, status, words) => {
    const kpc = [{ organizma: 'Klebsiella pneumoniae (KPC)', antibiyogramlar: resistant }];
    const swab = (tarih: string, over: object) => ({ tetkikAdi: 'CRE-Rektal Sürüntü Kültürü', tarih, ...over });
    for (const earlier of [
      // the earlier swab as a result of its own, with its organism
      [swab('2026-03-03 10:00', { sonuc: '', organizmalar: kpc }), swab('2026-03-13 10:00', latest)],
      // the earlier swab as the latest's history, in words
      [
        swab('2026-03-13 10:00', {
          ...latest,
          onceki: [{ sonuc: 'KPC pozitif Klebsiella pneumoniae üredi', tarih: '2026-03-03 10:00' }],
        }),
      ],
    ]) {
      layout({ screening: earlier });
      const tile = document.querySelector('.swab-tile')!;
      expect(document.querySelectorAll('.swab-tile')).toHaveLength(1);
      expect([
        tile.className,
        tile.querySelector('.lab-date')!.textContent,
        tile.querySelector('.swab-earlier')!.textContent,
      ]).toEqual([
        `swab-tile ${status} swab-carrier`,
        '13 Mart',
        expect.stringMatching(/^⚠ Önceki pozitif \(3 Mart\): .*Klebsiella pneumoniae/),
      ]);
      expect(tile.textContent).toContain(words);
      cleanup();
    }
  });

  it('a positive latest swab, or one never positive, names no earlier one', () => {
    const swab = (tarih: string, sonuc: string) => ({ tetkikAdi: 'VRE-Rektal Sürüntü Kültürü', tarih, sonuc });
    layout({ screening: [swab('2026-03-03', 'VRE izole edildi'), swab('2026-03-13', 'VRE izole edildi')] });
    layout({ screening: [swab('2026-03-03', 'Üreme olmadı'), swab('2026-03-13', '')] });
    expect(document.querySelectorAll('.swab-earlier')).toHaveLength(0);
  });

  it('the viral panel reads its results as the cards do', () => {
    const panel = (sonuc: string[]) => ({
      cultures: sonuc.map((s, i) => ({ tetkikAdi: `Influenza ${i}`, sonuc: s, tarih: '2026-03-10' })),
    });
    const summary = () => document.querySelector('.viral-panel .culture-summary')!.children[1];
    layout(panel(['Saptanmadı', 'NEGATIF']));
    expect([summary().textContent, summary().className]).toEqual(['2 sonuç (negatif)', 'culture-negative']);
    cleanup();
    layout(panel(['Saptanmadı', 'Çalışılıyor']));
    expect([summary().textContent, summary().className]).toEqual(['2 sonuç', 'muted']);
    cleanup();
    layout(panel(['Influenza A saptandı', 'Negatif']));
    expect(summary().textContent).toBe('1 pozitif bulgu');
    expect([...document.querySelectorAll('.viral-panel td[class]')].map((td) => td.className)).toEqual([
      'culture-growth',
      'culture-negative',
    ]);
  });

  it('a panel row is named by the panel whichever way its newest value was named, the laboratory name kept', () => {
    layout({
      labResults: [
        { tup: 'Biyokimya', tetkikAdi: 'Kreatinin', sonuc: '0,9', tarih: '2026-03-12 06:00' },
        { tup: 'Acil Biyokimya', tetkikAdi: 'KREATİNİN (ACİL)', sonuc: '3,4', tarih: '2026-03-14 06:00' },
        { tup: 'Biyokimya', tetkikAdi: 'CRP (hs)', sonuc: '2', tarih: '2026-03-14 06:00' },
      ],
    });
    const rows = [...document.querySelectorAll('.lab-table tbody tr')].map((r) => [
      r.querySelector('th')!.textContent,
      r.querySelector('th')!.getAttribute('title'),
      r.querySelector('.lab-value')?.textContent ?? null,
    ]);
    expect(rows.filter((r) => r[2] !== null)).toEqual([
      ['CRP (hs)', null, '2'],
      ['Kreatinin', 'Laboratuvardaki adı: KREATİNİN (ACİL)', '3,4'],
    ]);
  });

  it('the laboratory table shows the newest CRP whatever tube it came in', () => {
    layout({
      labResults: [
        { tup: 'Biyokimya', tetkikAdi: 'CRP', sonuc: '12,5', referansAralik: '0-5', tarih: '2026-03-12 06:00' },
        { tup: 'Acil Biyokimya', tetkikAdi: 'CRP', sonuc: '250', referansAralik: '0-5', tarih: '2026-03-14 03:10' },
      ],
    });
    const row = [...document.querySelectorAll('.lab-table tr')].find(
      (r) => r.querySelector('th')?.textContent === 'CRP',
    )!;
    expect(
      [...row.querySelectorAll('td')].slice(0, 2).map((td) => td.querySelector('.lab-value')?.textContent),
    ).toEqual(['250', '12,5']);
  });
});

describe('lab values as the laboratory wrote them, in the table and the chart', () => {
  const CRP = (sonuc: string, tarih: string, tup = 'Biyokimya') => ({
    tup,
    tetkikAdi: 'CRP',
    sonuc,
    referansAralik: '0-5',
    birim: 'mg/L',
    tarih,
  });

  it('the table shows every value: an awaited newest is named, an undated one is kept and marked', () => {
    layout({
      labResults: [
        CRP('12,5', '12.03.2025 06:00'),
        CRP('40', '11/03/2025 06:00'),
        CRP('250', 'sabah', 'Acil Biyokimya'),
        CRP('', '14.03.25 09:00', 'Acil Biyokimya'),
      ],
    });
    const row = [...document.querySelectorAll('.lab-table tr')].find(
      (r) => r.querySelector('th')?.textContent === 'CRP',
    )!;
    const cells = [...row.querySelectorAll('td')].slice(0, 4).map((td) => td.textContent);
    expect(cells).toEqual(['12,512 Mart⏳ 14 Mart bekleniyor', '4011 Mart', '250tarihsiz', '—']);
    expect(row.querySelector('.lab-undated')?.getAttribute('title')).toBe('Tarihi okunamadı: sabah');
  });

  it('a thousands dot is read as thousands: LDH 1.250 against 125-220 is high, not low', () => {
    layout({ labResults: [{ tetkikAdi: 'LDH', sonuc: '1.250', referansAralik: '125-220', tarih: '2026-03-12' }] });
    expect(screen.getByText('1.250').className).toBe('lab-value lab-high');
  });

  it.each([
    ['viewer', false],
    ['export', true],
  ])('in the %s, a newest value beyond a bound is drawn at its bound, open and labelled', (_, isStatic) => {
    const results = readExtras({
      labResults: [CRP('40', '2026-03-10 06:00'), CRP('12,5', '2026-03-12 06:00'), CRP('>200', '2026-03-14 06:00')],
    }).labResults;
    render(
      isStatic ? (
        <LabTrendStaticPanel results={results} orders={[]} patientKey="p1" />
      ) : (
        <LabTrendChart results={results} orders={[]} />
      ),
    );
    const points = [...document.querySelectorAll('circle.trend-point')];
    expect(points.map((c) => c.getAttribute('class'))).toEqual([
      'trend-point trend-high',
      'trend-point trend-high',
      'trend-point trend-high trend-beyond',
    ]);
    // drawn at 200, above the 12,5 before it
    expect(Number(points[2].getAttribute('cy'))).toBeLessThan(Number(points[1].getAttribute('cy')));
    expect([...document.querySelectorAll('.trend-beyond-label')].map((t) => t.textContent)).toEqual(['> 200']);
  });
});

describe('panic notifications and header', () => {
  it('copies the message and says so for a moment', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<PanicList items={[{ tetkikAdi: '', materyal: 'Kan', mesaj: 'Kritik K+', tarih: '2026-03-12 10:00' }]} />);
    expect(screen.getByText('Kan')).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Kopyala' }));
    });
    expect(writeText).toHaveBeenCalledWith('Kritik K+');
    expect(screen.getByRole('button', { name: '✓ Kopyalandı' }).title).toBe('Panik bildirim metnini kopyala');
    act(() => vi.advanceTimersByTime(1500));
    expect(screen.getByRole('button', { name: 'Kopyala' })).toBeTruthy();
    vi.useRealTimers();
  });

  it('reads the meta when the patient came without one', async () => {
    const host = installMockHost();
    host.answer('patient_read_meta', { ad: 'Deniz Ak', oda: '4', cinsiyet: 'kadın', yatis: '2026-03-01' });
    const patient: ReportPatient = {
      id: 'p9',
      name: null,
      meta: null,
      unit: null,
      visit: { unit: null, extras: readExtras({}) },
    };
    render(<PatientReport patient={patient} layout="classic" />);
    await act(async () => undefined);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Deniz Ak');
    expect(text()).toContain('Kadın');
    expect(text()).toContain('1 Mart 2026');
    expect(host.callsOf('patient_read_meta')).toEqual([{ id: 'p9' }]);
  });
});

describe('trend chart texts', () => {
  const results = [
    {
      tetkikAdi: 'CRP',
      sonuc: '5',
      referansAralik: '0-5',
      tarih: '2026-03-12',
      onceki: [
        { sonuc: '9', tarih: '2026-03-11' },
        { sonuc: '7', tarih: '2026-03-10' },
      ],
    },
    { tetkikAdi: 'WBC', sonuc: '5', tarih: '2026-03-12' },
  ];
  const orders = readExtras({ orders: [{ ilacAdi: 'Meropenem 1 g', gun: 0, doz: '1x1' }] }).orders;

  it('no chartable test', () => {
    render(<LabTrendChart results={readExtras({ labResults: [results[1]] }).labResults} orders={[]} />);
    expect(screen.getByText(TEXT_NO_CHARTABLE)).toBeTruthy();
  });

  it('with the lab source failed, what the record holds is still charted below the note', () => {
    layout({ fetchHealth: { labs: 'failed' }, labResults: results });
    const trend = screen.getByText('Lab Trend Grafiği').closest('section')!;
    expect(trend.querySelector('.report-alert-line')?.textContent).toBe(FAILED('Lab bilgisi'));
    expect(trend.querySelectorAll('circle.trend-point')).toHaveLength(3);
  });

  it('a picker marks tests without data; an order without a brand stays hidden until shown', () => {
    render(<LabTrendChart results={readExtras({ labResults: results }).labResults} orders={orders} />);
    expect(screen.getByText(TEXT_NO_DRUG_SHOWN)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'CRP ▾' }));
    const wbc = screen.getByRole('option', { name: /WBC/ });
    expect(wbc).toHaveProperty('disabled', true);
    expect(wbc.title).toBe('Yetersiz veri (1 ölçüm — en az 3 gerekiyor)');
    expect(wbc.textContent).toContain('veri yok');
    fireEvent.click(screen.getByRole('button', { name: '⚙ İlaçlar (0/1)' }));
    expect(screen.getByText("Diğer order'lar")).toBeTruthy();
    fireEvent.click(screen.getByRole('menuitemcheckbox', { name: /Meropenem 1/ }));
    expect(JSON.parse(localStorage.getItem('helvo.gantt-ilac')!).state).toEqual({ hidden: [], shown: ['Meropenem 1'] });
    expect(document.querySelectorAll('.trend-bar')).toHaveLength(1);
    expect(screen.getByText('↓')).toBeTruthy();
  });

  it('the static panel: a chart per chartable test, the first shown, the patient key on the panel', () => {
    ganttDrugChoice.setState({ hidden: [], shown: ['Meropenem 1'] });
    const { container } = render(
      <LabTrendStaticPanel results={readExtras({ labResults: results }).labResults} orders={orders} patientKey="h1" />,
    );
    // WBC has one value: listed as in the viewer's picker, but it has no chart to show
    const options = [...container.querySelectorAll('option')];
    expect(options.map((o) => [o.textContent, o.value, o.disabled])).toEqual([
      ['CRP', '0', false],
      ['WBC · veri yok', '', true],
    ]);
    const charts = [...container.querySelectorAll<HTMLElement>('.trend-static-chart')];
    expect(
      charts.map((c) => [c.getAttribute('data-trend-chart'), c.hidden, c.querySelector('strong')?.textContent]),
    ).toEqual([['0', false, 'CRP']]);
    expect(screen.getByText('Tetkik:')).toBeTruthy();
    const panel = container.querySelector('[data-trend-panel]')!;
    const all = [panel, ...panel.querySelectorAll('*')];
    expect(all.filter((e) => e.getAttribute('data-patient') !== 'h1').map((e) => e.outerHTML)).toEqual([]);
    const bar = container.querySelector('.trend-bar')!;
    expect([bar.getAttribute('data-drug'), bar.getAttribute('data-days'), bar.getAttribute('data-before')]).toEqual([
      'Meropenem 1 g',
      '0',
      '0',
    ]);
    expect(bar.getAttribute('data-tl-bar')).toBe('Meropenem 1 — Meropenem 1 g · Son doz: 1x1 · yeni başladı');
    expect(container.querySelectorAll('.trend-strip, [data-testid="trend-strip"]')).toHaveLength(0);
  });

  it('the static panel is nothing without results', () => {
    const { container } = render(<LabTrendStaticPanel results={[]} orders={[]} patientKey="h1" />);
    expect(container.innerHTML).toBe('');
  });
});
