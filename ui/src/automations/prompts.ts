// The question a running automation asks, kept for the clinician whose run asks it. The page hears questions from
// its start-up on, whatever screen shows: one that comes while the frame is not drawn (the account start-up, a
// forced password change) waits for it. The program names the run's user in `userId`; a question of anybody but
// the signed-in user is not kept (the program answers it as cancelled, so the run never waits), and a change of
// user drops the one shown. A new question replaces the kept one; the engine's "closed" notice closes it only for
// the same question. The answer goes back without waiting for the command.

import { accountStore } from '../account/accountStore';
import { scopeReady } from '../account/userScope';
import { invokeCommand } from '../core/invokeCommand';
import { createStore } from '../core/store';
import { listen, type Unlisten } from '../host';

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
  // The run's user as the program named it; undefined when it did not.
  userId?: string | null;
}

export const promptStore = createStore<{ prompt: Prompt | null; answer: string }>({ prompt: null, answer: '' });

const signedIn = () => accountStore.getState().user?.id ?? null;

function readPrompt(p: unknown): Prompt | null {
  if (!p || typeof p !== 'object') return null;
  const v = p as Record<string, unknown>;
  if (typeof v.promptId !== 'string') return null;
  const options = v.options && typeof v.options === 'object' ? (v.options as PromptOptions) : {};
  const prompt: Prompt = { promptId: v.promptId, question: typeof v.question === 'string' ? v.question : '', options };
  if (typeof v.userId === 'string' || v.userId === null) prompt.userId = v.userId;
  return prompt;
}

function textOf(value: unknown): string {
  if (value === undefined || value === null) return '';
  return typeof value === 'string' ? value : typeof value === 'object' ? JSON.stringify(value) : String(value);
}

function isFor(prompt: Prompt, user: string | null): boolean {
  return prompt.userId === undefined || prompt.userId === user;
}

export function showPrompt(payload: unknown): void {
  const prompt = readPrompt(payload);
  if (prompt && isFor(prompt, signedIn()))
    promptStore.setState({ prompt, answer: textOf(prompt.options.defaultValue) });
}

export function closePrompt(payload: unknown): void {
  const id = payload && typeof payload === 'object' ? (payload as { promptId?: unknown }).promptId : undefined;
  if (id !== undefined && id === promptStore.getState().prompt?.promptId)
    promptStore.setState({ prompt: null, answer: '' });
}

// A change of user: a kept question of anybody but the user now signed in goes.
export function dropPromptsOfOthers(): void {
  const prompt = promptStore.getState().prompt;
  if (prompt && (prompt.userId === undefined || prompt.userId !== signedIn()))
    promptStore.setState({ prompt: null, answer: '' });
}

// The question the dialog may show now: the kept one, once the program serves its user.
export function shownPrompt(prompt: Prompt | null): Prompt | null {
  if (!prompt) return null;
  const user = signedIn();
  return isFor(prompt, user) && scopeReady(user) ? prompt : null;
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
  const prompt = shownPrompt(promptStore.getState().prompt);
  if (!prompt) return;
  promptStore.setState({ prompt: null, answer: '' });
  void invokeCommand('automation_prompt_response', { promptId: prompt.promptId, value }).catch(() => undefined);
}

let ends: Promise<Unlisten>[] | null = null;

// The main window's start-up: hears the questions from now on.
export async function startPrompts(): Promise<void> {
  if (ends) return;
  ends = [
    listen('sidecar:automation_prompt_request', (e) => showPrompt(e.payload)),
    listen('sidecar:automation_prompt_closed', (e) => closePrompt(e.payload)),
  ];
  await Promise.all(ends);
}

export function resetPromptsForTests(): void {
  for (const end of ends ?? []) void end.then((f) => f()).catch(() => undefined);
  ends = null;
  promptStore.setState({ prompt: null, answer: '' });
}
