// The HTML format put together: the printable report rendered off screen with the viewer's patient body, masked
// when asked, wrapped in the self-contained page with the current theme and the page's style sheets.
//
// Masking works on the rendered tree (its text and attribute values), before it is written out as HTML: a value
// that holds quotes or angle brackets stays text, and no mask can land in a tag or an attribute name.

import { createElement } from 'react';
import { buildExportDocument, pageCss, themeRootBlock } from './document';
import { maskTree } from './anonymize';
import { reportSubtitle, reportTitleParts } from '../load';
import type { DocumentMaker } from './exportReport';
import { renderOffscreen, type Waits, browserWaits } from './offscreen';
import { PrintableReport, type PatientBodyComponent } from './PrintableReport';

export function htmlDocumentMaker(Body: PatientBodyComponent, waits: Waits = browserWaits): DocumentMaker {
  return async ({ request, title, notes, generatedAt }: Parameters<DocumentMaker>[0]) => {
    const printable = await renderOffscreen(
      createElement(PrintableReport, {
        title: reportTitleParts(request.runMeta).name,
        date: request.reportDate,
        subtitle: reportSubtitle(request.runMeta, request.patients, request.patientCount ?? request.patients.length),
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
