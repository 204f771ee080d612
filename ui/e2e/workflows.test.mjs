// "Özel İş Akışları" in Chromium against helvo-bridge and the cloud stand-in: a workflow sent to the user's inbox
// (signed by the stand-in's publisher key, which the bridge trusts) is installed from the inbox, its signature
// checked by the program, and then listed among the installed workflows. Screenshots in all four themes land in
// $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/workflows.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import { assertEventually, AYSE, browserSuite, menu, PASSWORD, shot, signIn } from './browser.mjs';

const suite = browserSuite();
let h;

const PACKAGES = [
  {
    id: 'tarama-araci',
    version: '1.0.0',
    name: 'Tarama Aracı',
    files: {
      'manifest.json': '{"id":"tarama-araci","name":"Tarama Aracı","version":"1.0.0"}',
      'index.js': 'module.exports = {};',
    },
  },
  {
    id: 'epikriz-ozet',
    version: '1.2.0',
    name: 'Epikriz Özeti',
    description: 'Taburcu olan hastaların epikrizlerini tek dosyada toplar.',
    files: {
      'manifest.json': '{"id":"epikriz-ozet","name":"Epikriz Özeti","version":"1.2.0"}',
      'index.js': 'module.exports = {};',
    },
  },
  {
    id: 'gelecek-surum',
    version: '0.1.0',
    name: 'Yeni Sürüm İster',
    description: 'Daha yeni bir Helvo ister.',
    minHelvoVersion: '99.0.0',
    files: { 'manifest.json': '{"id":"gelecek-surum","name":"Yeni Sürüm İster"}' },
  },
];

const CATALOG = [
  { id: 'tarama-araci', name: 'Tarama Aracı', description: 'Servis taraması.', version: '1.0.0', acquisition: 'free' },
  {
    id: 'ozel-hizmet',
    name: 'Özel Hizmet',
    description: 'Talep ile hazırlanır.',
    version: '1.0.0',
    acquisition: 'request',
  },
];

before(async () => {
  h = await suite.harness(
    { users: [AYSE], packages: PACKAGES, catalog: CATALOG },
    { env: { HELVO_STANDIN_STEP_MS: '100' } },
  );
});

describe('workflows inbox', () => {
  it('installs a signed workflow from the inbox and lists it among the installed ones', async () => {
    const { page, context, consoleLines } = await suite.newPage(h);
    await page.goto(h.url);
    await signIn(page, AYSE.email, PASSWORD);
    await menu(page).getByRole('button', { name: 'Özel İş Akışları' }).click();
    const inbox = page.getByRole('region', { name: 'Gelen Kutusu' });
    const entry = inbox.locator('.inbox-entry').filter({ hasText: 'Epikriz Özeti' });
    await entry.getByRole('button', { name: 'Yükle' }).waitFor();
    await entry.getByText('İmza: standin-publisher').waitFor();
    const future = inbox.locator('.inbox-entry').filter({ hasText: 'Yeni Sürüm İster' });
    assert.ok(await future.getByRole('button', { name: 'Güncelleme gerekli' }).isDisabled());
    await future.getByText(/Bu iş akışı Helvo 99\.0\.0 veya üstünü ister \(sizde v/).waitFor();
    for (const theme of ['light', 'dark', 'high-contrast', 'reading']) {
      await page.evaluate((id) => document.documentElement.setAttribute('data-theme', id), theme);
      await shot(page, `workflows-inbox-${theme}`);
    }
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));

    await entry.getByRole('button', { name: 'Yükle' }).click();
    await entry.getByText('Kuruldu — Otomasyonlar sekmesinden çalıştırabilirsiniz.').waitFor({ timeout: 60_000 });
    await page.getByRole('article', { name: 'Epikriz Özeti' }).waitFor({ timeout: 60_000 });
    await shot(page, 'workflows-installed');

    // A request without a recorded navigation goes out at once and comes back as "Yeni".
    await inbox.getByRole('button', { name: 'Talep oluştur' }).click();
    const form = page.getByRole('dialog', { name: 'Özel iş akışı talebi' });
    await form.getByLabel('Başlık').fill('Haftalık ilaç taraması');
    await form
      .getByLabel('Ne yapılmasını istiyorsunuz?')
      .fill('Servis hastalarının ilaç listesini Excel olarak çıkarsın.');
    await form.getByRole('radio', { name: 'Haftalık' }).check();
    await shot(page, 'workflows-request-form');
    await form.getByRole('button', { name: 'Talebi gönder' }).click();
    await form.getByText('Talebiniz iletildi.').waitFor();
    await form
      .locator('.request-previous li')
      .filter({ hasText: 'Haftalık ilaç taraması' })
      .getByText('Yeni')
      .waitFor();
    await shot(page, 'workflows-request-sent');
    await form.getByRole('button', { name: 'Kapat' }).click();
    const sent = [...h.cloud.state.requests.values()].flat();
    assert.deepEqual(
      sent.map((r) => [r.kind, r.title, r.usagePattern, r.status]),
      [['workflow', 'Haftalık ilaç taraması', 'weekly', 'new']],
    );
    assert.deepEqual(
      consoleLines.filter((l) => /pageerror|Content Security Policy/.test(l)),
      [],
    );
    await context.close();
  });

  it('the library lists the tools and what the catalogue adds; a free item is acquired and leaves the list', async () => {
    const { page, context, consoleLines } = await suite.signedIn(h);
    await menu(page).getByRole('button', { name: 'Kütüphane' }).click();
    const offer = page.getByRole('region', { name: 'Eklenebilecekler' });
    await offer.getByText('Talep ile', { exact: true }).waitFor();
    const item = offer.locator('.catalog-item').filter({ hasText: 'Tarama Aracı' });
    for (const theme of ['light', 'dark', 'high-contrast', 'reading']) {
      await page.evaluate((id) => document.documentElement.setAttribute('data-theme', id), theme);
      await shot(page, `library-${theme}`);
    }
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
    await item.getByRole('button', { name: 'Edin' }).click();
    // Acquired and installed, then gone from the list a moment later.
    await item.waitFor({ state: 'detached', timeout: 90_000 });
    const paths = h.cloud.state.log.map((r) => `${r.method} ${r.path}`);
    assert.ok(paths.includes('POST /catalog/tarama-araci/acquire'), paths.join('\n'));
    assert.ok(paths.includes('GET /marketplace/packages/tarama-araci/1.0.0/download'), paths.join('\n'));
    await offer.locator('.catalog-item').filter({ hasText: 'Özel Hizmet' }).waitFor();
    // The install restarts the engine, and the list is read again after it: the acquired item may stand there once
    // more until the catalogue's next answer.
    await assertEventually(async () => (await offer.locator('.catalog-item').count()) === 1, 30_000);

    // The remaining item's own page says how it is had, and lists a report of it that this account cannot read
    // (a run folder without readable meta: only its run id names the automation).
    fs.mkdirSync(path.join(await h.command('storage_data_dir_path'), 'runs', '20260311-0700_ozel-hizmet'), {
      recursive: true,
    });
    await offer.getByRole('button', { name: 'Özel Hizmet', exact: true }).click();
    await page.getByText('Bu araç size özel gönderilir — talep oluşturun.').waitFor();
    await page.getByText('Sunucudaki sürüm: v1.0.0').waitFor();
    await page
      .getByRole('region', { name: 'Çalıştırma geçmişi' })
      .getByRole('button', { name: '20260311-0700_ozel-hizmet · okunamadı' })
      .waitFor();
    await shot(page, 'tool-detail');
    assert.deepEqual(
      consoleLines.filter((l) => /pageerror|Content Security Policy/.test(l)),
      [],
    );
    await context.close();
  });
});
