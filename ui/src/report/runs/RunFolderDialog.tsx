// The files an automation run left in its output folder, with a way to open the folder or one file.

import { useEffect, useState } from 'react';
import { errorText, invokeCommand } from '../../core/invokeCommand';
import { ModalDialog } from '../../frame/ModalDialog';
import { FileMark, FolderMark } from './icons';
import { runDateText, sizeText, type ArtifactEntry } from './mergeRuns';

export interface RunFileEntry {
  name: string;
  path: string;
  isDir: boolean;
  sizeBytes?: number;
  childCount?: number;
}

function readEntries(answer: unknown): RunFileEntry[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(
    (e): e is RunFileEntry =>
      Boolean(e) && typeof e === 'object' && typeof e.name === 'string' && typeof e.path === 'string',
  );
}

type Listing = { kind: 'loading' } | { kind: 'failed'; error: string } | { kind: 'ready'; entries: RunFileEntry[] };

export function RunFolderDialog({ run, name, onClose }: { run: ArtifactEntry; name: string; onClose: () => void }) {
  const [listing, setListing] = useState<Listing>({ kind: 'loading' });
  const [openError, setOpenError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    invokeCommand('artifact_run_files', { dir: run.dir }).then(
      (answer) => live && setListing({ kind: 'ready', entries: readEntries(answer) }),
      (err) => live && setListing({ kind: 'failed', error: errorText(err) }),
    );
    return () => {
      live = false;
    };
  }, [run.dir]);

  const open = async (path: string) => {
    setOpenError(null);
    try {
      await invokeCommand('artifact_open_path', { path });
    } catch (err) {
      setOpenError(`Açılamadı: ${errorText(err)}`);
    }
  };

  const badge =
    run.status && run.status !== 'completed' ? (run.status === 'cancelled' ? 'yarıda kesildi' : 'hatayla bitti') : null;

  return (
    <ModalDialog
      open
      onClose={onClose}
      title={name}
      size="lg"
      footer={
        <button type="button" className="btn" onClick={onClose}>
          Kapat
        </button>
      }
    >
      <p className="run-folder-meta muted">
        {runDateText(run.startedAt)} · {run.fileCount}
        {run.fileCountTruncated ? '+' : ''} dosya
        {badge && <span className="run-badge">{badge}</span>}
      </p>
      <div className="run-folder-path">
        <code title={run.dir}>{run.dir}</code>
        <button type="button" className="btn btn-small" onClick={() => void open(run.dir)}>
          Klasörü aç
        </button>
      </div>
      <p className="hint">Bu dosyalar şifrelenmeden bilgisayarınızda saklanır; işiniz bitince silin.</p>
      {openError && (
        <p className="run-folder-error" role="alert">
          {openError}
        </p>
      )}
      {listing.kind === 'loading' && <p className="muted">Klasör okunuyor...</p>}
      {listing.kind === 'failed' && <p className="run-folder-error">{listing.error}</p>}
      {listing.kind === 'ready' && listing.entries.length === 0 && (
        <p className="muted">Klasör boş görünüyor — taşınmış veya silinmiş olabilir.</p>
      )}
      {listing.kind === 'ready' && listing.entries.length > 0 && (
        <ul className="run-files">
          {listing.entries.map((e) => (
            <li key={e.path} className="run-file">
              {e.isDir ? <FolderMark /> : <FileMark />}
              <span className="run-file-name">
                {e.name}
                {e.isDir ? '/' : ''}
              </span>
              <span className="run-file-size muted">
                {e.isDir ? `${e.childCount ?? 0} dosya` : sizeText(e.sizeBytes ?? 0)}
              </span>
              <button type="button" className="btn btn-small" onClick={() => void open(e.path)}>
                Aç
              </button>
            </li>
          ))}
        </ul>
      )}
    </ModalDialog>
  );
}
