// The alarm sound catalogue: 25 sounds in three categories, each an MP3 file under ../assets/sounds/<category>/
// that the build emits as /assets/<id>-<hash>.mp3. The page resolves each catalogue path to the built address
// when it loads and fails loudly when a file is missing, so a missing sound shows up at once and not at night.

export type SoundCategory = 'urgent' | 'standard' | 'info';

export const soundCategories: readonly { id: SoundCategory; name: string; description: string }[] = [
  { id: 'urgent', name: 'Acil', description: 'Şiddetli alarm — kritik ya da acil durumlar için.' },
  { id: 'standard', name: 'Standart', description: 'Dikkat çekici orta yoğunluk — saldırgan değil.' },
  { id: 'info', name: 'Bilgilendirme', description: 'Yumuşak bildirim — konsültasyon haberi.' },
];

const table: readonly [string, string, SoundCategory][] = [
  ['klasik-alarm', 'Klasik Alarm', 'urgent'],
  ['uyari-alarmi', 'Uyarı Alarmı', 'urgent'],
  ['kritik-alarm', 'Kritik Alarm', 'urgent'],
  ['ikaz-dudugu', 'İkaz Düdüğü', 'urgent'],
  ['guvenlik-ihlali', 'Güvenlik İhlali', 'urgent'],
  ['sabah-alarmi', 'Sabah Alarmı', 'standard'],
  ['calar-saat', 'Çalar Saat', 'standard'],
  ['dijital-saat', 'Dijital Saat', 'standard'],
  ['saat-dudugu', 'Saat Düdüğü', 'standard'],
  ['alarm-tonu', 'Alarm Tonu', 'standard'],
  ['kisa-klasik-alarm', 'Kısa Klasik Alarm', 'standard'],
  ['uzun-bip', 'Uzun Bip', 'standard'],
  ['atari-bipi', 'Atari Bipi', 'standard'],
  ['acil-ton-dongusu', 'Acil Ton Döngüsü', 'standard'],
  ['anons-tonu', 'Anons Tonu', 'standard'],
  ['neseli-canlar', 'Neşeli Çanlar', 'info'],
  ['olumlu-ton', 'Olumlu Ton', 'info'],
  ['onay-tonu', 'Onay Tonu', 'info'],
  ['yazilim-acilis', 'Yazılım Açılış', 'info'],
  ['asansor-tonu', 'Asansör Tonu', 'info'],
  ['tek-bip', 'Tek Bip', 'info'],
  ['hazir-bipi', 'Hazır Bipi', 'info'],
  ['hata-bipi', 'Hata Bipi', 'info'],
  ['atm-tus-bipi', 'ATM Tuş Bipi', 'info'],
  ['hizli-ton', 'Hızlı Ton', 'info'],
];

export const DEFAULT_SOUND = 'klasik-alarm';

export interface AlarmSound {
  id: string;
  name: string;
  category: SoundCategory;
  url: string;
}

// The built addresses, keyed as "./assets/sounds/<category>/<id>.mp3".
function builtAssets(): Record<string, string> {
  const found = import.meta.glob('../assets/sounds/*/*.mp3', {
    eager: true,
    query: '?url',
    import: 'default',
  }) as Record<string, string>;
  const out: Record<string, string> = {};
  for (const [key, url] of Object.entries(found)) out[key.replace(/^\.\.\//, './')] = url;
  return out;
}

export function resolveSounds(assets: Record<string, string>): AlarmSound[] {
  return table.map(([id, name, category]) => {
    const path = `./assets/sounds/${category}/${id}.mp3`;
    const url = assets[path];
    if (!url) throw new Error(`[alarm-sounds] missing asset: ${path}`);
    return { id, name, category, url };
  });
}

export const soundCatalogue: readonly AlarmSound[] = resolveSounds(builtAssets());

export function findSound(id: string): AlarmSound | undefined {
  return soundCatalogue.find((s) => s.id === id);
}
