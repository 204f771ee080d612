// Two clinicians handing one workstation over, in Chromium against helvo-bridge, the stand-in engine and the cloud
// stand-in: the next clinician names the previous one's HBYS user, deletes that row and looks at night duty, and
// gets nothing of the previous one's hospital login; a run that waits for its clinician's answer stops when they
// hand over ("Hesap Değiştir"), also when its question comes only while the sign-in screen is up, and the next
// clinician's run is not held up. Screenshots land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/handover.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import http from 'node:http';
import { after, before, describe, it } from 'node:test';
import { AYSE, assertEventually, assertNowhere, browserSuite, card, menu, shot, signIn } from './browser.mjs';

// The clinician who takes the workstation over.
const MEHMET = {
  id: 'u-mehmet',
  email: 'mehmet@hastane.test',
  password: 'Nobet-Devri-2026!',
  firstName: 'Mehmet',
  lastName: 'Yılmaz',
};
const HBYS_USER = 'dr.ayse';
const HBYS_PASSWORD = 'Ayse-Hbys-Sifre-41';
const QUESTION = 'Hangi servis işlensin?';

const suite = browserSuite();
let h;
let hbysServer;

before(async () => {
  // The HBYS address answers the reachability check, so that an automatic login goes as far as the saved login.
  hbysServer = http.createServer((_req, res) => res.end('HBYS'));
  await new Promise((r) => hbysServer.listen(0, '127.0.0.1', r));
  h = await suite.harness({ users: [AYSE, MEHMET] }, { env: { HELVO_STANDIN_STEP_MS: '300' } });
  await h.command('config_set', { key: 'hbys', value: { url: `http://127.0.0.1:${hbysServer.address().port}/` } });
});

after(() => hbysServer?.close());

const engineRequests = (type) => h.standin('standin.requests', { type });
const statusBar = (page) => page.getByRole('contentinfo', { name: 'Durum çubuğu' });
const open = (page, tool) => menu(page).getByRole('button', { name: tool }).click();
const sha256 = (text) => `sha256:${crypto.createHash('sha256').update(text).digest('hex')}`;
const questionDialog = (page) => page.getByRole('dialog', { name: QUESTION });

// A page on the frame, signed in as `who` (restored, or changed over from whoever was restored).
async function signedInAs(who) {
  const made = await suite.newPage(h, { width: 1280, height: 860 });
  made.page.on('dialog', (d) => void d.accept());
  await made.page.goto(h.url);
  const form = made.page.getByLabel('Email adresiniz');
  await Promise.race([form.waitFor(), menu(made.page).waitFor()]);
  if (await form.isVisible()) {
    await signIn(made.page, who.email, who.password);
  } else if (!(await made.page.getByRole('banner').getByRole('button', { name: who.firstName }).isVisible())) {
    await handOver(made.page, null, who);
  }
  await menu(made.page).waitFor();
  await made.page.getByRole('button', { name: 'Yetkilendir', exact: true }).or(hbysButton(made.page)).waitFor();
  return made;
}

const hbysButton = (page) => page.getByRole('banner').getByRole('button', { name: 'HBYS', exact: true });

// "Hesap Değiştir" from the user menu; `to` signs in on the sign-in screen (nobody when null).
async function handOver(page, from, to, { onLeaving, onSignInScreen } = {}) {
  const banner = page.getByRole('banner');
  const userButton = from ? banner.getByRole('button', { name: from.firstName }) : banner.locator('.user-button');
  await userButton.click();
  await page.getByRole('menuitem', { name: 'Hesap Değiştir' }).click();
  if (onLeaving) await onLeaving();
  await page.getByLabel('Email adresiniz').waitFor({ timeout: 20_000 });
  if (onSignInScreen) await onSignInScreen();
  if (to) {
    await signIn(page, to.email, to.password);
    await menu(page).waitFor();
  }
}

async function nightDutyDialog(page) {
  await open(page, 'Konsültasyon Bildirimi');
  await page
    .getByRole('button', { name: /^Nöbet/ })
    .first()
    .click();
  const dialog = page.getByRole('dialog', { name: 'Nöbet & Otomatik Giriş' });
  await dialog.waitFor();
  return dialog;
}

// The page's HBYS session, logged in for the user served now (the engine then reports it connected). What the engine
// says of a session the previous user's page opened is not told to the next one until a login of its own.
async function hbysConnected(page) {
  await h.command('auth_attach', { accountId: 'manual-session' });
  await hbysButton(page).waitFor();
}

// The output folder entry of the newest run of an automation, as the program lists it.
async function newestRun(automationId) {
  const runs = await h.command('artifact_run_list');
  return runs.filter((r) => r.automationId === automationId).sort((a, b) => (a.startedAt < b.startedAt ? 1 : -1))[0];
}

describe('one workstation, two clinicians: the hospital login', () => {
  it("the next clinician's row of the same HBYS user, its deletion and night duty leave the previous one's login hers", async () => {
    const { page, context, consoleLines } = await signedInAs(AYSE);
    // Ayşe saves her hospital login.
    let dialog = await nightDutyDialog(page);
    await dialog.getByPlaceholder('HBYS kullanıcı adı').fill(HBYS_USER);
    await dialog.getByLabel('Şifre').fill(HBYS_PASSWORD);
    await dialog.getByLabel('Aday doktor').fill('Dr. Can Demir');
    await dialog.getByLabel('Aday doktor').press('Enter');
    await dialog.getByRole('button', { name: 'Hesabı Kaydet' }).click();
    await dialog.getByLabel("Şifre keychain'de").waitFor();
    await dialog.getByRole('button', { name: 'Kapat' }).click();

    // Mehmet takes over and names her HBYS user in a row of his own, without a password.
    await handOver(page, AYSE, MEHMET);
    const attachesBefore = (await engineRequests('session.attach')).length;
    dialog = await nightDutyDialog(page);
    await dialog.getByText('Henüz kayıtlı hesap yok. Aşağıdan ilkini ekleyin.').waitFor();
    await dialog.getByPlaceholder('HBYS kullanıcı adı').fill(HBYS_USER);
    await dialog.getByLabel('Aday doktor').fill('Dr. Can Demir');
    await dialog.getByLabel('Aday doktor').press('Enter');
    await dialog.getByRole('button', { name: 'Hesabı Kaydet' }).click();
    const row = dialog.getByTitle(`Kullanıcı: ${HBYS_USER} · Aday: · Dr. Can Demir`);
    await row.waitFor();
    assert.equal(await dialog.getByLabel("Şifre keychain'de").count(), 0, 'her password shown as his');
    assert.ok(await dialog.getByRole('button', { name: 'Şimdi Bağlan' }).isDisabled());

    // Night duty off and on: no automatic login as Ayşe. Once the page's automatic login has asked for his saved
    // login (with one it would go on to the engine's attach at once), it has found none.
    const duty = dialog.getByRole('switch', { name: 'Nöbet modu' });
    const toggled = Date.now();
    await duty.check({ force: true });
    await duty.uncheck({ force: true });
    await duty.check({ force: true });
    await assertEventually(() =>
      h.trace.some((t) => t.cmd === 'hbys_credentials_for_engine' && t.at >= toggled && t.ok),
    );
    assert.equal(await h.command('hbys_credentials_for_engine'), null, 'her login handed out for him');
    await statusBar(page).getByText('HBYS: Bağlı değil').waitFor();
    assert.equal((await engineRequests('session.attach')).length, attachesBefore, 'logged into the HBYS as her');
    assert.equal(await dialog.locator('.form-error, .error-line').count(), 0);
    await shot(page, 'handover-next-names-her-hbys-user');

    // He deletes his row of that name.
    await dialog.getByRole('button', { name: `Hesabı sil: ${HBYS_USER}` }).click();
    await dialog.getByText('Henüz kayıtlı hesap yok. Aşağıdan ilkini ekleyin.').waitFor();
    await dialog.getByRole('button', { name: 'Kapat' }).click();

    // His night-duty chip: on, but no account of his to log in again with.
    const chip = page.getByRole('button', { name: 'Nöbet modu · hesap yok' });
    await chip.waitFor();
    assert.match(await chip.getAttribute('title'), /otomatik giriş hesabı yok/);
    assert.equal(await h.command('hbys_credentials_for_engine'), null);
    assert.deepEqual(await h.command('hbys_get_credentials_info'), { hasSaved: false, username: null });
    await shot(page, 'handover-next-night-duty-chip');

    // Ayşe back: her password is where she left it, and night duty logs her in with it.
    await handOver(page, MEHMET, AYSE);
    await statusBar(page).getByText('HBYS — Otomatik').waitFor({ timeout: 20_000 });
    const silent = (await engineRequests('session.attach')).at(-1).payload.silentLogin;
    assert.equal(silent.username, HBYS_USER);
    assert.equal(silent.password, sha256(HBYS_PASSWORD));
    dialog = await nightDutyDialog(page);
    await dialog.getByLabel("Şifre keychain'de").waitFor();
    await dialog.getByRole('button', { name: 'Kapat' }).click();
    // Her chip speaks of her saved account (or of sleep that cannot be held off here), never of none.
    const herChip = page.getByRole('button', { name: /^Nöbet modu/ });
    await herChip.waitFor();
    assert.notEqual(await herChip.innerText(), 'Nöbet modu · hesap yok');
    assert.deepEqual(await h.command('hbys_get_credentials_info'), { hasSaved: true, username: HBYS_USER });
    await shot(page, 'handover-back-her-login');
    await context.close();
    assertNowhere(h, consoleLines, HBYS_PASSWORD);
  });
});

describe('one workstation, two clinicians: a run is its clinician’s', () => {
  it('a question that comes as she hands over is never his; her run is recorded stopped; his own run finishes', async () => {
    const { page, context } = await signedInAs(AYSE);
    await hbysConnected(page);
    const answered = (await engineRequests('automation.promptResponse')).length;
    const lastCancel = (await engineRequests('automation.cancel')).at(-1)?.id;
    // Her run asks once she has chosen "Hesap Değiştir" and the program is stopping it (the question, once shown,
    // holds the page until answered).
    await h.standin('standin.configure', { stepMs: 300, holdPrompts: true });
    await open(page, 'Özel İş Akışları');
    const hers = card(page, 'Onaylı hasta listesi');
    await hers.getByRole('button', { name: 'Çalıştır' }).click();
    await hers.getByRole('button', { name: 'Durdur' }).waitFor();
    await handOver(page, AYSE, MEHMET, {
      onLeaving: async () => {
        await assertEventually(async () => (await engineRequests('automation.cancel')).at(-1)?.id !== lastCancel);
        await h.standin('standin.releasePrompts');
      },
      onSignInScreen: async () => {
        assert.equal(await questionDialog(page).count(), 0);
        await shot(page, 'handover-sign-in-without-her-question');
      },
    });
    // Her question was asked, and answered as cancelled by the program, not by anybody here.
    const answers = (await engineRequests('automation.promptResponse')).slice(answered);
    assert.deepEqual(
      answers.map((r) => r.payload.value),
      [null],
    );
    const stopped = await newestRun('demo-onayli-liste');
    assert.equal(stopped.status, 'cancelled');
    assert.equal(stopped.stopReason, 'userSignedOut');

    // His own run: his question, his answer, finished. The engine's word that his session is connected comes after
    // her question: once his page shows it, her question would have been shown before it.
    await hbysConnected(page);
    assert.equal(await questionDialog(page).count(), 0, 'her question shown to him');
    await open(page, 'Özel İş Akışları');
    const his = card(page, 'Onaylı hasta listesi');
    await his.getByRole('button', { name: 'Çalıştır' }).click();
    const asked = questionDialog(page);
    await asked.waitFor();
    await shot(page, 'handover-his-own-question');
    await asked.getByRole('combobox').selectOption('cerrahi');
    await asked.getByRole('button', { name: 'Tamam' }).click();
    await his.getByText('Rapor hazır.').waitFor({ timeout: 20_000 });
    await his.getByText('Son koşular (2)').click();
    await his.locator('.recent-run').getByText('Oturum kapandığı için durduruldu').waitFor();
    await his.locator('.recent-run').getByText('Tamamlandı', { exact: true }).waitFor();
    await shot(page, 'handover-his-run-finished');
    await handOver(page, MEHMET, null);
    await context.close();
  });

  it('a question that comes only while the sign-in screen is up reaches nobody, and holds up no later run', async () => {
    const { page, context } = await signedInAs(AYSE);
    await hbysConnected(page);
    const answered = (await engineRequests('automation.promptResponse')).length;
    // Her run asks only after the page has given up waiting for it to stop.
    await h.standin('standin.configure', { stepMs: 300, holdPrompts: true });
    await open(page, 'Özel İş Akışları');
    const hers = card(page, 'Onaylı hasta listesi');
    await hers.getByRole('button', { name: 'Çalıştır' }).click();
    await hers.getByRole('button', { name: 'Durdur' }).waitFor();

    await handOver(page, AYSE, null);
    // The question comes now, on the sign-in screen, and is answered as cancelled for nobody.
    await h.standin('standin.releasePrompts');
    await assertEventually(async () => (await engineRequests('automation.promptResponse')).length > answered, 20_000);
    const answer = (await engineRequests('automation.promptResponse')).at(-1).payload;
    assert.equal(answer.value, null);
    assert.equal(await questionDialog(page).count(), 0);
    await shot(page, 'handover-question-on-sign-in-screen');

    await signIn(page, MEHMET.email, MEHMET.password);
    await menu(page).waitFor();
    await open(page, 'Özel İş Akışları');
    const his = card(page, 'Günlük servis özeti');
    await his.getByRole('button', { name: 'Çalıştır' }).click();
    await his.getByText('Gözlem çıktısı hazır.', { exact: false }).waitFor({ timeout: 30_000 });
    assert.equal(await questionDialog(page).count(), 0, 'her question shown to him');
    await assertEventually(async () => (await newestRun('demo-onayli-liste'))?.stopReason === 'userSignedOut');
    assert.equal((await newestRun('demo-onayli-liste')).status, 'cancelled');
    await shot(page, 'handover-next-run-after-question-on-sign-in');
    await context.close();
  });
});

describe('one workstation, two clinicians: the silent re-login', () => {
  it('a re-login with her login still under way as she hands over never becomes his session', async () => {
    const { page, context } = await signedInAs(AYSE);
    await h.command('hbys_accounts_save', {
      account: {
        username: HBYS_USER,
        birimAdi: 'Dahiliye',
        candidateDoctors: ['Dr. Can Demir'],
        organizasyonId: 2,
        ownerUserId: AYSE.id,
      },
      password: HBYS_PASSWORD,
    });
    // The hospital system answers a login late, and reports the session connected as it does.
    const lateLogin = {
      delayMs: 4000,
      events: [{ type: 'session.status', payload: { accountId: 'manual-session', state: 'connected', message: '' } }],
      reply: { success: true, error: null, code: null },
    };
    await h.standin('standin.configure', { handlers: { 'session.attach': lateLogin } });
    try {
      // Her session drops while consultation tracking polls: the program logs in again with her login.
      await h.standin('standin.dropSession', { accountId: 'manual-session' });
      const attaches = (await engineRequests('session.attach')).length;
      await h.command('consultation_start_polling', { accountId: 'manual-session', birimId: 1, intervalSecs: 60 });
      await assertEventually(async () =>
        (await engineRequests('session.attach'))
          .slice(attaches)
          .some((r) => r.payload?.silentLogin?.username === HBYS_USER),
      );
      const closes = (await engineRequests('session.close')).length;
      await handOver(page, AYSE, MEHMET);
      // The page closed her session as she left; the late login is closed again once it answers.
      await assertEventually(async () => (await engineRequests('session.close')).length >= closes + 2, 20_000);
      assert.ok((await engineRequests('session.attach.cancel')).length > 0, 'her login was not cancelled');
      await statusBar(page).getByText('HBYS: Bağlı değil').waitFor();
      assert.equal(await page.getByText('HBYS — Otomatik').count(), 0, 'her login shown as his session');
      assert.deepEqual(await h.command('hbys_get_credentials_info'), { hasSaved: false, username: null });
      await shot(page, 'handover-her-relogin-not-his');
    } finally {
      await h.standin('standin.configure', { handlers: { 'session.attach': [] } });
    }
    await handOver(page, MEHMET, null);
    await context.close();
  });
});
