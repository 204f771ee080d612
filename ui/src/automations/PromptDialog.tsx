// The question a running automation asks the user: one dialog for the whole window, drawn above every page. A new
// question replaces the shown one; the engine's "closed" notice closes it only for the same question. The answer
// goes back without waiting for the command.

import { useEffect, useId, useState } from 'react';
import { invokeCommand } from '../core/invokeCommand';
import { createStore, useStore } from '../core/store';
import { ModalDialog } from '../frame/ModalDialog';
import { listen } from '../host';

export interface PromptOptions {
  type?: string;
  defaultValue?: unknown;
  options?: { value: string; label: string }[];
  placeholder?: string;
  min?: number;
  max?: number;
  confirmLabel?: string;
  cancelLabel?: string;
}

export interface Prompt {
  promptId: string;
  question: string;
  options: PromptOptions;
}

export const promptStore = createStore<{ prompt: Prompt | null; answer: string }>({ prompt: null, answer: '' });

function readPrompt(p: unknown): Prompt | null {
  if (!p || typeof p !== 'object') return null;
  const v = p as Record<string, unknown>;
  if (typeof v.promptId !== 'string') return null;
  const options = v.options && typeof v.options === 'object' ? (v.options as PromptOptions) : {};
  return { promptId: v.promptId, question: typeof v.question === 'string' ? v.question : '', options };
}

function textOf(value: unknown): string {
  if (value === undefined || value === null) return '';
  return typeof value === 'string' ? value : typeof value === 'object' ? JSON.stringify(value) : String(value);
}

export function showPrompt(payload: unknown): void {
  const prompt = readPrompt(payload);
  if (prompt) promptStore.setState({ prompt, answer: textOf(prompt.options.defaultValue) });
}

export function closePrompt(payload: unknown): void {
  const id = payload && typeof payload === 'object' ? (payload as { promptId?: unknown }).promptId : undefined;
  if (id !== undefined && id === promptStore.getState().prompt?.promptId)
    promptStore.setState({ prompt: null, answer: '' });
}

// The value a "Tamam" answer sends: the number for a number question (an empty field gives 0), else the text.
export function answerValue(type: string | undefined, answer: string): unknown {
  if (type === 'number') {
    const n = Number(answer);
    return answer.trim() === '' || !Number.isFinite(n) ? 0 : n;
  }
  return answer;
}

export function answerPrompt(value: unknown): void {
  const prompt = promptStore.getState().prompt;
  if (!prompt) return;
  promptStore.setState({ prompt: null, answer: '' });
  void invokeCommand('automation_prompt_response', { promptId: prompt.promptId, value }).catch(() => undefined);
}

export function PromptDialog() {
  const prompt = useStore(promptStore, (s) => s.prompt);
  const answer = useStore(promptStore, (s) => s.answer);
  const formId = useId();

  useEffect(() => {
    const ends = [
      listen('sidecar:automation_prompt_request', (e) => showPrompt(e.payload)),
      listen('sidecar:automation_prompt_closed', (e) => closePrompt(e.payload)),
    ];
    return () => {
      for (const end of ends) void end.then((f) => f()).catch(() => undefined);
    };
  }, []);

  if (!prompt) return null;
  const type = prompt.options.type;
  const set = (text: string) => promptStore.setState({ answer: text });
  const unanswered = type === 'select' && answer === '';
  const footer =
    type === 'confirm' ? (
      <>
        <button type="button" className="btn btn-quiet" onClick={() => answerPrompt(false)}>
          {prompt.options.cancelLabel || 'Hayır'}
        </button>
        <button type="button" className="btn btn-primary" onClick={() => answerPrompt(true)}>
          {prompt.options.confirmLabel || 'Evet'}
        </button>
      </>
    ) : (
      <button type="submit" form={formId} className="btn btn-primary" disabled={unanswered}>
        Tamam
      </button>
    );

  return (
    <ModalDialog
      key={prompt.promptId}
      open
      onClose={() => undefined}
      title={prompt.question}
      closeOnEscape={false}
      closeOnOutsideClick={false}
      footer={footer}
    >
      {/* A form, so that Enter in the field answers as "Tamam" does. */}
      <form
        id={formId}
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          if (type !== 'confirm' && !unanswered) answerPrompt(answerValue(type, answer));
        }}
      >
        <PromptField prompt={prompt} answer={answer} onChange={set} />
      </form>
    </ModalDialog>
  );
}

function PromptField({ prompt, answer, onChange }: { prompt: Prompt; answer: string; onChange: (t: string) => void }) {
  const o = prompt.options;
  const [label] = useState(() => prompt.question || 'Yanıt');
  if (o.type === 'select') {
    return (
      <select className="prompt-input" aria-label={label} value={answer} onChange={(e) => onChange(e.target.value)}>
        <option value="">Seçin...</option>
        {(o.options ?? []).map((opt) => (
          <option key={opt.value} value={opt.value}>
            {opt.label}
          </option>
        ))}
      </select>
    );
  }
  if (o.type === 'number') {
    return (
      <input
        className="prompt-input"
        type="number"
        aria-label={label}
        min={o.min}
        max={o.max}
        value={answer}
        onChange={(e) => onChange(e.target.value)}
      />
    );
  }
  if (o.type === 'confirm') return null;
  return (
    <input
      className="prompt-input"
      type="text"
      aria-label={label}
      placeholder={o.placeholder ?? ''}
      value={answer}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}
