// The automation lists and run cards in Chromium against helvo-bridge and the stand-in engine: the visit list, the
// unit picker, runs that complete, ask, fail, stop and resume, order and settings across a reload, and a run that
// goes on while the user is elsewhere. Screenshots land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/automations.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import { assertEventually, AYSE, browserSuite, menu, shot, card, chooseUnit } from './browser.mjs';

const suite = browserSuite();
let h;

before(async () => {
  h = await suite.harness({ users: [AYSE] }, { env: { HELVO_STANDIN_STEP_MS: '150' } });
});

// Signed in, or restored from the sign-in an earlier test saved.
const signedIn = () => suite.signedIn(h);

const open = (page, tool) => menu(page).getByRole('button', { name: tool }).click();

// The page's HBYS session, opened the way the engine reports it.
async function connectHbys() {
  await h.standin('standin.emit', {
    events: [
      {
        type: 'session.status',
        payload: { accountId: 'manual-session', state: 'connected', message: 'Giriş başarılı' },
      },
    ],
  });
}

describe('automation lists and run cards', () => {
  it('Vizitler lists both visit demos; a unit found by its id lets the mock run complete while the user is elsewhere', async () => {
    const { page, context, consoleLines } = await signedIn();
    await open(page, 'Vizitler');
    await card(page, 'Örnek Vizit').waitFor();
    await card(page, 'Hematoloji Vizit').waitFor();
    await page.getByRole('heading', { name: 'Vizitler (2)' }).waitFor();
    await page.getByText('Birim seçilmedi — ayarlardan birim seçin').first().waitFor();
    const run = card(page, 'Örnek Vizit').getByRole('button', { name: 'Çalıştır' });
    assert.ok(await run.isDisabled());
    await shot(page, 'vizitler-no-unit');

    await chooseUnit(page, 'Örnek Vizit', '1529', 'Enfeksiyon Hast. Konsültasyon', () =>
      shot(page, 'unit-picker-1529'),
    );
    assert.ok(await run.isEnabled());
    await run.click();
    await card(page, 'Örnek Vizit').getByRole('button', { name: 'Durdur' }).waitFor();
    await page.getByRole('button', { name: 'Anasayfa' }).click();
    await page.getByRole('heading', { name: 'Hoşgeldiniz, Ayşe.' }).waitFor();
    await open(page, 'Vizitler');
    const mock = card(page, 'Örnek Vizit');
    await mock.getByText('Rapor hazır.').waitFor();
    await mock.getByText('2 dosya üretildi.').waitFor();
    await mock.getByText('Örnek Hasta 2 işlendi').first().waitFor();
    await mock.getByText('Son koşular (1)').click();
    const line = mock.locator('.recent-run');
    await line.getByText('Tamamlandı', { exact: true }).waitFor();
    await line.getByText('2 dosya', { exact: true }).waitFor();
    await shot(page, 'vizitler-recent-runs');
    await shot(page, 'vizitler-mock-completed');

    // Developer lines come with their times and the count of all records.
    await mock.getByLabel('Geliştirici logları').check();
    await mock.getByText('[debug]').first().waitFor();
    assert.match(await mock.locator('.log-head').innerText(), /\(\d+\/\d+\)/);
    await shot(page, 'vizitler-mock-debug-lines');

    // Without a session the HBYS card refuses to start.
    await chooseUnit(page, 'Hematoloji Vizit', 'hematoloji servisi', /^Hematoloji Servisi \d+$/, () =>
      shot(page, 'unit-picker-hematoloji-servisi'),
    );
    await card(page, 'Hematoloji Vizit').getByRole('button', { name: 'Çalıştır' }).click();
    await card(page, 'Hematoloji Vizit').getByText('HBYS bağlantısı yok.', { exact: false }).waitFor();
    await shot(page, 'vizitler-no-hbys');
    await context.close();
    assert.deepEqual(
      consoleLines.filter((l) => /pageerror|Content Security Policy/.test(l)),
      [],
    );
  });

  it('order and display settings survive a reload', async () => {
    const { page, context } = await signedIn();
    await open(page, 'Vizitler');
    await card(page, 'Örnek Vizit').waitFor();
    const titles = () => page.getByRole('region', { name: 'Vizitler' }).locator('.card-title strong').allInnerTexts();
    const before = await titles();
    await page.getByRole('button', { name: 'Sırala' }).click();
    await page.getByRole('button', { name: 'Aşağı taşı' }).first().click();
    await shot(page, 'vizitler-ordering');
    await page.getByRole('button', { name: 'Sıralamayı bitir' }).click();
    assert.deepEqual(await titles(), [...before].reverse());

    await card(page, 'Hematoloji Vizit').getByRole('button', { name: 'Ayarlar' }).click();
    const settings = page.getByRole('dialog', { name: 'Hematoloji Vizit — Ayarlar' });
    await settings.getByLabel('Görünen ad').fill('Hematoloji sabah');
    await settings.getByRole('button', { name: 'Mavi' }).click();
    await settings.getByRole('radio', { name: 'Sınır belirle' }).click();
    await settings.getByRole('button', { name: 'Artır' }).click();
    await shot(page, 'hematoloji-settings');
    await settings.getByRole('button', { name: 'Kaydet' }).click();

    await page.reload();
    await open(page, 'Vizitler');
    const renamed = card(page, 'Hematoloji sabah');
    await renamed.waitFor();
    assert.deepEqual(await titles(), ['Hematoloji sabah', 'Örnek Vizit']);
    assert.match(await renamed.getAttribute('style'), /border-left: 3px solid (rgb\(59, 130, 246\)|#3b82f6)/);
    await renamed.getByRole('button', { name: /Hematoloji sabah/ }).click();
    await renamed.getByText('Hasta sınırı').waitFor();
    await renamed.locator('dd', { hasText: /^2$/ }).waitFor();
    await shot(page, 'hematoloji-details');
    await context.close();
  });

  it('a desktop workflow runs without an HBYS session and hands back its observation output', async () => {
    const { page, context } = await signedIn();
    await open(page, 'Özel İş Akışları');
    const daily = card(page, 'Günlük servis özeti');
    await daily.getByRole('button', { name: 'Çalıştır' }).click();
    await daily.getByText('Gözlem çıktısı hazır. Hasta verisine benzeyen alan var, göndermeden önce bakın.').waitFor();
    await shot(page, 'kurulu-observation-ready');
    await daily.getByRole('button', { name: /^Gözlem çıktısını göster/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Gözlem çıktısı' });
    await dialog.getByText('Hasta verisine benzeyen 1 alan bulundu (ozet.md).').waitFor();
    await dialog.getByText('2 ekran, 4 geçiş, 1 kesinti, 1 etiket (12 olay)').waitFor();
    await dialog.getByText('2: Hasta Kartı / Lab Sonuçları · 2 ziyaret').waitFor();
    await shot(page, 'kurulu-observation-dialog');
    await dialog.getByRole('button', { name: 'Kapat' }).click();
    await context.close();
  });

  it('the run prompt asks for a text, a number and a confirmation above any page', async () => {
    const { page, context } = await signedIn();
    const ask = (promptId, question, options) =>
      h.standin('standin.emit', {
        events: [{ type: 'automation.prompt_request', payload: { promptId, question, options } }],
      });
    const answers = async () =>
      (await h.standin('standin.requests', { type: 'automation.promptResponse' }))
        .map((r) => r.payload)
        .filter((p) => p.promptId.startsWith('e2e-'));

    await ask('e2e-1', 'Rapora eklenecek not?', { type: 'text', placeholder: 'Kısa bir not', defaultValue: 'Sabah' });
    const text = page.getByRole('dialog', { name: 'Rapora eklenecek not?' });
    await text.waitFor();
    assert.equal(await text.getByRole('textbox').inputValue(), 'Sabah');
    assert.ok(await text.getByRole('textbox').evaluate((el) => el === document.activeElement));
    await shot(page, 'prompt-text');
    await page.keyboard.press('Escape');
    await text.getByRole('textbox').fill('Gece nöbeti');
    await text.getByRole('button', { name: 'Tamam' }).click();

    await open(page, 'Vizitler');
    await ask('e2e-2', 'Kaç hasta işlensin?', { type: 'number', min: 1, max: 40 });
    const number = page.getByRole('dialog', { name: 'Kaç hasta işlensin?' });
    await number.waitFor();
    await shot(page, 'prompt-number');
    await number.getByRole('button', { name: 'Tamam' }).click();

    await ask('e2e-3', 'Taburcu olan hastalar da işlensin mi?', {
      type: 'confirm',
      confirmLabel: 'İşlensin',
      cancelLabel: 'Atla',
    });
    const confirm = page.getByRole('dialog', { name: 'Taburcu olan hastalar da işlensin mi?' });
    await confirm.waitFor();
    await shot(page, 'prompt-confirm');
    await confirm.getByRole('button', { name: 'Atla' }).click();
    await confirm.waitFor({ state: 'detached' });

    await assertEventually(async () => (await answers()).length === 3);
    assert.deepEqual(await answers(), [
      { promptId: 'e2e-1', value: 'Gece nöbeti' },
      { promptId: 'e2e-2', value: 0 },
      { promptId: 'e2e-3', value: false },
    ]);
    await context.close();
  });

  it('with a session: a run answers its prompt and completes; a stopped run resumes and is reset; the failing demo shows its error', async () => {
    const { page, context } = await signedIn();
    await open(page, 'Vizitler');
    await connectHbys();
    await page.getByText('HBYS — Manuel').first().waitFor();
    await chooseUnit(page, 'Hematoloji Vizit', 'hematoloji servisi', /^Hematoloji Servisi \d+$/, () =>
      shot(page, 'unit-picker-hematoloji-servisi'),
    );
    const hema = card(page, 'Hematoloji Vizit');
    await hema.getByRole('button', { name: 'Çalıştır' }).click();
    const prompt = page.getByRole('dialog', { name: 'Hangi hasta grubu işlensin?' });
    await prompt.waitFor();
    assert.ok(await prompt.getByRole('button', { name: 'Tamam' }).isDisabled());
    await prompt.getByRole('combobox').selectOption('yatan');
    await shot(page, 'hematoloji-prompt');
    await prompt.getByRole('button', { name: 'Tamam' }).click();
    await hema.getByText('Rapor hazır.').waitFor();
    await hema.getByText('Hasta N işlendi').first().waitFor();

    // Stopped while it waits for its answer: the checkpoint stays and the card offers to go on.
    await hema.getByRole('button', { name: 'Sıfırla' }).click();
    await hema.getByRole('button', { name: 'Çalıştır' }).click();
    await prompt.waitFor();
    await prompt.getByRole('combobox').selectOption('tumu');
    await prompt.getByRole('button', { name: 'Tamam' }).click();
    await hema.getByRole('button', { name: 'Durdur' }).click();
    await shot(page, 'hematoloji-stop-question');
    await hema.getByRole('group', { name: 'Emin misiniz?' }).getByRole('button', { name: 'Evet' }).click();
    await hema.getByText('Yarım kalan koşu var', { exact: false }).waitFor();
    const checkpoint = path.join(h.home, '.config/helvo/dev-state/hematoloji-vizit/checkpoint.json');
    assert.ok(fs.existsSync(checkpoint));
    await shot(page, 'hematoloji-interrupted');

    await hema.getByRole('button', { name: 'Kaldığı yerden devam et' }).click();
    await prompt.waitFor();
    await prompt.getByRole('combobox').selectOption('yatan');
    await prompt.getByRole('button', { name: 'Tamam' }).click();
    await hema.getByText('Kaldığı yerden sürüyor', { exact: false }).first().waitFor();
    await hema.getByText('Rapor hazır.').waitFor();
    await assertEventually(() => !fs.existsSync(checkpoint));

    // Interrupted once more, then reset: the record goes and the card starts afresh.
    await hema.getByRole('button', { name: 'Sıfırla' }).click();
    await hema.getByRole('button', { name: 'Çalıştır' }).click();
    await prompt.waitFor();
    await prompt.getByRole('combobox').selectOption('yatan');
    await prompt.getByRole('button', { name: 'Tamam' }).click();
    await hema.getByRole('button', { name: 'Durdur' }).click();
    await hema.getByRole('group', { name: 'Emin misiniz?' }).getByRole('button', { name: 'Evet' }).click();
    await hema.getByText('Yarım kalan koşu var', { exact: false }).waitFor();
    await hema.getByRole('button', { name: 'Sıfırla' }).click();
    const reset = page.getByRole('dialog', { name: 'Koşu sıfırlansın mı?' });
    await shot(page, 'hematoloji-reset-dialog');
    await reset.getByRole('button', { name: 'Kaydı sil' }).click();
    await hema.getByRole('button', { name: 'Çalıştır' }).waitFor();
    assert.ok(!fs.existsSync(checkpoint));

    await open(page, 'Özel İş Akışları');
    const failing = card(page, 'Hata veren örnek');
    await failing.getByRole('button', { name: 'Çalıştır' }).click();
    await failing.getByText('HBYS yanıt vermedi (örnek hata)').waitFor();
    await shot(page, 'kurulu-failed');
    await context.close();
  });
});
