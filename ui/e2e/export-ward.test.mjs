// A ward exported from the report viewer on a slow hospital desktop, against helvo-bridge: 44 patients with the page
// six times slower (every culture card the viewer draws is in the file), and 150 patients held at a step of their
// own (the dialog shows how far the export has come, the window answers a click while it runs, and "İptal" stops it
// while drawing and while masking, writing nothing). Screenshots land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/export-ward.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import {
  assertEventually,
  AYSE,
  browserSuite,
  menu,
  openExported,
  PASSWORD,
  SHOTS,
  signIn,
  VISIT_RUN,
  seedVisitRun,
} from './browser.mjs';
import { wordsLeft } from '../src/report/testdata/wordsLeft.js';

const suite = browserSuite();
let h;
// what the desktop's opener was asked to open
const opened = [];

before(async () => {
  h = await suite.harness({ users: [AYSE] });
  // signed in, so that the runs are seeded in the user's data folder
  const { page, context } = await suite.newPage(h);
  await page.goto(h.url);
  await signIn(page, AYSE.email, PASSWORD);
  await menu(page).waitFor();
  await context.close();
  // the desktop's opener stands outside the program: the suite records what it is asked to open
  h.override('open_path', ({ filePath }) => (opened.push(filePath), null));
});

const shot = (page, name) => page.screenshot({ path: path.join(SHOTS, `export-${name}.png`) });

// A page signed in as Ayşe (or restored from her saved sign-in), told apart without a locator left polling the page
// (as a race of two locators leaves one): on a slowed page exporting a ward that poll would take its share of the
// time, reading the whole page each time.
async function signedInQuietly() {
  const made = await suite.newPage(h);
  await made.page.goto(h.url);
  await made.page.waitForFunction(() => document.querySelector('nav[aria-label="Ana menü"], input[type="email"]'));
  if (!(await made.page.$('nav[aria-label="Ana menü"]'))) await signIn(made.page, AYSE.email, PASSWORD);
  await menu(made.page).waitFor();
  return made;
}

// A full ward: 44 patients (or `count`), each with a dozen cultures (four blood bottles of one morning, growths with
// their antibiograms), as the cultures of a real intensive-care run come.
const WARD_RUN = 'servis-44';
function wardRun(count = 44) {
  const grew = (organizma, antibiyotik) => ({
    organizma,
    koloni: '>100.000 cfu/ml',
    antibiyogramlar: [
      { antibiyotik, sonuc: '≤0,25', duyarlilik: 'Duyarlı' },
      { antibiyotik: 'Seftriakson', sonuc: '>4', duyarlilik: 'Dirençli' },
    ],
  });
  const culture = (tetkikAdi, day, sonuc, organizmalar = []) => ({
    materyal: tetkikAdi.split(' ')[0],
    tetkikAdi,
    sonuc,
    tarih: `2026-03-${String(day + 2).padStart(2, '0')}`,
    kabulTarihi: `2026-03-${String(day).padStart(2, '0')} 07:${String(10 + day).padStart(2, '0')}`,
    organizmalar,
  });
  const cultures = [
    ...['Sağ Kol Aerob', 'Sağ Kol Anaerob', 'Sol Kol Aerob', 'Sol Kol Anaerob'].map((arm) =>
      culture(`Kan Kültürü ${arm}`, 9, 'Üreme yok'),
    ),
    culture('İdrar Kültürü', 8, 'Üreme oldu', [grew('Escherichia coli', 'Meropenem')]),
    culture('Balgam Kültürü', 7, 'Üreme yok'),
    culture('Yara Kültürü', 6, 'Üreme oldu', [grew('Staphylococcus aureus', 'Vankomisin')]),
    culture('Kateter Ucu Kültürü', 5, 'Üreme yok'),
    culture('Gaita Kültürü', 4, 'Üreme yok'),
    culture('BOS Kültürü', 3, ''),
    culture('Plevra Sıvısı Kültürü', 2, 'Üreme yok'),
    culture('Trakeal Aspirat Kültürü', 1, 'Üreme oldu', [grew('Acinetobacter baumannii', 'Kolistin')]),
  ];
  const visit = structuredClone(VISIT_RUN.patients['p-a'].visit);
  visit.extras.cultures = cultures;
  const ids = Array.from({ length: count }, (_, i) => `w-${i + 1}`);
  const given = ['Ali', 'Elif', 'Murat', 'Selin', 'Kaan', 'Deniz', 'Emre', 'Gül', 'Can', 'Ece', 'Umut'];
  const names = ids.map((_, i) => `${given[i % given.length]} Hasta${String.fromCharCode(65 + (i % 26))}`);
  return {
    run: {
      meta: { automationId: 'servis-vizit', startedAt: '2026-03-12T21:04:00Z', scope: { unit: 'Dahiliye YB' } },
      patientIds: ids,
    },
    index: Object.fromEntries(ids.map((id, i) => [id, { ad: names[i] }])),
    patients: Object.fromEntries(
      ids.map((id, i) => [id, { meta: { ad: names[i], oda: String(i + 1), yatak: '1' }, visit }]),
    ),
  };
}

describe('a full ward exported on a slow machine', () => {
  it('holds every culture card the viewer draws, with the page six times slower', async () => {
    seedVisitRun(await h.command('storage_data_dir_path'), WARD_RUN, wardRun());
    const { page, context } = await signedInQuietly();
    // an older hospital desktop: the whole page runs six times slower
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 6 });
    await page.goto(`${h.url}?reportRun=${WARD_RUN}`);
    await page.getByRole('heading', { name: 'Dahiliye YB Klinik Rapor — 2026-03-12' }).waitFor();
    // what the viewer draws for a patient, every patient having the same cultures
    const cards = page.locator('.report-main .culture-card');
    await assertEventually(async () => (await cards.count()) > 0);
    const drawn = await cards.count();

    await page.getByRole('button', { name: '⤓ Dışa aktar' }).click();
    const dialog = page.getByRole('dialog', { name: 'Raporu Dışa Aktar' });
    const file = path.join(h.home, 'kayitlar', 'rapor-servis-vizit-2026-03-12-anonim.html');
    const started = Date.now();
    await dialog.getByRole('button', { name: 'Konum seç ve aktar' }).click();
    // waited for outside the page: a locator polling the page would take its share of the slowed page
    await assertEventually(() => opened.at(-1) === file, 240_000);
    console.log(`# 44 patients exported with the page six times slower in ${Date.now() - started} ms`);
    await dialog.waitFor({ state: 'detached' });
    await context.close();
    const exported = await openExported(suite, file, { js: false });
    const sections = await exported.page.$$eval('section.patient', (all) =>
      all.map((p) => ({
        cards: p.querySelectorAll('[data-frame="Kültür Sonuçları"] .culture-card').length,
        organisms: p.querySelectorAll('[data-frame="Kültür Sonuçları"] .culture-organism').length,
      })),
    );
    assert.equal(sections.length, 44);
    assert.deepEqual(
      sections.filter((s) => s.cards !== drawn || s.organisms !== 3),
      [],
      "a patient's culture section lacks cards",
    );
    assert.equal(await exported.page.locator('[aria-busy="true"]').count(), 0);
    await exported.context.close();
    fs.rmSync(file);
  });
});

const STOPPED = 'Dışa aktarma durduruldu; hiçbir dosya yazılmadı.';

// Clicks the export dialog's heading; its handler sees the export still in the step `expected` says.
async function clickSees(page, dialog, expected) {
  await page.evaluate(() => {
    window.__clickSaw = null;
    document.addEventListener(
      'click',
      () => (window.__clickSaw = document.querySelector('.export-progress span')?.textContent ?? 'bitti'),
      { once: true },
    );
  });
  await dialog.getByRole('heading', { name: 'Raporu Dışa Aktar' }).click();
  const saw = await page.evaluate(() => window.__clickSaw);
  assert.match(saw, expected, `the click was answered only when ${saw}`);
}

// The long export's pause point. Between its steps the export lets the window do its own work through a message it
// posts to itself on a channel made for that step (the page's scheduler keeps the one it made at start, so the
// window's own work goes on). Held, those messages wait: the export stays in the step it is in, with the window
// answering, until released.
async function installPausePoint(page) {
  await page.evaluate(() => {
    const pause = { held: false, parked: [], holdWhen: null };
    window.__exportPause = pause;
    const Native = window.MessageChannel;
    const deliver = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
    window.MessageChannel = class extends Native {
      constructor() {
        super();
        const port = this.port1;
        let handler = null;
        Object.defineProperty(port, 'onmessage', {
          configurable: true,
          get: () => handler,
          set: (fn) => {
            handler = fn;
            deliver.set.call(
              port,
              fn && ((e) => (pause.held ? pause.parked.push(() => fn.call(port, e)) : fn.call(port, e))),
            );
          },
        });
      }
    };
    // Holds as soon as the dialog says the export is in the step `holdWhen` accepts. While held, the dialog may still
    // show a step it had reached before the hold: that is looked at when the hold is let go, not taken as the next
    // hold (which the release would then undo).
    pause.check = () => {
      const text = document.querySelector('.export-progress span')?.textContent ?? '';
      if (!pause.held && pause.holdWhen?.(text)) {
        pause.holdWhen = null;
        pause.held = true;
      }
    };
    new MutationObserver(pause.check).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}

// Holds the export once it is in `phase` ("Hastalar hazırlanıyor" or "Kimlik bilgileri maskeleniyor") with more than
// `after` of the 150 patients done and not all, lets it go on with `start`, and waits until it stands still there;
// answers how many were done.
async function holdIn(page, phase, after, start) {
  await page.evaluate(
    ({ phase, after }) => {
      const pattern = new RegExp(`^${phase}: (\\d+) / 150 hasta$`);
      window.__exportPause.holdWhen = (text) => {
        const m = text.match(pattern);
        return m !== null && Number(m[1]) > after && Number(m[1]) < 150;
      };
    },
    { phase, after },
  );
  await start();
  await page.waitForFunction(() => window.__exportPause.parked.length > 0, null, { timeout: 120_000 });
  const text = await page.evaluate(() => document.querySelector('.export-progress span').textContent);
  return Number(text.match(/(\d+) \/ 150 hasta$/)[1]);
}

async function release(page) {
  await page.evaluate(() => {
    const pause = window.__exportPause;
    pause.held = false;
    pause.check();
    for (const go of pause.parked.splice(0)) go();
  });
}

describe('a long export', () => {
  it('shows how far it has come, keeps the window answering and can be cancelled, saying nothing was written', async () => {
    const run = 'servis-150';
    seedVisitRun(await h.command('storage_data_dir_path'), run, wardRun(150));
    const { page, context } = await signedInQuietly();
    await page.goto(`${h.url}?reportRun=${run}`);
    await page.getByRole('heading', { name: 'Dahiliye YB Klinik Rapor — 2026-03-12' }).waitFor();
    await installPausePoint(page);
    const openedBefore = opened.length;

    await page.getByRole('button', { name: '⤓ Dışa aktar' }).click();
    const dialog = page.getByRole('dialog', { name: 'Raporu Dışa Aktar' });
    const exportButton = dialog.getByRole('button', { name: 'Konum seç ve aktar' });
    // the count of patients drawn goes up while the export runs
    const first = await holdIn(page, 'Hastalar hazırlanıyor', 0, () => exportButton.click());
    const later = await holdIn(page, 'Hastalar hazırlanıyor', first, () => release(page));
    assert.ok(later > first && later < 150, `${first} then ${later} patients drawn`);
    await shot(page, 'long-export-progress');

    // a click is answered while the export runs: its handler sees the export still drawing
    await clickSees(page, dialog, /^Hastalar hazırlanıyor: \d+ \/ 150 hasta$/);

    // "İptal" stops it at its next step: the dialog says that nothing was written, and nothing is written or
    // opened; the stage is gone
    const file = path.join(h.home, 'kayitlar', 'rapor-servis-vizit-2026-03-12-anonim.html');
    const stoppedWritingNothing = async () => {
      await dialog.getByRole('button', { name: 'İptal' }).click();
      await release(page);
      await dialog.getByText(STOPPED).waitFor({ timeout: 120_000 });
      assert.equal(fs.existsSync(file), false);
      assert.equal(fs.existsSync(file.replace(/\.html$/, '-notlar.md')), false);
      assert.equal(opened.length, openedBefore);
      assert.equal(await page.locator('div[aria-hidden="true"][style*="-10000px"]').count(), 0);
    };
    await stoppedWritingNothing();
    await shot(page, 'long-export-cancelled');

    // Again, past drawing: while the identities are masked, a click is answered, and a cancel is heard.
    await holdIn(page, 'Kimlik bilgileri maskeleniyor', 0, async () => {
      await exportButton.click();
      assert.equal(await dialog.getByText(STOPPED).count(), 0);
    });
    await clickSees(page, dialog, /^Kimlik bilgileri maskeleniyor: \d+ \/ 150 hasta$/);
    await stoppedWritingNothing();
    // "İptal" then closes the dialog
    await dialog.getByRole('button', { name: 'İptal' }).click();
    await dialog.waitFor({ state: 'detached' });
    await context.close();
  });
});

// The fifth ward written by hand (src/report/testdata/fifth-ward): 19 patients named in many scripts and languages,
// names that are ordinary words, a newborn born two days before the run, twins, a married couple. Each patient's
// clinical notes and doctor's note hold the spellings of its rows of the mask table, each under a marker of its own
// ("[r12]" on the line before), and the clinical sentences of the keep table; every patient but the newborn had a CT scan on the
// newborn's birth day. The run's name carries names again. Exported anonymised against the program (its ICU reading
// and dictionary): no spelling of a row is left in its line of the file or of the notes backup, none in the file's
// name or title, every clinical sentence and every scan's date is there as written, and the dialog said before the
// export what the masking cannot promise (and, when the dictionary is missing, that every name word is masked).
const FIFTH = new URL('../src/report/testdata/fifth-ward/', import.meta.url);
const tableLines = (name) =>
  fs
    .readFileSync(new URL(name, FIFTH), 'utf8')
    .split('\n')
    .filter((l) => l.trim() && !l.startsWith('#'));
// The text after a line's marker, up to the next marker.
const markedLine = (text, marker) => {
  const at = text.indexOf(`[${marker}]`);
  if (at < 0) return null;
  const rest = text.slice(at + marker.length + 2);
  const next = rest.search(/\[[rk]\d+\]/);
  return next < 0 ? rest : rest.slice(0, next);
};

describe('an export of a ward named in many scripts and languages', () => {
  it('leaves no spelling in the file, its name, title or backup, keeps every sentence and date, and says its limits', async () => {
    const ward = JSON.parse(fs.readFileSync(new URL('patients.json', FIFTH), 'utf8'));
    // the rows the export is to mask (those still missed, known, are the dialog's limits)
    const rows = tableLines('mask.txt')
      .map((line, i) => {
        const [id, text, vanish, note] = line.split(' ## ');
        return {
          marker: `r${i}`,
          id,
          text: text.replaceAll('\\n', '\n'),
          vanish: vanish.split('|'),
          known: /^known:/.test(note ?? ''),
        };
      })
      .filter((r) => !r.known);
    const keeps = tableLines('keep.txt').map((line, i) => {
      const parts = line.split(' ## ');
      return line.startsWith('@')
        ? { marker: `k${i}`, id: parts[0].slice(1), text: parts[1] }
        : { marker: `k${i}`, id: 'f19', text: parts[0] };
    });
    const scan = 'Toraks BT 10.03.2026 tarihinde çekildi; belirgin patoloji yok.';
    const visit = VISIT_RUN.patients['p-a'].visit;
    const patients = {};
    const notes = {};
    for (const p of ward) {
      // the marker on a line of its own, so that each text begins its line as it would in a note
      const lines = [...rows, ...keeps].filter((r) => r.id === p.id).map((r) => `[${r.marker}]\n${r.text}`);
      const v = structuredClone(visit);
      v.extras.clinicalNotes = lines.map((izlem) => ({ tarih: '2026-03-12 08:00', doktor: 'Dr. Nöbetçi', izlem }));
      if (p.id !== 'f03')
        v.extras.radiology = [
          {
            risOrderId: `x-${p.id}`,
            modalite: 'BT',
            altTip: 'Toraks',
            kodAdi: 'Toraks BT',
            tarih: '2026-03-10 09:30',
            onayPersonel: 'Dr. Radyolog',
            istemAciklama: 'kontrol',
            raporPlain: scan,
          },
        ];
      patients[p.id] = { meta: p.meta, visit: v };
      notes[p.id] = lines.filter((l) => l.startsWith('[r')).join('\n\n');
    }
    const run = 'servis-diller';
    seedVisitRun(await h.command('storage_data_dir_path'), run, {
      run: {
        meta: {
          automationId: 'vizit Zehra Yıldırım Смирнова',
          startedAt: '2026-03-12T21:04:00Z',
          scope: { unit: 'Dahiliye' },
        },
        patientIds: Object.keys(patients),
      },
      index: Object.fromEntries(ward.map((p) => [p.id, { ad: p.meta.ad }])),
      patients,
    });
    const { page, context } = await signedInQuietly();
    // the notes are kept under the user's key, made here as a first sign-in makes it (the suite's sign-in left
    // before its page made one)
    await h.command('crypto_provision_master_key', { userId: AYSE.id });
    for (const [id, text] of Object.entries(notes)) if (text) await h.command('note_write', { patientId: id, text });
    await page.goto(`${h.url}?reportRun=${run}`);
    await page.getByRole('heading', { name: 'Dahiliye Klinik Rapor — 2026-03-12' }).waitFor();
    const dialog = page.getByRole('dialog', { name: 'Raporu Dışa Aktar' });
    const limits = 'Kayıtta geçmeyen takma adlar ve yazılışlar maskelenmez; dosyayı göndermeden önce okuyun.';
    const noDictionary = 'Türkçe sözlük bulunamadı: ad olabilecek her kelime maskelenecek';

    // without the dictionary the dialog says so before anything is exported
    h.override('dictionary_words', () => {
      throw 'Türkçe sözlük bulunamadı: /usr/share/hunspell/tr_TR.dic';
    });
    await page.getByRole('button', { name: '⤓ Dışa aktar' }).click();
    await dialog.getByText(noDictionary).waitFor();
    await dialog.getByText(limits).waitFor();
    await shot(page, 'dialog-no-dictionary');
    await dialog.getByRole('button', { name: 'İptal' }).click();
    await dialog.waitFor({ state: 'detached' });
    h.override('dictionary_words', null);

    // with it, the line of limits alone
    await page.getByRole('button', { name: '⤓ Dışa aktar' }).click();
    await dialog.getByText(limits).waitFor();
    await assertEventually(async () => (await dialog.getByText(noDictionary).count()) === 0);
    await shot(page, 'dialog-limits');
    const openedBefore = opened.length;
    await dialog.getByRole('button', { name: 'Konum seç ve aktar' }).click();
    await dialog.waitFor({ state: 'detached', timeout: 120_000 });
    await context.close();
    assert.equal(opened.length, openedBefore + 1);
    const file = opened.at(-1);
    const backupFile = file.replace(/\.html$/, '-notlar.md');
    const backup = fs.readFileSync(backupFile, 'utf8');
    const exported = await openExported(suite, file, { js: false });
    const pageText = await exported.page.evaluate(() => document.body.textContent);
    const title = await exported.page.title();
    await exported.context.close();

    const leaks = [];
    for (const r of rows) {
      for (const [way, text] of [
        ['page', pageText],
        ['backup', backup],
      ]) {
        const line = markedLine(text, r.marker);
        if (line === null) leaks.push(`${r.marker} ${r.id} lost from the ${way}`);
        else if (wordsLeft(line, r.vanish).length)
          leaks.push(
            `${r.id} ${way} ${JSON.stringify(r.text)} → ${JSON.stringify(line.trim())}: ${wordsLeft(line, r.vanish)}`,
          );
      }
    }
    assert.deepEqual(leaks, []);
    // every clinical sentence as it was written, in the page
    assert.deepEqual(
      keeps.filter((k) => !pageText.includes(`[${k.marker}]\n${k.text}`)).map((k) => `${k.id}: ${k.text}`),
      [],
    );
    // every scan of the newborn's birth day keeps its date, in its report and its row
    assert.equal(pageText.split(scan).length - 1, ward.length - 1);
    // the run's name: in the file's name, the page's title and the backup's heading, masked
    for (const [what, text] of [
      ['file name', path.basename(file)],
      ['title', title],
      ['backup heading', backup.split('\n')[0]],
    ])
      assert.deepEqual(wordsLeft(text, ['zehra', 'yildirim', 'смирнова']), [], what);
    fs.rmSync(file);
    fs.rmSync(backupFile);
  });
});
