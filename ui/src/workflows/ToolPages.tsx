// The section pages ("section:<id>") and the library: the built-in tools by section, what the catalogue offers
// beyond them, and the ways to ask for something new.

import { useEffect, useState } from 'react';
import { accountStore } from '../account/accountStore';
import { readAutomationList } from '../automations/rules';
import { cloudRequest } from '../cloud/client';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { useStore } from '../core/store';
import { hbysSessionStore } from '../hbys/sessionStore';
import { Icon } from '../frame/icons';
import { navigate } from '../frame/navigation';
import { sectionById, toolRegistry, toolVisible, type Tool } from '../frame/tools';
import { acquireCatalogItem } from './inbox';
import { openRequestForm } from './RequestFormDialog';
import { SECTION_IDS } from './sections';
import type { CatalogItem } from './rules';

function sectionOfTool(t: Tool): string {
  if (t.id === 'dev-lab') return 'section:dev';
  const group = t.group ?? (t.kind === 'monitoring' ? 'service' : 'workflow');
  return group === 'service' ? 'section:services' : 'section:workflows';
}

function ToolCard({ tool, action }: { tool: Tool; action: React.ReactNode }) {
  const hbysCurrent = useStore(hbysSessionStore, (s) => s.currentAccount !== null);
  return (
    <li className="tool-page-card">
      <span className="tool-page-card-head">
        <Icon name={tool.icon} size={22} />
        <strong>{tool.name}</strong>
        {tool.kind === 'monitoring' && hbysCurrent && (
          <span className="tool-live" title="Hizmet açık">
            <span className="tool-live-dot" aria-hidden="true" /> Hizmet açık
          </span>
        )}
      </span>
      <span className="tool-page-card-text">{tool.description}</span>
      <span className="tool-page-card-action">{action}</span>
    </li>
  );
}

export function SectionPage({ id }: { id: string }) {
  const hidden = useStore(accountStore, (s) => s.hiddenBuiltinIds);
  const section = sectionById(id);
  if (!section) return <p className="muted">Bölüm bulunamadı.</p>;
  const tools = toolRegistry.filter((t) => sectionOfTool(t) === id && toolVisible(t.id, hidden));
  const services = id === 'section:services';
  return (
    <div className="tool-page">
      <h2>{section.title}</h2>
      <p className="lead">{section.description}</p>
      {tools.length === 0 ? (
        <p className="muted">
          Bu bölümde henüz araç yok. Kütüphane'den ekleyebilir veya özel talep oluşturabilirsiniz.
        </p>
      ) : (
        <ul className="tool-page-cards">
          {tools.map((t) => (
            <ToolCard
              key={t.id}
              tool={t}
              action={
                <button type="button" className="btn btn-primary" onClick={() => navigate(t.id)}>
                  {section.verb === 'Çalıştır' ? 'Çalıştır' : 'Aç'}
                </button>
              }
            />
          ))}
        </ul>
      )}
      {id !== 'section:dev' && (
        <div className="tool-page-more">
          <p className="muted">
            {services
              ? "Yeni hizmetler Kütüphane'den eklenebilir. Size özel bir hizmet gerekiyorsa talep oluşturun."
              : "Yeni iş akışları Kütüphane'den eklenebilir. Size özel bir iş akışı gerekiyorsa talep oluşturun."}
          </p>
          <div className="list-actions">
            <button type="button" className="btn" onClick={() => navigate('library')}>
              + Kütüphane'den ekle
            </button>
            <button type="button" className="btn" onClick={() => openRequestForm(services ? 'hizmet' : 'is-akisi')}>
              {services ? 'Özel hizmet talebi' : 'Özel iş akışı talebi'}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

type Acquire = { kind: 'idle' } | { kind: 'working' } | { kind: 'done' } | { kind: 'failed'; error: string };

export const ACQUIRED_LEAVES_MS = 1500;

function Catalogue() {
  const [items, setItems] = useState<CatalogItem[] | null>(null);
  const [states, setStates] = useState<Record<string, Acquire>>({});
  const [gone, setGone] = useState<Set<string>>(new Set());

  useEffect(() => {
    let live = true;
    Promise.all([
      cloudRequest<{ items?: unknown }>('catalog.list'),
      invokeCommand('automation_list').then(readAutomationList, () => []),
    ]).then(
      ([catalog, installed]) => {
        if (!live) return;
        const have = new Set([...installed.map((a) => a.id), ...toolRegistry.map((t) => t.id)]);
        const list = Array.isArray(catalog?.items) ? (catalog.items as CatalogItem[]) : [];
        setItems(list.filter((i) => i && typeof i.id === 'string' && !have.has(i.id)));
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  const acquire = async (item: CatalogItem) => {
    setStates((s) => ({ ...s, [item.id]: { kind: 'working' } }));
    try {
      await acquireCatalogItem(item);
      setStates((s) => ({ ...s, [item.id]: { kind: 'done' } }));
      setTimeout(() => setGone((g) => new Set([...g, item.id])), ACQUIRED_LEAVES_MS);
    } catch (err) {
      setStates((s) => ({ ...s, [item.id]: { kind: 'failed', error: errorText(err) } }));
    }
  };

  const shown = (items ?? []).filter((i) => !gone.has(i.id));
  return (
    <section className="tool-page-section" aria-label="Eklenebilecekler">
      <h3>Eklenebilecekler</h3>
      {shown.length > 0 && (
        <ul className="catalog-items">
          {shown.map((item) => {
            const st = states[item.id] ?? { kind: 'idle' };
            return (
              <li key={item.id} className="catalog-item">
                <span className="catalog-item-main">
                  <button type="button" className="link" onClick={() => navigate(`item:${item.id}`)}>
                    {item.name}
                  </button>
                  {item.description && <span className="muted">{item.description}</span>}
                </span>
                {item.acquisition === 'free' ? (
                  <button
                    type="button"
                    className="btn"
                    disabled={st.kind === 'working' || st.kind === 'done'}
                    title={st.kind === 'failed' ? st.error : undefined}
                    onClick={() => void acquire(item)}
                  >
                    {st.kind === 'working'
                      ? 'Ediniliyor...'
                      : st.kind === 'done'
                        ? '✓ Edinildi'
                        : st.kind === 'failed'
                          ? 'Edinilemedi'
                          : 'Edin'}
                  </button>
                ) : (
                  <span className="catalog-on-request" title="Bu araç size özel gönderilir — talep oluşturun">
                    Talep ile
                  </span>
                )}
              </li>
            );
          })}
        </ul>
      )}
      <p className="muted">
        {items === null
          ? 'Araç kataloğu yükleniyor… Sunucuya ulaşılamıyorsa kurulu araçlarınız çalışmaya devam eder; katalog bağlantı gelince görünür.'
          : shown.length > 0
            ? 'Bu araçların edinim akışı yakında açılıyor. Size özel bir hizmet veya iş akışı gerekiyorsa şimdiden talep oluşturabilirsiniz.'
            : 'Araç kataloğu yakında burada olacak. Size özel bir hizmet veya iş akışı gerekiyorsa şimdiden talep oluşturabilirsiniz.'}
      </p>
      <button type="button" className="btn" onClick={() => openRequestForm()}>
        Özel hizmet / iş akışı talep et
      </button>
    </section>
  );
}

export function LibraryPage() {
  const hidden = useStore(accountStore, (s) => s.hiddenBuiltinIds);
  const hasUnit = useStore(accountStore, (s) => Boolean(s.user?.workplace?.unitId));
  return (
    <div className="tool-page">
      <p className="lead">
        Kurulu araçlarınız ve yakında eklenebilecekler. Size özel gönderilen iş akışları için sol menüdeki “İş
        Akışları”na bakın.
      </p>
      {SECTION_IDS.filter((id) => id !== 'section:dev').map((id) => {
        const tools = toolRegistry.filter((t) => sectionOfTool(t) === id);
        if (tools.length === 0) return null;
        return (
          <section key={id} className="tool-page-section" aria-label={sectionById(id)!.title}>
            <h3>{sectionById(id)!.title}</h3>
            <ul className="tool-page-cards">
              {tools.map((t) => (
                <ToolCard
                  key={t.id}
                  tool={t}
                  action={
                    toolVisible(t.id, hidden) ? (
                      <button type="button" className="btn" onClick={() => navigate(t.id)}>
                        Aç
                      </button>
                    ) : hasUnit ? (
                      <button
                        type="button"
                        className="btn"
                        disabled
                        title="Bu araç başka bir birim için tanımlı; birim bilginizi Ayarlar’dan güncelleyebilirsiniz."
                      >
                        Bu araç sizin biriminiz için değil
                      </button>
                    ) : (
                      <button
                        type="button"
                        className="btn"
                        title="Kullanmak için Ayarlar’dan kurum ve biriminizi seçin"
                        onClick={() => navigate('settings')}
                      >
                        Kurum ve birim seçin
                      </button>
                    )
                  }
                />
              ))}
            </ul>
          </section>
        );
      })}
      <Catalogue />
    </div>
  );
}
