// A list of run cards: "Vizitler" for the visit automations and "Kurulu İş Akışları" for all others. It loads the
// engine's automations whenever the engine becomes ready and when automations are installed or removed, keeps the
// user's order, leaves out what is hidden for the user's workplace, and leaves room below the cards for the runs'
// reports.

import { useCallback, useEffect, useState } from 'react';
import { accountStore } from '../account/accountStore';
import { invokeCommand } from '../core/invokeCommand';
import { readSetting, useStore, writeSetting } from '../core/store';
import { AUTOMATIONS_CHANGED, storageKeys } from '../core/storageKeys';
import { frameSlots } from '../frame/slots';
import { listen } from '../host';
import { engineStore } from '../startup/engine';
import { RunCard } from './RunCard';
import { automationListSlots } from './slots';
import {
  isHiddenAutomation,
  isVisitRun,
  mergeOrder,
  parseDisplay,
  readAutomationList,
  VISIT_CATEGORY,
  type AutomationInfo,
} from './rules';

export interface ListSettings {
  kind: 'vizit' | 'ozel';
  title: string;
  emptyText: string;
  orderKey: string;
  feedback: boolean;
}

export const VIZIT_LIST: ListSettings = {
  kind: 'vizit',
  title: 'Vizitler',
  emptyText: 'Henüz vizit otomasyonu yok. Engine başlatılırken otomatik kurulur.',
  orderKey: storageKeys.vizitOrder,
  feedback: true,
};

export const OZEL_LIST: ListSettings = {
  kind: 'ozel',
  title: 'Kurulu İş Akışları',
  emptyText: 'Henüz kurulu özel iş akışı yok — yukarıdaki gelen kutusundan yükleyin.',
  orderKey: storageKeys.ozelOrder,
  feedback: false,
};

// The ids of the visit automations as of the last load, for telling visit runs from other runs.
let visitIds: string[] = [];

export function knownVisitIds(): readonly string[] {
  return visitIds;
}

export interface RunFilterInput {
  category?: string | null;
  automationId?: string | null;
}

// What a list hands the reports below it: which runs are its own and the name to show for an automation.
export interface ListReportsProps {
  ownsRun: (run: RunFilterInput) => boolean;
  nameOf: (automationId: string) => string;
}

function belongs(settings: ListSettings, a: AutomationInfo): boolean {
  return settings.kind === 'vizit' ? a.category === VISIT_CATEGORY : a.category !== VISIT_CATEGORY;
}

export function AutomationList({ settings }: { settings: ListSettings }) {
  const ready = useStore(engineStore, (s) => s.sidecarReady);
  const hidden = useStore(accountStore, (s) => s.hiddenBuiltinIds);
  const hasUnit = useStore(accountStore, (s) => Boolean(s.user?.workplace?.unitId));
  const [all, setAll] = useState<AutomationInfo[]>([]);
  const [loading, setLoading] = useState(false);
  const [ordering, setOrdering] = useState(false);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const list = readAutomationList(await invokeCommand('automation_list'));
      visitIds = list.filter((a) => a.category === VISIT_CATEGORY).map((a) => a.id);
      const mine = list.filter((a) => belongs(settings, a));
      setAll(mergeOrder(mine, readSetting(settings.orderKey)));
    } catch (err) {
      console.error('automation_list failed:', err);
    } finally {
      setLoading(false);
    }
  }, [settings]);

  useEffect(() => {
    if (ready) void load();
  }, [ready, load]);

  useEffect(() => {
    if (!ready) return;
    const end = listen(AUTOMATIONS_CHANGED, () => void load());
    return () => void end.then((f) => f()).catch(() => undefined);
  }, [ready, load]);

  if (!ready) {
    return (
      <section className="automation-list">
        <p className="muted">Engine başlanıyor...</p>
      </section>
    );
  }

  const visible = all.filter((a) => !isHiddenAutomation(a.id, hidden));
  const someHidden = visible.length < all.length;

  const move = (index: number, by: -1 | 1) => {
    const a = visible[index];
    const b = visible[index + by];
    if (!a || !b) return;
    const next = [...all];
    const i = next.indexOf(a);
    const j = next.indexOf(b);
    [next[i], next[j]] = [next[j], next[i]];
    setAll(next);
    writeSetting(settings.orderKey, JSON.stringify(next.map((x) => x.id)));
  };

  const names = new Map(all.map((a) => [a.id, a.name]));
  const nameOf = (id: string) =>
    parseDisplay(readSetting(storageKeys.automationDisplay(id))).name ?? names.get(id) ?? id;
  const ownsRun = (run: RunFilterInput) => {
    const visit = isVisitRun(run, visitIds);
    return settings.kind === 'vizit' ? visit : !visit;
  };
  const Reports = automationListSlots.reports;

  return (
    <section className="automation-list" aria-label={settings.title}>
      <div className="list-head">
        <h2>
          {settings.title} <span className="count">({visible.length})</span>
        </h2>
        <div className="list-actions">
          {visible.length >= 2 && !someHidden && (
            <button
              type="button"
              className="btn btn-quiet"
              title="Listede sıralamayı değiştir"
              onClick={() => setOrdering(!ordering)}
            >
              {ordering ? 'Sıralamayı bitir' : 'Sırala'}
            </button>
          )}
          <button
            type="button"
            className="btn btn-quiet"
            title="Yenile"
            aria-label="Yenile"
            disabled={loading}
            onClick={() => void load()}
          >
            ⟳
          </button>
        </div>
      </div>
      {loading && <p className="muted">Yükleniyor...</p>}
      {!loading && visible.length === 0 && (
        <p className="muted empty-text">
          {all.length === 0
            ? settings.emptyText
            : !hasUnit
              ? 'Bu araçları kullanmak için Ayarlar’dan kurum ve biriminizi seçin.'
              : 'Bu araçlar biriminiz için tasarlanmadı.'}
        </p>
      )}
      <div className="run-cards">
        {visible.map((a, i) => (
          <RunCard
            key={a.id}
            automation={a}
            ordering={ordering}
            first={i === 0}
            last={i === visible.length - 1}
            onUp={() => move(i, -1)}
            onDown={() => move(i, 1)}
          />
        ))}
      </div>
      {Reports && <Reports ownsRun={ownsRun} nameOf={nameOf} />}
      {settings.feedback && (
        <p className="feedback-line muted">
          Kişisel otomasyon talebi, yeni özellik veya hata bildirimi için{' '}
          <button type="button" className="link" onClick={() => frameSlots.openFeedback()}>
            bize yazın
          </button>
          .
        </p>
      )}
    </section>
  );
}

export function VizitlerScreen() {
  return <AutomationList settings={VIZIT_LIST} />;
}

export function InstalledWorkflowsList() {
  return <AutomationList settings={OZEL_LIST} />;
}
