// Readers that turn a stored visit record into the shapes of types.ts. The record is the HBYS payload as the
// engine saved it, so nothing about it is trusted: a member that should be a list and is not reads as an empty
// list, list items that are not objects are skipped, a number where text is expected reads as its digits, and any
// other misfit reads as empty text (which the sections show as "—"). A report is never left blank by one bad field.

import type {
  Antibiogram,
  Antibiotic,
  Catheter,
  Ceiba,
  ClinicalNote,
  Consultation,
  CultureResult,
  Diagnosis,
  Extras,
  FetchSource,
  FetchStatus,
  HistoryEntry,
  LabResult,
  Order,
  Organism,
  PanicEntry,
  PanicNotification,
  PatientMeta,
  RadiologyItem,
  RunMeta,
  Visit,
  VisitUnit,
} from './types';

type Obj = Record<string, unknown>;

export function isObject(v: unknown): v is Obj {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

export function text(v: unknown): string {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return '';
}

function optText(v: unknown): string | undefined {
  const t = text(v);
  return t === '' ? undefined : t;
}

function num(v: unknown): number | null {
  if (typeof v === 'number' && Number.isFinite(v)) return v;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v.trim().replace(',', '.'));
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

function list<T>(v: unknown, item: (o: Obj) => T): T[] {
  if (!Array.isArray(v)) return [];
  const out: T[] = [];
  for (const x of v) if (isObject(x)) out.push(item(x));
  return out;
}

function texts(v: unknown): string[] {
  if (!Array.isArray(v)) return [];
  return v.map(text).filter((t) => t.trim() !== '');
}

const history = (o: Obj): HistoryEntry => ({ sonuc: text(o.sonuc), tarih: text(o.tarih) });

const antibiogram = (o: Obj): Antibiogram => ({
  antibiyotik: text(o.antibiyotik),
  sonuc: text(o.sonuc),
  duyarlilik: text(o.duyarlilik),
});

const organism = (o: Obj): Organism => ({
  organizma: text(o.organizma),
  koloni: optText(o.koloni),
  antibiyogramlar: list(o.antibiyogramlar, antibiogram),
});

export function readLabResult(o: Obj): LabResult {
  const r: LabResult = { tetkikAdi: text(o.tetkikAdi), sonuc: text(o.sonuc), tarih: text(o.tarih) };
  const tup = optText(o.tup);
  if (tup !== undefined) r.tup = tup;
  const birim = optText(o.birim);
  if (birim !== undefined) r.birim = birim;
  const range = optText(o.referansAralik);
  if (range !== undefined) r.referansAralik = range;
  const kabul = optText(o.kabulTarihi);
  if (kabul !== undefined) r.kabulTarihi = kabul;
  if (Array.isArray(o.onceki)) r.onceki = list(o.onceki, history);
  if (Array.isArray(o.panik)) r.panik = o.panik;
  if (Array.isArray(o.organizmalar)) r.organizmalar = list(o.organizmalar, organism);
  const durum = optText(o.durum);
  if (durum !== undefined) r.durum = durum;
  return r;
}

const panicEntry = (o: Obj): PanicEntry => ({ mesaj: text(o.mesaj), tarih: text(o.tarih) });

export function readCulture(o: Obj): CultureResult {
  return {
    materyal: text(o.materyal),
    tetkikAdi: text(o.tetkikAdi),
    sonuc: text(o.sonuc),
    durum: optText(o.durum),
    mikroskopi: optText(o.mikroskopi),
    tarih: text(o.tarih),
    kabulTarihi: optText(o.kabulTarihi),
    organizmalar: list(o.organizmalar, organism),
    panik: list(o.panik, panicEntry),
  };
}

const catheter = (o: Obj): Catheter => ({
  name: text(o.name),
  days: num(o.days),
  area: text(o.area),
  startDate: text(o.startDate),
  endDate: text(o.endDate),
});

const antibiotic = (o: Obj): Antibiotic => ({
  name: text(o.name),
  days: num(o.days),
  startDate: text(o.startDate),
  endDate: text(o.endDate),
});

function readCeiba(v: unknown): Ceiba | null {
  if (!isObject(v)) return null;
  const f = v.fever;
  const vent = v.ventilator;
  return {
    fever: isObject(f) ? { maxTemp: num(f.maxTemp), maxAt: text(f.maxAt), isHigh: f.isHigh === true } : null,
    ventilator: isObject(vent)
      ? { mode: text(vent.mode), fio2: text(vent.fio2), peepSetting: text(vent.peepSetting) }
      : null,
    vasopressors: list(v.vasopressors, (o) => ({ name: text(o.name) })),
    activeCatheters: list(v.activeCatheters, catheter),
    pastCatheters: list(v.pastCatheters, catheter),
    activeAntibiotics: list(v.activeAntibiotics, antibiotic),
    pastAntibiotics: list(v.pastAntibiotics, antibiotic),
  };
}

const FETCH_SOURCES: FetchSource[] = ['detay', 'warnings', 'allergies', 'labs', 'orders', 'consultations', 'radiology'];

function readFetchHealth(v: unknown): Partial<Record<FetchSource, FetchStatus>> {
  const out: Partial<Record<FetchSource, FetchStatus>> = {};
  if (!isObject(v)) return out;
  for (const k of FETCH_SOURCES) {
    const s = v[k];
    if (s === 'ok' || s === 'failed' || s === 'skipped') out[k] = s;
  }
  return out;
}

export function readExtras(v: unknown): Extras {
  const e = isObject(v) ? v : {};
  return {
    diagnoses: list(e.diagnoses, (o): Diagnosis => ({ icdKod: text(o.icdKod), adi: text(o.adi) })),
    warnings: texts(e.warnings),
    allergies: texts(e.allergies),
    fetchHealth: readFetchHealth(e.fetchHealth),
    labResults: list(e.labResults, readLabResult),
    screening: list(e.screening, readLabResult),
    cultures: list(e.cultures, readCulture),
    radiology: list(e.radiology, (o): RadiologyItem => ({
      risOrderId: text(o.risOrderId),
      modalite: text(o.modalite),
      altTip: text(o.altTip),
      kodAdi: text(o.kodAdi),
      tarih: text(o.tarih),
      onayPersonel: text(o.onayPersonel),
      istemAciklama: text(o.istemAciklama),
      raporPlain: text(o.raporPlain),
    })),
    orders: list(e.orders, (o): Order => ({
      ilacAdi: text(o.ilacAdi),
      doz: text(o.doz),
      gun: num(o.gun),
      durum: text(o.durum),
      baslangicTarihi: text(o.baslangicTarihi),
    })),
    consultations: list(e.consultations, (o): Consultation => ({
      birim: text(o.birim),
      doktor: text(o.doktor),
      tarih: text(o.tarih),
      istemSebebi: text(o.istemSebebi),
      sonucAciklama: text(o.sonucAciklama),
    })),
    clinicalNotes: list(e.clinicalNotes, (o): ClinicalNote => ({
      tarih: text(o.tarih),
      doktor: text(o.doktor),
      izlem: text(o.izlem),
    })),
    ceiba: readCeiba(e.ceiba),
    panikBildirimleri: list(e.panikBildirimleri, (o): PanicNotification => ({
      tetkikAdi: text(o.tetkikAdi),
      materyal: text(o.materyal),
      mesaj: text(o.mesaj),
      tarih: text(o.tarih),
    })),
  };
}

function readUnit(v: unknown): VisitUnit | null {
  if (!isObject(v)) return null;
  return { id: optText(v.id), name: optText(v.name) };
}

// null stays null (the patient had no visit in the run).
export function readVisit(v: unknown): Visit | null {
  if (!isObject(v)) return null;
  return { unit: readUnit(v.unit), extras: readExtras(v.extras) };
}

export function readPatientMeta(v: unknown): PatientMeta | null {
  if (!isObject(v)) return null;
  const m: PatientMeta = { ...v };
  for (const k of ['ad', 'oda', 'yatak', 'yas', 'cinsiyet', 'servis', 'yatis'] as const) {
    const t = optText(v[k]);
    if (t === undefined) delete m[k];
    else m[k] = t;
  }
  return m;
}

export function readRunMeta(v: unknown): RunMeta | null {
  if (!isObject(v)) return null;
  const m: RunMeta = {};
  const a = optText(v.automationId);
  if (a !== undefined) m.automationId = a;
  const s = optText(v.startedAt);
  if (s !== undefined) m.startedAt = s;
  if (isObject(v.scope)) m.scope = { unit: optText(v.scope.unit) };
  return m;
}
