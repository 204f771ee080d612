// The clean-up a visit's sections get before anything is drawn: laboratory results that are cultures move to the
// cultures, cultures are de-duplicated, and rectal / VRE / CRE cultures move to the screening results. Nothing is
// lost on the way: a culture's organisms and status go with it.

import { acceptanceDate, dedupeByScore } from './cultures';
import { namesScreening } from './labs';
import { nameKey } from './text';
import { fold } from './turkish';
import type { CultureResult, Extras, LabResult } from './types';

const CULTURE_NAME = /k[uü]lt[uü]r|kült|culture|gaitak\.|sterilkap|(?:balgam|plevra|idrar|gaita)\s*k(?!\p{L})/u;

export function isCultureLab(r: Pick<LabResult, 'tetkikAdi' | 'tup'>): boolean {
  return CULTURE_NAME.test(fold(r.tetkikAdi)) || CULTURE_NAME.test(fold(r.tup ?? ''));
}

export function isScreeningCulture(c: Pick<CultureResult, 'tetkikAdi' | 'materyal'>): boolean {
  return namesScreening(c.tetkikAdi) || namesScreening(c.materyal);
}

export function normalizeExtras(extras: Extras): Extras {
  const labResults: LabResult[] = [];
  const cultures: CultureResult[] = [...extras.cultures];
  // A long history repeats a few names many times: each name and tube is tested once.
  const known = new Map<string, boolean>();
  // names are matched as the report matches names everywhere (any case, any keyboard)
  const cultureKeys = new Set(cultures.map((c) => `${nameKey(c.tetkikAdi)}\u0000${c.tarih}`));
  const isCulture = (r: LabResult) => {
    const key = `${r.tetkikAdi}\u0000${r.tup ?? ''}`;
    let yes = known.get(key);
    if (yes === undefined) known.set(key, (yes = isCultureLab(r)));
    return yes;
  };
  for (const r of extras.labResults) {
    if (!isCulture(r)) {
      labResults.push(r);
      continue;
    }
    const key = `${nameKey(r.tetkikAdi)}\u0000${r.tarih}`;
    if (cultureKeys.has(key)) continue;
    cultureKeys.add(key);
    cultures.push({
      materyal: r.tup ?? '',
      tetkikAdi: r.tetkikAdi,
      sonuc: r.sonuc,
      mikroskopi: '',
      tarih: r.tarih,
      kabulTarihi: r.tarih,
      organizmalar: r.organizmalar ?? [],
      panik: [],
    });
    if (r.durum !== undefined) cultures[cultures.length - 1].durum = r.durum;
  }
  const unique = dedupeByScore(
    cultures,
    (c) => `${nameKey(c.materyal)}\u0000${nameKey(c.tetkikAdi)}\u0000${acceptanceDate(c)}`,
  );
  const kept: CultureResult[] = [];
  const screening: LabResult[] = [...extras.screening];
  for (const c of unique) {
    if (!isScreeningCulture(c)) {
      kept.push(c);
      continue;
    }
    const same = screening.findIndex((s) => nameKey(s.tetkikAdi) === nameKey(c.tetkikAdi) && s.tarih === c.tarih);
    if (same >= 0) {
      // the screening list's own copy stays, with what only the culture carries (its words, its organisms)
      const s = { ...screening[same] };
      if (s.sonuc.trim() === '') s.sonuc = c.sonuc;
      if (c.organizmalar.length > 0 && !s.organizmalar?.length) s.organizmalar = c.organizmalar;
      screening[same] = s;
      continue;
    }
    const s: LabResult = {
      tup: c.materyal,
      tetkikAdi: c.tetkikAdi,
      sonuc: c.sonuc,
      referansAralik: '',
      tarih: c.tarih,
    };
    if (c.kabulTarihi !== undefined) s.kabulTarihi = c.kabulTarihi;
    // what grew stays with the swab: its organisms are the result when the text is empty
    if (c.organizmalar.length > 0) s.organizmalar = c.organizmalar;
    if (c.durum !== undefined) s.durum = c.durum;
    screening.push(s);
  }
  return { ...extras, labResults, cultures: kept, screening };
}

// The normalised sections of a visit, computed once per visit record (the viewer prepares the neighbours of the
// selected patient ahead, so moving between patients finds them ready).
const normalizedCache = new WeakMap<Extras, Extras>();

export function normalizedExtras(extras: Extras): Extras {
  let n = normalizedCache.get(extras);
  if (!n) normalizedCache.set(extras, (n = normalizeExtras(extras)));
  return n;
}
