// Units of laboratory values and the exact factors between them: a mass or an amount of substance per volume (mg/dL
// and mg/L, µg/L and ng/mL), units of activity or international units per volume (U/L, IU/L, mIU/mL, µkat/L), a
// count per volume (10³/µL, 10⁹/L, /mm³), and a filtration rate per body surface (mL/dk/1,73 m² and mL/min/1.73m²). A mass
// and an amount of substance meet only through a test's molar mass (creatinine: mg/dL and µmol/L). Any other pair
// has no factor known here: its values stay apart.

import { plainFold } from './turkish';

// What a unit measures, and how much of its kind's base one of it is.
interface Dimension {
  kind: string;
  scale: number;
}

const PREFIX: Record<string, number> = { '': 1, d: 1e-1, c: 1e-2, m: 1e-3, u: 1e-6, n: 1e-9, p: 1e-12, f: 1e-15 };
const VOLUME: Record<string, number> = { l: 1, lt: 1, dl: 1e-1, ml: 1e-3, ul: 1e-6, mm3: 1e-6 };
// "10^3", "10³", "x10^3", "10e3", "10**3", "K" (thousands), "bin" (thousands); nothing: one
const POWER = /^(?:x?10(?:\^|e|\*\*)?([0-9]+)|(k|bin))?$/;

// A unit as its laboratory writes it, read without case, spaces, Turkish letters or its micro sign's spelling.
function normalUnit(unit: string): string {
  return plainFold(unit)
    .replace(/\s+/g, '')
    .replace(/[µμ]|mc(?=g)/g, 'u')
    .replace(/[⁰¹²³⁴⁵⁶⁷⁸⁹]/g, (c) => String('⁰¹²³⁴⁵⁶⁷⁸⁹'.indexOf(c)))
    .replace(/^gr(?=\/)/, 'g')
    .replace(/×/g, 'x');
}

function dimension(unit: string): Dimension | null {
  const u = normalUnit(unit);
  if (u === '') return null;
  let m: RegExpExecArray | null;
  // mass or substance per volume: "mg/dL", "µg/L", "ng/mL", "mmol/L", "µmol/L"
  if ((m = /^([dcmunpf]?)(g|mol)\/(l|lt|dl|ml|ul)$/.exec(u))) {
    return { kind: m[2] === 'g' ? 'mass' : 'substance', scale: PREFIX[m[1]] / VOLUME[m[3]] };
  }
  // units of an enzyme's activity or international units: "U/L", "IU/L", "Ü/L" (read "u/l"), "U/mL", "mIU/mL",
  // "µIU/mL"; and the katal: "µkat/L" (one unit is a micromole a minute, a katal a mole a second)
  if ((m = /^([mun]?)i?u\/(l|lt|ml)$/.exec(u))) return { kind: 'units', scale: PREFIX[m[1]] / VOLUME[m[2]] };
  if ((m = /^([mun]?)kat\/(l|lt)$/.exec(u))) return { kind: 'units', scale: (6e7 * PREFIX[m[1]]) / VOLUME[m[2]] };
  // a count per volume: "10^3/µL", "x10³/mm³", "K/µL", "10^9/L", "/µL", "hücre/mm3"
  if ((m = /^(.*?)(?:hucre|adet|cells?)?\/(l|ul|mm3)$/.exec(u))) {
    const p = POWER.exec(m[1]);
    if (!p) return null;
    const power = p[1] !== undefined ? 10 ** Number(p[1]) : p[2] !== undefined ? 1e3 : 1;
    return { kind: 'count', scale: power / VOLUME[m[2]] };
  }
  // a filtration rate per body surface: "mL/dk/1,73m²", "mL/min/1.73 m2", "ml/dak/1.73m^2"
  if (/^ml\/(?:dk|dak|dakika|min)\/1[.,]73m\^?2$/.test(u)) return { kind: 'gfr', scale: 1 };
  // a sedimentation rate: "mm/saat", "mm/sa", "mm/h", "mm/hr"
  if (/^mm\/(?:saat|sa|st|h|hr|hour)$/.test(u)) return { kind: 'sedimentation', scale: 1 };
  return null;
}

// What a D-dimer's value is an equivalent of ("mg/L FEU", "ng/mL DDU"): the same on both sides, or no factor.
const EQUIVALENT = /(feu|ddu)$/;

// Molar masses (g/mol) of the tests whose mass and substance units laboratories both use.
const MOLAR_MASS: Record<string, number> = { kreatinin: 113.12, creatinine: 113.12 };

// The factor that turns a value written in `from` into `to` (1 for the same unit however written), or null when
// none is known. `test`: the test's folded name, for a molar mass.
export function unitFactor(from: string, to: string, test = ''): number | null {
  if (normalUnit(from) === normalUnit(to)) return 1;
  const [ea, eb] = [EQUIVALENT.exec(normalUnit(from))?.[1], EQUIVALENT.exec(normalUnit(to))?.[1]];
  if (ea !== eb) return null;
  const a = dimension(ea ? normalUnit(from).slice(0, -ea.length) : from);
  const b = dimension(eb ? normalUnit(to).slice(0, -eb.length) : to);
  if (!a || !b) return null;
  // (to twelve digits: 0.01 / 0.001 is 10, not 10.000000000000002)
  const exact = (f: number) => Number(f.toPrecision(12));
  if (a.kind === b.kind) return exact(a.scale / b.scale);
  const molar = MOLAR_MASS[plainFold(test).trim()];
  if (molar === undefined) return null;
  if (a.kind === 'mass' && b.kind === 'substance') return exact(a.scale / molar / b.scale);
  if (a.kind === 'substance' && b.kind === 'mass') return exact((a.scale * molar) / b.scale);
  return null;
}

// A value times a factor, to twelve digits (2,5 mg/dL is 25 mg/L, not 25.000000000000004).
export function converted(value: number, factor: number): number {
  return Number((value * factor).toPrecision(12));
}

// Whether two units are one unit, however written ("mg/L", "mg/l", "MG/L").
export function sameUnit(a: string, b: string): boolean {
  return normalUnit(a) === normalUnit(b);
}

// Whether a unit counts single things per volume ("/µL", "/mm³", "hücre/mm3"): its values are whole numbers, so
// three digits after a separator group thousands ("11.400 /mm³"). A count in thousands ("10³/µL", "K/µL") has
// decimals.
export function countsWhole(unit: string): boolean {
  const m = /^(.*?)(?:hucre|adet|cells?)?\/(?:l|ul|mm3|ml)$/.exec(normalUnit(unit));
  return m !== null && m[1] === '';
}
