// A report section: a title that opens and closes the body, and a count badge (shown above 0, or a given badge).
// Inside `SourceUnavailable` the badge is "⚠" and the body starts with the note that the source was not fetched.
// Printed, every section is open.

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { mark } from './exportMarks';
import { usePrinting } from './printing';
import { UnavailableNote, useUnavailable } from './Unavailable';

export function SectionFrame(props: {
  title: string;
  count?: number;
  badge?: string;
  className?: string;
  children: ReactNode;
}) {
  const [openHere, setOpen] = useState(true);
  // (printed whole)
  const open = usePrinting() || openHere;
  const unavailable = useUnavailable();
  const badge = unavailable
    ? '⚠'
    : (props.badge ?? (props.count !== undefined && props.count > 0 ? String(props.count) : null));
  const className = unavailable ? 'report-alert' : props.className;
  return (
    <section className={`report-section${className ? ` ${className}` : ''}`} {...mark('frame', props.title)}>
      <h3>
        <button
          type="button"
          className="report-section-title"
          aria-expanded={open}
          onClick={() => setOpen(!openHere)}
          {...mark('frameToggle')}
        >
          <span className="report-caret" aria-hidden="true" {...mark('frameCaret')}>
            {open ? '▾' : '▸'}
          </span>
          {props.title}
          {badge !== null && <span className="report-badge">{badge}</span>}
        </button>
      </h3>
      {open && (
        <div className="report-section-body" {...mark('frameBody')}>
          {unavailable && <UnavailableNote value={unavailable} />}
          {props.children}
        </div>
      )}
    </section>
  );
}

// Copies a text and reads "✓ Kopyalandı" for 1.5 s. The exported page's script does the same by the text it
// carries.
export function CopyButton(props: { text: string; title: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(props.text);
    } catch {
      return;
    }
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), 1500);
  };
  return (
    <button
      type="button"
      className="btn btn-quiet report-copy"
      title={props.title}
      onClick={() => void copy()}
      {...mark('copy', props.text)}
    >
      {copied ? '✓ Kopyalandı' : 'Kopyala'}
    </button>
  );
}

// A collapsible block inside a section.
export function Fold(props: { summary: ReactNode; open?: boolean; className?: string; children: ReactNode }) {
  return (
    <details className={`report-fold${props.className ? ` ${props.className}` : ''}`} open={props.open}>
      <summary>{props.summary}</summary>
      <div className="report-fold-body">{props.children}</div>
    </details>
  );
}
