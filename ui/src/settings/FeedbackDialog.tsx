// The message form ("Bize yazın"): a type, a subject and a message sent straight to the cloud account service.
// It never closes on Escape or a click outside.

import { useState } from 'react';
import { cloudErrorText, cloudRequest } from '../cloud/client';
import { createStore, useStore } from '../core/store';
import { CountedTextArea, SendDialog, useSend } from './SendDialog';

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
  const [blank, setBlank] = useState(false);
  const send = useSend(
    () => cloudRequest('feedback.send', { type, subject: subject.trim(), body: body.trim() }),
    (err) => (err instanceof Error ? cloudErrorText(err) : String(err)),
  );

  return (
    <SendDialog
      title="Bize yazın"
      size="md"
      sending={send.sending}
      error={blank ? 'Konu ve mesaj boş bırakılamaz.' : send.error}
      onSend={() => {
        const empty = subject.trim() === '' || body.trim() === '';
        setBlank(empty);
        if (!empty) send.run();
      }}
      onClose={onClose}
      sent={
        send.result && {
          title: '✓ Mesajınız iletildi',
          size: 'sm',
          body: <p>En kısa sürede dönüş yapılacak. Acil bir konuysa WhatsApp'tan da ulaşabilirsiniz.</p>,
        }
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
      <CountedTextArea
        label="Mesaj"
        rows={6}
        max={MESSAGE_MAX}
        placeholder="Detayları paylaşın — hangi otomasyonu çalıştırdığınızda, ne bekliyordunuz, ne oldu..."
        value={body}
        onChange={setBody}
      />
    </SendDialog>
  );
}
