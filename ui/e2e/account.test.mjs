// The account screens and the user's key in Chromium against helvo-bridge and the cloud stand-in: registration,
// the forced password change, e-mail verification, the data-protection notice, offline at start and back, the key
// backup and its restore on another home, and the blocked key set-up. Screenshots land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/account.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { startHarness } from '../harness/harness.mjs';
import { accountCommandsServed, assertNowhere, launchBrowser, makeCertDir, menu, newPage, shot, signIn } from './browser.mjs';

const PASSWORD = 'Gece-Vizit-2026!';
const AYSE = { id: 'u-ayse', email: 'ayse@hastane.test', password: PASSWORD, firstName: 'Ayşe', lastName: 'Demir' };
const build = process.env.HELVO_BUILD;
const certDir = makeCertDir();
let browser;
const harnesses = [];

async function harness(seed) {
  const h = await startHarness({ seed, certDir, ...(build ? { build } : {}) });
  harnesses.push(h);
  if (!browser) browser = await launchBrowser(h.cloudSpki);
  return h;
}

after(async () => {
  await browser?.close();
  for (const h of harnesses) {
    await h.close();
    fs.rmSync(h.home, { recursive: true, force: true });
  }
  fs.rmSync(certDir, { recursive: true, force: true });
});

// An engine that is up: its readiness and the key hand-over answered in place of the real engine. Only the user
// the key was handed for is kept.
function engineUp(h) {
  const handed = [];
  h.override('sidecar_status', () => ({ ready: true }));
  h.override('sidecar_request', (args) => {
    if (args.msgType === 'crypto.set_master_key') handed.push(args.payload?.userId ?? null);
    return null;
  });
  return handed;
}

// Removes a user's key from the session's key store, as on a device that never held it.
function forgetKeyInKeyStore(userId) {
  const found = execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.secrets', '--object-path',
    '/org/freedesktop/secrets', '--method', 'org.freedesktop.Secret.Service.SearchItems',
    `{'service': 'helvo.master', 'account': 'user:${userId}'}`], { encoding: 'utf8' });
  for (const item of found.match(/\/org\/freedesktop\/secrets\/collection\/[\w/]+/g) ?? []) {
    execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.secrets', '--object-path', item,
      '--method', 'org.freedesktop.Secret.Item.Delete']);
  }
}

const NEW_PASSWORD = 'Kış-Nöbeti-2026!';
const SEED_ORGS = {
  orgs: [{ id: 'org-1', name: 'Ankara Şehir Hastanesi' }, { id: 'org-2', name: 'Hacettepe Üniversitesi Hastanesi' }],
  units: [
    { id: 'unit-1', orgId: 'org-1', name: 'İç Hastalıkları' },
    { id: 'unit-2', orgId: 'org-1', name: 'Hematoloji' },
    { id: 'unit-3', orgId: 'org-2', name: 'İnfeksiyon Hastalıkları' },
  ],
};

describe('account screens', async () => {
  const TEMP = { id: 'u-temp', email: 'mehmet@hastane.test', password: 'Gecici-Parola-77', firstName: 'Mehmet',
    lastName: 'Kaya', mustChangePassword: true };
  const UNVERIFIED = { id: 'u-mail', email: 'zeynep@hastane.test', password: PASSWORD, firstName: 'Zeynep',
    lastName: 'Arslan', emailVerifyRequired: true };
  let h;
  let skip = false;
  before(async () => {
    h = await harness({ users: [AYSE, TEMP, UNVERIFIED], ...SEED_ORGS });
    skip = !(await accountCommandsServed(h));
  });

  it('registration: the checks in order, the workplace, then the frame without the notice and with a key backup', async (t) => {
    if (skip) return t.skip('account commands not served yet');
    const handed = engineUp(h);
    const { page, context, consoleLines } = await newPage(browser, h, { height: 1250 });
    await page.goto(h.url);
    await page.getByRole('button', { name: 'Hesap oluştur' }).click();
    await page.getByLabel('Ad', { exact: true }).fill('Elif');
    await page.getByLabel('Soyad', { exact: true }).fill('Yılmaz');
    await page.getByLabel('Email', { exact: true }).fill('elif.yilmaz@hastane.test');
    await page.getByLabel('Telefon (örn. 0555 123 45 67)').fill('0555 123 45');
    await page.getByLabel('Kurum').selectOption('org-1');
    await page.getByLabel('Birim').fill('iç');
    await page.getByRole('button', { name: 'İç Hastalıkları' }).click();
    await page.getByLabel('Davet kodu (varsa)').fill('beta-iç');
    assert.equal(await page.getByLabel('Davet kodu (varsa)').inputValue(), 'BETA-İÇ');
    const submit = () => page.getByRole('button', { name: 'Hesap Oluştur' }).click();
    const alert = page.locator('.form-error');

    await page.getByLabel('Parola (en az 10 karakter)').fill('elif.yilmaz1');
    await page.getByLabel('Parola tekrar').fill('elif.yilmaz2');
    await submit();
    assert.equal(await alert.textContent(), 'Parolalar eşleşmiyor.');
    await page.getByLabel('Parola tekrar').fill('elif.yilmaz1');
    await submit();
    assert.equal(await alert.textContent(), 'E-postanızı içermemeli');
    await shot(page, 'register-weak');
    await page.getByLabel('Parola (en az 10 karakter)').fill(NEW_PASSWORD);
    await page.getByLabel('Parola tekrar').fill(NEW_PASSWORD);
    await submit();
    assert.equal(await alert.textContent(), 'KVKK aydınlatma metnini onaylayın.');
    await page.getByRole('button', { name: 'KVKK aydınlatma metnini' }).click();
    const notice = page.getByRole('dialog', { name: 'KVKK Aydınlatma Metni' });
    await notice.waitFor();
    assert.equal(await notice.locator('h3').count(), 8);
    await shot(page, 'kvkk-notice');
    await notice.getByRole('button', { name: 'Anladım' }).click();
    await page.getByRole('checkbox').first().check();
    await submit();
    assert.equal(await alert.textContent(), 'Geçerli bir telefon numarası girin (en az 10 rakam).');
    await page.getByLabel('Telefon (örn. 0555 123 45 67)').fill('0555 123 45 67');
    await page.getByText('Beni hatırla').click(); // the next tests start from the sign-in screen
    await shot(page, 'register-filled');
    await submit();

    await menu(page).waitFor();
    const user = [...h.cloud.state.users.values()].find((u) => u.email === 'elif.yilmaz@hastane.test');
    assert.deepEqual(user.workplace, { orgId: 'org-1', unitId: 'unit-1' });
    await assertEventually(() => h.cloud.state.keyBackups.has(user.id));
    assert.equal(h.cloud.state.keyBackups.get(user.id).keyVersion, 1);
    assert.ok(handed.includes(user.id));
    assert.equal(await page.getByRole('dialog').count(), 0); // the notice was accepted on the form
    await shot(page, 'register-done');
    assertNowhere(h, consoleLines, NEW_PASSWORD);
    await context.close();
  });

  it('a reset password is replaced before anything else; the backup follows the new password', async (t) => {
    if (skip) return t.skip('account commands not served yet');
    engineUp(h);
    const { page, context, consoleLines } = await newPage(browser, h, { height: 900 });
    await page.goto(h.url);
    await signIn(page, TEMP.email, TEMP.password, { remember: false });
    await page.getByRole('heading', { name: 'Yeni parola belirleyin' }).waitFor();
    await page.getByLabel('Geçici parola (size iletilen)').fill(TEMP.password);
    await page.getByLabel('Yeni parola (en az 10 karakter)').fill(TEMP.password);
    await page.getByLabel('Yeni parola (tekrar)').fill(TEMP.password);
    await page.getByRole('button', { name: 'Parolayı Belirle' }).click();
    await page.getByText('Yeni parola, geçici paroladan farklı olmalı.').waitFor();
    await page.getByLabel('Yeni parola (en az 10 karakter)').fill(NEW_PASSWORD);
    await page.getByLabel('Yeni parola (tekrar)').fill(NEW_PASSWORD);
    await shot(page, 'forced-change');
    await page.getByRole('button', { name: 'Parolayı Belirle' }).click();
    await page.getByText('Parolanız başarıyla güncellendi. Hesabınıza yönlendiriliyorsunuz...').waitFor();
    await shot(page, 'forced-change-done');
    await menu(page).waitFor();
    await assertEventually(() => h.cloud.state.keyBackups.has(TEMP.id));
    assertNowhere(h, consoleLines, NEW_PASSWORD);
    assertNowhere(h, consoleLines, TEMP.password);
    await context.close();
  });

  it('e-mail verification: resend counts down, the mailed token in the address verifies at once', async (t) => {
    if (skip) return t.skip('account commands not served yet');
    const { page, context } = await newPage(browser, h, { height: 900 });
    await page.goto(h.url);
    await signIn(page, UNVERIFIED.email, UNVERIFIED.password);
    await page.getByRole('heading', { name: 'E-postanızı doğrulayın' }).waitFor();
    await page.getByRole('button', { name: 'Doğrula', exact: true }).click();
    await page.getByText("Token boş — mail'inizdeki bağlantıyı tıklayın veya token'ı yapıştırın.").waitFor();
    await page.getByRole('button', { name: 'Doğrulama mailini yeniden gönder' }).click();
    await page.getByText(`Doğrulama maili ${UNVERIFIED.email} adresine yeniden gönderildi.`).waitFor();
    const countdown = page.getByRole('button', { name: /^Yeniden gönder \(\d+ sn\)$/ });
    assert.ok(await countdown.isDisabled());
    await shot(page, 'verify-resent');
    const mail = h.cloud.state.mail.filter((m) => m.to === UNVERIFIED.email).at(-1);
    await page.goto(`${h.url}?token=${encodeURIComponent(mail.token)}`);
    await page.getByText('E-posta adresiniz doğrulandı. Yönlendiriliyorsunuz...').waitFor();
    await shot(page, 'verify-done');
    await menu(page).waitFor();
    await context.close();
  });
});

async function assertEventually(check, ms = 15000) {
  const until = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > until) assert.fail('condition not reached in time');
    await new Promise((r) => setTimeout(r, 100));
  }
}

describe('offline and the notice', async () => {
  let h;
  let skip = false;
  before(async () => {
    h = await harness({ users: [AYSE] });
    skip = !(await accountCommandsServed(h));
  });

  it('the notice shows once; with the service cut at start the page opens offline and comes back on a click', async (t) => {
    if (skip) return t.skip('account commands not served yet');
    const first = await newPage(browser, h, { showNotice: true });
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
    const context = await browser.newContext({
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
  let skip = false;
  before(async () => {
    a = await harness({ users: [KEYUSER] });
    b = await harness({ users: [KEYUSER] });
    skip = !(await accountCommandsServed(a));
  });

  it('a first sign-in backs the key up; another home restores it (wrong, then right password)', async (t) => {
    if (skip) return t.skip('account commands not served yet');
    const handedA = engineUp(a);
    const one = await newPage(browser, a);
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
    const two = await newPage(browser, b);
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

  it('with the backup status unreachable, a device without the key is blocked and makes none', async (t) => {
    if (skip) return t.skip('account commands not served yet');
    forgetKeyInKeyStore(KEYUSER.id);
    const c = await harness({ users: [KEYUSER] });
    engineUp(c);
    c.cloud.state.keyBackups.set(KEYUSER.id, { ...a.cloud.state.keyBackups.get(KEYUSER.id) });
    c.cloud.state.scripts.push({ method: 'GET', path: '/me/key-backup/status', cut: true, times: 1000 });
    const { page, context } = await newPage(browser, c);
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
