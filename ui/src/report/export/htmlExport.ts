// The HTML format put together: the printable report rendered off screen with the viewer's patient body, masked
// when asked, wrapped in the self-contained page with the current theme and the page's style sheets.
//
// Masking works on the rendered tree (its text and attribute values), before it is written out as HTML: a value
// that holds quotes or angle brackets stays text, and no mask can land in a tag or an attribute name.

import { createElement } from 'react';
import { buildExportDocument, pageCss, themeRootBlock } from './document';
import { maskTree } from './anonymize';
import type { DocumentMaker, RunMeta } from './exportReport';
import { renderOffscreen, type Waits, browserWaits } from './offscreen';
import { PrintableReport, type PatientBodyComponent } from './PrintableReport';
import { shortUnitName, type ExportPatient } from './types';

// "<unit> Klinik Rapor" or "Helvo Raporu", as the viewer's header.
export function reportTitle(meta: RunMeta | null): string {
  const unit = meta?.scope?.unit;
  return unit ? `${unit} Klinik Rapor` : 'Helvo Raporu';
}

// The units of the patients and their count: "Dahiliye + 2 daha • 14 hasta".
export function reportSubtitle(meta: RunMeta | null, patients: ExportPatient[]): string {
  const units: string[] = [];
  for (const p of patients) {
    const name = p.unit?.name ? shortUnitName(p.unit.name) : null;
    if (name && !units.includes(name)) units.push(name);
  }
  const head =
    units.length === 0
      ? meta?.scope?.unit || '—'
      : units.length === 1
        ? units[0]
        : `${units[0]} + ${units.length - 1} daha`;
  return `${head} • ${patients.length} hasta`;
}

export function htmlDocumentMaker(Body: PatientBodyComponent, waits: Waits = browserWaits): DocumentMaker {
  return async ({ request, title, notes, generatedAt }: Parameters<DocumentMaker>[0]) => {
    const printable = await renderOffscreen(
      createElement(PrintableReport, {
        title: reportTitle(request.runMeta),
        date: request.reportDate,
        subtitle: reportSubtitle(request.runMeta, request.patients),
        patients: request.patients,
        notes,
        layout: request.layout,
        generatedAt,
        Body,
      }),
      waits,
    );
    if (request.anonymize) maskTree(printable, request.patients);
    return buildExportDocument({
      title,
      printableHtml: printable.outerHTML,
      themeCss: themeRootBlock(),
      pageCss: pageCss(),
      theme: document.documentElement.getAttribute('data-theme'),
    });
  };
}
