// "Gelen Kutusu": the workflows sent to the signed-in user, above the installed ones on the "Özel İş Akışları"
// page. An entry is installed from here (the program checks its publisher's signature) and then runs from the
// list below.

import { useEffect, useState, useSyncExternalStore } from 'react';
import { accountStore } from '../account/accountStore';
import { readAutomationList } from '../automations/rules';
import { InstalledWorkflowsList } from '../automations/AutomationList';
import { invokeCommand } from '../core/invokeCommand';
import { useStore } from '../core/store';
import { appVersion } from '../host';
import { inboxStore, installEntry, installStates } from './inbox';
import { workflowSlots } from './slots';
import {
  entryButton,
  entryKey,
  inboxSizeText,
  installedVersions,
  offeredEntries,
  type InboxEntry,
  type InstallState,
} from './rules';
import './workflows.css';

// The request form plugs in here; until then the request buttons are not drawn.

async function readInstalled(): Promise<Map<string, string> | null> {
  try {
    return installedVersions(readAutomationList(await invokeCommand('automation_list')));
  } catch {
    return null;
  }
}

function Entry({
  e,
  state,
  installed,
  programVersion,
  onInstall,
}: {
  e: InboxEntry;
  state: InstallState;
  installed: Map<string, string>;
  programVersion: string | null;
  onInstall: () => void;
}) {
  const button = entryButton(e, state, installed, programVersion);
  return (
    <li className="inbox-entry">
      <div className="inbox-entry-main">
        <div className="inbox-entry-head">
          <strong>{e.name}</strong> <span className="muted">v{e.version}</span>
        </div>
        {e.description && <p className="inbox-entry-text">{e.description}</p>}
        <p className="inbox-entry-facts muted">
          {typeof e.sizeBytes === 'number' && <span>{inboxSizeText(e.sizeBytes)}</span>}
          {e.minHelvoVersion && <span>Gerekli sürüm: {e.minHelvoVersion}</span>}
          {e.signerKeyId && <span>İmza: {e.signerKeyId}</span>}
        </p>
        {button.note && <p className="inbox-entry-warn">{button.note}</p>}
        {state.kind === 'done' && (
          <p className="inbox-entry-ok">Kuruldu — Otomasyonlar sekmesinden çalıştırabilirsiniz.</p>
        )}
        {state.kind === 'error' && (
          <p className="inbox-entry-error" role="alert">
            {state.error}
          </p>
        )}
      </div>
      {state.kind !== 'done' && (
        <button
          type="button"
          className="btn btn-primary"
          disabled={button.disabled}
          title={button.title}
          onClick={onInstall}
        >
          {button.label}
        </button>
      )}
    </li>
  );
}

export function Inbox() {
  const userId = useStore(accountStore, (s) => s.user?.id ?? null);
  const inbox = useSyncExternalStore(inboxStore.subscribe, inboxStore.getState);
  const [loading, setLoading] = useState(false);
  const [installed, setInstalled] = useState<Map<string, string>>(new Map());
  const [programVersion, setProgramVersion] = useState<string | null>(null);
  const states = useStore(installStates, (s) => s.byKey);

  useEffect(() => {
    let live = true;
    appVersion().then(
      (v) => live && setProgramVersion(v),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  const reloadInstalled = async () => {
    const found = await readInstalled();
    if (found) setInstalled(found);
  };

  const refresh = async () => {
    setLoading(true);
    await inboxStore.refresh();
    inboxStore.markAllSeen();
    setLoading(false);
    await reloadInstalled();
  };

  useEffect(() => {
    if (userId !== null) void refresh();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- fetched when the user changes, not per render
  }, [userId]);

  if (userId === null) {
    return (
      <section className="inbox" aria-label="Gelen Kutusu">
        <p className="muted">İş akışlarınızı görmek için cloud hesabınızla giriş yapın.</p>
      </section>
    );
  }

  const install = async (e: InboxEntry) => {
    if (await installEntry(e)) await reloadInstalled();
  };

  // An entry installed just now stays in view with its "done" line.
  const offered = inbox.items.filter(
    (e) => offeredEntries([e], installed).length > 0 || states[entryKey(e)]?.kind === 'done',
  );
  const openForm = workflowSlots.openRequestForm;

  return (
    <section className="inbox" aria-label="Gelen Kutusu">
      <div className="inbox-head">
        <h2>Gelen Kutusu</h2>
        <div className="list-actions">
          {openForm && (
            <button type="button" className="btn btn-quiet" onClick={() => openForm()}>
              Talep oluştur
            </button>
          )}
          <button type="button" className="btn btn-quiet" disabled={loading} onClick={() => void refresh()}>
            Yenile
          </button>
        </div>
      </div>
      <p className="hint">
        Size gönderilen iş akışları. Yükle dersen imzası doğrulanır, aşağıdaki Kurulu İş Akışları'na eklenir ve oradan
        çalıştırılır.
      </p>
      {inbox.error && (
        <p className="inbox-entry-error" role="alert">
          {inbox.error}
        </p>
      )}
      {loading && inbox.items.length === 0 ? (
        <p className="muted">Yükleniyor…</p>
      ) : inbox.items.length === 0 ? (
        <div className="inbox-empty">
          <strong>Henüz size gönderilen bir iş akışı yok</strong>
          <p className="muted">
            Kliniğinize özel bir iş akışına ihtiyacınız varsa talebinizi iletin — geliştirip size gönderelim.
          </p>
          {openForm && (
            <button type="button" className="btn" onClick={() => openForm()}>
              Özel iş akışı talep et
            </button>
          )}
        </div>
      ) : offered.length === 0 ? (
        <p className="muted">Gelen kutunuzdaki tüm iş akışları kurulu — yenisi gönderildiğinde burada görünecek.</p>
      ) : (
        <ul className="inbox-entries">
          {offered.map((e) => (
            <Entry
              key={entryKey(e)}
              e={e}
              state={states[entryKey(e)] ?? { kind: 'idle' }}
              installed={installed}
              programVersion={programVersion}
              onInstall={() => void install(e)}
            />
          ))}
        </ul>
      )}
    </section>
  );
}

// The "Özel İş Akışları" page: the inbox above the installed workflows.
export function WorkflowsScreen() {
  return (
    <div className="workflows-screen">
      <Inbox />
      <InstalledWorkflowsList />
    </div>
  );
}
