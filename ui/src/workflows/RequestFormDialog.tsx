// The request form as a dialog above every page, opened from the inbox, the library and the section pages.
// Escape and outside clicks do not close it: a half-written request or a recorded navigation is not lost by a slip.

import { useEffect, useRef, useSyncExternalStore } from 'react';
import { createStore, useStore } from '../core/store';
import { ModalDialog } from '../frame/ModalDialog';
import {
  canSend,
  captureSummary,
  LIMITS,
  REQUEST_TYPES,
  RequestForm,
  sendBlockedReason,
  STATUS_LABELS,
  USAGE_PATTERNS,
  type RequestFormDeps,
  type RequestType,
} from './requestForm';

// Which form is open: a fresh one each time it opens.
export const requestFormOpen = createStore<{ open: boolean; type: RequestType | null; serial: number }>({
  open: false,
  type: null,
  serial: 0,
});

export function openRequestForm(type?: RequestType): void {
  requestFormOpen.setState((s) => ({ open: true, type: type ?? null, serial: s.serial + 1 }));
}

export function RequestFormOverlay({ deps }: { deps?: RequestFormDeps }) {
  const { open, type, serial } = useStore(requestFormOpen, (s) => s);
  if (!open) return null;
  return (
    <RequestFormDialog key={serial} type={type} deps={deps} onClose={() => requestFormOpen.setState({ open: false })} />
  );
}

function RequestFormDialog({
  type,
  deps,
  onClose,
}: {
  type: RequestType | null;
  deps?: RequestFormDeps;
  onClose: () => void;
}) {
  const form = useRef<RequestForm | null>(null);
  form.current ??= new RequestForm(type, deps);
  const f = form.current;
  const s = useSyncExternalStore(f.store.subscribe, f.store.getState);

  useEffect(() => {
    void f.loadPrevious();
  }, [f]);

  const title = s.type === 'hizmet' ? 'Özel hizmet talebi' : 'Özel iş akışı talebi';
  const blocked = sendBlockedReason(s);

  return (
    <ModalDialog
      open
      onClose={onClose}
      title={title}
      size="lg"
      closeOnEscape={false}
      closeOnOutsideClick={false}
      footer={
        s.sent ? (
          <button type="button" className="btn" onClick={onClose}>
            Kapat
          </button>
        ) : (
          <>
            <button type="button" className="btn" onClick={onClose} disabled={s.sending}>
              Vazgeç
            </button>
            <button
              type="button"
              className="btn btn-primary"
              disabled={!canSend(s)}
              title={blocked ?? undefined}
              onClick={() => void f.send()}
            >
              {s.sending ? 'Gönderiliyor…' : 'Talebi gönder'}
            </button>
          </>
        )
      }
    >
      {s.sent ? (
        <div className="request-sent">
          <strong>Talebiniz iletildi.</strong>
          <p className="muted">Durumunu aşağıdaki listeden takip edebilirsiniz; yanıt geldiğinde aynı yerde görünür.</p>
        </div>
      ) : (
        <div className="request-form">
          <p className="hint">
            Kliniğinize özel bir iş akışı veya hizmete ihtiyacınız varsa anlatın — geliştirip size gönderelim.
          </p>
          <p className="request-warning">
            Lütfen açıklamaya hasta adı, TC kimlik no gibi kişisel veri YAZMAYIN. İhtiyacı ekran/işlem adıyla anlatmanız
            yeterli.
          </p>
          {type === null && (
            <fieldset className="request-field">
              <legend>Talep türü</legend>
              {REQUEST_TYPES.map(([id, label, text]) => (
                <label key={id} className="request-choice">
                  <input
                    type="radio"
                    name="request-type"
                    checked={s.type === id}
                    onChange={() => f.set({ type: id })}
                  />
                  <span>
                    <strong>{label}</strong> <small className="muted">{text}</small>
                  </span>
                </label>
              ))}
            </fieldset>
          )}
          <label className="request-field">
            <span>Başlık</span>
            <input
              type="text"
              value={s.title}
              maxLength={LIMITS.title}
              placeholder="örn. Servis hastaları için haftalık ilaç taraması"
              onChange={(e) => f.set({ title: e.target.value })}
            />
          </label>
          <label className="request-field">
            <span>Ne yapılmasını istiyorsunuz?</span>
            <textarea
              rows={5}
              value={s.description}
              maxLength={LIMITS.description}
              placeholder="Hangi ekranlardan hangi bilgiler toplanacak, çıktı ne olacak (Excel, rapor, bildirim…)?"
              onChange={(e) => f.set({ description: e.target.value })}
            />
          </label>
          <label className="request-field">
            <span>
              Kapsam <small className="muted">(opsiyonel — hangi birim/klinik)</small>
            </span>
            <input
              type="text"
              value={s.scope}
              maxLength={LIMITS.scope}
              placeholder="örn. Hematoloji + Nefroloji servisleri"
              onChange={(e) => f.set({ scope: e.target.value })}
            />
          </label>
          <fieldset className="request-field">
            <legend>Ne sıklıkta kullanacaksınız?</legend>
            <div className="request-usage">
              {USAGE_PATTERNS.map(([id, label]) => (
                <label key={id}>
                  <input
                    type="radio"
                    name="request-usage"
                    checked={s.usage === id}
                    onChange={() => f.set({ usage: id })}
                  />{' '}
                  {label}
                </label>
              ))}
            </div>
          </fieldset>
          <fieldset className="request-field request-capture">
            <legend>
              Gezinme kaydı <small className="muted">(opsiyonel — istediğiniz ekranları gezerek gösterin)</small>
            </legend>
            {s.capture ? (
              <>
                <p>{captureSummary(s.capture.record)}</p>
                <p className="hint">
                  Göndermeden önce ne gönderileceğini ayrı bir pencerede inceleyip onaylamanız gerekir; orada içeriği
                  düzenleyebilir, kişisel veri görürseniz silebilirsiniz.
                </p>
                <div className="request-capture-actions">
                  <button
                    type="button"
                    className="btn"
                    disabled={s.previewOpen || s.sending}
                    onClick={() => void f.openPreview()}
                  >
                    {s.previewOpen
                      ? 'Önizleme açık…'
                      : s.confirmed
                        ? 'Önizlemeyi tekrar aç'
                        : 'Önizlemeyi aç (gönderim için zorunlu)'}
                  </button>
                  <button
                    type="button"
                    className="btn btn-quiet"
                    disabled={s.sending}
                    onClick={() => void f.removeCapture()}
                  >
                    Kaldır
                  </button>
                </div>
                {s.confirmed && <p className="request-ok">✓ Önizleme incelendi ve onaylandı.</p>}
              </>
            ) : (
              <>
                <p className="hint">
                  Tarayıcı açılır, kendi oturumunuzla gezinirsiniz; yalnız hangi ekran ve servislerin kullanıldığı
                  (yol/yapı) kaydedilir — içerik ve hasta verisi kaydedilmez.
                </p>
                <div className="request-capture-actions">
                  <input
                    type="url"
                    aria-label="Gezinme adresi"
                    value={s.url}
                    placeholder="https://hbys.hastane.local/"
                    onChange={(e) => f.set({ url: e.target.value })}
                  />
                  <button
                    type="button"
                    className="btn"
                    disabled={s.capturing || s.sending || s.url.trim() === ''}
                    onClick={() => void f.startCapture()}
                  >
                    {s.capturing ? 'Gezinme sürüyor…' : 'Gezinmeyi başlat'}
                  </button>
                </div>
                {s.captureError && <p className="request-error">{s.captureError}</p>}
              </>
            )}
          </fieldset>
          {s.error && (
            <p className="request-error" role="alert">
              {s.error}
            </p>
          )}
        </div>
      )}
      {s.previous && s.previous.length > 0 && (
        <section className="request-previous" aria-label="Önceki talepleriniz">
          <h3>Önceki talepleriniz</h3>
          <ul>
            {s.previous.map((r) => (
              <li key={r.id}>
                <span className="request-previous-title">{r.title}</span>{' '}
                <span className="request-status">{STATUS_LABELS[r.status] ?? r.status}</span>
                {r.adminNote && <p className="muted">Yanıt: {r.adminNote}</p>}
              </li>
            ))}
          </ul>
        </section>
      )}
    </ModalDialog>
  );
}
