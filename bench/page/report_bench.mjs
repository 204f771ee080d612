// The visit report under a long history, in Chromium through the harness (run inside scripts/with-test-env after
// the build): three patients, each with a five-year daily laboratory history (the ten panel tests, ~1,800 results
// each, every result stored apart so the report merges them) and 200 cultures. Measured:
// - click-to-paint of switching the charted test (the picker's entry clicked until the chart of the new test is
//   painted) and of moving to the next patient (the "Sonraki →" click until the next patient's lab table and chart
//   are painted); goal: p95 at most 100 ms;
// - data-to-paint: from the page's receipt of the last answer of the run's reads to the first painted frame with
//   the lab table and the chart. Prints one JSON object.
//
//   scripts/with-test-env node bench/page/report_bench.mjs [--runs N]

import { startHarness } from '../../ui/harness/harness.mjs';
import { AYSE, launchBrowser, makeCertDir, newPage } from '../../ui/e2e/browser.mjs';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 30;
const DAYS = 1800;
const PANEL = ['CRP', 'WBC', 'NEU#', 'LYM#', 'PLT', 'Procalcitonin', 'Kreatinin', 'e-GFR', 'ALT', 'LDH'];
const RANGES = ['0-5', '4-10', '2-7,5', '1-3', '150-400', '< 0,5', '0,5-1,2', '> 60', '0-40', '0-250'];
const PATIENTS = ['p1', 'p2', 'p3'];

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: +at(0.5).toFixed(1), p95: +at(0.95).toFixed(1), max: +sorted.at(-1).toFixed(1), n: sorted.length };
};

const iso = (day) => new Date(Date.UTC(2021, 0, 1) + day * 86_400_000).toISOString().slice(0, 10);

function visit(seed) {
  const labResults = [];
  PANEL.forEach((tetkikAdi, t) => {
    for (let d = 0; d < DAYS; d++) {
      const v = (10 + t * 3 + 8 * Math.sin((d + seed) / 17) + ((d * 7 + t) % 5)).toFixed(1).replace('.', ',');
      labResults.push({ tup: 'Biyokimya', tetkikAdi, sonuc: v, referansAralik: RANGES[t], tarih: `${iso(d)} 06:00` });
    }
  });
  const kinds = ['Kan Kültürü Sağ Kol Aerob', 'Kan Kültürü Sol Kol Anaerob', 'İdrar kültürü', 'Balgam kültürü', 'Gaita kültürü'];
  const cultures = Array.from({ length: 200 }, (_, i) => ({
    materyal: i % 5 < 2 ? 'Kan' : 'Diğer',
    tetkikAdi: kinds[i % 5],
    sonuc: i % 7 === 0 ? 'Üreme oldu' : 'Üreme yok',
    tarih: iso(DAYS - 1 - Math.floor(i / 2) * 9),
    kabulTarihi: iso(DAYS - 3 - Math.floor(i / 2) * 9),
    organizmalar:
      i % 7 === 0
        ? [{ organizma: 'Escherichia coli', antibiyogramlar: [{ antibiyotik: 'Meropenem', sonuc: '≤0,25', duyarlilik: 'Duyarlı' }] }]
        : [],
  }));
  const orders = [
    { ilacAdi: 'MEROSİD 1 G IV FLAKON', doz: '3x1', gun: 5 },
    { ilacAdi: 'VANCOTEK 500 MG', doz: '2x1', gun: 12 },
    { ilacAdi: 'PAROL 500 MG', doz: '3x1', gun: 3 },
  ];
  return { unit: { id: 'u1', name: 'Dahiliye YB' }, extras: { labResults, cultures, orders, warnings: [], allergies: [] } };
}

const visits = Object.fromEntries(PATIENTS.map((id, i) => [id, visit(i * 31)]));
const answered = (value) => value;

const result = { patients: PATIENTS.length, labResultsPerPatient: PANEL.length * DAYS, culturesPerPatient: 200 };
const h = await startHarness({ seed: { users: [AYSE] }, certDir: makeCertDir() });
h.override('run_read_meta', () => answered({ automationId: 'bench', startedAt: '2026-03-12T21:00:00Z', scope: { unit: 'Dahiliye YB' } }));
h.override('run_read_patient_ids', () => answered(PATIENTS));
h.override('index_read', () => answered(Object.fromEntries(PATIENTS.map((id, i) => [id, { ad: `Hasta ${i + 1}` }]))));
h.override('patient_read_visit', ({ id }) => answered(visits[id] ?? null));
h.override('patient_read_meta', ({ id }) => answered({ ad: `Hasta ${PATIENTS.indexOf(id) + 1}`, oda: String(PATIENTS.indexOf(id) + 1), yatak: '1' }));
const browser = await launchBrowser(h.cloudSpki);

// Notes in the page when the last answer of the run's reads arrived (the bridge's invoke, wrapped as it is set).
const watchAnswers = () => {
  let bridge;
  Object.defineProperty(window, '__HELVO__', {
    configurable: true,
    get: () => bridge,
    set(value) {
      bridge = {
        ...value,
        invoke: (cmd, args) =>
          value.invoke(cmd, args).then((answer) => {
            window.__lastAnswerAt = performance.now();
            return answer;
          }),
      };
    },
  });
};

// From the last answer to the first painted frame at which the lab table and the chart stand.
const dataToPaint = (page) =>
  page.evaluate(async () => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    while (!(document.querySelector('.lab-table') && document.querySelector('.trend-svg'))) await frame();
    await frame();
    return performance.now() - window.__lastAnswerAt;
  });

try {
  const { page } = await newPage(browser, h);
  await page.addInitScript(watchAnswers);
  const toPaint = [];
  for (let i = 0; i < Math.min(runs, 10); i++) {
    await page.goto(`${h.url}?reportRun=bench`);
    toPaint.push(await dataToPaint(page));
  }
  result.dataToPaintMs = stats(toPaint);

  const measure = (action) =>
    page.evaluate(
      async ({ action, n }) => {
        const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        const picker = () => document.querySelector('.trend-picker-btn');
        const heading = () => document.querySelector('.patient-header h2')?.textContent;
        const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent === text);
        const out = [];
        for (let i = 0; i < n; i++) {
          let click;
          let done;
          if (action === 'test') {
            picker().click();
            await frame();
            const options = [...document.querySelectorAll('.trend-menu [role="option"]:not(:disabled)')];
            const current = picker().textContent.replace(' ▾', '');
            const target = options.find((o) => !o.textContent.startsWith(current + '')) ?? options[0];
            const name = target.querySelector('span').textContent;
            click = () => target.click();
            done = () => picker().textContent === `${name} ▾` && document.querySelector('.trend-svg');
          } else {
            const before = heading();
            const next = button('Sonraki →');
            click = () => (next.disabled ? button('← Önceki') : next).click();
            done = () => heading() !== before && document.querySelector('.lab-table') && document.querySelector('.trend-svg');
            if (next.disabled) {
              // at the end of the list: go back to the first patient unmeasured
              while (!button('← Önceki').disabled) {
                button('← Önceki').click();
                await frame();
              }
              i -= 1;
              continue;
            }
          }
          const t0 = performance.now();
          click();
          do await frame();
          while (!done() && performance.now() - t0 < 5000);
          out.push(performance.now() - t0);
          await new Promise((r) => setTimeout(r, 50));
        }
        return out;
      },
      { action, n: runs },
    );
  result.switchChartedTestMs = stats(await measure('test'));
  result.nextPatientMs = stats(await measure('patient'));
} finally {
  await browser.close();
  await h.close();
}
console.log(JSON.stringify(result, null, 2));
