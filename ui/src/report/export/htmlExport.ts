// The HTML format put together: the printable report rendered off screen with the viewer's patient body, masked
// when asked, wrapped in the self-contained page with the current theme and the page's style sheets.
//
// Masking works on the rendered tree (its text and attribute values), before it is written out as HTML: a value
// that holds quotes or angle brackets stays text, and no mask can land in a tag or an attribute name.
//
// Drawing, copying, masking and writing the page out go a few patients at a time, the window answering between the
// steps (a ward of 150 patients on a slow machine takes minutes); a cancel stops at the next step.

import { createElement } from 'react';
import { buildExportDocument, pageCss, themeRootBlock } from './document';
import { identityMatcherInSteps, maskTreeInSteps, textsOfTree } from './anonymize';
import { reportSubtitle, reportTitleParts } from '../load';
import type { DocumentMaker } from './exportReport';
import { renderOffscreen, type Waits, browserWaits } from './offscreen';
import { throwIfCancelled } from './progress';
import { PrintableReport, type PatientBodyComponent } from './PrintableReport';
import { outerHtmlInSteps } from './steps';

const PATIENT_SECTION = 'section.patient';

export function htmlDocumentMaker(Body: PatientBodyComponent, waits: Waits = browserWaits): DocumentMaker {
  return async ({
    request,
    title,
    notes,
    generatedAt,
    matcher,
    readLetters,
    signal,
    onProgress,
  }: Parameters<DocumentMaker>[0]) => {
    const total = request.patients.length;
    const report = {
      title: reportTitleParts(request.runMeta).name,
      date: request.reportDate,
      subtitle: reportSubtitle(request.runMeta, request.patients, request.patientCount ?? total),
      patients: request.patients,
      notes,
      layout: request.layout,
      generatedAt,
      Body,
    };
    const printable = await renderOffscreen(
      {
        make: (drawn) => createElement(PrintableReport, { ...report, drawn }),
        total,
        signal,
        parts: PATIENT_SECTION,
        onProgress: (drawn) => {
          onProgress?.({ phase: 'draw', done: drawn, total });
          if (drawn === total) onProgress?.({ phase: 'complete', done: 0, total: 0 });
        },
      },
      waits,
    );
    const between = waits.task ?? waits.frame;
    const sections = [...printable.querySelectorAll(PATIENT_SECTION)];
    if (request.anonymize) {
      // what the drawing writes beyond the records (rarely anything) is read by the program too
      await readLetters?.(textsOfTree(printable));
      throwIfCancelled(signal);
      const identities =
        matcher ?? (await identityMatcherInSteps(request.patients, { between, now: waits.now, signal }));
      await maskTreeInSteps(printable, identities, sections, {
        between,
        now: waits.now,
        signal,
        onProgress: (done) => onProgress?.({ phase: 'mask', done, total: sections.length }),
      });
    }
    throwIfCancelled(signal);
    onProgress?.({ phase: 'complete', done: 0, total: 0 });
    // the page written out a patient at a time as well (a ward's page is megabytes long)
    const printableHtml = await outerHtmlInSteps(printable, sections, { between, now: waits.now, signal });
    return buildExportDocument({
      title,
      printableHtml,
      themeCss: themeRootBlock(),
      pageCss: pageCss(),
      theme: document.documentElement.getAttribute('data-theme'),
    });
  };
}
