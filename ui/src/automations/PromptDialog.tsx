// The question a running automation asks the user: one dialog for the whole window, drawn above every page, for
// the question kept for the signed-in clinician (./prompts).

import { useId, useState } from 'react';
import { accountStore } from '../account/accountStore';
import { userScopeStore } from '../account/userScope';
import { useStore } from '../core/store';
import { ModalDialog } from '../frame/ModalDialog';
import { answerPrompt, answerValue, promptStore, shownPrompt, type Prompt } from './prompts';

export function PromptDialog() {
  const kept = useStore(promptStore, (s) => s.prompt);
  const answer = useStore(promptStore, (s) => s.answer);
  // Drawn anew when the signed-in user or the user the program serves changes.
  useStore(accountStore, (s) => s.user?.id ?? null);
  useStore(userScopeStore, (s) => s.readyFor);
  const formId = useId();

  const prompt = shownPrompt(kept);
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
