// A tool's own page ("item:<id>"): what is installed and what the catalogue has, the action that applies
// (open, update, install or ask for it), its recent runs and its versions.

import { useCallback, useEffect, useState } from 'react';
import { readAutomationList, shortDateTime, type AutomationInfo } from '../automations/rules';
import { cloudRequest } from '../cloud/client';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { navigate } from '../frame/navigation';
import { loadOutputRuns } from '../automations/runInfo';
import { entryAutomation, mergeRuns, readReportSummaries, runCountText, type RunEntry } from '../report/runs/mergeRuns';
import { acquireCatalogItem, installFromMarketplace } from './inbox';
import type { CatalogItem } from './rules';

interface Loaded {
  installed: (AutomationInfo & { version?: string; category?: string | null }) | null;
  item: CatalogItem | null;
  runs: RunEntry[];
}

// The start as the page's short date and time ("14.12.2026 08:05"), or the run id when the run has no start.
function startText(e: RunEntry): string {
  return shortDateTime(e.startedAt) ?? e.runId;
}

async function load(id: string): Promise<Loaded> {
  const [list, catalog, reports, outputs] = await Promise.all([
    invokeCommand('automation_list').then(readAutomationList, () => []),
    cloudRequest<{ items?: unknown }>('catalog.list').then(
      (a) => (Array.isArray(a?.items) ? (a.items as CatalogItem[]) : []),
      () => [] as CatalogItem[],
    ),
    invokeCommand('run_list').then(readReportSummaries, () => []),
    loadOutputRuns(),
  ]);
  return {
    installed: (list.find((a) => a.id === id) as Loaded['installed']) ?? null,
    item: catalog.find((c) => c && c.id === id) ?? null,
    // An unreadable report names its automation only in its run id.
    runs: mergeRuns(reports, outputs)
      .filter((e) => entryAutomation(e) === id)
      .slice(0, 5),
  };
}

export function ToolDetail({ id }: { id: string }) {
  const [data, setData] = useState<Loaded | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const reload = useCallback(() => load(id).then(setData), [id]);
  useEffect(() => {
    setData(null);
    void reload();
  }, [reload]);

  if (!data) return <p className="muted">Yükleniyor…</p>;
  const { installed, item, runs } = data;
  if (!installed && !item) {
    return (
      <div className="tool-page">
        <p className="muted">Araç bulunamadı — kaldırılmış veya erişiminiz olmayan bir öğe olabilir.</p>
        <button type="button" className="btn" onClick={() => navigate('library')}>
          Kütüphane'ye dön
        </button>
      </div>
    );
  }

  const act = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      await reload();
    } catch (err) {
      setError(errorText(err));
    } finally {
      setBusy(false);
    }
  };

  const name = installed?.name || item?.name || id;
  const have = installed?.version;
  const offered = item?.version;
  const category = installed?.category ?? item?.category ?? null;

  return (
    <div className="tool-page tool-detail">
      <h2>
        {name} {have && <span className="muted">v{have}</span>}{' '}
        {category === 'vizit' && <span className="tool-badge">Vizit</span>}
      </h2>
      {(installed?.description || item?.description) && (
        <p className="lead">{installed?.description || item?.description}</p>
      )}
      <div className="list-actions">
        {installed && category === 'vizit' && (
          <button type="button" className="btn" onClick={() => navigate('automations')}>
            Vizitler'de aç
          </button>
        )}
        {installed && offered && have !== offered && (
          <button
            type="button"
            className="btn btn-primary"
            disabled={busy}
            onClick={() => void act(() => installFromMarketplace(id, offered))}
          >
            Güncelle — v{have} → v{offered}
          </button>
        )}
        {!installed && item && item.acquisition === 'free' && (
          <button
            type="button"
            className="btn btn-primary"
            disabled={busy}
            onClick={() => void act(() => acquireCatalogItem(item))}
          >
            {busy ? 'Kuruluyor…' : 'Kur'}
          </button>
        )}
        {!installed && item && item.acquisition !== 'free' && (
          <p className="muted">Bu araç size özel gönderilir — talep oluşturun.</p>
        )}
      </div>
      {error && (
        <p className="request-error" role="alert">
          {error}
        </p>
      )}
      <section className="tool-page-section" aria-label="Çalıştırma geçmişi">
        <h3>Çalıştırma geçmişi</h3>
        {runs.length === 0 ? (
          <p className="muted">Henüz çalıştırma yok.</p>
        ) : (
          <ul className="tool-runs">
            {runs.map((e) => (
              <li key={e.key}>
                <button
                  type="button"
                  className="link"
                  title="Rapor Vizitler sayfasında açılır"
                  onClick={() => navigate('automations')}
                >
                  {startText(e)} · {runCountText(e)}
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
      <section className="tool-page-section" aria-label="Sürüm">
        <h3>Sürüm</h3>
        <p>
          {installed
            ? `Kurulu: v${have ?? ''}${offered ? (have !== offered ? ` · Sunucuda: v${offered} (güncelleme hazır)` : ' · Güncel') : ''}`
            : offered
              ? `Sunucudaki sürüm: v${offered}`
              : 'Sürüm bilgisi yok'}
        </p>
      </section>
    </div>
  );
}
