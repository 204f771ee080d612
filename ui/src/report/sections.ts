// Rules of the report's sections other than labs, charts and cultures: header parts, the fetch-health notice and
// the sections it speaks for, imaging groups, consultation order and clinical notes by day.

import { dayKey, minuteKey } from './dates';
import { trUpper } from './turkish';
import type { ClinicalNote, Consultation, Extras, FetchSource, RadiologyItem, SectionId } from './types';

export function sexLabel(cinsiyet: string | undefined): string | null {
  const s = trUpper((cinsiyet ?? '').trim());
  if (s === 'E' || s === '1' || s.startsWith('ERKE')) return 'Erkek';
  if (s === 'K' || s === '2' || s.startsWith('KADI') || s.startsWith('KADİ')) return 'Kadın';
  return null;
}

export const SOURCE_LABELS: Record<FetchSource, string> = {
  detay: 'Klinik izlem + tanılar',
  warnings: 'Uyarılar',
  allergies: 'Alerjiler',
  labs: 'Lab sonuçları',
  orders: 'Order/Tedavi',
  consultations: 'Konsültasyon',
  radiology: 'Görüntüleme',
};

export interface FetchNotice {
  clinical: boolean;
  failed: string[];
  skipped: string[];
}

// null when every source was fetched.
export function fetchNotice(health: Extras['fetchHealth']): FetchNotice | null {
  const failed: FetchSource[] = [];
  const skipped: FetchSource[] = [];
  for (const k of Object.keys(SOURCE_LABELS) as FetchSource[]) {
    if (health[k] === 'failed') failed.push(k);
    else if (health[k] === 'skipped') skipped.push(k);
  }
  if (failed.length === 0 && skipped.length === 0) return null;
  const clinical = [...failed, ...skipped].some((k) => k === 'warnings' || k === 'allergies');
  return { clinical, failed: failed.map((k) => SOURCE_LABELS[k]), skipped: skipped.map((k) => SOURCE_LABELS[k]) };
}

// A section whose source failed or was skipped: what the section says in place of its "none" text.
export interface Unavailable {
  status: 'failed' | 'skipped';
  // "<subject> HBYS'den alınamadı", "<subject> alınamadı (önkoşul eksik)"
  subject: string;
  // "Bu hastada <noun> olabilir veya olmayabilir"
  noun: string;
}

// The sections built from a fetched source (warnings and allergies read their own status). The trend chart is left
// out without results; with some, it says the labs could not be read rather than that too few can be charted.
const SECTION_SOURCES: Partial<Record<SectionId, { source: FetchSource; subject: string; noun: string }>> = {
  diagnoses: { source: 'detay', subject: 'Tanı bilgisi', noun: 'tanı' },
  'clinical-notes': { source: 'detay', subject: 'Klinik izlem bilgisi', noun: 'klinik izlem kaydı' },
  'lab-trend': { source: 'labs', subject: 'Lab bilgisi', noun: 'lab sonucu' },
  lab: { source: 'labs', subject: 'Lab bilgisi', noun: 'lab sonucu' },
  culture: { source: 'labs', subject: 'Kültür bilgisi', noun: 'kültür sonucu' },
  screening: { source: 'labs', subject: 'Tarama bilgisi', noun: 'tarama sonucu' },
  radiology: { source: 'radiology', subject: 'Görüntüleme bilgisi', noun: 'görüntüleme sonucu' },
  order: { source: 'orders', subject: 'Order bilgisi', noun: 'aktif order' },
  consult: { source: 'consultations', subject: 'Konsültasyon bilgisi', noun: 'konsültasyon kaydı' },
};

// null when the section's source was fetched (or the section has no source of its own).
export function sectionUnavailable(id: SectionId, health: Extras['fetchHealth']): Unavailable | null {
  const s = SECTION_SOURCES[id];
  const status = s ? health[s.source] : undefined;
  if (!s || (status !== 'failed' && status !== 'skipped')) return null;
  return { status, subject: s.subject, noun: s.noun };
}

export function hasAllergyNote(warnings: string[]): boolean {
  return warnings.some((w) => w.toLocaleLowerCase('tr-TR').includes('alerj') || w.toLowerCase().includes('alerj'));
}

export const MODALITIES: { key: string; label: string }[] = [
  { key: 'BT', label: 'BT' },
  { key: 'MR', label: 'MR' },
  { key: 'PET-BT', label: 'PET-BT' },
  { key: 'US', label: 'USG' },
  { key: 'TEE', label: 'TEE' },
  { key: 'BRONKOSKOPI', label: 'Bronkoskopi' },
  { key: 'ENDOSKOPI', label: 'Endoskopi' },
];

export interface ImagingGroup {
  label: string;
  items: RadiologyItem[];
  subGroups: { altTip: string; items: RadiologyItem[] }[];
}

// Imaging by modality in the fixed order; items of other modalities are left out (and not counted).
export function imagingGroups(items: RadiologyItem[]): ImagingGroup[] {
  const out: ImagingGroup[] = [];
  for (const m of MODALITIES) {
    const mine = items.filter((i) => i.modalite.trim() === m.key);
    if (mine.length === 0) continue;
    const subs = new Map<string, RadiologyItem[]>();
    for (const i of mine) {
      const alt = i.altTip.trim() || '(Genel)';
      subs.set(alt, [...(subs.get(alt) ?? []), i]);
    }
    out.push({ label: m.label, items: mine, subGroups: [...subs].map(([altTip, its]) => ({ altTip, items: its })) });
  }
  return out;
}

// A text cut short for the screen is drawn with its whole text as its title and its length here, so that a copy of
// the page can read it whole and cut it again (the export masks identities first).
export const CUT_ATTRIBUTE = 'data-cut';

export function cutText(s: string, max = 40): string {
  return s.length > max ? `${s.slice(0, max - 3)}...` : s;
}

// Unanswered first, then newest first.
export function orderConsultations(items: Consultation[]): Consultation[] {
  const open = (c: Consultation) => (c.sonucAciklama.trim() === '' ? 0 : 1);
  return [...items].sort((a, b) => open(a) - open(b) || minuteKey(b.tarih) - minuteKey(a.tarih));
}

export interface NoteDay {
  key: number;
  tarih: string;
  notes: ClinicalNote[];
  doctors: string[];
}

export function notesByDay(notes: ClinicalNote[]): NoteDay[] {
  const days = new Map<number, NoteDay>();
  for (const n of notes) {
    const key = dayKey(n.tarih);
    let d = days.get(key);
    if (!d) {
      d = { key, tarih: n.tarih, notes: [], doctors: [] };
      days.set(key, d);
    }
    d.notes.push(n);
    const doc = n.doktor.trim();
    if (doc && !d.doctors.includes(doc)) d.doctors.push(doc);
  }
  return [...days.values()].sort((a, b) => b.key - a.key);
}
