// The three-patient visit run of the page's own tests (ui/src/report/testdata/visit-run.json), written the way a
// finished run stored it (plain JSON, as helvo also reads it) in a user's data folder. No browser is needed for it:
// the real window's suites and benchmarks seed it before helvo starts.

import fs from 'node:fs';
import path from 'node:path';

export const VISIT_RUN = JSON.parse(
  fs.readFileSync(new URL('../src/report/testdata/visit-run.json', import.meta.url), 'utf8'),
);

export function seedVisitRun(dataDir, runId, fixture = VISIT_RUN) {
  const writeJson = (file, value) => {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, JSON.stringify(value, null, 1));
  };
  writeJson(path.join(dataDir, 'runs', runId, 'run.json'), fixture.run);
  writeJson(path.join(dataDir, '.index', 'patients.json'), fixture.index);
  for (const [id, p] of Object.entries(fixture.patients)) {
    writeJson(path.join(dataDir, 'patients', id, 'meta.json'), p.meta);
    writeJson(path.join(dataDir, 'patients', id, 'visits', `${runId}.json`), p.visit);
  }
}

// The run in the data folder of a user of a configuration folder, before helvo starts; answers the run's id. Its
// meta counts the patients, as a finished run writes it (the run list reads the count from there).
export function seedUserVisitRun(configHome, userId) {
  const runId = 'vizit-2026-03-12';
  const meta = { ...VISIT_RUN.run.meta, hastaSayisi: Object.keys(VISIT_RUN.patients).length };
  seedVisitRun(path.join(configHome, 'helvo/data/users', userId), runId, {
    ...VISIT_RUN,
    run: { ...VISIT_RUN.run, meta },
  });
  return runId;
}
