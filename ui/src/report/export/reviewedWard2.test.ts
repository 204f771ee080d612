import { describe } from 'vitest';
import keepTable from '../testdata/reviewed-ward-2/keep.txt?raw';
import maskTable from '../testdata/reviewed-ward-2/mask.txt?raw';
import ward from '../testdata/reviewed-ward-2/patients.json';
import { checkReviewedWard } from '../testdata/reviewedWardTables';
import type { ExportPatient } from './types';

// A second ward a privacy reviewer wrote before reading how the export works (testdata/reviewed-ward-2): 50 patients
// of Turkish, Kurdish, Arabic, Armenian, Laz, Irish, West African, Indian and German names, among them names that are
// ordinary words ("Cuma Sabah", "Nefes Can"), proper names the dictionary also spells as words ("Sabri"), surnames
// with an apostrophe after a letter ("O'Brien", "N'Diaye") and a newborn named for its family ("Yağmur Kuru
// Bebeği"). Every spelling is masked with the whole ward as the report's patients, through each way out: the text,
// the notes backup, the page's tree and the file name; every clinical sentence comes out as it went in.

describe('a second ward a privacy reviewer wrote, exported anonymised with the dictionary', () => {
  checkReviewedWard(ward as ExportPatient[], maskTable, keepTable);
});
