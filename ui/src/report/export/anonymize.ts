// Masks the identities of a report's patients in a text (the exported page, the notes backup). Each identity
// field gives a rule: the texts to find (variants: the value and the other ways a report writes it), a mask and a
// minimum length below which a variant is too short to mask safely. Longer rules go first, so a name is masked
// before a part of it could be.
//
// Variants match under Turkish case folding (I/ı, İ/i and the usual pairs), not only as written: the HBYS writes
// many names in capitals, and a name kept as "Ayşe Işık" must also go where the report says "AYŞE IŞIK".

import { longDate, numericDate, parseDay } from './dates';
import { textOf, type ExportPatient } from './types';

export const MASKS = {
  name: 'Anonim Hasta',
  nationalId: '***********',
  birthDate: '****-**-**',
  doctor: 'Anonim Hekim',
  protocolNo: '****',
  phone: '*** *** ** **',
  email: 'anonim@***',
} as const;

export type IdentityField = keyof typeof MASKS;

export type Identity = Partial<Record<IdentityField, string>>;

export interface MaskRule {
  field: IdentityField;
  variants: string[];
  mask: string;
  minLength: number;
}

const KEYS: Record<Exclude<IdentityField, 'name'>, string[]> = {
  nationalId: ['tckimlik', 'tc', 'tcKimlik'],
  birthDate: ['dogumTarihi', 'dogum_tarihi', 'dogum'],
  doctor: ['doktor', 'hekim'],
  protocolNo: ['protokolNo', 'protokol_no', 'dosyaNo'],
  phone: ['telefon', 'phone'],
  email: ['email'],
};

// The first key present wins, even when its value is no text.
function firstPresent(meta: Record<string, unknown>, keys: string[]): string | undefined {
  for (const k of keys) {
    if (k in meta && meta[k] !== undefined && meta[k] !== null) return textOf(meta[k]) ?? undefined;
  }
  return undefined;
}

export function identityOf(patient: ExportPatient): Identity {
  const meta = (patient.meta ?? {}) as Record<string, unknown>;
  const id: Identity = {};
  const name = firstPresent(meta, ['ad']) ?? patient.name ?? undefined;
  if (name !== undefined) id.name = name;
  for (const [field, keys] of Object.entries(KEYS) as [Exclude<IdentityField, 'name'>, string[]][]) {
    const v = firstPresent(meta, keys);
    if (v !== undefined) id[field] = v;
  }
  return id;
}

function birthDateVariants(value: string): string[] {
  const out = [value];
  const iso = value.match(/^\d{4}-\d{2}-\d{2}/);
  if (iso) out.push(iso[0]);
  const dotted = value.replace(/^(\d{1,2})\/(\d{1,2})\/(\d{4})/, '$1.$2.$3');
  const day = parseDay(dotted);
  if (day) out.push(numericDate(day), numericDate(day, '/'), longDate(day), longDate(day, true));
  return out;
}

const TITLE = /^(dr|doç|prof)(\.\s*|\s+|$)/;

function doctorVariants(value: string): string[] {
  const title = value.toLocaleLowerCase('tr').match(TITLE);
  if (title) {
    const bare = value.slice(title[0].length).trim();
    return [value, bare];
  }
  return [value, `Dr. ${value}`, `Dr ${value}`];
}

const MIN: Record<IdentityField, number> = {
  name: 3,
  nationalId: 8,
  birthDate: 4,
  doctor: 3,
  protocolNo: 4,
  phone: 7,
  email: 5,
};

export function maskRulesOf(identity: Identity): MaskRule[] {
  const rules: MaskRule[] = [];
  for (const field of Object.keys(MASKS) as IdentityField[]) {
    const raw = identity[field];
    if (raw === undefined) continue;
    const value = raw.trim();
    const all = field === 'birthDate' ? birthDateVariants(value) : field === 'doctor' ? doctorVariants(value) : [value];
    const variants = [...new Set(all)].filter((v) => [...v].length >= MIN[field]).sort((a, b) => b.length - a.length);
    if (variants.length) rules.push({ field, variants, mask: MASKS[field], minLength: MIN[field] });
  }
  return rules;
}

export function maskRules(patients: ExportPatient[]): MaskRule[] {
  return patients
    .flatMap((p) => maskRulesOf(identityOf(p)))
    .sort((a, b) => b.variants[0].length - a.variants[0].length);
}

// The letters a character matches under Turkish case folding: itself, its upper and its lower case.
function foldClass(ch: string): string {
  const set = new Set([ch]);
  for (const c of [ch.toLocaleUpperCase('tr'), ch.toLocaleLowerCase('tr')]) {
    if ([...c].length === 1) set.add(c);
  }
  if (set.size === 1) return ch.replace(/[\\^$.*+?()[\]{}|/]/g, '\\$&');
  return `[${[...set].map((c) => c.replace(/[\\\][^-]/g, '\\$&')).join('')}]`;
}

export function variantPattern(variant: string): RegExp {
  return new RegExp([...variant].map(foldClass).join(''), 'gu');
}

export function applyMaskRules(text: string, rules: MaskRule[]): string {
  let out = text;
  for (const rule of rules) {
    for (const v of rule.variants) out = out.replace(variantPattern(v), () => rule.mask);
  }
  return out;
}

export function anonymizeText(text: string, patients: ExportPatient[]): string {
  return applyMaskRules(text, maskRules(patients));
}
