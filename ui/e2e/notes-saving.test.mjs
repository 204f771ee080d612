// The doctor's notes in Chromium against helvo-bridge, where saving can go wrong: a store that refuses the note
// (its file turned into a folder) while the clinician moves between patients or changes account, and two report
// windows on one patient, typed one after the other and at the same time. Screenshots land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/notes-saving.test.mjs (inside scripts/with-test-env, after the C++ build and the page
// build).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import {
  assertEventually,
  AYSE,
  browserSuite,
  menu,
  PASSWORD,
  runDemoVisit,
  seedVisitRun,
  shot,
  signIn,
  VISIT_RUN,
} from './browser.mjs';

// What the editor puts in front of every note it stores (U+2060 WORD JOINER).
const MARK = '\u2060';
const TITLE = 'Dahiliye YB Klinik Rapor — 2026-03-12';

// The clinician who takes the workstation over.
const MEHMET = {
  id: 'u-mehmet',
  email: 'mehmet@hastane.test',
  password: 'Nobet-Devri-2026!',
  firstName: 'Mehmet',
  lastName: 'Yılmaz',
};

const suite = browserSuite();
let h;

before(async () => {
  h = await suite.harness({ users: [AYSE, MEHMET] }, { env: { HELVO_STANDIN_STEP_MS: '100' } });
});

const stored = (patientId) => h.command('note_read', { patientId });
const patientName = (scope) => scope.getByRole('heading', { level: 2 }).innerText();

// The three-patient run in a run folder of the demo automation, so that the visit list shows it after a reload too.
function seedRun(dataDir, runId, startedAt, automationId) {
  const meta = {
    ...VISIT_RUN.run.meta,
    automationId,
    startedAt,
    hastaSayisi: Object.keys(VISIT_RUN.patients).length,
  };
  seedVisitRun(dataDir, runId, { ...VISIT_RUN, run: { ...VISIT_RUN.run, meta } });
}

// (the demo's own run file is sealed: the program reads it)
const automationOf = async (runId) => (await h.command('run_list')).find((r) => r.run_id === runId).automation_id;

// What a test leaves behind goes when it ends, passed or failed, so that each test stands without the one before:
// its browser context (with the report windows it opened, which would stand in for the next test's window of the
// same run), the folders put where a note's file goes, and the clinician the program serves and remembers.
function leaveNothingBehind(t) {
  const contexts = [];
  const folders = [];
  t.after(async () => {
    for (const context of contexts) await context.close().catch(() => undefined);
    for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
    if ((await h.command('get_current_user')) !== AYSE.id) {
      await h.command('set_current_user', { userId: AYSE.id });
      await h.command('cloud_remember_last_user', { userId: AYSE.id });
    }
  });
  return { contexts, folders };
}

// Signed in, with the demo visit run's folder holding the three-patient run; answers the page, the data folder and
// `refuse`, which makes the store refuse a patient's note (its file turned into a folder) until the test ends.
async function signedInWithRun(t) {
  const left = leaveNothingBehind(t);
  const made = await suite.newPage(h, { width: 1400, height: 900 });
  left.contexts.push(made.context);
  await made.page.goto(h.url);
  const form = made.page.getByLabel('Email adresiniz');
  await Promise.race([form.waitFor(), menu(made.page).waitFor()]);
  if (await form.isVisible()) await signIn(made.page, AYSE.email, PASSWORD);
  await menu(made.page).waitFor();
  const dataDir = await h.command('storage_data_dir_path');
  let runs = fs.existsSync(path.join(dataDir, 'runs')) ? fs.readdirSync(path.join(dataDir, 'runs')) : [];
  if (runs.length === 0) {
    await runDemoVisit(made.page);
    runs = fs.readdirSync(path.join(dataDir, 'runs'));
    seedRun(dataDir, runs[0], '2026-03-12T21:04:00Z', await automationOf(runs[0]));
  } else {
    await menu(made.page).getByRole('button', { name: 'Vizitler' }).click();
  }
  const refuse = (patientId) => {
    const noteFile = path.join(dataDir, 'patients', patientId, 'notes.md');
    fs.mkdirSync(path.join(noteFile, 'engel'), { recursive: true });
    left.folders.push(noteFile);
    return noteFile;
  };
  return { ...made, dataDir, runId: runs[0], refuse };
}

async function openDialog(page) {
  const section = page.getByRole('region', { name: 'Raporlar ve çıktılar' });
  // (the oldest run: the three-patient run of the title)
  await section.locator('.run-row').filter({ hasText: 'hasta' }).last().locator('.run-row-main').click();
  const dialog = page.getByRole('dialog', { name: 'Rapor' });
  await dialog.getByRole('heading', { name: TITLE }).first().waitFor();
  return dialog;
}

// The notes editor of a viewer (dialog or window): its region (where its failures and notices stand) and its area.
const editorOf = (scope) => scope.getByRole('region', { name: 'Doktor Notu' });

// Records in the page, from now on, each moment its notes editor shows `name` over an empty note; answers a function
// that reads the record.
async function watchShownEmpty(page, name) {
  await page.evaluate((shown) => {
    const seen = (window.__noteShownEmpty = []);
    const editor = document.querySelector('section[aria-label="Doktor Notu"]');
    new MutationObserver(() => {
      const patient = editor.querySelector('.notes-editor__patient')?.textContent;
      if (patient === shown && editor.querySelector('[role="textbox"]')?.textContent === '') seen.push(patient);
    }).observe(editor, { subtree: true, childList: true, characterData: true });
  }, `— ${name}`);
  return () => page.evaluate(() => window.__noteShownEmpty);
}

// The notes editor of a viewer (dialog or window), its drawer opened when closed, once it takes keys.
async function notesOf(scope) {
  const toggle = scope.getByRole('button', { name: '▼ Notlar' });
  const area = scope.getByRole('textbox', { name: /Doktor notu/ });
  await Promise.race([toggle.waitFor(), area.waitFor()]);
  if (await toggle.isVisible()) await toggle.click();
  await assertEventually(() => area.isEditable());
  return area;
}

describe('doctor notes against the program', () => {
  it('a note the store refuses stays with its patient, says so, and is stored once the store takes it', async (t) => {
    const { page, context, refuse } = await signedInWithRun(t);
    const dialog = await openDialog(page);
    const area = await notesOf(dialog);
    await dialog.getByText('— Ayten Kaya').waitFor();

    // The page's clock from here on is the test's (it runs on by itself), so that the next try comes when the test
    // moves it on rather than after the real wait.
    await context.clock.install();
    // The store refuses: the note's file is a folder now.
    const noteFile = refuse('p-a');
    await area.click();
    await page.keyboard.type('Hb 7,9 — iki ünite ES planlandı');
    const failure = editorOf(dialog).getByRole('alert').filter({ hasText: 'Not kaydedilemedi:' });
    await failure.waitFor();
    assert.match(
      await failure.innerText(),
      /^Not kaydedilemedi: Kayıtlı not okunamadığı için üzerine yazılmadı \(dosya açılamadı: dosyanın yerinde bir klasör var \(hata 21\)\)\. Yazdığınız metin bu pencerede duruyor; kaydedilene kadar yeniden denenecek\./,
    );
    await dialog.getByText('⚠ kaydedilemedi').waitFor();
    await shot(page, 'notes-save-refused');

    // Another patient and back: the text is there as the name is, never empty for a moment (whatever the save
    // tried on leaving still waits for), unsaved, with its failure in words.
    await dialog.getByRole('button', { name: 'Sonraki →' }).click();
    await dialog.getByText('— Bora Şen').waitFor();
    assert.equal(await patientName(dialog), 'Bora Şen');
    assert.equal(await editorOf(dialog).getByRole('alert').count(), 0);
    const shownEmpty = await watchShownEmpty(page, 'Ayten Kaya');
    await dialog.getByRole('button', { name: '← Önceki' }).click();
    await dialog.getByText('— Ayten Kaya').waitFor();
    assert.equal(await area.innerText(), 'Hb 7,9 — iki ünite ES planlandı');
    await failure.waitFor();
    assert.deepEqual(await shownEmpty(), []);
    await shot(page, 'notes-save-refused-back');

    // "Yeni pencere" now would show the stored note there without this text: the dialog stays and says why.
    const said = new Promise((resolve) =>
      page.once('dialog', (d) => {
        resolve(d.message());
        void d.accept();
      }),
    );
    let opened = false;
    context.once('page', () => (opened = true));
    await dialog.getByRole('button', { name: 'Yeni pencere' }).click();
    assert.match(
      await said,
      /^Rapor yeni pencerede açılmadı; şunlar kaydedilemedi:\n• Doktor notu — Ayten Kaya\n\nYazdığınız metin bu pencerede duruyor\./,
    );
    // (the page says so instead of opening the window: no window comes after it)
    assert.equal(opened, false);
    assert.equal(await area.innerText(), 'Hb 7,9 — iki ünite ES planlandı');
    await failure.waitFor();

    // The store takes notes again: the next try stores it by itself, when its time comes (at most the longest wait
    // between tries).
    fs.rmSync(noteFile, { recursive: true });
    await context.clock.fastForward(30_000);
    await assertEventually(async () => (await stored('p-a')) === `${MARK}Hb 7,9 — iki ünite ES planlandı`);
    await dialog.getByText(/^✓ otomatik kaydedildi /).waitFor();
    assert.equal(await failure.count(), 0);
    await context.close();
  });

  it('two report windows of one patient: typed one after the other, and at once; both texts are stored', async (t) => {
    const { page, context, dataDir, runId } = await signedInWithRun(t);
    // A second run of the same patients, a day later.
    const second = 'vizit-2026-03-13';
    seedRun(dataDir, second, '2026-03-13T21:04:00Z', await automationOf(runId));
    await h.command('note_write', { patientId: 'p-c', text: `${MARK}Plan` });
    await page.reload();
    await menu(page).getByRole('button', { name: 'Vizitler' }).click();

    const openWindow = async (title) => {
      const section = page.getByRole('region', { name: 'Raporlar ve çıktılar' });
      await section.locator('.run-row').filter({ hasText: 'hasta' }).first().waitFor();
      const rows = section.locator('.run-row').filter({ hasText: 'hasta' });
      assert.equal(await rows.count(), 2);
      const row = title.endsWith('2026-03-13') ? rows.nth(0) : rows.nth(1);
      await row.locator('.run-row-main').click();
      const dialog = page.getByRole('dialog', { name: 'Rapor' });
      await dialog.getByRole('heading', { name: title }).waitFor();
      const opened = context.waitForEvent('page');
      await dialog.getByRole('button', { name: 'Yeni pencere' }).click();
      const w = await opened;
      await w.getByRole('heading', { name: title }).waitFor();
      await dialog.waitFor({ state: 'detached' });
      // Cemal Öztürk, the third of the list, in both windows.
      await notesOf(w);
      for (let k = 0; k < 2; k++) await w.getByRole('button', { name: 'Sonraki →' }).click();
      await w.getByText('— Cemal Öztürk').waitFor();
      return { w, area: await notesOf(w) };
    };
    const a = await openWindow(TITLE);
    const b = await openWindow('Dahiliye YB Klinik Rapor — 2026-03-13');
    assert.notEqual(runId, second);
    await assertEventually(async () => (await a.area.innerText()) === 'Plan');
    await assertEventually(async () => (await b.area.innerText()) === 'Plan');

    const typeAtEnd = async ({ w, area }, text) => {
      await area.click();
      await w.keyboard.press('Control+End');
      await w.keyboard.press('Enter');
      await w.keyboard.type(text);
    };

    // One after the other: A saves; B, which held nothing unsaved, shows A's text and builds on it.
    await typeAtEnd(a, 'A: ateş yok');
    await a.w.getByText(/^✓ otomatik kaydedildi /).waitFor();
    await assertEventually(async () => (await b.area.innerText()).includes('A: ateş yok'));
    await editorOf(b.w).getByRole('status').filter({ hasText: 'güncel hali gösteriliyor' }).waitFor();
    await typeAtEnd(b, 'B: CRP yarın');
    await assertEventually(async () => (await stored('p-c')) === `${MARK}Plan\nA: ateş yok\nB: CRP yarın`);
    await assertEventually(async () => (await a.area.innerText()).includes('B: CRP yarın'));

    // At once: both type before either has saved. The later save is refused by the program and takes the other
    // window's text in; its window says so, and the other one shows the note as stored. (Which window saves first
    // is the machine's business.)
    for (const win of [a, b])
      await win.w
        .getByRole('button', { name: 'Tamam' })
        .click()
        .catch(() => undefined);
    await typeAtEnd(a, 'A: kültür istendi');
    await typeAtEnd(b, 'B: ES hazır');
    // (the window that saved first stands first)
    const before = `${MARK}Plan\nA: ateş yok\nB: CRP yarın\n`;
    const both = [`${before}A: kültür istendi\nB: ES hazır`, `${before}B: ES hazır\nA: kültür istendi`];
    await assertEventually(async () => both.includes(await stored('p-c')));
    const said = (win, text) => editorOf(win.w).getByRole('status').filter({ hasText: text });
    await assertEventually(async () => (await said(a, 'eklendi').count()) + (await said(b, 'eklendi').count()) === 1);
    const [later, earlier] = (await said(a, 'eklendi').count()) ? [a, b] : [b, a];
    assert.match(
      await said(later, 'eklendi').innerText(),
      /^Bu not bu arada başka bir pencerede de değiştirildi: o pencerede yazılanlar bu metne eklendi, hiçbir metin silinmedi\./,
    );
    await later.w.getByRole('button', { name: 'Yalnız bu penceredekini tut' }).waitFor();
    await said(earlier, 'güncel hali gösteriliyor').waitFor();
    await assertEventually(async () => (await a.area.innerText()) === (await b.area.innerText()));
    await shot(later.w, 'notes-two-windows-merged');
    await shot(earlier.w, 'notes-two-windows-updated');
    await a.w.close();
    await b.w.close();
    await context.close();
  });

  it("changing account with notes the store refuses: asked once; keeping on keeps all, letting go closes the report window; nothing lands in the next clinician's folder", async (t) => {
    const { page, context, dataDir, refuse } = await signedInWithRun(t);
    const dialog = await openDialog(page);
    const opened = context.waitForEvent('page');
    await dialog.getByRole('button', { name: 'Yeni pencere' }).click();
    const w = await opened;
    const windowDialogs = [];
    w.on('dialog', (d) => {
      windowDialogs.push(d.message());
      void d.dismiss();
    });
    await w.getByRole('heading', { name: TITLE }).waitFor();
    const area = await notesOf(w);
    await w.getByRole('button', { name: 'Sonraki →' }).click();
    await w.getByText('— Bora Şen').waitFor();

    // The store refuses Bora Şen's note; the window keeps the text and says so.
    const noteFile = refuse('p-b');
    await area.click();
    await w.keyboard.type('Rapor penceresi: gece ateş yok');
    await editorOf(w).getByRole('alert').filter({ hasText: 'Not kaydedilemedi:' }).waitFor();

    const changeAccount = async (answer) => {
      const asked = new Promise((resolve) =>
        page.once('dialog', (d) => {
          resolve(d.message());
          void (answer ? d.accept() : d.dismiss());
        }),
      );
      await page.getByRole('banner').getByRole('button', { name: AYSE.firstName }).click();
      await page.getByRole('menuitem', { name: 'Hesap Değiştir' }).click();
      return asked;
    };

    await shot(w, 'notes-account-change-window');
    // Keeping on: nothing changes, the window and its text stay.
    assert.equal(
      await changeAccount(false),
      'Şunlar kaydedilemedi:\n• Doktor notu — Bora Şen\n\nHesap şimdi değiştirilirse kaydedilmemiş metin kaybolur.',
    );
    await menu(page).waitFor();
    await w.waitForTimeout(500);
    assert.equal(w.isClosed(), false);
    assert.equal(await area.innerText(), 'Rapor penceresi: gece ateş yok');
    assert.equal(await page.getByLabel('Email adresiniz').count(), 0);
    assert.equal(await h.command('get_current_user'), AYSE.id);

    // Letting go: the report window closes without a question of its own, and the account changes.
    const closed = w.waitForEvent('close');
    await changeAccount(true);
    await closed;
    await page.getByLabel('Email adresiniz').waitFor({ timeout: 20_000 });
    assert.deepEqual(windowDialogs, []);

    // The store takes notes again and Mehmet signs in: neither his folder nor hers gets the text.
    fs.rmSync(noteFile, { recursive: true });
    await signIn(page, MEHMET.email, MEHMET.password);
    await menu(page).waitFor();
    const mehmetNotes = path.join(path.dirname(dataDir), MEHMET.id, 'patients', 'p-b', 'notes.md');
    await page.waitForTimeout(6000);
    assert.equal(fs.existsSync(mehmetNotes), false);
    assert.equal(fs.existsSync(noteFile), false);
    await shot(page, 'notes-account-changed');

    // (Ayşe takes the workstation back for what follows)
    await page.getByRole('banner').getByRole('button', { name: MEHMET.firstName }).click();
    await page.getByRole('menuitem', { name: 'Hesap Değiştir' }).click();
    await signIn(page, AYSE.email, PASSWORD);
    await menu(page).waitFor();
    await context.close();
  });

  it("a report window whose clinician the program no longer serves writes nothing into the next one's folder and closes", async (t) => {
    const { page, context, dataDir, refuse } = await signedInWithRun(t);
    const dialog = await openDialog(page);
    const opened = context.waitForEvent('page');
    await dialog.getByRole('button', { name: 'Yeni pencere' }).click();
    const w = await opened;
    const area = await notesOf(w);
    await w.getByRole('button', { name: 'Sonraki →' }).click();
    await w.getByText('— Bora Şen').waitFor();
    const noteFile = refuse('p-b');
    await area.click();
    await w.keyboard.type('Ayşe Hanım: sabah CRP');
    await editorOf(w).getByRole('alert').filter({ hasText: 'Not kaydedilemedi:' }).waitFor();

    // The program serves Mehmet without the window hearing of it (a change it missed); the store takes notes again.
    const mehmetNotes = path.join(path.dirname(dataDir), MEHMET.id, 'patients', 'p-b', 'notes.md');
    const closed = w.waitForEvent('close');
    await h.command('set_current_user', { userId: MEHMET.id });
    fs.rmSync(noteFile, { recursive: true });
    await closed;
    assert.equal(fs.existsSync(mehmetNotes), false);
    await h.command('set_current_user', { userId: AYSE.id });
    await context.close();
  });
});
