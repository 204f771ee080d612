// The data-protection notice at start, offline at start and back, and the user's key in Chromium against
// helvo-bridge and the cloud stand-in: the backup after a first sign-in, its restore on another home, and the
// blocked key set-up. Screenshots land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/key.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import {
  AYSE,
  PASSWORD,
  assertEventually,
  assertNowhere,
  browserSuite,
  engineUp,
  forgetKeyInKeyStore,
  menu,
  shot,
  signIn,
} from './browser.mjs';

const suite = browserSuite();
const harness = suite.harness;

describe('offline and the notice', async () => {
  let h;
  before(async () => {
    h = await harness({ users: [AYSE] });
  });

  it('the notice shows once; with the service cut at start the page opens offline and comes back on a click', async () => {
    const first = await suite.newPage(h, { showNotice: true });
    await first.page.goto(h.url);
    await signIn(first.page, AYSE.email, PASSWORD);
    const notice = first.page.getByRole('dialog', { name: 'KVKK Aydınlatma Metni' });
    await notice.waitFor();
    await notice.getByRole('button', { name: 'Anladım' }).click();
    await notice.waitFor({ state: 'detached' });
    const ack = await first.page.evaluate(() => localStorage.getItem('helvo:kvkk-notice-ack:u-ayse'));
    assert.equal(ack, '2');
    const storage = await first.context.storageState();
    await first.context.close();

    // The same profile again, with the service cut: the saved sign-in opens offline, and no notice.
    h.cloud.state.scripts.push({ method: 'GET', path: '/me', cut: true, times: 1000 });
    const context = await suite.browser().newContext({
      storageState: storage,
      viewport: { width: 1200, height: 800 },
      locale: 'tr-TR',
      proxy: { server: h.cloudProxy, bypass: '127.0.0.1' },
    });
    const page = await context.newPage();
    await page.goto(h.url);
    const entry = page.getByRole('button', { name: '⚠ Çevrimdışı' });
    await entry.waitFor();
    await menu(page).waitFor();
    assert.equal(await page.getByRole('dialog').count(), 0);
    await shot(page, 'offline-start');
    await entry.click(); // still cut: stays offline
    await new Promise((r) => setTimeout(r, 500));
    assert.ok(await entry.isVisible());
    h.cloud.state.scripts.length = 0;
    await entry.click();
    await entry.waitFor({ state: 'detached' });
    await shot(page, 'offline-back');
    await context.close();
  });
});

describe('the key on a second device', async () => {
  const KEYUSER = { id: 'u-key', email: 'can@hastane.test', password: PASSWORD, firstName: 'Can', lastName: 'Öztürk' };
  let a;
  let b;
  before(async () => {
    a = await harness({ users: [KEYUSER] });
    b = await harness({ users: [KEYUSER] });
  });

  it('a first sign-in backs the key up; another home restores it (wrong, then right password)', async () => {
    const handedA = engineUp(a);
    const one = await suite.newPage(a);
    await one.page.goto(a.url);
    await signIn(one.page, KEYUSER.email, KEYUSER.password);
    await menu(one.page).waitFor();
    await assertEventually(() => a.cloud.state.keyBackups.has(KEYUSER.id));
    assert.ok(handedA.includes(KEYUSER.id));
    await one.context.close();

    // The second device: the same service (its backup), a home and a key store that never held the key.
    b.cloud.state.keyBackups.set(KEYUSER.id, { ...a.cloud.state.keyBackups.get(KEYUSER.id) });
    forgetKeyInKeyStore(KEYUSER.id);
    const handedB = engineUp(b);
    const two = await suite.newPage(b);
    await two.page.goto(b.url);
    await signIn(two.page, KEYUSER.email, KEYUSER.password);
    const dialog = two.page.getByRole('dialog', { name: 'Anahtarınızı geri yükleyin' });
    await dialog.waitFor();
    await two.page.keyboard.press('Escape');
    assert.ok(await dialog.isVisible());
    await dialog.getByPlaceholder('Helvo hesabı parolanız').fill('yanlis-parola-9');
    await dialog.getByPlaceholder('Helvo hesabı parolanız').press('Enter');
    await dialog.getByText('Parola hatalı. Yedeğiniz yalnız doğru Helvo hesabı parolanızla açılır.').waitFor();
    await shot(two.page, 'key-restore-wrong');
    await dialog.getByRole('button', { name: 'Parolamı hatırlamıyorum' }).click();
    await shot(two.page, 'key-restore-forgot');
    await dialog.getByRole('button', { name: 'Geri dön' }).click();
    await dialog.getByPlaceholder('Helvo hesabı parolanız').fill(KEYUSER.password);
    await dialog.getByRole('button', { name: 'Geri Yükle' }).click();
    await menu(two.page).waitFor();
    await assertEventually(() => handedB.includes(KEYUSER.id));
    assert.equal(await two.page.getByRole('dialog').count(), 0);
    assert.equal(await b.command('crypto_probe_key_state', { userId: KEYUSER.id }), 'Present');
    assertNowhere(b, two.consoleLines, KEYUSER.password);
    // Neither the key (as the program hands it over) nor the password is in any log, file or console line.
    const key = await b.command('crypto_get_master_key', { userId: KEYUSER.id });
    assert.ok(key.length > 20);
    assertNowhere(b, two.consoleLines, key);
    assertNowhere(a, one.consoleLines, key);
    await two.context.close();
  });

  it('with the backup status unreachable, a device without the key is blocked and makes none', async () => {
    forgetKeyInKeyStore(KEYUSER.id);
    const c = await harness({ users: [KEYUSER] });
    engineUp(c);
    c.cloud.state.keyBackups.set(KEYUSER.id, { ...a.cloud.state.keyBackups.get(KEYUSER.id) });
    c.cloud.state.scripts.push({ method: 'GET', path: '/me/key-backup/status', cut: true, times: 1000 });
    const { page, context } = await suite.newPage(c);
    await page.goto(c.url);
    await signIn(page, KEYUSER.email, KEYUSER.password);
    const dialog = page.getByRole('dialog', { name: 'Anahtar durumu doğrulanamadı' });
    await dialog.waitFor({ timeout: 20000 });
    await shot(page, 'key-blocked-offline');
    assert.equal(await c.command('crypto_probe_key_state', { userId: KEYUSER.id }), 'AllSourcesMissing');
    c.cloud.state.scripts.length = 0;
    await dialog.getByRole('button', { name: 'Tekrar Dene' }).click();
    await page.getByRole('dialog', { name: 'Anahtarınızı geri yükleyin' }).waitFor({ timeout: 20000 });
    await context.close();
  });
});
