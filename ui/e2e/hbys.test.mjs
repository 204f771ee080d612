// The HBYS session in Chromium against helvo-bridge, the stand-in engine and the cloud stand-in: the browser login
// with the companion window (authorised, cancelled, no address), the silent login with a saved account, night
// duty's automatic login, and a guided capture through its preview. Screenshots land in $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/hbys.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  AYSE,
  PASSWORD,
  assertEventually,
  assertNowhere,
  browserSuite,
  engineReady,
  hbysStandin,
  menu,
  shot,
  signIn,
} from './browser.mjs';

const HBYS_PASSWORD = 'Hbys-Nobet-Sifre-77';
const suite = browserSuite();

// Whether the element is drawn where it stands, neither outside the window nor under anything else, without any
// scrolling to it.
const uncovered = (locator) =>
  locator.evaluate((el) => {
    const r = el.getBoundingClientRect();
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return top !== null && (top === el || el.contains(top));
  });
let h;
let hbys;
let hbysUrl;

before(async () => {
  // A loopback stand-in for the HBYS address: it only has to answer the reachability check.
  hbys = await hbysStandin();
  hbysUrl = hbys.url;
  h = await suite.harness({ users: [AYSE] }, {});
});

after(() => hbys?.close());

const setHbysUrl = (url) => h.command('config_set', { key: 'hbys', value: { url } });
const engineRequests = (type) => h.standin('standin.requests', { type });
const statusBar = (page) => page.getByRole('contentinfo', { name: 'Durum çubuğu' });

async function signedIn() {
  const made = await suite.newPage(h);
  await made.page.goto(h.url);
  const restored = await Promise.race([
    menu(made.page)
      .waitFor()
      .then(() => true),
    made.page
      .getByRole('button', { name: 'Giriş Yap' })
      .waitFor()
      .then(() => false),
  ]);
  if (!restored) {
    await signIn(made.page, AYSE.email, PASSWORD);
    await menu(made.page).waitFor();
  }
  // The engine is up before anything is opened.
  await made.page.getByRole('button', { name: 'Yetkilendir', exact: true }).waitFor();
  return made;
}

async function disconnect(page) {
  await page.getByRole('button', { name: 'HBYS', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'HBYS Yetkilendirme' });
  await dialog.getByRole('button', { name: 'Bağlantıyı Kes' }).click();
  await dialog.getByRole('button', { name: 'Tarayıcıyı Aç' }).waitFor();
  await dialog.getByRole('button', { name: 'Kapat' }).click();
}

describe('HBYS session', () => {
  it('browser login: the companion window authorises, the status bar connects, the companion closes; cancel and no address', async () => {
    await setHbysUrl(hbysUrl);
    const { page, context, consoleLines } = await signedIn();
    await statusBar(page).getByText('HBYS: Bağlı değil').waitFor();
    await shot(page, 'hbys-frame-not-connected');

    await page.getByRole('button', { name: 'Yetkilendir', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'HBYS Yetkilendirme' });
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    assert.ok(await dialog.isVisible(), 'Escape does not close the dialog');
    await shot(page, 'hbys-auth-dialog');

    const popupOpened = context.waitForEvent('page');
    await dialog.getByRole('button', { name: 'Tarayıcıyı Aç' }).click();
    const popup = await popupOpened;
    await popup.getByRole('heading', { name: 'Yetkilendirme' }).waitFor();
    await popup.getByText("Tarayıcıda giriş yapın, sonra Yetkilendir'e basın.").waitFor();
    await shot(popup, 'hbys-companion-waiting');
    await statusBar(page).getByText('HBYS: Bağlı değil').waitFor();
    const popupClosed = popup.waitForEvent('close');
    await popup.getByRole('button', { name: 'Yetkilendir', exact: true }).click();
    await popupClosed;
    await statusBar(page).getByText('HBYS — Manuel').waitFor();
    await page.getByRole('button', { name: 'HBYS', exact: true }).waitFor();
    await shot(page, 'hbys-frame-connected');
    const attaches = await engineRequests('session.attach');
    assert.deepEqual(attaches.at(-1).payload, {
      accountId: 'manual-session',
      loginDetection: 'user-confirm',
      successSelector: '.ux-desktop-shortcut',
      url: hbysUrl,
    });

    // Cancelled in the companion: the engine gives up the login and the window goes.
    await disconnect(page);
    await page.getByRole('button', { name: 'Yetkilendir', exact: true }).click();
    const again = context.waitForEvent('page');
    await dialog.getByRole('button', { name: 'Tarayıcıyı Aç' }).click();
    const second = await again;
    const secondClosed = second.waitForEvent('close');
    await second.getByRole('button', { name: 'İptal' }).click();
    await secondClosed;
    await statusBar(page).getByText('HBYS: Bağlı değil').waitFor();
    assert.deepEqual(
      (await engineRequests('session.attach.cancel')).map((r) => r.payload),
      [{ accountId: 'manual-session' }],
    );

    // No address: the dialog says so and stays.
    await setHbysUrl('  ');
    await page.getByRole('button', { name: 'Yetkilendir', exact: true }).click();
    await dialog.getByRole('button', { name: 'Tarayıcıyı Aç' }).click();
    await dialog.getByText('HBYS adresi ayarlanmamış. Önce ayarlardan HBYS adresini girin.').waitFor();
    await shot(page, 'hbys-auth-no-address');
    await dialog.getByRole('button', { name: 'Kapat' }).click();
    await context.close();
    assert.deepEqual(
      consoleLines.filter((l) => /pageerror|Content Security Policy/.test(l)),
      [],
    );
  });

  it('night duty: an account saved in the dialog connects silently, and switching night duty on logs in once by itself', async () => {
    await setHbysUrl(hbysUrl);
    const { page, context, consoleLines } = await signedIn();
    await menu(page).getByRole('button', { name: 'Konsültasyon Bildirimi' }).click();
    await page.getByRole('button', { name: 'Nöbet', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Nöbet & Otomatik Giriş' });
    await dialog.getByText('Henüz kayıtlı hesap yok. Aşağıdan ilkini ekleyin.').waitFor();
    await dialog.getByPlaceholder('HBYS kullanıcı adı').fill('dr.ayse');
    await dialog.getByLabel('Şifre').fill(HBYS_PASSWORD);
    for (const name of ['Dr. İlker Işık', 'dr. ilker ışık', 'Dr. Can Demir']) {
      await dialog.getByLabel('Aday doktor').fill(name);
      await dialog.getByLabel('Aday doktor').press('Enter');
    }
    await dialog.getByRole('button', { name: 'Yukarı: Dr. Can Demir' }).click();
    // However far the form has scrolled, the title, its close button and the footer's buttons stay in sight.
    for (const size of [
      { width: 1200, height: 800 },
      { width: 1024, height: 700 },
    ]) {
      await page.setViewportSize(size);
      for (const item of [
        dialog.getByRole('heading', { name: 'Nöbet & Otomatik Giriş' }),
        dialog.getByRole('button', { name: 'Kapat' }),
        dialog.getByRole('button', { name: 'Hesabı Kaydet' }),
        dialog.getByRole('button', { name: 'Şimdi Bağlan' }),
      ]) {
        assert.ok(await uncovered(item), `${await item.textContent()} hidden at ${size.width}×${size.height}`);
      }
    }
    await page.setViewportSize({ width: 1200, height: 800 });
    await dialog.getByRole('button', { name: 'Hesabı Kaydet' }).click();
    await dialog.getByTitle('Kullanıcı: dr.ayse · Aday: · Dr. Can Demir +1').waitFor();
    await dialog.getByPlaceholder('Kayıtlı — değiştirmek için yazın').waitFor();
    await shot(page, 'night-duty-dialog');

    await dialog.getByRole('button', { name: 'Şimdi Bağlan' }).click();
    await dialog.getByRole('button', { name: 'Oturum aktif' }).waitFor();
    await statusBar(page).getByText('HBYS — Otomatik').waitFor();
    await shot(page, 'night-duty-connected');
    const silent = (await engineRequests('session.attach')).at(-1).payload;
    assert.deepEqual(silent.silentLogin.candidateDoctors, ['Dr. Can Demir', 'Dr. İlker Işık']);
    assert.equal(silent.silentLogin.username, 'dr.ayse');

    // Night duty on, with the session closed: the saved account logs in once, without the user.
    await dialog.getByRole('button', { name: 'Bağlantıyı Kes' }).first().click();
    await statusBar(page).getByText('HBYS: Bağlı değil').waitFor();
    const before = (await engineRequests('session.attach')).length;
    await dialog.getByRole('switch', { name: 'Nöbet modu' }).check({ force: true });
    await statusBar(page).getByText('HBYS — Otomatik').waitFor();
    await new Promise((r) => setTimeout(r, 500));
    assert.equal((await engineRequests('session.attach')).length, before + 1);
    await dialog.getByRole('button', { name: 'Kapat' }).click();
    await context.close();
    assertNowhere(h, consoleLines, HBYS_PASSWORD);
  });

  it('guided capture: the companion records, the preview refuses a national id, then confirms the cleaned record', async () => {
    await h.standin('standin.configure', {
      captureRecord: { requests: [{ method: 'GET', path: '/hasta/12345678901/ozet', status: 200 }] },
    });
    const { page, context } = await signedIn();
    // The request form's steps, as it takes them: the companion window, the recording, then the preview.
    const popupOpened = context.waitForEvent('page');
    await page.evaluate(async () => {
      const host = window.__HELVO__;
      window.__seen = [];
      await host.listen('window:destroyed', (e) => window.__seen.push(e.payload.label));
      await host.listen('capture:preview_confirmed', (e) => window.__seen.push(`confirmed:${e.payload.captureId}`));
      await host.invoke('host:webview.create_webview_window', {
        label: 'auth-panel-guided-capture',
        title: 'Guided gezinme — Helvo',
        width: 380,
        height: 460,
        url: `index.html?authPanel=guided-capture&target=${encodeURIComponent('http://his.test/servis')}&flow=capture`,
      });
    });
    const companion = await popupOpened;
    await companion.getByRole('heading', { name: 'Guided gezinme' }).waitFor();
    const started = await page.evaluate(() =>
      window.__HELVO__.invoke('sidecar_request', {
        msgType: 'capture.start',
        payload: { accountId: 'guided-capture', url: 'http://his.test/servis' },
      }),
    );
    assert.equal(started.success, true);
    await companion.getByRole('button', { name: 'Vazgeç' }).waitFor();
    await shot(companion, 'capture-companion-recording');
    await companion.getByRole('button', { name: 'Gezinmeyi tamamla' }).click();
    await companion.getByText('Kayıt hazır — talep penceresine dönün.').waitFor();
    const status = await page.evaluate(() =>
      window.__HELVO__.invoke('sidecar_request', {
        msgType: 'capture.status',
        payload: { accountId: 'guided-capture' },
      }),
    );
    const captureId = status.lastOutcome.captureId;
    assert.equal(status.lastOutcome.kind, 'completed');
    const companionClosed = companion.waitForEvent('close');
    await page.evaluate(() => window.__HELVO__.invoke('host:window.close', { label: 'auth-panel-guided-capture' }));
    await companionClosed;
    await assertEventually(async () =>
      (await page.evaluate(() => window.__seen)).includes('auth-panel-guided-capture'),
    );

    const previewOpened = context.waitForEvent('page');
    await page.evaluate(
      (id) =>
        window.__HELVO__.invoke('host:webview.create_webview_window', {
          label: `capture-preview-${id}`,
          title: 'Gönderilecek kayıt — önizleme',
          width: 760,
          height: 660,
          url: `index.html?capturePreview=${encodeURIComponent(id)}`,
        }),
      captureId,
    );
    const preview = await previewOpened;
    await preview.setViewportSize({ width: 760, height: 660 });
    const editor = preview.getByLabel('Kayıt');
    await editor.waitFor();
    await preview.getByText('1 şüpheli desen').waitFor();
    await shot(preview, 'capture-preview-hint');
    await preview.getByRole('button', { name: 'İnceledim, onaylıyorum' }).click();
    await preview.getByText(/^Kayıtta kişisel veri olabilecek desen\(ler\) bulundu: requests\[0\]\.path/).waitFor();
    await shot(preview, 'capture-preview-refused');

    await preview.getByLabel('Ara').fill('12345678901');
    await preview.getByLabel('Değiştir').fill('{hastaNo}');
    await preview.getByRole('button', { name: 'Tümü (1)' }).click();
    await preview.getByText('Şüpheli kişisel-veri deseni bulunamadı — yine de gözle kontrol edin.').waitFor();
    await shot(preview, 'capture-preview-clean');
    const previewClosed = preview.waitForEvent('close');
    await preview.getByRole('button', { name: 'İnceledim, onaylıyorum' }).click();
    await previewClosed;
    await assertEventually(async () => (await page.evaluate(() => window.__seen)).includes(`confirmed:${captureId}`));
    const stored = await h.command('sidecar_request', { msgType: 'capture.read', payload: { captureId } });
    assert.equal(stored.capture.requests[0].path, '/hasta/{hastaNo}/ozet');
    await context.close();
  });

  it('closing the capture companion by hand is announced to the opener', async () => {
    const { page, context } = await signedIn();
    const popupOpened = context.waitForEvent('page');
    await page.evaluate(async () => {
      window.__seen = [];
      await window.__HELVO__.listen('window:destroyed', (e) => window.__seen.push(e.payload.label));
      await window.__HELVO__.invoke('host:webview.create_webview_window', {
        label: 'auth-panel-guided-capture',
        title: 'Guided gezinme — Helvo',
        width: 380,
        height: 460,
        url: 'index.html?authPanel=guided-capture&target=x&flow=capture',
      });
    });
    const companion = await popupOpened;
    await companion.getByRole('heading', { name: 'Guided gezinme' }).waitFor();
    await companion.close();
    await assertEventually(async () =>
      (await page.evaluate(() => window.__seen)).includes('auth-panel-guided-capture'),
    );
    await context.close();
  });

  it("the preview editor keeps the text exact through the browser's own edits across its blocks", async () => {
    await engineReady(h);
    const requests = Array.from({ length: 120 }, (_, i) => ({ method: 'GET', path: `/api/${i}` }));
    await h.standin('standin.configure', { captureRecord: { host: 'his.test', requests } });
    await h.command('sidecar_request', {
      msgType: 'capture.start',
      payload: { accountId: 'guided-capture', url: 'http://his.test/' },
    });
    const { captureId } = await h.command('sidecar_request', {
      msgType: 'capture.stop',
      payload: { accountId: 'guided-capture' },
    });
    const { page, context } = await suite.newPage(h, { width: 760, height: 660 });
    await page.goto(`${h.url}index.html?capturePreview=${encodeURIComponent(captureId)}`);
    await page.getByLabel('Kayıt').waitFor();
    // The editor's blocks (the last newline of each is the browser's own), and a selection by text offsets.
    const blocks = () =>
      page.evaluate(() => {
        const editor = document.querySelector('.preview-editor');
        const whole = [...editor.childNodes].every(
          (c) => c.nodeName === 'DIV' && c.childNodes.length === 1 && c.firstChild.nodeType === 3,
        );
        return whole ? [...editor.children].map((c) => c.textContent.replace(/\n$/, '')) : null;
      });
    const select = (start, end = start) =>
      page.evaluate(
        ([start, end]) => {
          const editor = document.querySelector('.preview-editor');
          const at = (offset) => {
            for (const c of editor.children) {
              const length = c.textContent.replace(/\n$/, '').length;
              if (offset <= length) return [c.firstChild, offset];
              offset -= length + 1;
            }
          };
          editor.focus();
          const range = document.createRange();
          range.setStart(...at(start));
          range.setEnd(...at(end));
          getSelection().removeAllRanges();
          getSelection().addRange(range);
        },
        [start, end],
      );
    let text = (await blocks()).join('\n');
    const expectText = async (want) => {
      await assertEventually(async () => (await blocks())?.join('\n') === want, 5000);
      text = want;
    };
    const firstBlockEnd = (await blocks())[0].length;

    await select(firstBlockEnd);
    await page.keyboard.press('Enter');
    await page.keyboard.type('xy');
    await expectText(`${text.slice(0, firstBlockEnd)}\nxy${text.slice(firstBlockEnd)}`);
    // joining blocks with the caret in a block out of view (the editor shows its top)
    const secondBlockStart = (await blocks())[0].length + 1;
    await select(secondBlockStart);
    await page.keyboard.press('Backspace');
    await expectText(text.slice(0, secondBlockStart - 1) + text.slice(secondBlockStart));
    const [first, second] = await blocks();
    const secondBlockEnd = first.length + 1 + second.length;
    await select(secondBlockEnd);
    await page.keyboard.press('Delete');
    await expectText(text.slice(0, secondBlockEnd) + text.slice(secondBlockEnd + 1));
    // from the top into a block far out of view
    await page.evaluate(() => (document.querySelector('.preview-editor').scrollTop = 0));
    await select(10, text.length - 20);
    await page.keyboard.type('Q');
    await expectText(`${text.slice(0, 10)}Q${text.slice(text.length - 20)}`);
    await shot(page, 'capture-preview-edited');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('q');
    await page.keyboard.press('Enter');
    await page.keyboard.type('r');
    await expectText('q\nr');
    await context.close();
  });
});
