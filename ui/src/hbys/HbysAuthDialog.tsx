// The dialog the header, the status bar and the home screen open for the HBYS session: close it when it is active,
// otherwise start the browser login with the companion window.

import { useState, type ReactNode } from 'react';
import { invokeCommand } from '../core/invokeCommand';
import { useStore } from '../core/store';
import { ModalDialog } from '../frame/ModalDialog';
import { openAuthPanel } from './authPanel';
import { hbysSessionStore, MANUAL_SESSION } from './sessionStore';

export const SUCCESS_SELECTOR = '.ux-desktop-shortcut';
export const TEXT_NO_ADDRESS = 'HBYS adresi ayarlanmamış. Önce ayarlardan HBYS adresini girin.';

// The dialogs' shared head: the title and a "✕" that closes.
export function DialogHead({ title, id, onClose }: { title: string; id: string; onClose: () => void }) {
  return (
    <div className="dialog-head">
      <h2 className="modal-title" id={id}>
        {title}
      </h2>
      <button type="button" className="icon-button" aria-label="Kapat" title="Kapat" onClick={onClose}>
        ✕
      </button>
    </div>
  );
}

export function SessionActive() {
  return (
    <div className="session-active">
      <span className="session-active-text">
        <span className="dot tone-success" aria-hidden="true" />
        Oturum aktif
      </span>
      <button type="button" className="btn" onClick={() => void hbysSessionStore.disconnectHbys()}>
        Bağlantıyı Kes
      </button>
    </div>
  );
}

function Paragraph({ before, bold, after }: { before: string; bold: string; after: string }): ReactNode {
  return (
    <p>
      {before} <strong>{bold}</strong> {after}
    </p>
  );
}

async function hbysAddress(): Promise<string> {
  try {
    const section = await invokeCommand<{ url?: unknown } | null>('config_get', { key: 'hbys' });
    return typeof section?.url === 'string' ? section.url.trim() : '';
  } catch {
    return '';
  }
}

export function HbysAuthDialog({ sidecarReady, onClose }: { sidecarReady: boolean; onClose: () => void }) {
  const connected = useStore(hbysSessionStore, (s) => s.sessionStates[MANUAL_SESSION]?.state === 'connected');
  const sessionError = useStore(hbysSessionStore, (s) => s.hbysError);
  const [message, setMessage] = useState<string | null>(null);

  const close = () => {
    hbysSessionStore.clearHbysError();
    setMessage(null);
    onClose();
  };

  const openBrowser = async () => {
    const url = await hbysAddress();
    if (!url) {
      setMessage(TEXT_NO_ADDRESS);
      return;
    }
    close();
    // The session's state reaches the store through its status events; the answer itself is not needed.
    void openAuthPanel(MANUAL_SESSION, url, SUCCESS_SELECTOR);
  };

  const shown = message ?? sessionError;
  return (
    <ModalDialog
      open
      onClose={close}
      ariaLabel="HBYS Yetkilendirme"
      size="md"
      closeOnEscape={false}
      closeOnOutsideClick={false}
    >
      <DialogHead title="HBYS Yetkilendirme" id="hbys-auth-title" onClose={close} />
      {connected ? (
        <SessionActive />
      ) : (
        <div className="dialog-text">
          <Paragraph
            before="Bir tarayıcı penceresi ve küçük bir yoldaş pencere açılır. Tarayıcıda HBYS girişinizi yapın, sonra yoldaş penceredeki"
            bold="Yetkilendir"
            after="tuşuna basın. Helvo oturumu arka plana alır."
          />
          <Paragraph
            before="7/24 konsültasyon takibi için otomatik giriş (kayıtlı hesap + sessiz yeniden bağlanma)"
            bold="Konsültasyon Bildirimi → Nöbet"
            after="ekranından kurulur."
          />
          {shown && (
            <p className="form-error" role="alert">
              {shown}
            </p>
          )}
          <div className="dialog-actions">
            <button
              type="button"
              className="btn btn-primary"
              disabled={!sidecarReady}
              onClick={() => void openBrowser()}
            >
              {sidecarReady ? 'Tarayıcıyı Aç' : 'Engine bekleniyor...'}
            </button>
          </div>
        </div>
      )}
    </ModalDialog>
  );
}
