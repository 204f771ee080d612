// The "Hakkında" tab: the program, this version's highlights, the ways to reach support and the data folder.

import { useEffect, useState } from 'react';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { Logo } from '../frame/Logo';
import { frameSlots } from '../frame/slots';
import { openProblemReport } from '../frame/statusSources';
import { messageDialog } from '../host';
import { useAppVersion } from './UpdateTab';

export const HIGHLIGHTS = [
  'Hematoloji ve yoğun bakım için vizit otomasyonları',
  'Birden fazla servise bakan hekim için birim bazlı raporlama',
  'Her hasta için kalıcı doktor notu — otomatik kayıt',
  'HTML olarak dışa aktarma + notların yedeği',
  'macOS desteği (Apple Silicon)',
];

// A plain alert: the window's message dialog, else the browser's.
function alertText(message: string): void {
  messageDialog({ message, kind: 'error' }).catch(() => window.alert(message));
}

export function AboutTab() {
  const version = useAppVersion();
  const [dataDir, setDataDir] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    invokeCommand<string>('storage_data_dir_path').then(
      (p) => live && setDataDir(typeof p === 'string' ? p : null),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <div className="settings-sections">
      <section className="settings-card about-head">
        <Logo size={48} />
        <div>
          <h3>
            Helvo {version && <span className="muted">v{version}</span>} <span className="beta-mark">Beta</span>
          </h3>
          <p>Hekim için tasarlanmış yerel bir masaüstü uygulaması.</p>
        </div>
      </section>
      <section className="settings-card">
        <p>
          Klinik vizit raporları, doktor notları ve konsültasyon takibi gibi günlük hekim işlerini hızlandırmak üzere
          geliştirildi. Hasta verisi yalnızca yerel bilgisayarda tutulur, sunucuya gönderilmez. Tedavi veya klinik karar
          üretmez — yardımcı bir araçtır.
        </p>
        <p className="hint">Geliştirme aşamasındadır. Geri bildirimleriniz için aşağıdan iletişime geçin.</p>
      </section>
      <section className="settings-card" aria-labelledby="sec-highlights">
        <h3 id="sec-highlights">Bu sürümde öne çıkan</h3>
        <ul className="highlights">
          {HIGHLIGHTS.map((h) => (
            <li key={h}>{h}</li>
          ))}
        </ul>
      </section>
      <section className="settings-card" aria-labelledby="sec-contact">
        <h3 id="sec-contact">İletişim ve destek</h3>
        <p className="hint">
          Sorun yaşadığınızda log dosyalarıyla birlikte rapor gönderebilir veya genel bir geri bildirim iletebilirsiniz.
        </p>
        <div className="form-buttons start">
          <button
            type="button"
            className="btn btn-quiet"
            title="Hata raporu + log dosyaları"
            onClick={() => openProblemReport()}
          >
            ⚠ Sorun bildir
          </button>
          <button
            type="button"
            className="btn btn-quiet"
            title="Genel öneri / geri bildirim"
            onClick={() => frameSlots.openFeedback()}
          >
            ✉ Bize yazın
          </button>
          <button
            type="button"
            className="btn btn-quiet"
            onClick={() =>
              invokeCommand('diagnostic_open_log_dir').catch((err) =>
                alertText(`Log dizini açılamadı: ${errorText(err)}`),
              )
            }
          >
            Log dizinini aç
          </button>
        </div>
      </section>
      <section className="settings-card" aria-labelledby="sec-data">
        <h3 id="sec-data">Veri klasörü</h3>
        <p className="hint">
          Hastalar, raporlar ve notlarınız bu klasörde tutulur. Helvo'yu kaldırıp yeniden kursanız bile bu klasör
          silinmez; istenirse yedek olarak kopyalanabilir.
        </p>
        {dataDir && <code className="data-path">{dataDir}</code>}
        <div className="form-buttons start">
          <button
            type="button"
            className="btn btn-quiet"
            onClick={() =>
              invokeCommand('storage_open_data_dir').catch((err) =>
                alertText(`Veri klasörü açılamadı: ${errorText(err)}`),
              )
            }
          >
            Veri klasörünü aç
          </button>
        </div>
      </section>
    </div>
  );
}
