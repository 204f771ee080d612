// The "Güncelleme" tab, the install confirmation and the progress display; the state is `updaterStore`'s.

import { useEffect, useState } from 'react';
import { useStore } from '../core/store';
import { ModalDialog } from '../frame/ModalDialog';
import { appVersion } from '../host';
import { shortDateTime } from './texts';
import { progressView, updaterStore, type UpdateProgress } from './updater';

export function useAppVersion(): string | null | undefined {
  // undefined while asking, null when the host cannot tell
  const [version, setVersion] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    let live = true;
    appVersion().then(
      (v) => live && setVersion(String(v)),
      () => live && setVersion(null),
    );
    return () => {
      live = false;
    };
  }, []);
  return version;
}

export function UpdateProgressView({ progress }: { progress: UpdateProgress }) {
  const view = progressView(progress);
  return (
    <div className="update-progress" role="status">
      <p>{view.title}</p>
      <div
        className={`update-bar${view.percent === null ? ' moving' : ''}`}
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={view.percent ?? undefined}
      >
        <span style={view.percent === null ? undefined : { width: `${view.percent}%` }} />
      </div>
      <p className="muted">{view.figures}</p>
    </div>
  );
}

export function UpdateTab() {
  const s = useStore(updaterStore, (x) => x);
  const version = useAppVersion();
  const [confirming, setConfirming] = useState(false);
  const offer = s.available;

  return (
    <div className="settings-sections">
      <section className="settings-card" aria-labelledby="sec-update">
        <h3 id="sec-update">Güncelleme</h3>
        <div className="settings-row">
          <div>
            <p>
              Mevcut sürüm: <strong>{version ? `v${version}` : version === null ? '—' : ''}</strong>
            </p>
            <p className="hint">Son kontrol: {shortDateTime(s.lastCheckedAt) ?? 'henüz kontrol edilmedi'}</p>
          </div>
          <button
            type="button"
            className="btn btn-quiet"
            disabled={s.checking || s.installing}
            onClick={() => void updaterStore.check()}
          >
            {s.checking ? 'Kontrol ediliyor...' : 'Şimdi kontrol et'}
          </button>
        </div>
        {!s.checking && !offer && s.lastCheckedAt && !s.error && (
          <p className="form-ok">En güncel sürümü kullanıyorsunuz.</p>
        )}
        {offer && (
          <div className="update-offer">
            <p>
              <strong>Yeni sürüm mevcut: v{offer.version}</strong>
            </p>
            {offer.body && <pre className="release-notes">{offer.body}</pre>}
            {s.installing ? (
              s.progress && <UpdateProgressView progress={s.progress} />
            ) : (
              <button type="button" className="btn btn-primary" onClick={() => setConfirming(true)}>
                Şimdi Güncelle
              </button>
            )}
          </div>
        )}
        {!offer && s.installing && s.progress && <UpdateProgressView progress={s.progress} />}
        {s.error && <p className="form-error">Hata: {s.error}</p>}
        <p className="hint update-note">
          Güncelleme manuel: kontrol açılışta otomatik çalışır, kurulumu siz başlatırsınız. Açık doktor notları otomatik
          kaydedilir — kurulum sırasında Helvo kapanıp yeniden açılacaktır.
        </p>
      </section>
      <ModalDialog
        open={confirming && offer !== null}
        onClose={() => setConfirming(false)}
        title={`Helvo v${offer?.version ?? ''}'a güncellensin mi?`}
        size="sm"
        footer={
          <>
            <button type="button" className="btn btn-quiet" onClick={() => setConfirming(false)}>
              Vazgeç
            </button>
            <button
              type="button"
              className="btn btn-primary"
              onClick={() => {
                setConfirming(false);
                void updaterStore.install();
              }}
            >
              Şimdi güncelle
            </button>
          </>
        }
      >
        <p>
          Güncelleme indirilecek ve Helvo yeniden başlatılacaktır. Doktor notlarınız otomatik kaydedildi; raporlar ve
          geçmiş çalıştırmalar korunur. Açık otomasyon varsa durdurulur.
        </p>
      </ModalDialog>
    </div>
  );
}
