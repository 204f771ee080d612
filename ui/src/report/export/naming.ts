// File names of an export: the report's name, "-anonim" when masked, the format's extension; the notes backup
// beside it.

export const EXPORT_FORMAT = {
  id: 'html',
  label: 'HTML — ekrandaki gibi',
  description: "Tek dosyalık canlı sayfa; akordeonlar ve lab trend dropdown'u tıklanabilir. Tema + CSS + JS gömülü.",
  extension: 'html',
  filterName: 'HTML sayfası',
} as const;

// `mask` masks identities in a text before any of it is cut (the run id is cut to 19 characters).
export function exportBaseName(
  defaultName: string | null | undefined,
  runId: string,
  mask: (text: string) => string = (t) => t,
): string {
  return defaultName ? mask(defaultName) : `rapor-${mask(runId).slice(0, 19)}`;
}

// A name for a file on any system: the characters that Windows refuses in file names (a mask's asterisks among
// them) become "x".
export function fileSafeName(name: string): string {
  // eslint-disable-next-line no-control-regex
  return name.replace(/[<>:"/\\|?*\u0000-\u001f]/g, 'x');
}

export function exportFileName(base: string, anonymize: boolean, extension: string = EXPORT_FORMAT.extension): string {
  return `${base}${anonymize ? '-anonim' : ''}.${extension}`;
}

// The chosen path with the extension appended when it does not already end with it (in any case).
export function withExtension(path: string, extension: string): { path: string; appended: boolean } {
  const suffix = `.${extension}`;
  if (path.toLowerCase().endsWith(suffix.toLowerCase())) return { path, appended: false };
  return { path: path + suffix, appended: true };
}

// "<path without its extension>-notlar.md"; a name's leading dot ("/x/.rapor") is no extension.
export function notesBackupPath(path: string): string {
  const slash = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  const name = path.slice(slash + 1);
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? path.slice(0, slash + 1 + dot) : path;
  return `${stem}-notlar.md`;
}
