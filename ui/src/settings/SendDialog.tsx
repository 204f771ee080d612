// What the two dialogs that write to the product team ("Sorun bildir" and "Bize yazın") share: a form that never
// closes on Escape or a click outside, "İptal" and "Gönder" ("Gönderiliyor…", both disabled while sending), the
// error line under the form (the form stays filled), a text area with its character counter, and the dialog that
// replaces the form once the message is through.

import { useState, type ReactNode } from 'react';
import { errorText } from '../core/invokeCommand';
import { ModalDialog, type DialogSize } from '../frame/ModalDialog';

// One send at a time: `sending` while it runs, the error's text when it fails, the answer once it is through.
export function useSend<T>(send: () => Promise<T>, describe: (err: unknown) => string = errorText) {
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<{ value: T } | null>(null);
  const run = async () => {
    setError(null);
    setSending(true);
    try {
      const value = await send();
      setResult({ value });
    } catch (err) {
      setError(describe(err));
    } finally {
      setSending(false);
    }
  };
  return { sending, error, result, run: () => void run() };
}

export interface SendDialogProps {
  title: string;
  size: DialogSize;
  sending: boolean;
  error: string | null;
  onSend: () => void;
  onClose: () => void;
  children: ReactNode;
  // Once sent: the dialog that takes the form's place, with "Kapat".
  sent: { title: string; size: DialogSize; body: ReactNode } | null;
}

export function SendDialog({ title, size, sending, error, onSend, onClose, children, sent }: SendDialogProps) {
  if (sent) {
    return (
      <ModalDialog
        open
        onClose={onClose}
        title={sent.title}
        size={sent.size}
        closeOnEscape={false}
        closeOnOutsideClick={false}
        footer={
          <button type="button" className="btn btn-primary" onClick={onClose}>
            Kapat
          </button>
        }
      >
        {sent.body}
      </ModalDialog>
    );
  }
  return (
    <ModalDialog
      open
      onClose={onClose}
      title={title}
      size={size}
      closeOnEscape={false}
      closeOnOutsideClick={false}
      footer={
        <>
          <button type="button" className="btn btn-quiet" disabled={sending} onClick={onClose}>
            İptal
          </button>
          <button type="button" className="btn btn-primary" disabled={sending} onClick={onSend}>
            {sending ? 'Gönderiliyor…' : 'Gönder'}
          </button>
        </>
      }
    >
      {children}
      {error && <p className="form-error">{error}</p>}
    </ModalDialog>
  );
}

// A labelled text area with its "<n>/<max>" counter, and an optional hint beside the counter.
export function CountedTextArea(props: {
  label: string;
  rows: number;
  max: number;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  hint?: ReactNode;
}) {
  return (
    <>
      <label className="field">
        {props.label}
        <textarea
          rows={props.rows}
          maxLength={props.max}
          placeholder={props.placeholder}
          value={props.value}
          onChange={(e) => props.onChange(e.target.value)}
        />
      </label>
      <div className="field-foot">
        {props.hint ? <span className="hint">{props.hint}</span> : <span />}
        <span className="counter">
          {props.value.length}/{props.max}
        </span>
      </div>
    </>
  );
}
