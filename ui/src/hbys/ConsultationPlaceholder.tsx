// The consultation tool's page until its own screen is there: what the tool does and the way to night duty.

import { useStore } from '../core/store';
import { toolRegistry } from '../frame/tools';
import { openNightDutyDialog } from './dialogs';
import { nightDutyStore } from './nightDuty';

export function ConsultationPlaceholder() {
  const tool = toolRegistry.find((t) => t.id === 'consultation-alarm');
  const enabled = useStore(nightDutyStore, (s) => s.enabled);
  return (
    <section className="card quiet-card">
      <h2>{tool?.name ?? 'Konsültasyon Bildirimi'}</h2>
      {tool && <p>{tool.description}</p>}
      <p className="muted">Konsültasyon takibi ekranı bu sürümde henüz kullanıma açılmadı.</p>
      <p>
        Nöbet modu: <strong>{enabled ? 'açık' : 'kapalı'}</strong>
      </p>
      <div>
        <button type="button" className="btn btn-primary" onClick={openNightDutyDialog}>
          Nöbet & Otomatik Giriş
        </button>
      </div>
    </section>
  );
}
