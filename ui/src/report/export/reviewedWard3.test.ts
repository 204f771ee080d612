import { describe } from 'vitest';
import keepTable from '../testdata/reviewed-ward-3/keep.txt?raw';
import maskTable from '../testdata/reviewed-ward-3/mask.txt?raw';
import ward from '../testdata/reviewed-ward-3/patients.json';
import { checkReviewedWard } from '../testdata/reviewedWardTables';
import type { ExportPatient } from './types';

// A third ward a fresh privacy reviewer wrote (testdata/reviewed-ward-3): 42 patients whose Turkish names and surnames
// are ordinary words (Deniz, Umut, Yağmur, Kan-like Kaan beside Şeker, Bayram beside Kuzu), Bosniak, Albanian
// (Hoxha), Circassian (Jan Hatko), Georgian, Persian, Syriac, Roma, Azerbaijani (Məmmədova, written Memmedova in the
// notes) and Turkmen names, with their relatives. Every spelling is masked with the whole ward as the report's
// patients, through each way out; every clinical sentence, among them the words those names are made of ("can
// kaybı", "Kan şekeri", "Kurban Bayramı'nda", "Arnavutça"), comes out as it went in.

describe('a third ward a privacy reviewer wrote, exported anonymised with the dictionary', () => {
  checkReviewedWard(ward as ExportPatient[], maskTable, keepTable);
});
