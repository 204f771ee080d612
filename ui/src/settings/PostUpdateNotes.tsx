// The notes shown once after the program restarted into the version whose install the user started.

import { createStore, useStore } from '../core/store';
import { ModalDialog } from '../frame/ModalDialog';
import { finishPostUpdateNotes, postUpdateNotes } from './updater';

const shown = createStore<{ notes: { version: string; body: string | null } | null; done: (() => void) | null }>({
  notes: null,
  done: null,
});

// A start-up notice: resolves once the dialog is closed, or at once when there is nothing to show.
export async function postUpdateNotice(): Promise<void> {
  const decision = await postUpdateNotes();
  if (!decision.show) return;
  await new Promise<void>((resolve) => {
    shown.setState({ notes: { version: decision.version, body: decision.body }, done: resolve });
  });
}

export function PostUpdateOverlay() {
  const { notes, done } = useStore(shown, (s) => s);
  if (!notes) return null;
  const close = () => {
    finishPostUpdateNotes();
    shown.setState({ notes: null, done: null });
    done?.();
  };
  return (
    <ModalDialog
      open
      onClose={close}
      title={`v${notes.version} yüklendi`}
      size="md"
      footer={
        <button type="button" className="btn btn-primary" onClick={close}>
          Tamam
        </button>
      }
    >
      <p>
        <span className="current-mark">Güncel</span>
      </p>
      <pre className="release-notes">{notes.body ?? 'Bu sürüm için ayrıntılı not paylaşılmadı.'}</pre>
    </ModalDialog>
  );
}
