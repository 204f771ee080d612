// Pure rules of the inbox and the library: comparing versions, which inbox entries to offer and how, size texts.

export interface InboxEntry {
  id: string;
  version: string;
  name: string;
  description?: string;
  sizeBytes?: number;
  minHelvoVersion?: string | null;
  signerKeyId?: string;
}

export interface CatalogItem {
  id: string;
  name: string;
  description?: string;
  version?: string;
  category?: string | null;
  acquisition?: string;
}

export type InstallState =
  { kind: 'idle' } | { kind: 'installing' } | { kind: 'done' } | { kind: 'error'; error: string };

export function entryKey(e: Pick<InboxEntry, 'id' | 'version'>): string {
  return `${e.id}@${e.version}`;
}

// A version is cut at its first "-" or "+" and read as three whole numbers (0 where there is none):
// "2.0.0-beta" equals "2.0.0", and "1.10.0" is above "1.2.0".
export function compareVersions(a: string, b: string): number {
  const parts = (v: string) => {
    const core = v.split(/[-+]/, 1)[0];
    const p = core.split('.');
    return [0, 1, 2].map((i) => {
      const n = /^\d+$/.test(p[i] ?? '') ? Number(p[i]) : 0;
      return n;
    });
  };
  const x = parts(a);
  const y = parts(b);
  for (let i = 0; i < 3; i++) if (x[i] !== y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

// Entries not installed, or installed in an older version.
export function offeredEntries(items: readonly InboxEntry[], installed: ReadonlyMap<string, string>): InboxEntry[] {
  return items.filter((e) => {
    const have = installed.get(e.id);
    return have === undefined || compareVersions(have, e.version) < 0;
  });
}

export interface EntryButton {
  label: string;
  disabled: boolean;
  title?: string;
  note?: string;
}

export function entryButton(
  e: InboxEntry,
  state: InstallState,
  installed: ReadonlyMap<string, string>,
  programVersion: string | null,
): EntryButton {
  if (state.kind === 'installing') return { label: 'Yükleniyor…', disabled: true };
  const min = e.minHelvoVersion;
  if (min && programVersion && compareVersions(min, programVersion) > 0) {
    return {
      label: 'Güncelleme gerekli',
      disabled: true,
      title: `Bu iş akışı Helvo ${min} veya üstünü ister`,
      note: `Bu iş akışı Helvo ${min} veya üstünü ister (sizde v${programVersion}). Kurmadan önce Helvo'yu güncelleyin.`,
    };
  }
  if (installed.has(e.id)) return { label: `Güncelle (v${e.version})`, disabled: false };
  return { label: 'Yükle', disabled: false };
}

// An inbox entry's size: "<n> B" below 1,024, kilobytes with one decimal below 1,048,576, else megabytes.
export function inboxSizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

// The installed versions from `automation_list`: automation id → version.
export function installedVersions(list: readonly { id: string; version?: string }[]): Map<string, string> {
  return new Map(list.map((a) => [a.id, typeof a.version === 'string' ? a.version : '']));
}
