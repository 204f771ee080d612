// The account screens in Chromium against helvo-bridge and the cloud stand-in: registration with its checks, the
// workplace and the notice, the forced password change and e-mail verification. Screenshots land in
// $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/account.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import {
  AYSE,
  PASSWORD,
  assertEventually,
  assertNowhere,
  browserSuite,
  engineReady,
  filesUnder,
  engineUp,
  menu,
  shot,
  signIn,
  wrappedButtons,
} from './browser.mjs';

const suite = browserSuite();
const harness = suite.harness;

const NEW_PASSWORD = 'Kış-Nöbeti-2026!';
const SEED_ORGS = {
  orgs: [
    { id: 'org-1', name: 'Ankara Şehir Hastanesi' },
    { id: 'org-2', name: 'Hacettepe Üniversitesi Hastanesi' },
  ],
  units: [
    { id: 'unit-1', orgId: 'org-1', name: 'İç Hastalıkları' },
    { id: 'unit-2', orgId: 'org-1', name: 'Hematoloji' },
    { id: 'unit-3', orgId: 'org-2', name: 'İnfeksiyon Hastalıkları' },
  ],
};

describe('account screens', async () => {
  const TEMP = {
    id: 'u-temp',
    email: 'mehmet@hastane.test',
    password: 'Gecici-Parola-77',
    firstName: 'Mehmet',
    lastName: 'Kaya',
    mustChangePassword: true,
  };
  const UNVERIFIED = {
    id: 'u-mail',
    email: 'zeynep@hastane.test',
    password: PASSWORD,
    firstName: 'Zeynep',
    lastName: 'Arslan',
    emailVerifyRequired: true,
  };
  // An account whose id Windows reads as a device: the program keeps nothing under it and serves no data for it.
  const DEVICE = {
    id: 'NUL',
    email: 'nur@hastane.test',
    password: PASSWORD,
    firstName: 'Nur',
    lastName: 'Ulu',
  };
  // An account whose id differs from Ayşe's only by letter case: on Windows it would open her folder and her key.
  const LOOK_ALIKE = {
    id: 'U-AYSE',
    email: 'ayse.d@hastane.test',
    password: PASSWORD,
    firstName: 'Ayşe',
    lastName: 'Doğan',
  };
  let h;
  before(async () => {
    h = await harness({ users: [AYSE, TEMP, UNVERIFIED, DEVICE, LOOK_ALIKE], ...SEED_ORGS });
  });

  it('registration: the checks in order, the workplace, then the frame without the notice and with a key backup', async () => {
    const handed = engineUp(h);
    const { page, context, consoleLines } = await suite.newPage(h, { height: 1250 });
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

  it('a reset password is replaced before anything else; the backup follows the new password', async () => {
    engineUp(h);
    const { page, context, consoleLines } = await suite.newPage(h, { height: 900 });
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

  it('e-mail verification: resend counts down, the mailed token in the address verifies at once', async () => {
    const { page, context } = await suite.newPage(h, { height: 900 });
    await page.goto(h.url);
    await signIn(page, UNVERIFIED.email, UNVERIFIED.password);
    await page.getByRole('heading', { name: 'E-postanızı doğrulayın' }).waitFor();
    await page.getByRole('button', { name: 'Doğrula', exact: true }).click();
    await page.getByText("Token boş — mail'inizdeki bağlantıyı tıklayın veya token'ı yapıştırın.").waitFor();
    await page.getByRole('button', { name: 'Doğrulama mailini yeniden gönder' }).click();
    await page.getByText(`Doğrulama maili ${UNVERIFIED.email} adresine yeniden gönderildi.`).waitFor();
    const countdown = page.getByRole('button', { name: /^Yeniden gönder \(\d+ sn\)$/ });
    assert.ok(await countdown.isDisabled());
    assert.deepEqual(await wrappedButtons(page), []);
    await shot(page, 'verify-resent');
    await page.getByRole('button', { name: 'Çıkış yap' }).click();
    await page.getByRole('group', { name: 'Çıkış onayı' }).waitFor();
    assert.deepEqual(await wrappedButtons(page), []);
    await shot(page, 'verify-sign-out-question');
    await page.getByRole('button', { name: 'Vazgeç' }).click();
    const mail = h.cloud.state.mail.filter((m) => m.to === UNVERIFIED.email).at(-1);
    // Opened while the engine comes up, the page's account start-up would run again and draw the verification anew.
    await engineReady(h);
    await page.goto(`${h.url}?token=${encodeURIComponent(mail.token)}`);
    await page.getByText('E-posta adresiniz doğrulandı. Yönlendiriliyorsunuz...').waitFor();
    await shot(page, 'verify-done');
    await menu(page).waitFor();
    await context.close();
  });

  it('a remembered sign-in the program refuses says why, with a way on, and keeps nothing', async () => {
    // (the user signed in last is not restored: the page opens on the sign-in form)
    await h.command('cloud_clear_last_user');
    const { page, context } = await suite.newPage(h);
    await page.goto(h.url);
    await signIn(page, DEVICE.email, DEVICE.password);
    await page.getByRole('heading', { name: 'Hesabınızın verileri açılamadı' }).waitFor();
    assert.equal(await page.getByRole('alert').innerText(), 'Geçersiz kimlik: NUL');
    assert.equal(await page.getByText('Bilinmeyen hata.').count(), 0);
    assert.deepEqual(await wrappedButtons(page), []);
    await shot(page, 'refused-user-remembered');
    assert.equal(await h.command('cloud_get_last_user'), null);
    assert.deepEqual(
      filesUnder(h.home).filter((f) => f.split(/[\\/]/).includes('NUL')),
      [],
    );
    await page.getByRole('button', { name: 'Çıkış yap' }).click();
    await page.getByRole('button', { name: 'Giriş Yap' }).waitFor();
    await context.close();
  });

  it("an account whose id only looks like a stored clinician's is refused by its id alone and keeps nothing", async () => {
    // Ayşe's key is on the device (her key set-up ran at an earlier sign-in).
    await h.command('set_current_user', { userId: AYSE.id });
    await h.command('crypto_provision_master_key', { userId: AYSE.id });
    await h.command('set_current_user', { userId: null });
    await h.command('cloud_clear_last_user');
    const { page, context } = await suite.newPage(h);
    await page.goto(h.url);
    await signIn(page, LOOK_ALIKE.email, LOOK_ALIKE.password);
    await page.getByRole('heading', { name: 'Hesabınızın verileri açılamadı' }).waitFor();
    assert.equal(
      await page.getByRole('alert').innerText(),
      'Bu kimlik, bu bilgisayardaki başka bir kullanıcının kimliğine çok benziyor; veriler karışmasın diye kabul ' +
        'edilmedi: U-AYSE',
    );
    assert.ok(!(await page.locator('body').innerText()).includes(AYSE.id), 'the stored id is not shown');
    assert.deepEqual(await wrappedButtons(page), []);
    await shot(page, 'refused-look-alike');
    assert.equal(await h.command('get_current_user'), null);
    assert.equal(await h.command('cloud_get_last_user'), null);
    assert.deepEqual(
      filesUnder(h.home).filter((f) => f.includes(LOOK_ALIKE.id)),
      [],
    );
    await page.getByRole('button', { name: 'Çıkış yap' }).click();
    await page.getByRole('button', { name: 'Giriş Yap' }).waitFor();
    await context.close();
  });
});
