// "Anasayfa": greeting, status tiles, what needs attention, the latest runs and quick starts. It reads state kept
// elsewhere and changes nothing; every action navigates or opens a dialog.

import { useEffect, useState } from 'react';
import { accountStore } from '../account/accountStore';
import { readAutomationList, type AutomationInfo } from '../automations/rules';
import { consultationStatusSummary, consultationStore, consultationTrackerSettings } from '../consultation/model';
import { invokeCommand } from '../core/invokeCommand';
import { useStore } from '../core/store';
import { navigate, selectSettingsTab } from '../frame/navigation';
import { frameSlots } from '../frame/slots';
import { toolVisible } from '../frame/tools';
import { openNightDutyDialog } from '../hbys/dialogs';
import { keepAwakeStore, keepAwakeWarning, nightDutyStore } from '../hbys/nightDuty';
import { hbysSessionStore, hbysStatusSummary } from '../hbys/sessionStore';
import { loadRuns, type RunEntry } from '../report/runs/mergeRuns';
import { updaterStore } from '../settings/updater';
import { engineStore } from '../startup/engine';
import { greeting, quickStarts, runDetail, runName } from './homeModel';

type Tone = 'success' | 'danger' | 'warning' | 'muted' | 'normal';

function Tile(props: {
  title: string;
  value: string;
  tone: Tone;
  hint?: string;
  hintTitle?: string;
  onClick?: () => void;
}) {
  const body = (
    <>
      <span className="tile-title">{props.title}</span>
      <span className={`tile-value tone-${props.tone}`}>{props.value}</span>
      {props.hint && (
        <span className={`tile-hint${props.tone === 'warning' ? ' tone-warning' : ''}`} title={props.hintTitle}>
          {props.hint}
        </span>
      )}
    </>
  );
  return props.onClick ? (
    <button type="button" className="home-tile" onClick={props.onClick}>
      {body}
    </button>
  ) : (
    <div className="home-tile">{body}</div>
  );
}

function openUpdateTab(): void {
  selectSettingsTab('update');
  navigate('settings');
}

function HbysTile() {
  const summary = hbysStatusSummary(useStore(hbysSessionStore, (s) => s));
  const value = summary.connected ? 'Bağlı' : summary.connecting ? 'Bağlanıyor…' : 'Bağlı değil';
  const tone: Tone = summary.connected ? 'success' : summary.error ? 'danger' : 'muted';
  return (
    <Tile
      title="HBYS"
      value={value}
      tone={tone}
      hint={summary.connected ? undefined : 'Yetkilendir ›'}
      onClick={summary.connected ? undefined : () => frameSlots.openHbysDialog()}
    />
  );
}

function ConsultationTile({ hidden }: { hidden: boolean }) {
  const store = useStore(consultationStore, (s) => s);
  const enabled = useStore(consultationTrackerSettings, (s) => s.enabled);
  const connected = hbysStatusSummary(useStore(hbysSessionStore, (s) => s)).connected;
  if (hidden) return <Tile title="Konsültasyon" value="—" tone="muted" />;
  const summary = consultationStatusSummary(store, enabled, connected);
  const pending = summary.kind === 'known' && summary.pendingCount > 0;
  return (
    <Tile
      title="Konsültasyon"
      value={summary.text}
      tone={pending ? 'warning' : 'muted'}
      hint={summary.kind === 'off' || summary.kind === 'not-started' ? 'Başlat ›' : undefined}
      onClick={() => navigate('consultation-alarm')}
    />
  );
}

export function HomeScreen() {
  const firstName = useStore(accountStore, (s) => s.user?.firstName ?? null);
  const hiddenIds = useStore(accountStore, (s) => s.hiddenBuiltinIds);
  const sidecarReady = useStore(engineStore, (s) => s.sidecarReady);
  const nightDuty = useStore(nightDutyStore, (s) => s.enabled);
  const sleepWarning = keepAwakeWarning(
    nightDuty,
    useStore(keepAwakeStore, (s) => s),
  );
  const offer = useStore(updaterStore, (s) => s.available);
  const [runs, setRuns] = useState<RunEntry[] | null>(null);
  const [installed, setInstalled] = useState<AutomationInfo[]>([]);

  useEffect(() => {
    if (!sidecarReady) return;
    let live = true;
    loadRuns().then(
      (r) => live && setRuns(r),
      () => live && setRuns([]),
    );
    invokeCommand('automation_list').then(
      (a) => live && setInstalled(readAutomationList(a)),
      () => live && setInstalled([]),
    );
    return () => {
      live = false;
    };
  }, [sidecarReady]);

  const visible = (id: string) => toolVisible(id, hiddenIds);
  const starts = runs ? quickStarts(installed, runs, visible) : [];

  return (
    <div className="home">
      <h2 className="home-greeting">{greeting(firstName)}</h2>
      <div className="home-tiles">
        <HbysTile />
        <Tile
          title="Nöbet"
          value={nightDuty ? 'Açık' : 'Kapalı'}
          tone={sleepWarning ? 'warning' : nightDuty ? 'success' : 'muted'}
          hint={sleepWarning ? 'Uyku engellenemedi' : undefined}
          hintTitle={sleepWarning ?? undefined}
          onClick={openNightDutyDialog}
        />
        <ConsultationTile hidden={!visible('consultation-alarm')} />
      </div>

      {offer && (
        <section className="home-section" aria-labelledby="home-attention">
          <h3 id="home-attention">Dikkat</h3>
          <div className="attention-item">
            <span>⚠ Yeni sürüm hazır: v{offer.version}</span>
            <button type="button" className="btn btn-primary" onClick={openUpdateTab}>
              Kur
            </button>
          </div>
        </section>
      )}

      <section className="home-section" aria-labelledby="home-runs">
        <div className="home-section-head">
          <h3 id="home-runs">Son çalıştırmalar</h3>
          {runs && runs.length > 0 && (
            <button type="button" className="link" onClick={() => navigate('automations')}>
              Tüm raporlar →
            </button>
          )}
        </div>
        {runs === null ? (
          <p className="muted">Yükleniyor…</p>
        ) : runs.length === 0 ? (
          <div className="home-empty">
            <p className="muted">Henüz çalıştırma yok. Kütüphane'den bir otomasyon kurup başlayın.</p>
            <button type="button" className="btn btn-quiet" onClick={() => navigate('library')}>
              Kütüphane'yi aç
            </button>
          </div>
        ) : (
          <ul className="home-runs">
            {runs.slice(0, 3).map((r) => (
              <li key={r.key}>
                <button type="button" className="home-run" onClick={() => navigate('automations')}>
                  <strong>{runName(r, installed)}</strong>
                  <span className="muted">{runDetail(r)}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>

      {starts.length > 0 && (
        <section className="home-section" aria-labelledby="home-quick">
          <h3 id="home-quick">Hızlı başlat</h3>
          <div className="quick-starts">
            {starts.map((a) => (
              <button type="button" key={a.id} className="quick-start" onClick={() => navigate('automations')}>
                <span className="quick-play" aria-hidden="true">
                  ▶
                </span>
                <span className="quick-text">
                  <strong>{a.name}</strong>
                  {a.description && <span className="muted">{a.description}</span>}
                </span>
              </button>
            ))}
          </div>
        </section>
      )}
    </div>
  );
}
