import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { accountStore, resetAccountForTests } from '../account/accountStore';
import { resetUserScopeForTests, serveUserForTests } from '../account/userScope';
import { installMockHost, type MockHost } from '../host/mock';
import { engineStore } from '../startup/engine';
import { HbysAuthDialog, TEXT_NO_ADDRESS } from './HbysAuthDialog';
import { frameStatus } from './install';
import {
  addCandidate,
  connectDisabled,
  connectLabel,
  moveCandidate,
  nightDutyStore,
  resetNightDutyForTests,
  startNightDuty,
  type ConnectInput,
} from './nightDuty';
import { NightDutyDialog, TEXT_PASSWORD_NEEDED, TEXT_SELECT_FIRST } from './NightDutyDialog';
import { hbysSessionStore, resetHbysSessionForTests } from './sessionStore';

let host: MockHost;
const USER = { id: 'u1', email: 'ayse@hastane.test', firstName: 'Ayşe', lastName: 'Demir' };

beforeEach(async () => {
  localStorage.clear();
  host = installMockHost();
  resetHbysSessionForTests();
  resetAccountForTests();
  nightDutyStore.setState({ enabled: false });
  engineStore.setState({ sidecarReady: false });
  await hbysSessionStore.init();
  await host.bridge.ready();
});
afterEach(() => {
  cleanup();
  resetNightDutyForTests();
  vi.restoreAllMocks();
});

const connectedEvent = () =>
  act(() => host.fire('sidecar:session_status', { accountId: 'manual-session', state: 'connected', message: '' }));

describe('candidate doctors', () => {
  it.each([
    ['a new name, trimmed', ['Dr. A'], '  Dr. B ', ['Dr. A', 'Dr. B']],
    ['an empty name', ['Dr. A'], '   ', ['Dr. A']],
    ['dotted i against dotted capital İ', ['Dr. İlker'], 'dr. ilker', ['Dr. İlker']],
    ['dotless ı against capital I', ['IŞIK'], 'ışık', ['IŞIK']],
    ['i and I are different letters in Turkish', ['Işık'], 'işık', ['Işık', 'işık']],
  ])('%s', (_n, list, typed, want) => {
    expect(addCandidate(list, typed)).toEqual(want);
  });

  it.each([
    [0, 1, ['b', 'a', 'c']],
    [2, -1, ['a', 'c', 'b']],
    [0, -1, ['a', 'b', 'c']],
    [2, 1, ['a', 'b', 'c']],
  ] as const)('moving entry %i by %i', (index, by, want) => {
    expect(moveCandidate(['a', 'b', 'c'], index, by)).toEqual(want);
  });
});

describe('"Şimdi Bağlan"', () => {
  const ready: ConnectInput = {
    connected: false,
    awaitingUser: false,
    connecting: false,
    sidecarReady: true,
    selected: true,
    passwordTyped: false,
    savedPassword: true,
  };
  it.each<[string, Partial<ConnectInput>, string, boolean]>([
    ['ready with a saved password', {}, 'Şimdi Bağlan', false],
    ['ready with a typed password', { savedPassword: false, passwordTyped: true }, 'Şimdi Bağlan', false],
    ['no password at all', { savedPassword: false }, 'Şimdi Bağlan', true],
    ['nothing selected', { selected: false }, 'Şimdi Bağlan', true],
    ['engine not ready', { sidecarReady: false }, 'Engine bekleniyor...', true],
    ['connecting', { connecting: true }, 'Bağlanılıyor...', true],
    ['awaiting the user, otherwise free', { awaitingUser: true }, 'Giriş bekleniyor...', false],
    ['awaiting the user while connecting', { awaitingUser: true, connecting: true }, 'Giriş bekleniyor...', true],
    [
      'connected wins every label',
      { connected: true, awaitingUser: true, connecting: true, sidecarReady: false },
      'Oturum aktif',
      true,
    ],
  ])('%s', (_n, patch, label, disabled) => {
    const input = { ...ready, ...patch };
    expect(connectLabel(input)).toBe(label);
    expect(connectDisabled(input)).toBe(disabled);
  });
});

describe('night duty at start-up', () => {
  beforeEach(() => {
    resetNightDutyForTests();
    resetUserScopeForTests();
    host.answer('consultation_set_night_duty', null);
    host.answer('hbys_check_reachable', false);
  });

  it('sends the flag at load and on each change, and is kept under its key', async () => {
    startNightDuty();
    act(() => nightDutyStore.setState({ enabled: true }));
    expect(host.callsOf('consultation_set_night_duty')).toEqual([{ enabled: false }, { enabled: true }]);
    expect(JSON.parse(localStorage.getItem('helvo.night-duty')!)).toEqual({ state: { enabled: true }, version: 0 });
  });

  it('a failed keep-awake call is only a console warning', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    host.fail('consultation_set_night_duty', 'x');
    startNightDuty();
    await waitFor(() => expect(warn).toHaveBeenCalledWith("[night-duty] uyku engelleme durumu backend'e yazılamadı"));
  });

  it('tries the login once all three hold, whichever comes last', async () => {
    startNightDuty();
    const tries = () => host.callsOf('hbys_check_reachable').length;
    act(() => engineStore.setState({ sidecarReady: true }));
    act(() => nightDutyStore.setState({ enabled: true }));
    await Promise.resolve();
    expect(tries()).toBe(0);
    // signed in counts once the program serves the user (the previous user's session ended)
    act(() => accountStore.setState({ isInitializing: false, user: USER }));
    await Promise.resolve();
    expect(tries()).toBe(0);
    act(() => serveUserForTests(USER.id));
    await waitFor(() => expect(tries()).toBe(1));
    // switching off neither logs in nor closes the session
    act(() => nightDutyStore.setState({ enabled: false }));
    await Promise.resolve();
    expect(tries()).toBe(1);
    expect(host.callsOf('auth_logout')).toEqual([]);
  });
});

describe('HbysAuthDialog', () => {
  it('with no address shows the message and stays open; Escape does not close it', async () => {
    host.answer('config_get', { url: '   ' });
    const onClose = vi.fn();
    render(<HbysAuthDialog sidecarReady onClose={onClose} />);
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Tarayıcıyı Aç' }));
    expect(await screen.findByText(TEXT_NO_ADDRESS)).toBeTruthy();
    await user.keyboard('{Escape}');
    expect(onClose).not.toHaveBeenCalled();
    expect(host.callsOf('auth_attach_target')).toEqual([]);
  });

  it('opens the companion, attaches with the success selector, and closes the companion when the engine answers', async () => {
    host.answer('config_get', { url: ' http://hbys.test/ ' });
    let answer!: (v: unknown) => void;
    host.answer('auth_attach_target', () => new Promise((r) => (answer = r)));
    const onClose = vi.fn();
    render(<HbysAuthDialog sidecarReady onClose={onClose} />);
    await userEvent.setup().click(screen.getByRole('button', { name: 'Tarayıcıyı Aç' }));
    await waitFor(() => expect(host.callsOf('auth_attach_target')).toHaveLength(1));
    expect(onClose).toHaveBeenCalled();
    expect(host.callsOf('auth_attach_target')[0]).toEqual({
      accountId: 'manual-session',
      url: 'http://hbys.test/',
      successSelector: '.ux-desktop-shortcut',
    });
    expect(host.windows.has('auth-panel-manual-session')).toBe(true);
    answer({ success: false, error: 'x', code: null });
    await waitFor(() => expect(host.windows.has('auth-panel-manual-session')).toBe(false));
  });

  it('waits for the engine, and offers only "Bağlantıyı Kes" while connected', async () => {
    host.answer('auth_logout', { closed: true });
    render(<HbysAuthDialog sidecarReady={false} onClose={() => undefined} />);
    expect((screen.getByRole('button', { name: 'Engine bekleniyor...' }) as HTMLButtonElement).disabled).toBe(true);
    connectedEvent();
    expect(screen.getByText('Oturum aktif')).toBeTruthy();
    await userEvent.setup().click(screen.getByRole('button', { name: 'Bağlantıyı Kes' }));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Engine bekleniyor...' })).toBeTruthy());
  });
});

describe('NightDutyDialog', () => {
  const SAVED = [
    {
      username: 'dr.ayse',
      birimAdi: 'Kardiyoloji',
      candidateDoctors: ['Dr. A', 'Dr. B', 'Dr. C'],
      organizasyonId: 7,
      ownerUserId: 'u1',
      hasSavedPassword: true,
    },
    {
      username: 'dr.can',
      birimAdi: '',
      candidateDoctors: [],
      organizasyonId: 2,
      ownerUserId: 'u1',
      hasSavedPassword: false,
    },
  ];
  beforeEach(() => {
    accountStore.setState({ isInitializing: false, user: USER });
    host.answer('hbys_accounts_list', SAVED);
    host.answer('hbys_accounts_save', null);
    host.answer('auth_attach', { success: true, error: null, code: null });
  });

  const open = async () => {
    const user = userEvent.setup();
    render(<NightDutyDialog sidecarReady onClose={() => undefined} />);
    await screen.findByText('dr.ayse');
    return user;
  };

  it('says so while the program cannot keep the computer awake, and stops saying it once that is over', async () => {
    host.answer('consultation_set_night_duty', null);
    startNightDuty();
    await host.bridge.ready();
    nightDutyStore.setState({ enabled: true });
    await open();
    const warning = /^Bilgisayarın uykuya geçmesi engellenemedi/;
    expect(screen.queryByText(warning)).toBeNull();
    act(() => host.fire('consultation:keep_awake', { active: false, error: 'login1 yanıt vermedi' }));
    expect(screen.getByText(warning).closest('[role="status"]')!.getAttribute('title')).toBe('login1 yanıt vermedi');
    act(() => host.fire('consultation:keep_awake', { active: true, error: null }));
    expect(screen.queryByText(warning)).toBeNull();
  });

  it('lists the accounts with their doctors and key marks', async () => {
    await open();
    const row = screen.getByTitle('Kullanıcı: dr.ayse · Aday: · Dr. A +2');
    expect(row.textContent).toContain('· Dr. A +2');
    expect(screen.getAllByTitle("Şifre keychain'de")).toHaveLength(1);
    expect(screen.getByTitle('Kullanıcı: dr.can')).toBeTruthy();
  });

  it('updates an account with password null, keeping its unit and organisation', async () => {
    const user = await open();
    await user.click(screen.getByTitle(/Kullanıcı: dr.ayse/));
    expect((screen.getByPlaceholderText('HBYS kullanıcı adı') as HTMLInputElement).readOnly).toBe(true);
    expect(screen.getByPlaceholderText('Kayıtlı — değiştirmek için yazın')).toBeTruthy();
    await user.type(screen.getByLabelText('Aday doktor'), 'dr. ç{Enter}');
    await user.click(screen.getByRole('button', { name: 'Güncelle' }));
    await waitFor(() => expect(host.callsOf('hbys_accounts_save')).toHaveLength(1));
    expect(host.callsOf('hbys_accounts_save')[0]).toEqual({
      account: {
        username: 'dr.ayse',
        birimAdi: 'Kardiyoloji',
        candidateDoctors: ['Dr. A', 'Dr. B', 'Dr. C', 'dr. ç'],
        organizasyonId: 7,
        ownerUserId: 'u1',
      },
      password: null,
    });
  });

  it('saves a new account with its password and empties the field', async () => {
    const user = await open();
    await user.type(screen.getByPlaceholderText('HBYS kullanıcı adı'), ' dr.yeni ');
    await user.type(screen.getByPlaceholderText('(otomatik girişte zorunlu)'), 'Gizli 1');
    await user.click(screen.getByRole('button', { name: 'Hesabı Kaydet' }));
    await waitFor(() => expect(host.callsOf('hbys_accounts_save')).toHaveLength(1));
    expect(host.callsOf('hbys_accounts_save')[0]).toEqual({
      account: { username: 'dr.yeni', birimAdi: '', candidateDoctors: [], organizasyonId: 2, ownerUserId: 'u1' },
      password: 'Gizli 1',
    });
    await waitFor(() => expect((screen.getByLabelText('Şifre') as HTMLInputElement).value).toBe(''));
  });

  it('a blank username is refused with its message', async () => {
    const user = await open();
    await user.type(screen.getByPlaceholderText('HBYS kullanıcı adı'), '   ');
    await user.click(screen.getByRole('button', { name: 'Hesabı Kaydet' }));
    expect(await screen.findByText('Kullanıcı adı gerekli')).toBeTruthy();
    expect(host.callsOf('hbys_accounts_save')).toEqual([]);
  });

  it('connects silently with the saved password of the selected account', async () => {
    host.answer('hbys_credentials_for_engine', { username: 'dr.ayse', password: 'kayıtlı' });
    const user = await open();
    expect(screen.getByRole('button', { name: 'Şimdi Bağlan' }).hasAttribute('disabled')).toBe(true);
    await user.click(screen.getByTitle(/Kullanıcı: dr.ayse/));
    await user.click(screen.getByRole('button', { name: 'Şimdi Bağlan' }));
    await waitFor(() => expect(host.callsOf('auth_attach')).toHaveLength(1));
    expect(host.callsOf('auth_attach')[0].silentLogin).toEqual({
      username: 'dr.ayse',
      password: 'kayıtlı',
      candidateDoctors: ['Dr. A', 'Dr. B', 'Dr. C'],
      organizasyonId: 7,
    });
    expect(await screen.findAllByText('Oturum aktif')).not.toHaveLength(0);
  });

  it("does not use another account's saved password", async () => {
    host.answer('hbys_credentials_for_engine', { username: 'dr.can', password: 'başkası' });
    const user = await open();
    await user.click(screen.getByTitle(/Kullanıcı: dr.ayse/));
    await user.click(screen.getByRole('button', { name: 'Şimdi Bağlan' }));
    expect(await screen.findByText(TEXT_PASSWORD_NEEDED)).toBeTruthy();
    expect(host.callsOf('auth_attach')).toEqual([]);
    expect(TEXT_SELECT_FIRST).toBe('Önce bir hesap seçin veya yeni hesap ekleyip kaydedin.');
  });

  it('deletes after the system confirmation and empties the form of the deleted account', async () => {
    const asked: string[] = [];
    host.answer('host:dialog.message', (args: { message: string }) => (asked.push(args.message), true));
    host.answer('hbys_accounts_remove', null);
    const user = await open();
    await user.click(screen.getByTitle(/Kullanıcı: dr.ayse/));
    host.answer('hbys_accounts_list', [SAVED[1]]);
    await user.click(screen.getByRole('button', { name: 'Hesabı sil: dr.ayse' }));
    await waitFor(() => expect(screen.queryByText('dr.ayse')).toBeNull());
    expect(asked).toEqual(['"dr.ayse" hesabı silinsin mi? Kayıtlı şifre de silinir.']);
    expect(host.callsOf('hbys_accounts_remove')).toEqual([{ username: 'dr.ayse' }]);
    expect(screen.getByText('Yeni Hesap')).toBeTruthy();
  });

  it('the switch flips night duty', async () => {
    const user = await open();
    await user.click(screen.getByRole('switch', { name: 'Nöbet modu' }));
    expect(nightDutyStore.getState().enabled).toBe(true);
  });
});

describe("the frame's view of the session", () => {
  it.each([
    ['nothing yet', {}, { state: 'needsAuth', error: null, currentAccount: null }],
    ['a failure', { hbysError: 'E' }, { state: 'failed', error: 'E' }],
    ['connecting', { hbysConnecting: true }, { state: 'connecting' }],
    [
      'connected',
      {
        currentAccount: { id: 'manual-session', isManual: true as const },
        sessionStates: {
          'manual-session': { accountId: 'manual-session', state: 'connected', message: 'Otomatik giriş başarılı' },
        },
      },
      { state: 'connected', label: 'HBYS — Otomatik', currentAccount: 'manual-session' },
    ],
  ])('%s', (_n, patch, want) => {
    expect(frameStatus({ ...hbysSessionStore.getState(), ...patch })).toMatchObject(want);
  });
});
