// The help screen's topics: a title, a subtitle and a body of paragraphs, tinted notes and bulleted lists.

export type HelpBlock =
  | { kind: 'p'; text: string }
  | { kind: 'note'; tone: 'info' | 'warn'; text: string }
  | { kind: 'list'; items: string[] };

export interface HelpTopic {
  id: string;
  title: string;
  subtitle: string;
  body: HelpBlock[];
}

export const helpTopics: HelpTopic[] = [
  {
    id: 'about',
    title: 'Uygulamaya dair',
    subtitle: 'Helvo ne yapar, ne yapmaz',
    body: [
      {
        kind: 'p',
        text: 'Helvo, hekimin günlük işlerini (vizit raporları, doktor notları, konsültasyon takibi) hızlandırmak için tasarlanmış yerel bir masaüstü uygulamasıdır.',
      },
      {
        kind: 'note',
        tone: 'warn',
        text: 'Helvo tedavi veya klinik karar üretmez; yardımcı bir araçtır. Klinik kararlar her zaman hekime aittir.',
      },
      { kind: 'p', text: 'Uygulama geliştirme aşamasındadır (Beta); geri bildirimleriniz yön verir.' },
      {
        kind: 'list',
        items: [
          'Anasayfa: durum özeti, son çalıştırmalar ve hızlı başlat',
          'Kütüphane: kurulabilecek otomasyonlar ve araçlar',
          'İş Akışları: Vizitler, Konsültasyon Bildirimi ve size özel iş akışları',
          'Yardım ve Ayarlar: menünün en altında',
        ],
      },
    ],
  },
  {
    id: 'account',
    title: 'Hesap ve hesap güvenliği',
    subtitle: 'Helvo hesabı, davet kodu, parola',
    body: [
      {
        kind: 'p',
        text: 'Helvo hesabınız ile HBYS hesabınız birbirinden ayrıdır: Helvo hesabı bu uygulamaya girişinizi, HBYS hesabı hastane sistemine erişiminizi sağlar.',
      },
      {
        kind: 'p',
        text: 'Kayıt sırasında size verilen davet kodunu kullanabilirsiniz; kod kurumunuza göre araçlarınızı açar.',
      },
      {
        kind: 'note',
        tone: 'info',
        text: 'Parolanız sunucuda yalnızca tek yönlü özet olarak saklanır; iletişim bilgileriniz yalnızca hesabınızla ilgili bildirimler için kullanılır.',
      },
    ],
  },
  {
    id: 'hbys',
    title: 'HBYS yetkilendirmesi',
    subtitle: 'Hastane sistemine giriş',
    body: [
      {
        kind: 'p',
        text: "HBYS'ye girişi siz yaparsınız: açılan küçük pencerede kullanıcı adınızı ve parolanızı elle girersiniz; Helvo oturumu bu pencereden devralır.",
      },
      {
        kind: 'note',
        tone: 'info',
        text: 'Otomatik girişi açarsanız HBYS parolanız işletim sisteminin kimlik bilgisi deposunda, kullanıcıya özel saklanır ve hiçbir zaman sunucuya gönderilmez.',
      },
    ],
  },
  {
    id: 'data',
    title: 'Hasta verileri ve güvenlik',
    subtitle: 'Veriler nerede, nasıl korunur',
    body: [
      { kind: 'p', text: 'Hasta verileri yalnızca bu bilgisayarda tutulur, sunucuya gönderilmez.' },
      {
        kind: 'p',
        text: 'Veriler AES-256-GCM ile, yalnızca sizin Helvo hesabınızın açabildiği bir anahtarla şifrelenir.',
      },
      {
        kind: 'note',
        tone: 'warn',
        text: 'Dışa aktardığınız dosyalar (HTML rapor, not yedeği) şifresizdir; bu dosyaların korunması sizin sorumluluğunuzdadır.',
      },
    ],
  },
  {
    id: 'automations',
    title: 'Otomasyonlar',
    subtitle: 'Vizit raporları ve kart ayarları',
    body: [
      {
        kind: 'p',
        text: "Otomasyonlar HBYS'deki servis hastalarınızın bilgilerini sizin yerinize toplar ve lab, vital ve notlarla tek bir raporda birleştirir.",
      },
      { kind: 'list', items: ['Hematoloji vizit raporu', 'Yoğun Bakım vizit raporu'] },
      {
        kind: 'p',
        text: 'Birden fazla servise bakıyorsanız raporlar birim bazında ayrılır. Her otomasyon kartının kendi ayarları vardır (dişli simgesi).',
      },
    ],
  },
  {
    id: 'desktop',
    title: 'Masaüstü uygulamasında otomasyon',
    subtitle: 'Hastane sisteminin masaüstü uygulamasını süren iş akışları',
    body: [
      {
        kind: 'p',
        text: 'Bu iş akışları yalnızca paketin izin verdiği düğmelere basar; silme, kaydetme veya onaylama gibi adlar taşıyan düğmelere asla basmaz.',
      },
      {
        kind: 'note',
        tone: 'warn',
        text: 'Sürüşü anında durdurmak için Ctrl+Alt+Shift+S tuşlarına basın; iptal düğmesi de aynı şeyi yapar.',
      },
    ],
  },
  {
    id: 'reports',
    title: 'Raporlar',
    subtitle: 'Hasta bazlı görünüm, doktor notu, dışa aktarma',
    body: [
      { kind: 'p', text: 'Rapor penceresi hastaları tek tek gösterir; soldaki listeden hastayı seçersiniz.' },
      { kind: 'p', text: 'Her hasta için kalıcı bir doktor notu tutulur ve otomatik kaydedilir.' },
      {
        kind: 'list',
        items: [
          'Raporu HTML olarak dışa aktarabilirsiniz',
          'İsterseniz notlarınızın yedeğini ayrı bir dosya olarak da alabilirsiniz',
        ],
      },
    ],
  },
];
