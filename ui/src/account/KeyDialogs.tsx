// The two dialogs that stop the key set-up: restoring the key from the cloud backup on a new device, and a key
// that cannot be used safely right now. Neither can be dismissed; each ends in a choice.

import { useState, type FormEvent } from 'react';
import { cloudRequest } from '../cloud/client';
import { invokeCommand } from '../core/invokeCommand';
import { useStore } from '../core/store';
import { ModalDialog } from '../frame/ModalDialog';
import { chooseNewKey, keySetupStore, retryKeySetup, type BlockReason } from './keySetup';

export const BLOCKED_TEXTS: Record<BlockReason, { title: string; text: string }> = {
  offline: {
    title: 'Anahtar durumu doğrulanamadı',
    text: 'Bu cihazda şifreleme anahtarınız bulunamadı ve buluttaki yedek durumunuz şu an doğrulanamıyor (çevrimdışı olabilirsiniz). Verilerinizin güvenliği için yeni bir anahtar ÜRETİLMEDİ — aksi halde önceki şifreli verileriniz okunamaz hale gelebilirdi. Lütfen internet bağlantınızı kontrol edip tekrar deneyin.',
  },
  keyring: {
    title: 'Sistem anahtar deposuna erişilemiyor',
    text: 'İşletim sisteminin anahtar deposu (Anahtar Zinciri / gnome-keyring / Kimlik Bilgisi Yöneticisi) şu an kilitli ya da erişilemez durumda. Anahtarınız okunamadığı için işlem güvenli şekilde durduruldu (yeni anahtar üretilmedi). Anahtar deposunu açıp tekrar deneyin.',
  },
  corrupt: {
    title: 'Anahtar girişi bozuk',
    text: 'Cihazınızdaki anahtar girişi bozuk görünüyor. Verilerinizin güvenliği için otomatik onarım yapılmadı ve yeni anahtar üretilmedi. Lütfen destek alın — manuel onarım gerekebilir.',
  },
};

// What a failed restore tells the user: a failed decryption means the password was wrong.
export function restoreFailureText(message: string): string {
  return /cipher|tag|authenticate|decrypt/i.test(message)
    ? 'Parola hatalı. Yedeğiniz yalnız doğru Helvo hesabı parolanızla açılır.'
    : `Geri yükleme başarısız: ${message}`;
}

function messageOf(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (typeof err === 'string') return err;
  if (err && typeof err === 'object' && 'message' in err) return String((err as { message: unknown }).message);
  return String(err);
}

const noop = () => undefined;

export const reloadPage = { run: () => window.location.reload() };

export function KeyDialogs() {
  const restoreFor = useStore(keySetupStore, (s) => s.restoreFor);
  const blocked = useStore(keySetupStore, (s) => s.blocked);
  if (restoreFor) return <RestoreDialog key={restoreFor} userId={restoreFor} />;
  if (blocked) {
    const t = BLOCKED_TEXTS[blocked.reason];
    return (
      <ModalDialog
        open
        onClose={noop}
        title={t.title}
        size="md"
        closeOnEscape={false}
        closeOnOutsideClick={false}
        footer={
          <button type="button" className="btn btn-primary" onClick={retryKeySetup}>
            Tekrar Dene
          </button>
        }
      >
        <p className="key-dialog-text">{t.text}</p>
      </ModalDialog>
    );
  }
  return null;
}

function RestoreDialog({ userId }: { userId: string }) {
  const [password, setPassword] = useState('');
  const [pending, setPending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [forgot, setForgot] = useState(false);

  const restore = async (e?: FormEvent) => {
    e?.preventDefault();
    if (pending || !password) return;
    setPending(true);
    setError(null);
    try {
      const backup = await cloudRequest<{ blob: string; kdfParams: unknown }>('me.keyBackup.get');
      await invokeCommand('crypto_restore_key_backup', {
        userId,
        password,
        blob: backup.blob,
        kdfParams: backup.kdfParams,
      });
      reloadPage.run();
    } catch (err) {
      setError(restoreFailureText(messageOf(err)));
      setPending(false);
    }
  };

  const footer = forgot ? (
    <>
      <button type="button" className="btn btn-quiet" onClick={() => setForgot(false)}>
        Geri dön
      </button>
      <button type="button" className="btn btn-danger" onClick={() => chooseNewKey(userId)}>
        Yeni anahtar oluştur
      </button>
    </>
  ) : (
    <>
      <button type="button" className="btn btn-quiet" onClick={() => setForgot(true)}>
        Parolamı hatırlamıyorum
      </button>
      <button type="submit" form="key-restore-form" className="btn btn-primary" disabled={pending || !password}>
        {pending ? 'Geri yükleniyor…' : 'Geri Yükle'}
      </button>
    </>
  );

  return (
    <ModalDialog
      open
      onClose={noop}
      title="Anahtarınızı geri yükleyin"
      size="md"
      closeOnEscape={false}
      closeOnOutsideClick={false}
      footer={footer}
    >
      {forgot ? (
        <div className="key-warning" role="alert">
          <p>
            Parolanız olmadan buluttaki yedeğiniz açılamaz. Yeni bir anahtar oluşturursanız bu cihazdaki eski şifreli
            verileriniz kalıcı olarak okunamaz.
          </p>
          <p>Yine de yeni bir anahtar oluşturmak istediğinize emin misiniz?</p>
        </div>
      ) : (
        <form id="key-restore-form" className="account-form" onSubmit={restore} noValidate>
          <p className="key-dialog-text">
            Bu cihazda şifreleme anahtarınız bulunamadı (yeni cihaz veya sistem sıfırlaması). Bulutta yedeğiniz var.{' '}
            <strong>Helvo hesabı parolanızı</strong> girin — anahtarınız geri yüklensin ve verileriniz tekrar açılsın.
          </p>
          <label className="field">
            <span className="visually-hidden">Helvo hesabı parolanız</span>
            <input
              type="password"
              autoComplete="current-password"
              placeholder="Helvo hesabı parolanız"
              aria-label="Helvo hesabı parolanız"
              value={password}
              onChange={(e) => {
                setPassword(e.target.value);
                setError(null);
              }}
            />
          </label>
          {error && (
            <p className="form-error" role="alert">
              {error}
            </p>
          )}
        </form>
      )}
    </ModalDialog>
  );
}
