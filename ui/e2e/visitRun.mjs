// A visit run (ui/src/report/testdata/visit-run.json) as helvo stores it, in plain JSON, in a user's data folder:
// written before helvo starts, for the real window's suites and benchmarks. Answers the run's id.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const fixtureFile = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../src/report/testdata/visit-run.json');

export function seedVisitRun(configHome, userId) {
  const fixture = JSON.parse(fs.readFileSync(fixtureFile, 'utf8'));
  const data = path.join(configHome, 'helvo/data/users', userId);
  const runId = 'vizit-2026-03-12';
  const put = (file, value) => {
    fs.mkdirSync(path.dirname(path.join(data, file)), { recursive: true });
    fs.writeFileSync(path.join(data, file), JSON.stringify(value));
  };
  // (the list counts a run's patients from its meta, as a finished run writes it)
  put(`runs/${runId}/run.json`, { ...fixture.run, meta: { ...fixture.run.meta, hastaSayisi: 3 } });
  put('.index/patients.json', fixture.index);
  for (const [id, p] of Object.entries(fixture.patients)) {
    put(`patients/${id}/meta.json`, p.meta);
    put(`patients/${id}/visits/${runId}.json`, p.visit);
  }
  return runId;
}
