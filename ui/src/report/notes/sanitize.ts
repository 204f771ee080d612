// The one HTML sanitiser of the notes: keeps ordinary HTML (no scripts, handlers, frames, forms or SVG/MathML), so
// a note read back from storage, or put into an exported page, can never carry active content.

import DOMPurify from 'dompurify';

export function sanitizeHtml(html: string): string {
  return DOMPurify.sanitize(html, { USE_PROFILES: { html: true } });
}
