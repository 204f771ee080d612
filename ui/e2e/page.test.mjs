// The built page in Chromium against helvo-bridge and the cloud stand-in (through the harness): sign-in, restore,
// sign-out, the frame's menu, the themes. Screenshots land in $HELVO_SCREENSHOTS (a temporary folder otherwise).
//
// Run: node --test ui/e2e/page.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import { AYSE, PASSWORD, assertNowhere, browserSuite, engineUp, menu, shot, signIn } from './browser.mjs';

const suite = browserSuite();
const harness = suite.harness;
// Where the program keeps a user's saved session (only that user's own page may read it back).
const tokenFile = (h, id) => path.join(h.home, '.config/helvo/data/users', id, 'cloud-tokens.enc');

describe('signing in and out', async () => {
  let h;
  before(async () => {
    h = await harness({ users: [AYSE] });
  });

  it('a wrong password shows the error; the right one opens the frame and remembers the address', async () => {
    const { page, context, consoleLines } = await suite.newPage(h);
    await page.goto(h.url);
    await signIn(page, AYSE.email, 'yanlis-parola-1');
    await page.getByRole('alert').filter({ hasText: 'Email veya parola hatalı.' }).waitFor();
    assert.equal(await page.getByLabel('Parolanız').inputValue(), '');
    await shot(page, 'signin-wrong-light');

    await signIn(page, AYSE.email, PASSWORD);
    await menu(page).waitFor();
    await page.getByRole('heading', { name: 'Hoşgeldiniz, Ayşe.' }).waitFor();
    await shot(page, 'frame-light');
    assert.deepEqual(
      h.cloud.state.log.filter((r) => r.path === '/auth/login').map((r) => r.status),
      [401, 200],
    );
    assert.deepEqual(await h.command('cloud_get_known_emails'), [AYSE.email]);
    assert.equal(await h.command('cloud_get_last_user'), AYSE.id);

    // The saved sign-in comes back on reload without asking for the password again.
    const logins = h.cloud.state.log.filter((r) => r.path === '/auth/login').length;
    await page.reload();
    await page.getByRole('heading', { name: 'Hoşgeldiniz, Ayşe.' }).waitFor();
    assert.equal(h.cloud.state.log.filter((r) => r.path === '/auth/login').length, logins);
    assert.ok(h.cloud.state.log.some((r) => r.path === '/me' && r.status === 200));

    await page.evaluate(() => window.dispatchEvent(new Event('beforeunload')));
    await context.close();
    assert.deepEqual(
      consoleLines.filter((l) => /Content Security Policy|Refused to/.test(l)),
      [],
    );
    assertNowhere(h, consoleLines, 'yanlis-parola-1');
    assertNowhere(h, consoleLines, PASSWORD);
    for (const token of [...h.cloud.state.access.keys(), ...h.cloud.state.refresh.keys()]) {
      assertNowhere(h, consoleLines, token);
    }
  });

  it('"Çıkış Yap" asks first; declining keeps the user, confirming shows the sign-in screen with the address', async () => {
    const { page, context, consoleLines } = await suite.newPage(h);
    await page.goto(h.url);
    await menu(page).waitFor(); // restored from the previous test's saved sign-in
    const openMenu = () => page.getByRole('button', { name: 'Ayşe' }).click();

    await openMenu();
    await shot(page, 'user-menu-light');
    await page.getByRole('menuitem', { name: 'Çıkış Yap' }).click();
    const question = page.getByRole('dialog', { name: 'Helvo hesabınızdan çıkış yapmak istediğinize emin misiniz?' });
    await question.waitFor();
    await shot(page, 'signout-question-light');
    await page.keyboard.press('Escape');
    await question.waitFor({ state: 'detached' });
    assert.ok(await menu(page).isVisible());

    await openMenu();
    assert.ok(fs.existsSync(tokenFile(h, AYSE.id)), 'her session is saved on this device');
    await page.getByRole('menuitem', { name: 'Çıkış Yap' }).click();
    await question.getByRole('button', { name: 'Çıkış Yap' }).click();
    await page.getByRole('button', { name: 'Giriş Yap' }).waitFor();
    await page.getByRole('heading', { name: 'Son giriş yapan hesaplar' }).waitFor();
    await shot(page, 'signin-known-light');
    assert.equal(await h.command('cloud_get_last_user'), null);
    assert.equal(fs.existsSync(tokenFile(h, AYSE.id)), false, 'the saved session is gone');
    assert.ok(h.cloud.state.log.some((r) => r.path === '/auth/logout' && r.status === 204));

    // Choosing the known address fills the field and moves on to the password.
    await page.getByRole('button', { name: AYSE.email, exact: true }).click();
    assert.equal(await page.getByLabel('Email adresiniz').inputValue(), AYSE.email);
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('type')), 'password');

    // Without "Beni hatırla" nothing is stored: a reload asks again.
    await signIn(page, AYSE.email, PASSWORD, { remember: false });
    await menu(page).waitFor();
    assert.equal(await h.command('cloud_get_last_user'), null);
    await page.reload();
    await page.getByRole('button', { name: 'Giriş Yap' }).waitFor();

    // "Hesap Değiştir" signs out without asking.
    await signIn(page, AYSE.email, PASSWORD);
    await menu(page).waitFor();
    await openMenu();
    await page.getByRole('menuitem', { name: 'Hesap Değiştir' }).click();
    await page.getByRole('button', { name: 'Giriş Yap' }).waitFor();
    await context.close();
    assertNowhere(h, consoleLines, PASSWORD);
  });

  it('each theme is drawn before the first screen, the sign-in screen and the frame with it', async () => {
    const { page, context } = await suite.newPage(h);
    await page.goto(h.url);
    await page.getByRole('button', { name: 'Giriş Yap' }).waitFor();
    for (const theme of ['light', 'dark', 'high-contrast', 'reading']) {
      await page.evaluate((id) => localStorage.setItem('helvo:theme', id), theme);
      await page.reload();
      const form = page.getByRole('button', { name: 'Giriş Yap' });
      await form.waitFor();
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), theme);
      await page.getByLabel('Email adresiniz').fill(AYSE.email);
      await page.getByLabel('Parolanız').fill('x');
      await shot(page, `signin-${theme}`);
      await page.getByLabel('Parolanız').fill('');
      await signIn(page, AYSE.email, PASSWORD, { remember: false });
      await menu(page).waitFor();
      await shot(page, `frame-${theme}`);
      await page.getByRole('button', { name: 'Ayşe' }).click();
      await page.getByRole('menuitem', { name: 'Hesap Değiştir' }).click();
      await form.waitFor();
    }
    // An unknown stored theme falls back to light.
    await page.evaluate(() => localStorage.setItem('helvo:theme', 'sepia'));
    await page.reload();
    await page.getByRole('button', { name: 'Giriş Yap' }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
    await context.close();
  });
});

describe('a saved sign-in whose refresh token has expired', async () => {
  let h;
  before(async () => {
    // Tokens are born with an expired refresh token.
    h = await harness({ users: [AYSE], refreshTtlMs: -60_000 });
    // The engine counts as up from the page's start: an engine coming up after the sign-in runs the account start-up
    // again, which would find the just-saved sign-in expired and clear it before the reload this test is about.
    engineUp(h);
  });

  it('opens the sign-in screen without an error and leaves no saved tokens, profile or last user', async () => {
    const { page, context } = await suite.newPage(h);
    await page.goto(h.url);
    await signIn(page, AYSE.email, PASSWORD);
    await menu(page).waitFor();
    assert.equal(await h.command('cloud_get_last_user'), AYSE.id);
    await page.reload();
    await page.getByRole('button', { name: 'Giriş Yap' }).waitFor();
    assert.equal(await page.getByRole('alert').count(), 0);
    await shot(page, 'restore-expired');
    assert.equal(await h.command('cloud_get_last_user'), null);
    assert.equal(fs.existsSync(tokenFile(h, AYSE.id)), false, 'the saved session is gone');
    // (read from the folder: the program answers a profile only for the user it serves or remembers)
    assert.equal(
      fs.existsSync(path.join(h.home, '.config/helvo/credentials', `.cloud-profile-${AYSE.id}.json`)),
      false,
      'the saved profile is gone',
    );
    assert.ok(!h.cloud.state.log.some((r) => r.path === '/me'), 'no service call for an expired sign-in');
    await context.close();
  });
});

describe('the menu', async () => {
  let h;
  before(async () => {
    // Both visit automations are meant for another hospital: "Vizitler" leaves the menu.
    h = await harness({
      users: [AYSE],
      orgs: [{ id: 'org-a', name: 'A Hastanesi' }],
      builtins: [
        { id: 'hematoloji-vizit', orgIds: ['org-x'] },
        { id: 'yogun-bakim-vizit', orgIds: ['org-x'] },
      ],
    });
  });

  it('hides tools the service does not mean for the user, points to the unit choice, keeps collapse across restarts', async () => {
    const { page, context } = await suite.newPage(h);
    await page.goto(h.url);
    await signIn(page, AYSE.email, PASSWORD);
    const nav = menu(page);
    await nav.waitFor();
    assert.equal(await nav.getByRole('button', { name: 'Vizitler' }).count(), 0);
    await nav.getByRole('button', { name: 'Konsültasyon Bildirimi' }).click();
    assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Konsültasyon Bildirimi');
    await page.getByText('kurum ve biriminizi seçin').waitFor();
    await shot(page, 'menu-hidden-tool');

    await nav.getByRole('button', { name: 'Bölümü kapat' }).click();
    assert.equal(await nav.getByRole('button', { name: 'Özel İş Akışları' }).count(), 0);
    await page.reload();
    await nav.getByRole('button', { name: 'Bölümü aç' }).waitFor();
    assert.equal(await nav.getByRole('button', { name: 'Özel İş Akışları' }).count(), 0);
    await nav.getByRole('button', { name: 'Bölümü aç' }).click();
    await nav.getByRole('button', { name: 'Özel İş Akışları' }).waitFor();
    await context.close();
  });
});

describe('extra windows and events through the harness', async () => {
  let h;
  before(async () => {
    h = await harness({ users: [AYSE] });
  });

  it('a report window opens by its label, answers the host as its own window, and closes itself', async () => {
    const { page, context } = await suite.newPage(h);
    await page.goto(h.url);
    await page.getByRole('button', { name: 'Giriş Yap' }).waitFor();
    const invoke = (cmd, args) =>
      page.evaluate(
        ([c, a]) =>
          window.__HELVO__.invoke(c, a).then(
            (v) => ({ ok: v }),
            (e) => ({ err: e }),
          ),
        [cmd, args],
      );
    const settings = {
      label: 'report-r_1',
      url: 'index.html?reportRun=r%2F1',
      title: 'Rapor — r/1',
      width: 900,
      height: 700,
    };

    const popupEvent = context.waitForEvent('page');
    assert.deepEqual(await invoke('host:webview.create_webview_window', settings), { ok: null });
    const popup = await popupEvent;
    // No run "r/1" exists: the report window says its run could not be loaded and offers to close.
    const loadError = await popup.getByRole('alert').innerText();
    assert.match(loadError, /^Rapor yüklenemedi: ./);
    await popup.getByRole('button', { name: 'Kapat' }).waitFor();
    await shot(popup, 'report-window-load-error');
    assert.deepEqual(await invoke('host:webview.create_webview_window', settings), {
      err: 'Bu etiketle bir pencere zaten açık: report-r_1',
    });
    assert.deepEqual(
      await invoke('host:webview.create_webview_window', { ...settings, label: 'x', url: 'https://a.test/' }),
      {
        err: 'Pencere yalnızca uygulamanın kendi sayfasını açabilir: https://a.test/',
      },
    );
    assert.deepEqual((await invoke('host:window.get_all_windows')).ok.sort(), ['main', 'report-r_1']);
    const fromPopup = await popup.evaluate(() =>
      window.__HELVO__.invoke('host:window.set_title', { title: 'x' }).then(
        () => 'allowed',
        (e) => e,
      ),
    );
    assert.equal(fromPopup, 'İzin verilmeyen işlem: window.set_title (report-r_1 penceresi)');

    // An event for the report window alone reaches it and not the main page.
    await popup.evaluate(() => {
      window.__seen = [];
      return window.__HELVO__.listen('rapor:yenile', (e) => window.__seen.push(e.payload));
    });
    await page.evaluate(() => {
      window.__seen = [];
      return window.__HELVO__.listen('rapor:yenile', (e) => window.__seen.push(e.payload));
    });
    await invoke('host:event.emit_to', { target: 'report-r_1', event: 'rapor:yenile', payload: { n: 1 } });
    await popup.waitForFunction(() => window.__seen.length === 1);
    assert.deepEqual(await page.evaluate(() => window.__seen), []);

    const closed = popup.waitForEvent('close');
    await popup.getByRole('button', { name: 'Kapat' }).click();
    await closed;
    await page.waitForFunction(() =>
      window.__HELVO__.invoke('host:window.get_all_windows').then((l) => l.length === 1),
    );
    await context.close();
  });

  it('a page gets the events raised before it said it was ready, once it does', async () => {
    const { WebSocket } = await import('ws');
    const socket = new WebSocket(`${h.url.replace('http', 'ws')}__harness/socket?label=report-bekleyen`);
    const messages = [];
    const waiting = [];
    socket.on('message', (d) => {
      messages.push(JSON.parse(d.toString()));
      for (const w of waiting.splice(0)) w();
    });
    const seen = async (test) => {
      while (!messages.some(test)) await new Promise((r) => waiting.push(r));
    };
    await new Promise((resolve, reject) => (socket.once('open', resolve), socket.once('error', reject)));
    socket.send(JSON.stringify({ id: 1, cmd: 'host:event.emit', args: { event: 'test:erken', payload: 7 } }));
    await seen((m) => m.id === 1);
    assert.deepEqual(messages, [{ id: 1, ok: true, value: null }]);
    socket.send(JSON.stringify({ id: 2, cmd: 'host:ready', args: {} }));
    await seen((m) => m.event === 'test:erken');
    // Windows of earlier cases may still announce their end to every page: only this page's own traffic counts.
    const own = messages.slice(1).filter((m) => !(m.event ?? '').startsWith('window:'));
    assert.deepEqual(own, [
      { event: 'test:erken', payload: 7 },
      { id: 2, ok: true, value: null },
    ]);
    await new Promise((r) => (socket.once('close', r), socket.close()));
  });
});

describe('screens of the main window', async () => {
  let h;
  before(async () => {
    h = await harness({ users: [AYSE] });
  });

  it('each screen keeps its own scroll place: a tool kept running where it was left, any other at its top', async () => {
    const { page, context } = await suite.newPage(h, { width: 760, height: 420 });
    await page.goto(h.url);
    await signIn(page, AYSE.email, PASSWORD);
    const nav = menu(page);
    await nav.waitFor();
    const area = page.locator('main.screen');
    const place = () => area.evaluate((m) => m.scrollTop);
    // scrolled to the end, and the scroll told before the next click
    const toEnd = () =>
      area.evaluate(async (m) => {
        m.scrollTop = m.scrollHeight;
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        return m.scrollTop;
      });
    const open = (name) => nav.getByRole('button', { name, exact: true }).click();

    await open('Vizitler');
    await page.getByRole('article', { name: 'Örnek Vizit' }).waitFor();
    // The reports below the cards are read after them: their "Yükleniyor..." line, taller than the empty list that
    // follows, would move the end of the screen after it was scrolled to.
    await page
      .getByRole('region', { name: 'Vizitler' })
      .getByText('Henüz rapor veya çıktı yok — otomasyon çalıştırınca burada listelenir.')
      .waitFor();
    const visits = await toEnd();
    assert.ok(visits > 0, 'the visit list scrolls');
    await open('Yardım');
    assert.equal(await place(), 0);
    assert.ok((await toEnd()) > 0, 'the help scrolls');
    await open('Konsültasyon Bildirimi');
    assert.equal(await place(), 0);
    await open('Vizitler');
    assert.equal(await place(), visits);
    await open('Yardım');
    assert.equal(await place(), 0);
    await context.close();
  });
});
