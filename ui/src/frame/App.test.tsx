import { act, cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { accountStore, resetAccountForTests, type CloudUser } from '../account/accountStore';
import { resetSignInDraftForTests } from '../account/SignInScreen';
import { resetUserScopeForTests, serveUserForTests, startUserScope } from '../account/userScope';
import { setCloudBaseUrl } from '../cloud/client';
import { installMockHost, type MockHost } from '../host/mock';
import { App } from './App';
import { navigate, navigationStore, takeSettingsTab } from './navigation';
import { screenRegistry } from './screens';
import { consultationStatus, hbysStatus, updaterStatus, type HbysStatus } from './statusSources';

const USER: CloudUser = { id: 'u1', email: 'ayse@hastane.test', firstName: 'ayşe', lastName: 'Demir' };

let host: MockHost;

// The user signed in, and the program serving their data.
function showUser(user: CloudUser): void {
  accountStore.setState({ isInitializing: false, user });
  serveUserForTests(user.id);
}

beforeEach(() => {
  host = installMockHost();
  // (the user scope first: one a test started must not follow the reset account onto the next test's host)
  resetUserScopeForTests();
  resetAccountForTests();
  resetSignInDraftForTests();
  navigationStore.setState({ screen: 'home', settingsTab: null });
  updaterStatus.setState({ available: null });
  hbysStatus.setState({ state: 'disconnected', label: null, error: null, currentAccount: null });
  consultationStatus.setState({ active: false, pollError: null, pendingCount: 0, summaryText: '', connected: false });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  setCloudBaseUrl('');
  delete screenRegistry['consultation-alarm'];
});

describe('the gate', () => {
  it.each([
    ['restoring', { isInitializing: true, user: null }, 'Yükleniyor...'],
    ['signed out', { isInitializing: false, user: null }, 'Giriş Yap'],
    [
      'a forced password change',
      { isInitializing: false, user: { ...USER, mustChangePassword: true } },
      'Yeni parola belirleyin',
    ],
    [
      'an unverified address',
      { isInitializing: false, user: { ...USER, emailVerifyRequired: true, emailVerifiedAt: null } },
      'E-postanızı doğrulayın',
    ],
    [
      'a verified address',
      { isInitializing: false, user: { ...USER, emailVerifyRequired: true, emailVerifiedAt: '2026-01-01' } },
      'Anasayfa',
    ],
  ])('%s shows "%s"', async (_n, state, text) => {
    accountStore.setState(state);
    if (state.user) serveUserForTests(state.user.id);
    render(<App />);
    expect(await screen.findAllByText(text)).not.toHaveLength(0);
  });

  it('shows why the program refused the user, and a way on: trying again, or signing out', async () => {
    let refuse = true;
    host.answer('set_current_user', () => {
      if (refuse) throw 'Geçersiz kimlik: CON';
      return null;
    });
    const user = userEvent.setup();
    accountStore.setState({ isInitializing: false, user: { ...USER, id: 'CON' } });
    startUserScope();
    render(<App />);
    expect((await screen.findByRole('alert')).textContent).toBe('Geçersiz kimlik: CON');
    expect(screen.getByRole('heading', { name: 'Hesabınızın verileri açılamadı' })).toBeTruthy();
    expect(screen.queryByText('Yükleniyor...')).toBeNull();

    // Refused again: the same answer, never the frame.
    await user.click(screen.getByRole('button', { name: 'Tekrar dene' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Geçersiz kimlik: CON');
    expect(host.callsOf('set_current_user')).toEqual([{ userId: 'CON' }, { userId: 'CON' }]);
    expect(screen.queryByText('Anasayfa')).toBeNull();

    refuse = false;
    await user.click(screen.getByRole('button', { name: 'Tekrar dene' }));
    expect(await screen.findAllByText('Anasayfa')).not.toHaveLength(0);
  });

  it('signing out from the refusal leaves for the sign-in screen', async () => {
    host.answer('set_current_user', (args: { userId: string | null }) => {
      if (args.userId !== null) throw 'Geçersiz kimlik: nul.json';
      return null;
    });
    const user = userEvent.setup();
    accountStore.setState({ isInitializing: false, user: { ...USER, id: 'nul.json' } });
    startUserScope();
    render(<App />);
    await user.click(await screen.findByRole('button', { name: 'Çıkış yap' }));
    await screen.findByRole('button', { name: 'Giriş Yap' });
    expect(accountStore.getState().user).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('builds the frame only once the program serves the signed-in user', () => {
    accountStore.setState({ isInitializing: false, user: USER });
    render(<App />);
    expect(screen.getByRole('status').textContent).toBe('Yükleniyor...');
    expect(screen.queryByText('Anasayfa')).toBeNull();
    act(() => serveUserForTests(USER.id));
    expect(screen.getAllByText('Anasayfa')).not.toHaveLength(0);
  });
});

describe('the sign-in form', () => {
  it('keeps what was typed while the gate shows "Yükleniyor..." for a second account start-up', async () => {
    accountStore.setState({ isInitializing: false, user: null });
    const user = userEvent.setup();
    render(<App />);
    await user.type(screen.getByLabelText('Email adresiniz'), 'ayse@hastane.test');
    await user.type(screen.getByLabelText('Parolanız'), 'gizli-parola-1');
    await user.click(screen.getByText('Beni hatırla'));
    act(() => accountStore.setState({ isInitializing: true }));
    expect(screen.getByRole('status').textContent).toBe('Yükleniyor...');
    act(() => accountStore.setState({ isInitializing: false }));
    expect((screen.getByLabelText('Email adresiniz') as HTMLInputElement).value).toBe('ayse@hastane.test');
    expect((screen.getByLabelText('Parolanız') as HTMLInputElement).value).toBe('gizli-parola-1');
    expect((screen.getByRole('switch') as HTMLInputElement).checked).toBe(false);
    expect((screen.getByRole('button', { name: 'Giriş Yap' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('gives the focus back to the field being typed in when the form is drawn again, and never takes it', async () => {
    let answerEmails: (list: string[]) => void = () => undefined;
    host.answer('cloud_get_known_emails', () => new Promise((r) => (answerEmails = r)));
    accountStore.setState({ isInitializing: false, user: null });
    const user = userEvent.setup();
    render(<App />);
    await user.type(screen.getByLabelText('Email adresiniz'), 'ayse@hastane.test');
    await user.type(screen.getByLabelText('Parolanız'), 'gizli-');
    // No address known: the form would put the cursor in the address field, but somebody is typing elsewhere.
    await act(async () => answerEmails([]));
    act(() => accountStore.setState({ isInitializing: true }));
    act(() => accountStore.setState({ isInitializing: false }));
    await act(async () => answerEmails([]));
    expect(document.activeElement).toBe(screen.getByLabelText('Parolanız'));
    await user.keyboard('parola-1');
    expect((screen.getByLabelText('Email adresiniz') as HTMLInputElement).value).toBe('ayse@hastane.test');
    expect((screen.getByLabelText('Parolanız') as HTMLInputElement).value).toBe('gizli-parola-1');
  });
});

describe('signing in as a user the program refuses', () => {
  // The service signs in a user whose id Windows reads as a device: the program keeps nothing under it.
  const REFUSED: CloudUser = { ...USER, id: 'NUL', email: 'nur@hastane.test' };
  const tokens = {
    accessToken: 'at-1',
    refreshToken: 'rt-1',
    accessExpiresAt: new Date(Date.now() + 3_600_000).toISOString(),
    refreshExpiresAt: new Date(Date.now() + 48 * 3_600_000).toISOString(),
  };

  it.each([true, false])("remembered %s: the refusal's own words and a way on, nothing kept", async (remember) => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string) =>
        url.endsWith('/auth/login')
          ? new Response(JSON.stringify({ user: REFUSED, tokens }), { status: 200 })
          : new Response(JSON.stringify({ code: 'NOT_FOUND', message: 'yok' }), { status: 404 }),
      ),
    );
    setCloudBaseUrl('https://cloud.test');
    host.fail('cloud_save_tokens', { kind: 'refusedId', message: 'Geçersiz kimlik: NUL' });
    host.answer('set_current_user', (args: { userId: string | null }) => {
      if (args.userId !== null) throw 'Geçersiz kimlik: NUL';
      return null;
    });
    accountStore.setState({ isInitializing: false, user: null });
    startUserScope();
    const user = userEvent.setup();
    render(<App />);
    await user.type(screen.getByLabelText('Email adresiniz'), REFUSED.email);
    await user.type(screen.getByLabelText('Parolanız'), 'gizli-parola-1');
    if (!remember) await user.click(screen.getByText('Beni hatırla'));
    await user.click(screen.getByRole('button', { name: 'Giriş Yap' }));

    expect((await screen.findByRole('alert')).textContent).toBe('Geçersiz kimlik: NUL');
    expect(screen.getByRole('heading', { name: 'Hesabınızın verileri açılamadı' })).toBeTruthy();
    expect(screen.queryByText('Bilinmeyen hata.')).toBeNull();
    expect(host.callsOf('cloud_save_tokens')).toHaveLength(remember ? 1 : 0);
    expect(host.callsOf('cloud_remember_last_user')).toEqual([]);
    expect(host.callsOf('cloud_save_profile')).toEqual([]);

    await user.click(screen.getByRole('button', { name: 'Çıkış yap' }));
    await screen.findByRole('button', { name: 'Giriş Yap' });
    expect(accountStore.getState()).toMatchObject({ user: null, error: null });
  });
});

describe('the frame', () => {
  it('keeps a running tool mounted while other screens show, and destroys it on sign-out', async () => {
    let mounts = 0;
    function Tracker() {
      const [count, setCount] = useState(0);
      useState(() => mounts++);
      return <button onClick={() => setCount(count + 1)}>sayaç {count}</button>;
    }
    screenRegistry['consultation-alarm'] = Tracker;
    showUser(USER);
    const user = userEvent.setup();
    render(<App />);
    await user.click(screen.getByRole('button', { name: 'Konsültasyon Bildirimi' }));
    await user.click(screen.getByRole('button', { name: 'sayaç 0' }));
    await user.click(screen.getByRole('button', { name: 'Anasayfa' }));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Anasayfa');
    await user.click(screen.getByRole('button', { name: 'Konsültasyon Bildirimi' }));
    expect(screen.getByRole('button', { name: 'sayaç 1' })).toBeTruthy();
    expect(mounts).toBe(1);
    act(() => accountStore.setState({ user: null }));
    expect(screen.queryByText(/sayaç/)).toBeNull();
  });

  it('a screen of a tool that becomes hidden gives way to home', async () => {
    showUser(USER);
    render(<App />);
    act(() => navigate('automations'));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Vizitler');
    act(() => accountStore.setState({ hiddenBuiltinIds: ['hematoloji-vizit'] }));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Vizitler');
    act(() => accountStore.setState({ hiddenBuiltinIds: ['automations'] }));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Anasayfa');
    expect(screen.queryByRole('button', { name: 'Vizitler' })).toBeNull();
  });

  it('"Ayarlar" while an update is available opens the settings on the update tab, once', () => {
    navigate('settings');
    expect(takeSettingsTab()).toBeNull();
    updaterStatus.setState({ available: { version: '0.9.0' } });
    navigate('settings');
    expect(takeSettingsTab()).toBe('update');
    expect(takeSettingsTab()).toBeNull();
  });

  it("draws the avatar's letter in Turkish upper case", () => {
    showUser({ ...USER, firstName: 'ilker' });
    render(<App />);
    expect(screen.getByRole('button', { name: 'ilker' }).textContent).toBe('İilker');
  });

  it.each<[Partial<HbysStatus>, string]>([
    [{ state: 'disconnected' }, 'HBYS: Bağlı değil'],
    [{ state: 'connecting' }, 'HBYS: Bağlanıyor…'],
    [{ state: 'failed', error: 'HBYS sunucusuna ulaşılamıyor' }, 'HBYS: Giriş başarısız'],
    [{ state: 'connected', label: 'HBYS — Otomatik' }, 'HBYS — Otomatik'],
    [{ state: 'connected', label: null }, 'HBYS: Bağlı'],
  ])('the status bar names the HBYS session %o as "%s"', (status, text) => {
    showUser(USER);
    render(<App />);
    act(() => hbysStatus.setState(status));
    expect(within(screen.getByRole('contentinfo', { name: 'Durum çubuğu' })).getByText(text)).toBeTruthy();
  });

  it('"Hesap Değiştir" signs out at once; "Çıkış Yap" asks and does nothing when declined', async () => {
    showUser(USER);
    const user = userEvent.setup();
    render(<App />);
    const menuButton = screen.getByRole('button', { name: 'ayşe' });
    expect(menuButton.textContent).toContain('A'); // the avatar's letter in Turkish upper case
    await user.click(menuButton);
    expect(screen.getByText('Ayşe Demir'.replace('A', 'a'))).toBeTruthy();
    await user.click(screen.getByRole('menuitem', { name: 'Çıkış Yap' }));
    const question = screen.getByRole('dialog', { name: 'Helvo hesabınızdan çıkış yapmak istediğinize emin misiniz?' });
    await user.click(screen.getByRole('button', { name: 'Vazgeç' }));
    expect(question.isConnected).toBe(false);
    expect(accountStore.getState().user).toEqual(USER);

    await user.click(screen.getByRole('button', { name: 'ayşe' }));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    act(() => navigate('help'));
    await user.click(screen.getByRole('button', { name: 'ayşe' }));
    await user.click(screen.getByRole('menuitem', { name: 'Hesap Değiştir' }));
    await screen.findByRole('button', { name: 'Giriş Yap' });
    expect(accountStore.getState().user).toBeNull();
    // The next user starts on home, not on the screen the previous one left open.
    act(() => showUser({ ...USER, id: 'u2', firstName: 'Zeynep' }));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Anasayfa');
  });

  it('the status bar shows the consultation summary in Turkish lower case', () => {
    showUser(USER);
    render(<App />);
    act(() => consultationStatus.setState({ active: true, summaryText: 'Bağlantı yok', connected: false }));
    const bar = screen.getByRole('contentinfo', { name: 'Durum çubuğu' });
    expect(within(bar).getByText('◎ Konsültasyon: bağlantı yok')).toBeTruthy();
  });
});
