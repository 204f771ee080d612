// Settings, updates, problem reports, messages, run-report upload, home and help in Chromium against helvo-bridge,
// the stand-in engine, the cloud stand-in and a loopback update server. Screenshots land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/settings.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { assertEventually, AYSE, browserSuite, menu, PASSWORD, shot, runDemoVisit } from './browser.mjs';
import { startUpdateServer } from './updateServer.mjs';

const suite = browserSuite();
const SEED = {
  users: [AYSE],
  orgs: [{ id: 'org-sehir', name: 'Şehir Hastanesi' }],
  units: [
    { id: 'unit-hem', orgId: 'org-sehir', name: 'Hematoloji Servisi' },
    { id: 'unit-ybu', orgId: 'org-sehir', name: 'Yoğun Bakım Ünitesi' },
  ],
};
let h;

before(async () => {
  h = await suite.harness(SEED, { env: { HELVO_STANDIN_STEP_MS: '150' } });
});

const signedIn = (harness = h) => suite.signedIn(harness);

const openSettings = async (page, tab) => {
  await menu(page).getByRole('button', { name: 'Ayarlar' }).click();
  await page.getByRole('tab', { name: tab }).click();
};

const noPageErrors = (lines) =>
  assert.deepEqual(
    lines.filter((l) => /pageerror|Content Security Policy/.test(l)),
    [],
  );

describe('updates', () => {
  let updates;
  let hu;
  before(async () => {
    updates = await startUpdateServer();
    updates.offer('9.9.0', { notes: 'Konsültasyon listesi hızlandı.' });
    updates.holdAtHalf();
    hu = await suite.harness(
      { users: [AYSE] },
      { env: { HELVO_UPDATE_ENDPOINT: updates.endpoint, HELVO_UPDATE_PUBKEY: updates.publicKey } },
    );
  });
  after(() => updates?.close());

  it('an offer shows the banner and the tab; progress holds at half; a failed install keeps the offer; a null install leaves no installing state', async () => {
    const { page, context, consoleLines } = await signedIn(hu);
    await page.getByText('Yeni sürüm mevcut: v9.9.0').waitFor();
    await page.getByRole('status').or(page.locator('.status-bar')).getByText('↧ v9.9.0').waitFor();
    await shot(page, 'update-banner');
    await page.getByRole('button', { name: 'Detay' }).click();
    assert.equal(await page.getByRole('tab', { name: /Güncelleme/ }).getAttribute('aria-selected'), 'true');
    await page.getByText('Konsültasyon listesi hızlandı.').waitFor();

    await page.getByRole('button', { name: 'Şimdi Güncelle' }).click();
    const confirm = page.getByRole('dialog', { name: "Helvo v9.9.0'a güncellensin mi?" });
    await confirm.getByRole('button', { name: 'Şimdi güncelle' }).click();
    await updates.whenHeld();
    await page.getByText('1.0 / 2.0 MB · %50').waitFor();
    await page.getByText('Güncelleme indiriliyor...').waitFor();
    await page.locator('.status-bar').getByText('↧ %50').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Şimdi Güncelle' }).count(), 0);
    await shot(page, 'update-progress-half');

    updates.cutHeld();
    await page.getByText(/^Hata: /).waitFor();
    await page.getByRole('button', { name: 'Şimdi Güncelle' }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('helvo:pending-changelog')), null);
    await shot(page, 'update-failed');

    // The release is withdrawn before the next install: the program answers null.
    updates.offer(null);
    updates.holdAtHalf(false);
    await page.getByRole('button', { name: 'Şimdi Güncelle' }).click();
    await confirm.getByRole('button', { name: 'Şimdi güncelle' }).click();
    await page.getByText('En güncel sürümü kullanıyorsunuz.').waitFor();
    assert.equal(await page.getByRole('progressbar').count(), 0);
    assert.equal(await page.getByText('Yeni sürüm mevcut: v9.9.0').count(), 0);
    assert.equal(await page.locator('.status-bar').getByText(/↧/).count(), 0);
    await shot(page, 'update-none-after-null');
    await context.close();
    noPageErrors(consoleLines);
  });

  it('with the update server unreachable, "Şimdi kontrol et" shows why and never "up to date"', async () => {
    await updates.close();
    const { page, context } = await signedIn(hu);
    await openSettings(page, 'Güncelleme');
    // The check at start-up failed already: the tab says so, and no dialog came up for it.
    await page.getByText(/^Hata: Güncelleme sunucusuna ulaşılamadı\./).waitFor();
    assert.equal(await page.getByRole('dialog').count(), 0);
    await page.getByRole('button', { name: 'Şimdi kontrol et' }).click();
    await page.getByRole('button', { name: 'Şimdi kontrol et' }).waitFor();
    await page
      .getByText('Hata: Güncelleme sunucusuna ulaşılamadı. İnternet bağlantınızı denetleyip yeniden deneyin.')
      .waitFor();
    assert.equal(await page.getByText('En güncel sürümü kullanıyorsunuz.').count(), 0);
    assert.doesNotMatch(await page.getByText(/^Son kontrol: /).textContent(), /henüz/);
    await shot(page, 'update-check-unreachable');
    await context.close();
  });
});

describe('reports and messages', () => {
  it('a blank report is refused before anything is sent; a described one reaches the cloud stand-in', async () => {
    const { page, context, consoleLines } = await signedIn();
    await openSettings(page, 'Hakkında');
    await shot(page, 'settings-about');
    await page.getByRole('button', { name: '⚠ Sorun bildir' }).click();
    const dialog = page.getByRole('dialog', { name: 'Sorun bildir' });
    await dialog.getByRole('button', { name: 'Gönder', exact: true }).click();
    await dialog.getByText('Lütfen sorunu kısaca açıklayın.').waitFor();
    assert.equal(h.cloud.state.diagnostics.length, 0);

    await page.keyboard.press('Escape');
    await dialog.waitFor(); // stays open
    await dialog.getByLabel('Sorunun kısa özeti').fill('Vizit raporu açılırken pencere donuyor.');
    await dialog.getByText(/Gönderilecekler \(linux, v/).click();
    await dialog.getByText('Uygulama durumu').waitFor();
    await dialog.getByText('cloud: oturum açık').waitFor();
    await shot(page, 'problem-report-preview');
    await dialog.getByRole('button', { name: 'Gönder', exact: true }).click();
    const done = page.getByRole('dialog', { name: '✓ Rapor iletildi' });
    await done.waitFor({ timeout: 30000 });
    assert.equal(h.cloud.state.diagnostics.length, 1);
    const sent = h.cloud.state.diagnostics[0];
    await done.getByText(sent.id).waitFor();
    assert.equal(sent.body.description, 'Vizit raporu açılırken pencere donuyor.');
    await shot(page, 'problem-report-sent');
    await done.getByRole('button', { name: 'Kapat' }).click();

    await page.getByRole('button', { name: '✉ Bize yazın' }).click();
    const form = page.getByRole('dialog', { name: 'Bize yazın' });
    assert.equal(await form.getByLabel('Mesaj türü').inputValue(), 'question');
    await form.getByLabel('Konu', { exact: true }).fill('   ');
    await form.getByRole('textbox', { name: 'Mesaj', exact: true }).fill('Merhaba');
    await form.getByRole('button', { name: 'Gönder', exact: true }).click();
    await form.getByText('Konu ve mesaj boş bırakılamaz.').waitFor();
    await form.getByLabel('Konu', { exact: true }).fill('Not yedeği');
    await form.getByRole('textbox', { name: 'Mesaj', exact: true }).fill('Not yedeğini nereden açabilirim?');
    await shot(page, 'feedback-form');
    await form.getByRole('button', { name: 'Gönder', exact: true }).click();
    await page.getByRole('dialog', { name: '✓ Mesajınız iletildi' }).waitFor();
    assert.deepEqual(
      h.cloud.state.feedback.map(({ type, subject, body }) => ({ type, subject, body })),
      [{ type: 'question', subject: 'Not yedeği', body: 'Not yedeğini nereden açabilirim?' }],
    );
    await context.close();
    noPageErrors(consoleLines);
  });
});

describe('account tabs', () => {
  it('workplace, password, key backup and theme', async () => {
    const { page, context, consoleLines } = await signedIn();
    await openSettings(page, 'Hesap');
    await page.getByText('Birim seçilmedi.').waitFor();
    await page.getByRole('button', { name: 'Düzenle' }).click();
    await page.getByLabel('Kurum', { exact: true }).selectOption('org-sehir');
    await page.getByLabel('Birim', { exact: true }).fill('hemat');
    await page.getByRole('button', { name: 'Hematoloji Servisi' }).click();
    await page.getByRole('button', { name: 'Kaydet' }).click();
    await page.getByText('Kaydedildi ✓').waitFor();
    await page.getByText('Şehir Hastanesi · Hematoloji Servisi').waitFor();
    assert.deepEqual(h.cloud.state.users.get(AYSE.id).workplace, { orgId: 'org-sehir', unitId: 'unit-hem' });

    // The settings form takes nine plain characters, which registration would refuse; then back again.
    for (const [from, to] of [
      [PASSWORD, 'abcdefghi'],
      ['abcdefghi', PASSWORD],
    ]) {
      await page.getByRole('button', { name: 'Değiştir', exact: true }).click();
      await page.getByLabel('Mevcut parola').fill(from);
      await page.getByLabel('Yeni parola (en az 8 karakter)').fill(to);
      await page.getByLabel('Yeni parola (tekrar)').fill(to);
      await page.getByRole('button', { name: 'Parolayı Değiştir' }).click();
      await page.getByText(/✓ Parolanız güncellendi/).waitFor();
      if (from === PASSWORD) await shot(page, 'settings-password-changed');
      await page.getByRole('button', { name: 'Parolayı Değiştir' }).waitFor({ state: 'detached' });
    }

    await page.getByRole('button', { name: 'Yedeği yenile' }).click();
    await page.getByLabel('Cloud parolanız').fill(PASSWORD);
    await page.getByRole('button', { name: 'Yedekle' }).click();
    await page.getByText('Yedek güncellendi ✓').waitFor({ timeout: 30000 });
    await page.getByText(/Anahtarınız buluta yedeklendi \(son: \d\d\.\d\d\.\d{4}\)\./).waitFor();
    assert.equal(h.cloud.state.keyBackups.get(AYSE.id).keyVersion, 1);
    await shot(page, 'settings-account');

    await page.getByRole('tab', { name: 'Tema' }).click();
    await page.getByRole('radio', { name: /Koyu/ }).click();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    assert.equal(await page.evaluate(() => localStorage.getItem('helvo:theme')), 'dark');
    await page.getByRole('radio', { name: /Açık/ }).click();
    await context.close();
    noPageErrors(consoleLines);
  });
});

describe('run-report upload', () => {
  it("a demo run's report reaches the service after one 429 answer", async () => {
    const { page, context } = await signedIn();
    await fetch(`${h.cloudProxy}/__standin/script`, {
      method: 'POST',
      body: JSON.stringify({
        method: 'POST',
        path: '/me/usage/runs',
        status: 429,
        code: 'RATE_LIMITED',
        details: { retryAfterMs: 700 },
      }),
    });
    const before = h.cloud.state.usageRuns.length;
    await runDemoVisit(page);
    await assertEventually(() => h.cloud.state.usageRuns.length > before, 30000);
    const posts = h.cloud.state.log.filter((r) => r.path === '/me/usage/runs').map((r) => r.status);
    assert.deepEqual(posts.slice(-2), [429, 200]);
    const run = h.cloud.state.usageRuns.at(-1);
    assert.equal(typeof run.runId, 'string');
    // The queue lets the report go once the service's answer is read, a moment after the service has it.
    await assertEventually(async () => (await h.command('usage_pending', { userId: AYSE.id })).length === 0);

    // The home screen lists the run.
    await menu(page).getByRole('button', { name: 'Anasayfa' }).click();
    await page.getByRole('heading', { name: 'Hoşgeldiniz, Ayşe.' }).waitFor();
    await page
      .locator('.home-runs')
      .getByText(/dosya|hasta/)
      .first()
      .waitFor();
    await shot(page, 'home-after-run');
    // The quick-start tiles stay inside the home column (a long description once widened them past it).
    const beyond = await page.evaluate(() => {
      const column = document.querySelector('.home').getBoundingClientRect();
      return [...document.querySelectorAll('.quick-start')]
        .map((tile) => Math.round(tile.getBoundingClientRect().right - column.right))
        .filter((px) => px > 0);
    });
    assert.deepEqual(beyond, []);
    await context.close();
  });
});

describe('home, help and every tab in four themes', () => {
  it('draws home, help and the settings tabs in each theme', async () => {
    const { page, context, consoleLines } = await signedIn();
    for (const [id, label] of [
      ['light', 'Açık'],
      ['dark', 'Koyu'],
      ['high-contrast', 'Yüksek kontrast'],
      ['reading', 'Okuma'],
    ]) {
      await openSettings(page, 'Tema');
      await page.getByRole('radio', { name: new RegExp(`^${label}`) }).click();
      for (const tab of ['Hesap', 'Tema', 'Güncelleme', 'Hakkında']) {
        await page.getByRole('tab', { name: tab }).click();
        await page.waitForTimeout(150);
        await shot(page, `settings-${tab.toLowerCase().replace(/[^a-z]/g, '')}-${id}`);
      }
      await menu(page).getByRole('button', { name: 'Anasayfa' }).click();
      await page.getByRole('heading', { name: 'Hoşgeldiniz, Ayşe.' }).waitFor();
      await page.getByText('Son çalıştırmalar').waitFor();
      await shot(page, `home-${id}`);
      await menu(page).getByRole('button', { name: 'Yardım' }).click();
      const topic = page.getByRole('button', { name: /Hasta verileri ve güvenlik/ });
      await topic.click();
      await page.getByRole('button', { name: /Otomasyonlar/ }).click();
      assert.equal(await page.locator('.help-topic.open').count(), 1);
      await shot(page, `help-${id}`);
      await page.getByRole('button', { name: /Otomasyonlar/ }).click();
    }
    await menu(page).getByRole('button', { name: 'Yardım' }).click();
    await page.getByRole('button', { name: 'Mesaj gönder' }).click();
    await page.getByRole('dialog', { name: 'Bize yazın' }).getByRole('button', { name: 'İptal' }).click();
    await page.getByRole('button', { name: 'Hakkında ve sürüm bilgisi (Ayarlar → Hakkında)' }).click();
    assert.equal(await page.getByRole('tab', { name: 'Hakkında' }).getAttribute('aria-selected'), 'true');
    await openSettings(page, 'Tema');
    await page.getByRole('radio', { name: /^Açık/ }).click();
    await context.close();
    noPageErrors(consoleLines);
  });
});
