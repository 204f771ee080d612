// The application frame of the main window: sidebar with the menu, header with the title, the user menu and the
// HBYS button, banners, the current screen (tools that keep running stay mounted, hidden), and the status bar.

import { useEffect, useMemo, useRef, useState } from 'react';
import { accountStore, logout, retryOnline, TEXT_SESSION_FILE } from '../account/accountStore';
import { appVersion } from '../host';
import { preloadLazyParts } from '../core/lazyPart';
import { pageLog } from '../core/pageLog';
import { readSetting, useStore, writeSetting } from '../core/store';
import { storageKeys } from '../core/storageKeys';
import { Icon } from './icons';
import { Logo } from './Logo';
import { ConfirmDialog } from './ModalDialog';
import { navigate, navigationStore, screenTitle, selectSettingsTab } from './navigation';
import { screenFor } from './screens';
import { useScreenScroll } from './screenScroll';
import { consultationStatus, hbysStatus, inboxStatus, updaterActions, updaterStatus } from './statusSources';
import { runStartupNotices } from './startupNotices';
import { frameSlots } from './slots';
import { menuSections, toolRegistry, toolVisible, type MenuSection } from './tools';

function useVisibleTools() {
  const hidden = useStore(accountStore, (s) => s.hiddenBuiltinIds);
  return useMemo(() => toolRegistry.filter((t) => toolVisible(t.id, hidden)), [hidden]);
}

export function Frame() {
  const screen = useStore(navigationStore, (s) => s.screen);
  const tools = useVisibleTools();

  // A hidden tool's screen gives way to home.
  useEffect(() => {
    if (toolRegistry.some((t) => t.id === screen) && !tools.some((t) => t.id === screen)) navigate('home');
  }, [screen, tools]);

  useEffect(() => {
    void runStartupNotices();
  }, []);

  // Once the frame is on the screen, the code of the screens and dialogs not drawn yet loads, so that opening one
  // later draws it at once.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => void preloadLazyParts(), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, []);

  const kept = tools.filter((t) => t.keepMounted);
  const Current = kept.some((t) => t.id === screen) ? null : screenFor(screen);
  const scroll = useScreenScroll(screen, (id) => kept.some((t) => t.id === id));

  return (
    <div className="frame">
      <Sidebar tools={tools} screen={screen} />
      <div className="frame-main">
        <Header screen={screen} />
        <Banners />
        <main className="screen" aria-label={screenTitle(screen)} ref={scroll.ref} onScroll={scroll.onScroll}>
          {kept.map((t) => {
            const Tool = screenFor(t.id);
            return (
              <div key={t.id} className="screen-slot" hidden={t.id !== screen}>
                <Tool />
              </div>
            );
          })}
          {Current && (
            <div className="screen-slot">
              <Current />
            </div>
          )}
        </main>
        <StatusBar />
      </div>
      {frameSlots.overlays.map((Overlay, i) => (
        <Overlay key={i} />
      ))}
    </div>
  );
}

// ---- sidebar

function readCollapsed(): Record<string, boolean> {
  try {
    const value = JSON.parse(readSetting(storageKeys.panelCollapsed) ?? '{}');
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

function NavEntry(props: { id: string; icon: string; label: string; current: boolean; extra?: React.ReactNode }) {
  return (
    <button
      type="button"
      className={`nav-entry${props.current ? ' current' : ''}`}
      aria-current={props.current ? 'page' : undefined}
      onClick={() => navigate(props.id)}
    >
      <Icon name={props.icon} />
      <span className="nav-label">{props.label}</span>
      {props.extra}
    </button>
  );
}

function Sidebar({ tools, screen }: { tools: typeof toolRegistry; screen: string }) {
  const [collapsed, setCollapsed] = useState(readCollapsed);
  const hidden = useStore(accountStore, (s) => s.hiddenBuiltinIds);
  const hasUnit = useStore(accountStore, (s) => Boolean(s.user?.workplace?.unitId));
  const update = useStore(updaterStatus, (s) => s.available);
  const hbysOn = useStore(hbysStatus, (s) => s.currentAccount !== null);
  const unseen = useStore(inboxStatus, (s) => s.unseenCount);
  const [version, setVersion] = useState<string | null>(null);

  useEffect(() => {
    appVersion()
      .then((v) => setVersion(String(v)))
      .catch(() => setVersion(null));
  }, []);

  const toggle = (section: MenuSection) => {
    const next = { ...collapsed, [section.id]: !collapsed[section.id] };
    setCollapsed(next);
    writeSetting(storageKeys.panelCollapsed, JSON.stringify(next));
  };

  const someBuiltinHidden = hidden.length > 0;

  return (
    <nav className="sidebar" aria-label="Ana menü">
      <div className="brand">
        <Logo size={30} />
        <span>Helvo</span>
      </div>
      <div className="nav-group">
        <NavEntry id="home" icon="home" label="Anasayfa" current={screen === 'home'} />
        <NavEntry id="library" icon="library" label="Kütüphane" current={screen === 'library'} />
      </div>
      {!hasUnit && someBuiltinHidden && (
        <button type="button" className="unit-hint" onClick={() => navigate('settings')}>
          Araçlarınızı kullanmak için <strong>kurum ve biriminizi seçin</strong> → Ayarlar
        </button>
      )}
      {menuSections(tools).map((section) => {
        const isCollapsed = section.collapsible && Boolean(collapsed[section.id]);
        return (
          <div className="nav-section" key={section.id}>
            <div className="nav-section-head">
              {section.collapsible && (
                <button
                  type="button"
                  className={`section-toggle${isCollapsed ? '' : ' open'}`}
                  aria-expanded={!isCollapsed}
                  aria-label={isCollapsed ? 'Bölümü aç' : 'Bölümü kapat'}
                  title={isCollapsed ? 'Bölümü aç' : 'Bölümü kapat'}
                  onClick={() => toggle(section)}
                >
                  <Icon name="chevron" size={14} />
                </button>
              )}
              <button
                type="button"
                className={`section-title${screen === section.id ? ' current' : ''}`}
                onClick={() => navigate(section.id)}
              >
                {section.title}
              </button>
            </div>
            {!isCollapsed &&
              section.tools.map((tool) => (
                <NavEntry
                  key={tool.id}
                  id={tool.id}
                  icon={tool.icon}
                  label={tool.name}
                  current={screen === tool.id}
                  extra={
                    <>
                      {tool.kind === 'monitoring' && hbysOn && (
                        <span className="running-mark" title="Hizmet açık">
                          Çalışıyor
                        </span>
                      )}
                      {tool.id === 'marketplace' && unseen > 0 && <span className="badge">{unseen}</span>}
                    </>
                  }
                />
              ))}
          </div>
        );
      })}
      <div className="nav-bottom">
        <NavEntry id="help" icon="help" label="Yardım" current={screen === 'help'} />
        <NavEntry
          id="settings"
          icon="settings"
          label="Ayarlar"
          current={screen === 'settings'}
          extra={update ? <span className="new-dot" title="Yeni sürüm" aria-label="Yeni sürüm" /> : null}
        />
        <div className="sidebar-footer">
          <span>{version ? `Helvo v${version} — Beta` : 'Helvo — Beta'}</span>
          {update && (
            <button
              type="button"
              className="link"
              onClick={() => {
                selectSettingsTab('update');
                navigate('settings');
              }}
            >
              v{update.version} mevcut · Güncelle
            </button>
          )}
        </div>
      </div>
    </nav>
  );
}

// ---- header and user menu

function hbysButtonLabel(state: string): string {
  if (state === 'connecting') return 'Bağlanılıyor...';
  if (state === 'failed') return 'Giriş başarısız';
  if (state === 'needsAuth') return 'Yetkilendir';
  return 'HBYS';
}

function Header({ screen }: { screen: string }) {
  const hbys = useStore(hbysStatus, (s) => s.state);
  return (
    <header className="frame-header">
      <h1 className="screen-title">{screenTitle(screen)}</h1>
      <div className="header-actions">
        <UserMenu />
        <button type="button" className={`btn btn-hbys hbys-${hbys}`} onClick={() => frameSlots.openHbysDialog()}>
          {hbysButtonLabel(hbys)}
        </button>
      </div>
    </header>
  );
}

function UserMenu() {
  const user = useStore(accountStore, (s) => s.user);
  const [open, setOpen] = useState(false);
  const [asking, setAsking] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  if (!user) return null;
  const first = user.firstName || user.email;
  return (
    <div className="user-menu" ref={box}>
      <button
        type="button"
        className="user-button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <span className="avatar" aria-hidden="true">
          {first.charAt(0).toLocaleUpperCase('tr')}
        </span>
        <span>{first}</span>
      </button>
      {open && (
        <div className="menu" role="menu">
          <div className="menu-who">
            <strong>{`${user.firstName} ${user.lastName}`.trim()}</strong>
            <span className="muted">{user.email}</span>
          </div>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              navigate('settings');
            }}
          >
            Hesabım
          </button>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              void logout();
            }}
          >
            Hesap Değiştir
          </button>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              setAsking(true);
            }}
          >
            Çıkış Yap
          </button>
        </div>
      )}
      <ConfirmDialog
        open={asking}
        message="Helvo hesabınızdan çıkış yapmak istediğinize emin misiniz?"
        confirmLabel="Çıkış Yap"
        onCancel={() => setAsking(false)}
        onConfirm={() => {
          setAsking(false);
          void logout();
        }}
      />
    </div>
  );
}

// ---- banners

function Banners() {
  const unreadable = useStore(accountStore, (s) => s.sessionFileUnreadable);
  const update = useStore(updaterStatus, (s) => s.available);
  const dismissedFor = useStore(updaterStatus, (s) => s.bannerDismissedFor);
  const installing = useStore(updaterStatus, (s) => s.installing);
  return (
    <>
      {unreadable && (
        <div className="banner banner-danger" role="alert">
          {TEXT_SESSION_FILE}
        </div>
      )}
      {update && dismissedFor !== update.version && (
        <div className="banner banner-info">
          <span>Yeni sürüm mevcut: v{update.version}</span>
          <span className="banner-actions">
            <button type="button" className="btn btn-quiet" onClick={() => updaterActions.dismissBanner()}>
              Sonra
            </button>
            <button
              type="button"
              className="btn btn-primary"
              disabled={installing}
              onClick={() => {
                selectSettingsTab('update');
                navigate('settings');
              }}
            >
              Detay
            </button>
          </span>
        </div>
      )}
    </>
  );
}

// ---- status bar

function hbysWord(state: string): string {
  return state === 'connected' ? 'bağlı' : state === 'connecting' ? 'bağlanıyor' : 'kopuk';
}

function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

function StatusBar() {
  const hbys = useStore(hbysStatus, (s) => s);
  const consult = useStore(consultationStatus, (s) => s);
  const offline = useStore(accountStore, (s) => s.offline);
  const unreadable = useStore(accountStore, (s) => s.sessionFileUnreadable);
  const update = useStore(updaterStatus, (s) => s);

  const hbysLine = `hbys: ${hbysWord(hbys.state)}${hbys.error ? ` — ${hbys.error}` : ''}`;
  const lastHbys = useRef<string | null>(null);
  useEffect(() => {
    if (lastHbys.current !== null && lastHbys.current !== hbysLine) pageLog.info('durum', hbysLine);
    lastHbys.current = hbysLine;
  }, [hbysLine]);

  useEffect(() => {
    if (consult.pollError) pageLog.warn('durum', `konsültasyon sorgu hatası: ${consult.pollError}`);
  }, [consult.pollError]);

  const wasOffline = useRef(false);
  useEffect(() => {
    if (offline && !wasOffline.current) pageLog.warn('durum', 'çevrimdışı moda geçildi');
    wasOffline.current = offline;
  }, [offline]);

  let hbysText = 'HBYS: Bağlı değil';
  let hbysTone = 'muted';
  if (hbys.state === 'connected') {
    hbysText = hbys.label ?? 'HBYS: Bağlı';
    hbysTone = consult.pollError ? 'warning' : 'success';
  } else if (hbys.state === 'connecting') {
    hbysText = 'HBYS: Bağlanıyor…';
    hbysTone = 'warning';
  } else if (hbys.state === 'failed') {
    hbysText = 'HBYS: Giriş başarısız';
    hbysTone = 'danger';
  }

  let consultText = '◎ Konsültasyon';
  let consultTitle = 'Konsültasyon takibi kapalı — açmak için HBYS oturumu gerekli';
  let consultTone = 'muted';
  if (consult.active || consult.pollError) {
    consultTone = consult.pollError ? 'warning' : 'normal';
    if (consult.pollError) {
      consultText = '◎ Konsültasyon: sorgu hatası';
      consultTitle = consult.pollError;
    } else {
      // The tracker's own summary, as home shows it: pending requests are counted even while HBYS is away.
      consultText = `◎ Konsültasyon: ${consult.summaryText.toLocaleLowerCase('tr-TR')}`;
      const parts: string[] = [];
      if (consult.lastPollAt !== null) {
        const d = new Date(consult.lastPollAt);
        parts.push(`Son sorgu ${twoDigits(d.getHours())}:${twoDigits(d.getMinutes())}`);
      }
      if (consult.oldestWaitMinutes !== null)
        parts.push(`En son konsültasyon ${consult.oldestWaitMinutes} dk bekliyor`);
      consultTitle = parts.join(' · ');
    }
  }

  const updateShown = update.available || update.installing;
  const updateText = update.installing
    ? update.total
      ? `↧ %${Math.min(100, Math.floor((update.downloaded / update.total) * 100))}`
      : '↧ kuruluyor…'
    : `↧ v${update.available?.version ?? ''}`;

  return (
    <footer className="status-bar" aria-label="Durum çubuğu">
      <button
        type="button"
        className={`status-item tone-${hbysTone}`}
        title={hbys.error ?? 'HBYS oturumunu yönet'}
        onClick={() => frameSlots.openHbysDialog()}
      >
        <span className="dot" aria-hidden="true" />
        {hbysText}
      </button>
      <button
        type="button"
        className={`status-item tone-${consultTone}`}
        title={consultTitle}
        onClick={() => navigate('consultation-alarm')}
      >
        {consultText}
      </button>
      {offline && (
        <button
          type="button"
          className="status-item tone-warning"
          title={`${unreadable ? TEXT_SESSION_FILE : 'Sunucuya ulaşılamıyor — Helvo çevrimdışı çalışıyor.'} Tıkla: şimdi yeniden dene.`}
          onClick={() => void retryOnline()}
        >
          ⚠ Çevrimdışı
        </button>
      )}
      <span className="status-spacer" />
      {updateShown && (
        <button
          type="button"
          className="status-item tone-info"
          title={update.installing ? 'Güncelleme kuruluyor' : 'Güncelleme hazır — kur'}
          onClick={() => {
            selectSettingsTab('update');
            navigate('settings');
          }}
        >
          {updateText}
        </button>
      )}
    </footer>
  );
}
