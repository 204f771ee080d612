// "Yardım": seven topics as an accordion (one open at a time), a way to write to the team, and the way to the
// program's version information.

import { useState } from 'react';
import { navigate, selectSettingsTab } from '../frame/navigation';
import { frameSlots } from '../frame/slots';
import { helpTopics, type HelpBlock } from './helpTopics';

function Block({ block }: { block: HelpBlock }) {
  if (block.kind === 'p') return <p>{block.text}</p>;
  if (block.kind === 'note') return <p className={`help-note note-${block.tone}`}>{block.text}</p>;
  return (
    <ul>
      {block.items.map((i) => (
        <li key={i}>{i}</li>
      ))}
    </ul>
  );
}

export function HelpScreen() {
  const [open, setOpen] = useState<string | null>(null);
  return (
    <div className="help">
      <h2>Yardım</h2>
      <p className="muted">
        Helvo'nun ne yaptığı, hesabınız, verilerinizin güvenliği ve otomasyonlar hakkında kısa bilgiler.
      </p>
      <div className="help-topics">
        {helpTopics.map((t) => {
          const isOpen = open === t.id;
          return (
            <section key={t.id} className={`help-topic${isOpen ? ' open' : ''}`}>
              <button
                type="button"
                className="help-topic-head"
                aria-expanded={isOpen}
                aria-controls={`help-${t.id}`}
                onClick={() => setOpen(isOpen ? null : t.id)}
              >
                <span className="help-marker" aria-hidden="true">
                  {isOpen ? '▾' : '▸'}
                </span>
                <span>
                  <strong>{t.title}</strong>
                  <span className="muted help-sub">{t.subtitle}</span>
                </span>
              </button>
              {isOpen && (
                <div className="help-topic-body" id={`help-${t.id}`}>
                  {t.body.map((b, i) => (
                    <Block key={i} block={b} />
                  ))}
                </div>
              )}
            </section>
          );
        })}
      </div>
      <section className="settings-card help-contact" aria-labelledby="help-contact">
        <h3 id="help-contact">İletişim</h3>
        <p>
          Sorunuz, öneriniz veya hata bildiriminiz için doğrudan geliştiriciye yazın. Mesajınız Helvo yönetim paneline
          düşer.
        </p>
        <div>
          <button type="button" className="btn btn-primary" onClick={() => frameSlots.openFeedback()}>
            Mesaj gönder
          </button>
        </div>
      </section>
      <button
        type="button"
        className="link help-about"
        onClick={() => {
          selectSettingsTab('about');
          navigate('settings');
        }}
      >
        Hakkında ve sürüm bilgisi (Ayarlar → Hakkında)
      </button>
    </div>
  );
}
