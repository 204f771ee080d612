// The records a visit report reads. Everything here arrives from the HBYS through the engine and is outside input:
// the readers in read.ts turn whatever was stored into these shapes, dropping members that do not fit.

export interface RunMeta {
  automationId?: string;
  startedAt?: string;
  scope?: { unit?: string };
}

export interface PatientMeta {
  ad?: string;
  oda?: string;
  yatak?: string;
  yas?: string;
  cinsiyet?: string;
  servis?: string;
  yatis?: string;
  [other: string]: unknown;
}

export interface VisitUnit {
  id?: string;
  name?: string;
}

export interface HistoryEntry {
  sonuc: string;
  tarih: string;
  // the unit of an earlier value written in another unit than its row's (mg/dL beside the row's mg/L); absent when
  // it is the row's own
  birim?: string;
  // the reference range such a value came with, in its own unit
  referansAralik?: string;
}

export interface LabResult {
  tup?: string;
  tetkikAdi: string;
  sonuc: string;
  birim?: string;
  referansAralik?: string;
  tarih: string;
  kabulTarihi?: string;
  onceki?: HistoryEntry[];
  panik?: unknown[];
  // A screening culture's organisms and status (a swab moved over from the cultures, or sent with them).
  organizmalar?: Organism[];
  durum?: string;
}

export interface Antibiogram {
  antibiyotik: string;
  sonuc: string;
  duyarlilik: string;
}

export interface Organism {
  organizma: string;
  koloni?: string;
  antibiyogramlar: Antibiogram[];
}

export interface PanicEntry {
  mesaj: string;
  tarih: string;
}

export interface CultureResult {
  materyal: string;
  tetkikAdi: string;
  sonuc: string;
  durum?: string;
  mikroskopi?: string;
  tarih: string;
  kabulTarihi?: string;
  organizmalar: Organism[];
  panik: PanicEntry[];
}

export interface Diagnosis {
  icdKod: string;
  adi: string;
}

export interface RadiologyItem {
  risOrderId: string;
  modalite: string;
  altTip: string;
  kodAdi: string;
  tarih: string;
  onayPersonel: string;
  istemAciklama: string;
  raporPlain: string;
}

export interface Order {
  ilacAdi: string;
  doz: string;
  gun: number | null;
  durum: string;
  baslangicTarihi: string;
}

export interface Consultation {
  birim: string;
  doktor: string;
  tarih: string;
  istemSebebi: string;
  sonucAciklama: string;
}

export interface ClinicalNote {
  tarih: string;
  doktor: string;
  izlem: string;
}

export interface Catheter {
  name: string;
  days: number | null;
  area: string;
  startDate: string;
  endDate: string;
}

export interface Antibiotic {
  name: string;
  days: number | null;
  startDate: string;
  endDate: string;
}

export interface Ceiba {
  fever: { maxTemp: number | null; maxAt: string; isHigh: boolean } | null;
  ventilator: { mode: string; fio2: string; peepSetting: string } | null;
  vasopressors: { name: string }[];
  activeCatheters: Catheter[];
  pastCatheters: Catheter[];
  activeAntibiotics: Antibiotic[];
  pastAntibiotics: Antibiotic[];
}

export type FetchStatus = 'ok' | 'failed' | 'skipped';

export type FetchSource = 'detay' | 'warnings' | 'allergies' | 'labs' | 'orders' | 'consultations' | 'radiology';

export interface PanicNotification {
  tetkikAdi: string;
  materyal: string;
  mesaj: string;
  tarih: string;
}

// `extras` after reading: every list present (empty when missing or malformed), `ceiba` null when absent.
export interface Extras {
  diagnoses: Diagnosis[];
  warnings: string[];
  allergies: string[];
  fetchHealth: Partial<Record<FetchSource, FetchStatus>>;
  labResults: LabResult[];
  screening: LabResult[];
  cultures: CultureResult[];
  radiology: RadiologyItem[];
  orders: Order[];
  consultations: Consultation[];
  clinicalNotes: ClinicalNote[];
  ceiba: Ceiba | null;
  panikBildirimleri: PanicNotification[];
}

export interface Visit {
  unit: VisitUnit | null;
  extras: Extras;
}

export interface ReportPatient {
  id: string;
  name: string | null;
  visit: Visit;
  meta: PatientMeta | null;
  unit: VisitUnit | null;
}

// A patient of the run whose visit of the run is stored but cannot be read (not decrypted with this user's key, or
// damaged): listed as "okunamadı" so that every patient of the run is accounted for.
export interface UnreadablePatient {
  id: string;
  name: string | null;
  meta: PatientMeta | null;
}

export interface LoadedRun {
  runId: string;
  meta: RunMeta | null;
  patients: ReportPatient[];
  // (missing: none)
  unreadable?: UnreadablePatient[];
}

export type LayoutId = 'classic' | 'two-col';

export type SectionId =
  | 'diagnoses'
  | 'warnings'
  | 'allergies'
  | 'lab-trend'
  | 'lab'
  | 'culture'
  | 'screening'
  | 'radiology'
  | 'order'
  | 'consult'
  | 'clinical-notes'
  | 'ceiba';
