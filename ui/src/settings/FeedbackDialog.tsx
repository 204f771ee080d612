// The message form ("Bize yazın"): a type, a subject and a message sent straight to the cloud account service.
// It never closes on Escape or a click outside.

import { useState } from 'react';
import { cloudErrorText, cloudRequest } from '../cloud/client';
import { createStore, useStore } from '../core/store';
import { ModalDialog } from '../frame/ModalDialog';

export const FEEDBACK_TYPES = [
  { id: 'bug', label: 'Hata bildirimi' },
  { id: 'feature', label: 'Özellik isteği' },
  { id: 'question', label: 'Soru' },
  { id: 'other', label: 'Diğer' },
] as const;

export const SUBJECT_MAX = 120;
export const MESSAGE_MAX = 4000;

export const feedbackDialog = createStore<{ open: boolean }>({ open: false });

export function openFeedback(): void {
  feedbackDialog.setState({ open: true });
}

export function FeedbackOverlay() {
  const open = useStore(feedbackDialog, (s) => s.open);
  if (!open) return null;
  return <FeedbackDialog onClose={() => feedbackDialog.setState({ open: false })} />;
}

function FeedbackDialog({ onClose }: { onClose: () => void }) {
  const [type, setType] = useState<string>('question');
  const [subject, setSubject] = useState('');
  const [body, setBody] = useState('');
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sent, setSent] = useState(false);

  const send = async () => {
    if (subject.trim() === '' || body.trim() === '') {
      setError('Konu ve mesaj boş bırakılamaz.');
      return;
    }
    setError(null);
    setSending(true);
    try {
      await cloudRequest('feedback.send', { type, subject: subject.trim(), body: body.trim() });
      setSent(true);
    } catch (err) {
      setError(err instanceof Error ? cloudErrorText(err) : String(err));
    } finally {
      setSending(false);
    }
  };

  if (sent) {
    return (
      <ModalDialog
        open
        onClose={onClose}
        title="✓ Mesajınız iletildi"
        size="sm"
        closeOnEscape={false}
        closeOnOutsideClick={false}
        footer={
          <button type="button" className="btn btn-primary" onClick={onClose}>
            Kapat
          </button>
        }
      >
        <p>En kısa sürede dönüş yapılacak. Acil bir konuysa WhatsApp'tan da ulaşabilirsiniz.</p>
      </ModalDialog>
    );
  }

  return (
    <ModalDialog
      open
      onClose={onClose}
      title="Bize yazın"
      size="md"
      closeOnEscape={false}
      closeOnOutsideClick={false}
      footer={
        <>
          <button type="button" className="btn btn-quiet" disabled={sending} onClick={onClose}>
            İptal
          </button>
          <button type="button" className="btn btn-primary" disabled={sending} onClick={() => void send()}>
            {sending ? 'Gönderiliyor…' : 'Gönder'}
          </button>
        </>
      }
    >
      <p>
        Sorunuz, öneri veya hata bildirimi — buradan iletin. Cevap gerektiriyorsa Helvo ekibinden geri dönüş yapılır.
      </p>
      <label className="field">
        Mesaj türü
        <select value={type} onChange={(e) => setType(e.target.value)}>
          {FEEDBACK_TYPES.map((t) => (
            <option key={t.id} value={t.id}>
              {t.label}
            </option>
          ))}
        </select>
      </label>
      <label className="field">
        Konu
        <input
          type="text"
          maxLength={SUBJECT_MAX}
          placeholder="Örn: Vizit raporunda hasta sayısı 0 görünüyor"
          value={subject}
          onChange={(e) => setSubject(e.target.value)}
        />
      </label>
      <label className="field">
        Mesaj
        <textarea
          rows={6}
          maxLength={MESSAGE_MAX}
          placeholder="Detayları paylaşın — hangi otomasyonu çalıştırdığınızda, ne bekliyordunuz, ne oldu..."
          value={body}
          onChange={(e) => setBody(e.target.value)}
        />
      </label>
      <div className="field-foot">
        <span />
        <span className="counter">
          {body.length}/{MESSAGE_MAX}
        </span>
      </div>
      {error && <p className="form-error">{error}</p>}
    </ModalDialog>
  );
}
