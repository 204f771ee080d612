// "▦ <layout> ▾": the layouts with the current one ticked; a click outside or Escape closes the menu.

import { useEffect, useRef, useState } from 'react';
import { useStore } from '../../core/store';
import { LAYOUTS, reportLayoutStore, setReportLayout } from '../layout';

export function LayoutPicker() {
  const layout = useStore(reportLayoutStore, (s) => s.layout);
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const current = LAYOUTS.find((l) => l.id === layout) ?? LAYOUTS[0];

  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    const key = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      setOpen(false);
    };
    document.addEventListener('mousedown', outside);
    window.addEventListener('keydown', key, true);
    return () => {
      document.removeEventListener('mousedown', outside);
      window.removeEventListener('keydown', key, true);
    };
  }, [open]);

  return (
    <div className="report-layout-picker" ref={box}>
      <button
        type="button"
        className="btn"
        title={`Yerleşim: ${current.name}`}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        ▦ {current.name} ▾
      </button>
      {open && (
        <div className="report-layout-menu" role="menu">
          {LAYOUTS.map((l) => (
            <button
              key={l.id}
              type="button"
              role="menuitemradio"
              aria-checked={l.id === layout}
              onClick={() => {
                setReportLayout(l.id);
                setOpen(false);
              }}
            >
              <span className="report-layout-name">{(l.id === layout ? '✓ ' : '') + l.name}</span>
              <small className="muted">{l.description}</small>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
