// The doctor's notes at the right of the report: a "▼ Notlar" button while collapsed; open, a drag handle for its
// width, its header and the notes editor of the selected patient. One editor serves every patient, so switching
// saves the note under the patient it was loaded for before the next one loads.

import { useRef, useState } from 'react';
import { lazyPart } from '../../core/lazyPart';
import type { ReportPatient } from '../types';
import { DragHandle } from './drag';
import { drawerCollapsedAtStart, initialDrawerWidth, storeDrawerCollapsed, storeDrawerWidth } from './panes';

// The editor's code loads when the drawer is first opened (it starts collapsed).
const NotesEditor = lazyPart(() => import('../notes/NotesEditor').then((m) => m.NotesEditor));

export function NotesDrawer({ patient }: { patient: ReportPatient }) {
  const [collapsed, setCollapsed] = useState(drawerCollapsedAtStart);
  const [width, setWidth] = useState(initialDrawerWidth);
  const box = useRef<HTMLElement>(null);
  const toggle = (next: boolean) => {
    setCollapsed(next);
    storeDrawerCollapsed(next);
  };
  if (collapsed) {
    return (
      <button type="button" className="report-notes-open" title="Notları aç" onClick={() => toggle(false)}>
        ▼ Notlar
      </button>
    );
  }
  const name = (typeof patient.meta?.ad === 'string' && patient.meta.ad) || patient.name || undefined;
  return (
    <aside className="report-notes" ref={box} style={{ width }} aria-label="Notlar">
      <DragHandle
        className="report-drag report-notes-drag"
        title="Sürükleyerek not paneli genişliğini değiştir"
        onRelease={(x) => {
          const right = box.current?.getBoundingClientRect().right ?? x + width;
          setWidth(storeDrawerWidth(right - x));
        }}
      />
      <div className="report-notes-head">
        <span>Notlar</span>
        <button type="button" className="report-icon-btn" title="Notları gizle" onClick={() => toggle(true)}>
          ▶
        </button>
      </div>
      <NotesEditor patientId={patient.id} patientName={name} fill />
    </aside>
  );
}
