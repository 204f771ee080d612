// The data-protection notice: shown once to each user after sign-in, and from the registration form.

import { ModalDialog } from '../frame/ModalDialog';

export function KvkkNoticeDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  return (
    <ModalDialog
      open={open}
      onClose={onClose}
      title="KVKK Aydınlatma Metni"
      size="lg"
      footer={
        <button type="button" className="btn btn-primary" onClick={onClose}>
          Anladım
        </button>
      }
    >
      <div className="kvkk-text">
        <p>
          Bu metin, 6698 sayılı Kişisel Verilerin Korunması Kanunu ("KVKK") kapsamında, Helvo hesabınız ve uygulamanın
          kullanımı sırasında işlenen kişisel verileriniz hakkında sizi bilgilendirmek için hazırlanmıştır.
        </p>
        <h3>1. Veri sorumlusu</h3>
        <p>Kişisel verileriniz, Helvo hizmetini sunan ekip tarafından veri sorumlusu sıfatıyla işlenir.</p>
        <h3>2. İşlenen kişisel verileriniz</h3>
        <p>
          Ad, soyad, e-posta adresi, telefon numarası, seçtiğiniz kurum ve birim, hesap ve oturum bilgileri ile
          araçların ne zaman ve ne kadar kullanıldığını gösteren kullanım kayıtları.
        </p>
        <h3>3. Hasta verileri sunucuya gönderilmez</h3>
        <p>
          Hasta verileri yalnızca cihazınızda, size ait anahtarla şifrelenmiş olarak saklanır. Sunucuya hasta verisi
          gönderilmez; buluta yalnızca parolanızla şifrelenmiş anahtar yedeğiniz gider.
        </p>
        <h3>4. İşleme amaçları ve hukuki sebebi</h3>
        <p>
          Hesabınızın oluşturulması ve yönetilmesi, hizmetin sunulması, güvenliğin sağlanması ve hizmetin
          iyileştirilmesi amaçlarıyla; sözleşmenin kurulması ve ifası ile meşru menfaat hukuki sebeplerine dayanılarak.
        </p>
        <h3>5. Verilerin aktarımı</h3>
        <p>
          Verileriniz, hizmetin barındırıldığı altyapı sağlayıcıları dışında üçüncü kişilerle paylaşılmaz; yasal bir
          zorunluluk olduğunda yetkili kurumlara aktarılabilir.
        </p>
        <h3>6. Toplama yöntemi</h3>
        <p>Verileriniz, kayıt formu ve uygulamanın kullanımı sırasında elektronik ortamda toplanır.</p>
        <h3>7. Saklama süresi</h3>
        <p>
          Hesap bilgileriniz hesabınız açık kaldığı sürece saklanır. Araç çalıştırma kayıtları en fazla 180 gün, günlük
          kullanım özetleri en fazla 13 ay tutulur.
        </p>
        <h3>8. Haklarınız (KVKK md. 11)</h3>
        <p>
          Verilerinizin işlenip işlenmediğini öğrenme, bilgi isteme, düzeltilmesini ya da silinmesini isteme,
          aktarıldığı kişileri bilme ve zarara uğramanız hâlinde giderilmesini talep etme haklarına sahipsiniz.
        </p>
        <p className="muted">Bu metin zaman zaman güncellenebilir; güncel sürüm uygulamada gösterilir.</p>
      </div>
    </ModalDialog>
  );
}
