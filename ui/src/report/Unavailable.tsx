// A section whose source the automation failed to fetch (or skipped) says so in place of its "none" text: a
// "kayıt yok" would tell the clinician that the HBYS holds nothing, which nobody knows.
//
// The layout puts the section inside `SourceUnavailable`; the section's frame then shows the "⚠" badge and the
// note, and `NoneText` shows nothing. Whatever the record still holds is shown below the note.

import { createContext, useContext, type ReactNode } from 'react';
import type { Unavailable } from './sections';

const UnavailableContext = createContext<Unavailable | null>(null);

export function SourceUnavailable(props: { value: Unavailable; children: ReactNode }) {
  return <UnavailableContext.Provider value={props.value}>{props.children}</UnavailableContext.Provider>;
}

export function useUnavailable(): Unavailable | null {
  return useContext(UnavailableContext);
}

export function SkippedText() {
  return (
    <p>
      HBYS payload'ında hasta kimliği bulunamadı, fetch atlandı. Karar vermeden önce{' '}
      <strong>MUTLAKA HBYS UI'sından doğrulayın</strong>.
    </p>
  );
}

export function UnavailableNote({ value }: { value: Unavailable }) {
  if (value.status === 'skipped') {
    return (
      <>
        <p className="report-alert-line">⚠ {value.subject} alınamadı (önkoşul eksik)</p>
        <SkippedText />
      </>
    );
  }
  return (
    <>
      <p className="report-alert-line">⚠ {value.subject} HBYS'den alınamadı</p>
      <p>
        Endpoint hata verdi. Bu hastada {value.noun} <strong>olabilir veya olmayabilir</strong> — karar vermeden önce{' '}
        <strong>MUTLAKA HBYS UI'sından doğrulayın</strong>.
      </p>
    </>
  );
}

// A section's "none" text, left out when the section's source was not fetched. `data`: attributes the exported page
// reads (the trend panel's patient key).
export function NoneText({ text, data }: { text: string; data?: Record<string, string> }) {
  return useUnavailable() ? null : (
    <p className="muted report-empty" {...data}>
      {text}
    </p>
  );
}
