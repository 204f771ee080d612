// The HBYS session's pure rules: the Turkish text of a login failure and the summary the header, the status bar
// and the home screen show.

export type SessionState =
  'connecting' | 'logging_in' | 'awaiting_user_login' | 'connected' | 'error' | 'disconnected' | (string & {});

export interface SessionStatus {
  accountId: string;
  state: SessionState;
  message: string;
}

export const MANUAL_SESSION = 'manual-session';

export const HBYS_ERROR_TEXTS: Readonly<Record<string, string>> = {
  AUTH_INVALID_CREDENTIALS: 'Kullanıcı adı veya şifre hatalı. Hesap bilgilerini güncelleyin.',
  AUTH_CAPTCHA_REQUIRED: 'HBYS doğrulama kodu istedi. Tarayıcıdan girişi tamamlayın.',
  AUTH_ACCOUNT_LOCKED: 'HBYS hesabınız kilitlenmiş görünüyor. Yöneticinizden çözmesini isteyin.',
  AUTH_DOCTOR_NOT_FOUND:
    'Doktor seçim ekranı geldi ama aday doktor belirtilmemiş ya da seçilemedi. Hesap ayarlarını kontrol edin.',
  AUTH_ALL_DOCTORS_UNAVAILABLE:
    'Aday doktorların hiçbiri bugün uygun görünmüyor (izinli veya listede yok). Otomatik giriş aday listesini güncelleyin.',
  AUTH_DESKTOP_NOT_LOADED: 'Giriş tamamlandı ama HBYS masaüstü yüklenmedi. Tarayıcıdan elden deneyin.',
  AUTH_NO_PERMISSION: 'Bu işlem için HBYS yetkiniz yok. Yetki ataması yapılması gerekiyor.',
  SILENT_LOGIN_FAILED: 'Otomatik giriş başarısız oldu. Tarayıcıdan elden devam edin.',
  NETWORK_UNREACHABLE: 'HBYS sunucusuna ulaşılamıyor. Yerel ağ bağlantınızı kontrol edin.',
  CONNECTION_LOST: 'HBYS bağlantısı koptu — ağ erişimini kaybettiniz. Ağ gelince otomatik bağlanır.',
  NETWORK_TIMEOUT: 'HBYS yavaş yanıt veriyor. Ağ bağlantınızı kontrol edip tekrar deneyin.',
  PAGE_NAVIGATION_LOST: 'Tarayıcı kapatıldı veya sayfa yüklenirken bağlantı kesildi. Tekrar deneyin.',
  SIDECAR_NOT_READY: 'Engine hazır değil. Lütfen birkaç saniye bekleyip tekrar deneyin.',
};

export const TEXT_ATTACH_FAILED = 'HBYS bağlantısı başarısız oldu.';
export const TEXT_CREDENTIALS_REJECTED =
  'HBYS kimlik bilgileri reddedildi (şifre/kilit). Otomatik giriş için manuel oturum açın veya hesabı güncelleyin.';
export const MESSAGE_LOGIN_OK = 'Giriş başarılı';
export const MESSAGE_AUTO_LOGIN_OK = 'Otomatik giriş başarılı';

const MAX_RAW = 160;

// Raw engine or browser messages that mean a known failure, checked in this order.
const RAW_PATTERNS: ReadonlyArray<[string[], string]> = [
  [['failed to fetch', 'net::err', 'err_cert', 'err_ssl', 'typeerror: failed'], 'NETWORK_UNREACHABLE'],
  [['execution context was destroyed', 'target closed'], 'PAGE_NAVIGATION_LOST'],
  [['timeout', 'timed out'], 'NETWORK_TIMEOUT'],
];

export function hbysErrorText(code?: string | null, message?: string | null): string {
  if (code && Object.hasOwn(HBYS_ERROR_TEXTS, code)) return HBYS_ERROR_TEXTS[code];
  if (!message) return TEXT_ATTACH_FAILED;
  const lower = message.toLowerCase();
  for (const [needles, known] of RAW_PATTERNS) {
    if (needles.some((n) => lower.includes(n))) return HBYS_ERROR_TEXTS[known];
  }
  // Cut by characters, not UTF-16 units, so a Turkish or emoji message is never split inside a character.
  const chars = [...message];
  return chars.length > MAX_RAW ? `${chars.slice(0, MAX_RAW).join('')}...` : message;
}

export interface HbysStatusSummary {
  connected: boolean;
  connecting: boolean;
  error: string | null;
  accountId: string | null;
  mode: 'auto' | 'manual' | null;
  label: string | null;
}

export interface SummaryInput {
  sessionStates: Readonly<Record<string, SessionStatus>>;
  hbysConnecting: boolean;
  hbysError: string | null;
  reauthing: boolean;
}

export function summarize(s: SummaryInput): HbysStatusSummary {
  const entries = Object.entries(s.sessionStates);
  const found = entries.find(([, st]) => st.state === 'connected');
  const connected = found !== undefined;
  const accountId = found ? found[0] : null;
  const mode = found ? (found[1].message.includes('Otomatik') ? 'auto' : 'manual') : null;
  const label = !found
    ? null
    : accountId === MANUAL_SESSION
      ? mode === 'auto'
        ? 'HBYS — Otomatik'
        : 'HBYS — Manuel'
      : accountId;
  const connecting =
    !connected &&
    (s.hbysConnecting ||
      s.reauthing ||
      entries.some(([, st]) => st.state === 'connecting' || st.state === 'logging_in'));
  const error = !connected && !connecting ? s.hbysError : null;
  return { connected, connecting, error, accountId, mode, label };
}
