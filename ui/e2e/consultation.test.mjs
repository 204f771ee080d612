// Consultation tracking in Chromium against helvo-bridge (its real consultation and alarm services), the stand-in
// engine (consultations received some minutes before each fetch) and the cloud stand-in: the session connects
// through an engine event, polling starts, two rules fire, both ring and open the overlay, acknowledging shows the
// second, snoozing moves it to the snoozed list, the cloud account receives two notifications, night duty warns
// that the computer cannot be kept awake, a cancelled snooze brings the alarm back (with a notification of its
// own, its overlay holding the keyboard over an open dialog and saying that its sound was refused), and an older
// rule is saved back as a time range. Two clinicians then share the running program: the second sees nothing of the
// first's rules, consultations, HBYS session, runs or notes, and a rule switched by the second leaves the first's
// file as it was. Screenshots of the screen, the editor and the overlay in every theme land in
// $HELVO_SCREENSHOTS.
//
// Run: node --test ui/e2e/consultation.test.mjs (inside scripts/with-test-env, after the C++ build and the page build).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { AYSE, PASSWORD, assertEventually, browserSuite, hbysStandin, menu, shot, signIn } from './browser.mjs';
import { seedUserVisitRun } from './visitRun.mjs';

// The clinician who takes over the workstation.
const MEHMET = {
  id: 'u-mehmet',
  email: 'mehmet@hastane.test',
  password: 'Nobet-Devri-2026!',
  firstName: 'Mehmet',
  lastName: 'Yılmaz',
};

const THEMES = ['light', 'dark', 'high-contrast', 'reading'];

const consultation = (id, minutesAgo, patch) => ({
  id,
  receivedMinutesAgo: minutesAgo,
  department: 'Enfeksiyon Hastalıkları',
  patientRef: `P-${id}`,
  priority: 'normal',
  status: 'pending',
  requestingDept: 'Acil Servis',
  requestingBranch: 'Dahiliye',
  patientAge: 58,
  triage: 'Yeşil',
  istemSebebi: 'Ateş yüksekliği',
  ...patch,
});

const SCENARIO = {
  consultations: [
    consultation('K-2001', 75, { triage: 'Kırmızı', requestingBranch: 'Kardiyoloji', istemSebebi: 'Sepsis şüphesi' }),
    consultation('K-2002', 35, { priority: 'urgent', triage: 'Turuncu', requestingBranch: 'Nöroloji' }),
    consultation('K-2003', 4, { triage: 'Sarı', requestingBranch: 'Genel Cerrahi', istemSebebi: '' }),
    consultation('K-2004', 12, { status: 'accepted' }),
  ],
};

const rule = (id, name, conditions, extra = {}) => ({
  id,
  name,
  enabled: true,
  conditions,
  sound: 'klasik-alarm',
  volume: 60,
  playMode: 'once',
  periodicIntervalSec: 3,
  periodicCount: 5,
  showOverlay: true,
  color: '#3b82f6',
  schedule: { type: 'always' },
  ...extra,
});

const RULES = [
  rule('r-wait', 'Uzun bekleyen', [{ type: 'maxWait', op: 'gte', value: 60 }], { color: '#ef4444' }),
  rule('r-urgent', 'Acil istem', [{ type: 'priority', op: 'in', value: ['urgent'] }], { sound: 'uyari-alarmi' }),
  rule('r-legacy', 'Eski gece kuralı', [{ type: 'accumulation', op: 'gte', value: 99 }], {
    schedule: { type: 'after', start: '22:00' },
    color: '#a855f7',
  }),
];

const suite = browserSuite();
let h;
let hbys;

before(async () => {
  hbys = await hbysStandin();
  h = await suite.harness(
    { users: [AYSE, MEHMET] },
    {
      env: {
        HELVO_STANDIN_SCENARIO: JSON.stringify(SCENARIO),
        // No login manager to ask: night duty's sleep prevention is refused, as on a machine without one.
        DBUS_SYSTEM_BUS_ADDRESS: 'unix:path=/nonexistent/helvo-test-system-bus',
      },
    },
  );
  await h.command('config_set', { key: 'hbys', value: { url: hbys.url } });
});

after(() => hbys?.close());

const connectHbys = () =>
  h.standin('standin.emit', {
    events: [
      {
        type: 'session.status',
        payload: { accountId: 'manual-session', state: 'connected', message: 'Giriş başarılı' },
      },
    ],
  });

async function themed(page, name) {
  for (const theme of THEMES) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await shot(page, `${name}-${theme}`);
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
}

// Retries a check that asserts until it passes or the time is up (then its last failure is the test's).
async function eventually(check, ms = 15_000) {
  const until = Date.now() + ms;
  for (;;) {
    try {
      return await check();
    } catch (err) {
      if (Date.now() > until) throw err;
      await new Promise((r) => setTimeout(r, 200));
    }
  }
}

const decode = (b64) => JSON.parse(Buffer.from(b64, 'base64').toString('utf8'));

describe('consultation tracking', () => {
  it('polls, rings and overlays two alarms, acknowledges, snoozes, notifies the cloud and saves an older rule as a range', async () => {
    const { page, context, consoleLines } = await suite.newPage(h, { width: 1360, height: 900 });
    // Every play request of an audio element is recorded with its outcome; `__refusePlays` makes the web view
    // refuse them, as one without a sound device does.
    await context.addInitScript(() => {
      window.__plays = [];
      window.__refusePlays = false;
      const play = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function () {
        const entry = { src: this.currentSrc || this.src, outcome: 'pending' };
        window.__plays.push(entry);
        const p = window.__refusePlays
          ? Promise.reject(new DOMException('no audio output', 'NotAllowedError'))
          : play.call(this);
        p.then(() => (entry.outcome = 'played')).catch((e) => (entry.outcome = `refused: ${e.name}`));
        return p;
      };
    });
    await page.goto(h.url);
    await signIn(page, AYSE.email, PASSWORD);
    await menu(page).waitFor();
    await h.command('alarm_set_rules', { rules: { rules: RULES } });
    await page.reload();
    await menu(page).waitFor();

    await menu(page).getByRole('button', { name: 'Konsültasyon Bildirimi' }).click();
    const screenArea = page.getByRole('main');
    const rules = page.getByRole('region', { name: 'Bildirim Kuralları' });
    await rules.getByText('Eski gece kuralı').waitFor();
    await shot(page, 'consultation-before-session');
    await screenArea.getByText('HBYS bağlı değil — başlıktan giriş yapın').waitFor();

    await connectHbys();
    await page
      .getByText(/Periyodik takip başladı: Enfeksiyon Hast\. Konsültasyon \(~60sn\)/)
      .waitFor({ timeout: 15_000 });
    // Polling fetches at once; the rules fire within the program's next evaluation.
    const cards = page.getByRole('button', { name: /· P-K-/ });
    await cards.nth(3).waitFor({ timeout: 15_000 });
    // The waiting requests longest first, the accepted one apart below them.
    assert.deepEqual(await cards.evaluateAll((els) => els.map((e) => e.getAttribute('aria-label'))), [
      'Enfeksiyon Hastalıkları · P-K-2001',
      'Enfeksiyon Hastalıkları · P-K-2002',
      'Enfeksiyon Hastalıkları · P-K-2003',
      'Enfeksiyon Hastalıkları · P-K-2004',
    ]);
    await page
      .getByRole('region', { name: 'Kabul edilen veya iptal edilen' })
      .getByRole('button', { name: /P-K-2004/ })
      .getByText('Kabul edildi')
      .waitFor();

    const overlay = page.getByRole('alertdialog', { name: 'Bildirim tetiklendi' });
    await overlay.waitFor({ timeout: 15_000 });
    await overlay.getByText('1 / 2').waitFor();
    await overlay.getByRole('button', { name: 'Hepsini kapat' }).waitFor();
    const first = (await overlay.locator('.alarm-rule').textContent()).trim();
    assert.ok(['Uzun bekleyen', 'Acil istem'].includes(first), first);
    // Headless Chromium may hold a started sound at its first bytes (no audio output here): the play request with
    // the rule's sound is what is checked, and that it was not refused.
    const SOUND = { 'Uzun bekleyen': 'klasik-alarm', 'Acil istem': 'uyari-alarmi' };
    const plays = () => page.evaluate(() => window.__plays.map(({ src, outcome }) => ({ src, outcome })));
    await eventually(async () => {
      const list = await plays();
      assert.ok(
        list.some((p) => p.src.includes(`/assets/${SOUND[first]}-`)),
        JSON.stringify(list),
      );
    });
    assert.deepEqual(
      (await plays()).filter((p) => p.outcome.startsWith('refused')),
      [],
    );
    await themed(page, 'consultation-overlay');

    // Acknowledging shows the second alarm, which rings with its own sound.
    const before = await page.evaluate(() => window.__plays.length);
    await overlay.getByRole('button', { name: 'Anlaşıldı' }).click();
    const second = first === 'Uzun bekleyen' ? 'Acil istem' : 'Uzun bekleyen';
    await overlay.locator('.alarm-rule', { hasText: second }).waitFor();
    assert.equal(await overlay.getByText('1 / 2').count(), 0);
    await eventually(async () => {
      const list = await plays();
      assert.ok(
        list.slice(before).some((p) => p.src.includes(`/assets/${SOUND[second]}-`)),
        JSON.stringify(list),
      );
    });

    // Snoozing closes the overlay and lists the alarm with its minutes left.
    await overlay.getByRole('button', { name: '5 dk' }).click();
    await overlay.waitFor({ state: 'detached' });
    const snoozed = page.getByRole('region', { name: 'Ertelenen Bildirimler' });
    await snoozed.getByText(second).waitFor();
    await snoozed.getByText(/'a kadar · ~5 dk/).waitFor();
    await page.getByText('5 dakika ertelendi').waitFor();

    // Two notifications reached the cloud account, one per alarm, with the four members inside.
    await eventually(() => {
      const sent = h.cloud.state.notifications.get(AYSE.id) ?? [];
      assert.equal(sent.length, 2, JSON.stringify(sent));
    });
    const sent = h.cloud.state.notifications.get(AYSE.id);
    const payloads = sent.map((n) => decode(n.encryptedPayload));
    assert.deepEqual(payloads.map((p) => p.ruleId).sort(), ['r-urgent', 'r-wait']);
    const wait = payloads.find((p) => p.ruleId === 'r-wait');
    assert.deepEqual(Object.keys(wait), ['ruleId', 'ruleName', 'triggeredAt', 'consultationIds']);
    assert.deepEqual(wait.consultationIds, ['K-2001']);
    const meta = sent.find((n) => decode(n.encryptedPayload).ruleId === 'r-wait').triggerMeta;
    assert.equal(meta.ruleName, 'Uzun bekleyen');
    assert.equal(meta.consultationCount, 1);
    assert.ok(meta.maxWaitMinutes >= 75, JSON.stringify(meta));
    assert.equal(sent[0].kind, 'alarm.consultation');

    // Night duty on: the computer cannot be kept awake here, and the night-duty status says so.
    await screenArea.getByRole('button', { name: 'Nöbet', exact: true }).click();
    const duty = page.getByRole('dialog', { name: 'Nöbet & Otomatik Giriş' });
    await duty.getByRole('switch', { name: 'Nöbet modu' }).check({ force: true });
    await duty.getByText(/^Bilgisayarın uykuya geçmesi engellenemedi/).waitFor();
    await shot(page, 'consultation-night-duty-sleep-refused');
    await duty.getByRole('button', { name: 'Kapat' }).click();
    await screenArea.getByRole('button', { name: 'Nöbet modu · uyku engellenemedi' }).waitFor();
    // The menu's icons keep their size beside a label that wraps for its "Çalışıyor" mark.
    assert.deepEqual(
      await menu(page)
        .locator('.nav-entry > .icon')
        .evaluateAll((icons) => [...new Set(icons.map((i) => i.getBoundingClientRect().width))]),
      [18],
    );
    await screenArea
      .getByRole('status')
      .getByText(/^Bilgisayarın uykuya geçmesi engellenemedi/)
      .waitFor();

    // The snooze of the second alarm ends by the program's own command while a consultation's detail is open:
    // the alarm comes back with a new trigger, notifies the cloud again, and the overlay takes the keyboard from
    // the dialog beneath it. Its sound is refused this time, and the overlay says so.
    const RULE_ID = { 'Uzun bekleyen': 'r-wait', 'Acil istem': 'r-urgent' };
    const notified = () => (h.cloud.state.notifications.get(AYSE.id) ?? []).map((n) => decode(n.encryptedPayload));
    await cards.first().click();
    const detail = page.getByRole('dialog', { name: 'Enfeksiyon Hastalıkları konsültasyonu' });
    await detail.waitFor();
    await page.evaluate(() => (window.__refusePlays = true));
    await h.command('alarm_cancel_snooze', { ruleId: RULE_ID[second] });
    await overlay.locator('.alarm-rule', { hasText: second }).waitFor();
    await eventually(() => assert.equal(notified().length, 3, JSON.stringify(notified())));
    const again = notified()[2];
    assert.equal(again.ruleId, RULE_ID[second]);
    assert.notEqual(again.triggeredAt, payloads.find((p) => p.ruleId === RULE_ID[second]).triggeredAt);
    const focusInOverlay = () =>
      page.evaluate(() => document.querySelector('.alarm-box')?.contains(document.activeElement) ?? false);
    assert.equal(await focusInOverlay(), true);
    for (let i = 0; i < 7; i++) {
      await page.keyboard.press('Tab');
      assert.equal(await focusInOverlay(), true, `Tab ${i + 1}`);
    }
    await page.keyboard.press('Escape');
    await overlay.getByText(/^Alarm sesi çalınamadı/).waitFor();
    assert.equal(await detail.isVisible(), true);
    await shot(page, 'consultation-overlay-over-dialog');

    // Snoozed again, then brought back by the page's own "İptal": a fourth notification.
    await overlay.getByRole('button', { name: '5 dk' }).click();
    await overlay.waitFor({ state: 'detached' });
    await page.keyboard.press('Escape');
    await detail.waitFor({ state: 'detached' });
    await page.evaluate(() => (window.__refusePlays = false));
    await snoozed.getByRole('button', { name: 'İptal' }).click();
    await overlay.locator('.alarm-rule', { hasText: second }).waitFor();
    await eventually(() => assert.equal(notified().length, 4, JSON.stringify(notified())));
    assert.equal(notified()[3].ruleId, RULE_ID[second]);
    await overlay.getByRole('button', { name: 'Anlaşıldı' }).click();
    await overlay.waitFor({ state: 'detached' });

    await themed(page, 'consultation-screen');

    // The older "after" rule opens as 22:00 → 00:00 and is saved back as a time range.
    await rules.getByRole('button', { name: /Eski gece kuralı/ }).click();
    const editor = page.getByRole('dialog', { name: 'Bildirimi Düzenle' });
    assert.equal(await editor.getByLabel('Başlangıç').inputValue(), '22:00');
    assert.equal(await editor.getByLabel('Bitiş').inputValue(), '00:00');
    await themed(page, 'consultation-editor');
    await editor.getByRole('button', { name: 'Kaydet' }).click();
    await editor.waitFor({ state: 'detached' });
    await eventually(async () => {
      const saved = await h.command('alarm_get_rules');
      const legacy = saved.rules.find((r) => r.id === 'r-legacy');
      assert.deepEqual(legacy.schedule, { type: 'timeRange', start: '22:00', end: '00:00' });
      assert.deepEqual(
        saved.rules.map((r) => r.id),
        ['r-wait', 'r-urgent', 'r-legacy'],
      );
    });

    // The status bar reads the same store.
    await page
      .getByRole('contentinfo', { name: 'Durum çubuğu' })
      .getByText(/◎ Konsültasyon: \d+ bekleyen/)
      .waitFor();
    assert.deepEqual(
      consoleLines.filter((l) => l.startsWith('pageerror')),
      [],
    );
  });
});

describe('one workstation, two clinicians', () => {
  it("the next clinician sees none of the first's data, and a rule switched by them leaves the first's file as it was", async () => {
    // One page of the main window at a time: the earlier test's pages end.
    for (const c of suite.browser().contexts()) await c.close();
    const usersDir = path.join(h.home, '.config/helvo/data/users');
    const ayseRules = path.join(usersDir, AYSE.id, 'alarm-rules.json');
    // Ayşe's run and her own two rules, which never fire (no overlay over this test's clicks).
    seedUserVisitRun(path.join(h.home, '.config'), AYSE.id);
    await h.command('set_current_user', { userId: AYSE.id });
    const quiet = (id, name, enabled) =>
      rule(id, name, [{ type: 'accumulation', op: 'gte', value: 99 }], { enabled, showOverlay: false });
    await h.command('alarm_set_rules', {
      rules: { rules: [quiet('a-1', 'Ayşe gece kuralı', true), quiet('a-2', 'Ayşe hafta sonu', false)] },
      userId: AYSE.id,
    });
    await h.command('consultation_stop_polling');

    const { page, context } = await suite.newPage(h, { width: 1360, height: 900 });
    await page.goto(h.url);
    const form = page.getByLabel('Email adresiniz');
    await Promise.race([form.waitFor(), menu(page).waitFor()]);
    if (await form.isVisible()) await signIn(page, AYSE.email, PASSWORD);
    await menu(page).getByRole('button', { name: 'Konsültasyon Bildirimi' }).click();
    const rules = page.getByRole('region', { name: 'Bildirim Kuralları' });
    await rules.getByText('Ayşe gece kuralı').waitFor();
    const before = fs.readFileSync(ayseRules);

    // Her hospital session: polling starts and her consultations come in.
    const attached = await h.command('auth_attach', { accountId: 'manual-session', silentLogin: null });
    assert.equal(attached.success, true);
    const cards = page.getByRole('button', { name: /· P-K-/ });
    await cards.nth(3).waitFor({ timeout: 15_000 });
    await page.getByRole('banner').getByRole('button', { name: 'HBYS' }).waitFor();

    // Her report in a window of its own, a note typed into it and not yet saved by the editor's own timer.
    await menu(page).getByRole('button', { name: 'Vizitler' }).click();
    await page.getByRole('region', { name: 'Raporlar ve çıktılar' }).locator('.run-row-main').first().click();
    const viewer = page.getByRole('dialog', { name: 'Rapor' });
    const opened = context.waitForEvent('page');
    await viewer.getByRole('button', { name: 'Yeni pencere' }).click();
    const report = await opened;
    await report.getByRole('button', { name: '▼ Notlar' }).click();
    const area = report.getByRole('textbox', { name: /Doktor notu/ });
    await report.getByText('— Ayten Kaya').waitFor();
    await assertEventually(() => area.isEditable());
    await area.click();
    await report.keyboard.type('Ayşe: kontrol kültürü');
    const reportClosed = report.waitForEvent('close');

    // "Çıkış Yap": the note is saved first, in her folder; her report window closes; her session ends.
    await page.getByRole('banner').getByRole('button', { name: AYSE.firstName }).click();
    await page.getByRole('menuitem', { name: 'Çıkış Yap' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Çıkış Yap' }).click();
    await page.getByLabel('Email adresiniz').waitFor();
    await reportClosed;
    const closes = await h.standin('standin.requests', { type: 'session.close' });
    assert.deepEqual(
      closes.map((r) => r.payload),
      [{ accountId: 'manual-session' }],
    );
    // With nobody signed in nobody's consultations are answered.
    await assert.rejects(
      h.command('consultation_get_all'),
      (err) => err === "Bu işlem için önce Helvo'ya giriş yapın.",
    );

    // Mehmet at the same workstation: none of hers.
    await signIn(page, MEHMET.email, MEHMET.password);
    await menu(page).waitFor();
    assert.deepEqual(await h.command('consultation_get_all'), []);
    const header = page.getByRole('banner');
    await header.getByRole('button', { name: 'Yetkilendir' }).waitFor();
    const bar = page.getByRole('contentinfo', { name: 'Durum çubuğu' });
    await bar.getByText('HBYS: Bağlı değil').waitFor();
    await page
      .getByRole('region', { name: 'Son çalıştırmalar' })
      .getByText('Henüz çalıştırma yok.', { exact: false })
      .waitFor();
    await shot(page, 'two-clinicians-next-home');
    await menu(page).getByRole('button', { name: 'Vizitler' }).click();
    await page.locator('text=Henüz rapor veya çıktı yok >> visible=true').waitFor();
    assert.equal(await page.locator('.run-row').count(), 0);
    await menu(page).getByRole('button', { name: 'Konsültasyon Bildirimi' }).click();
    await rules.getByText('Henüz bildirim kuralı yok.').waitFor();
    await page.getByText('Bekleyen konsültasyon yok').waitFor();
    assert.equal(await cards.count(), 0);
    assert.equal(await page.getByText(/Ayşe/).count(), 0);
    await shot(page, 'two-clinicians-next-consultation');

    // His own rule, switched off: his file holds it, hers is byte for byte as it was.
    await rules.getByRole('button', { name: 'Bildirim ekle' }).click();
    const editor = page.getByRole('dialog', { name: 'Yeni Bildirim' });
    await editor.getByLabel('Bildirim adı').fill('Mehmet acil');
    await editor.getByRole('button', { name: 'Kaydet' }).click();
    await rules.getByRole('switch', { name: 'Kapat' }).click({ force: true });
    await rules.getByRole('switch', { name: 'Aç' }).waitFor();
    await assertEventually(() => {
      const file = path.join(usersDir, MEHMET.id, 'alarm-rules.json');
      if (!fs.existsSync(file)) return false;
      const saved = JSON.parse(fs.readFileSync(file, 'utf8')).rules;
      return saved.length === 1 && saved[0].name === 'Mehmet acil' && saved[0].enabled === false;
    });
    assert.ok(fs.readFileSync(ayseRules).equals(before), "Ayşe's rules file changed");
    assert.equal(fs.existsSync(path.join(usersDir, MEHMET.id, 'patients')), false, 'a note in his folder');

    // "Hesap Değiştir" back to Ayşe: her screen shows what her file holds, and her note is there.
    await header.getByRole('button', { name: MEHMET.firstName }).click();
    await page.getByRole('menuitem', { name: 'Hesap Değiştir' }).click();
    await signIn(page, AYSE.email, PASSWORD);
    await menu(page).getByRole('button', { name: 'Konsültasyon Bildirimi' }).click();
    await rules.getByText('Ayşe gece kuralı').waitFor();
    const onScreen = await rules
      .locator('.rule-rows > li')
      .evaluateAll((rows) =>
        rows.map((r) => [r.querySelector('.rule-name').textContent, r.querySelector('[role=switch]').checked]),
      );
    const inFile = JSON.parse(fs.readFileSync(ayseRules, 'utf8')).rules.map((r) => [r.name, r.enabled]);
    assert.deepEqual(onScreen, inFile);
    assert.deepEqual(inFile, [
      ['Ayşe gece kuralı', true],
      ['Ayşe hafta sonu', false],
    ]);
    // (stored behind the editor's mark)
    assert.equal(await h.command('note_read', { patientId: 'p-a' }), '\u2060Ayşe: kontrol kültürü');
  });
});
