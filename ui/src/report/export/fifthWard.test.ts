import { describe } from 'vitest';
import keepTable from '../testdata/fifth-ward/keep.txt?raw';
import maskTable from '../testdata/fifth-ward/mask.txt?raw';
import ward from '../testdata/fifth-ward/patients.json';
import { checkReviewedWard } from '../testdata/reviewedWardTables';
import type { ExportPatient } from './types';

// A fifth ward written by hand before the reading of it was built (testdata/fifth-ward): 19 patients, among them a
// woman with three given names, a mother with her maiden name and her newborn, twins, a married couple, patients of
// Bosnian, Pomak, Uyghur, Afghan, Syrian, Somali, Ukrainian, Russian, Armenian and Uzbek origin, and names that are
// ordinary Turkish words. Their names are written in other scripts (Cyrillic, Arabic, Armenian), in look-alike letters
// of other scripts, with letters nobody sees inside or turned by a right-to-left override; their birth dates in the
// month words of their languages, in the Central Asian order and behind a label; what only the marks of a sentence
// make a name ("Ziyaretçi - Zehra geldi", "Temizin dosyası", "312 Deniz / 313 Umut", "D.Y. 54K KOAH"). Every
// spelling is masked through each way out, as the ICU reading of the program gives the letters; the clinical
// sentences made of the same words, and the dates of other patients' births in a patient's section, stay.

describe('a fifth ward, names in many scripts and marks of a sentence, exported anonymised', () => {
  checkReviewedWard(ward as ExportPatient[], maskTable, keepTable);
});
