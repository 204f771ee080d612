import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetUserScopeForTests, serveUserForTests } from '../account/userScope';
import { installMockHost, type MockHost } from '../host/mock';
import { PromptDialog } from './PromptDialog';
import { resetPromptsForTests, startPrompts } from './prompts';

let host: MockHost;

beforeEach(async () => {
  host = installMockHost();
  host.answer('automation_prompt_response', () => new Promise(() => undefined)); // never answers
  resetUserScopeForTests();
  resetPromptsForTests();
  serveUserForTests('u1');
  await startPrompts();
  await host.bridge.ready();
});
afterEach(cleanup);

async function ask(options: Record<string, unknown>, promptId = 'p1') {
  render(<PromptDialog />);
  await act(async () => undefined);
  act(() => host.fire('sidecar:automation_prompt_request', { promptId, question: 'Soru?', options }));
  return screen.getByRole('dialog', { name: 'Soru?' });
}

const answers = () => host.callsOf('automation_prompt_response');

describe('run prompts', () => {
  it('select: "Seçin..." first, "Tamam" waits for a choice, a default starts chosen', async () => {
    const user = userEvent.setup({ delay: null });
    await ask({
      type: 'select',
      options: [
        { value: 'a', label: 'Birinci' },
        { value: 'b', label: 'İkinci' },
      ],
    });
    const select = screen.getByRole('combobox');
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Seçin...', 'Birinci', 'İkinci']);
    expect(screen.getByRole('button', { name: 'Tamam' })).toHaveProperty('disabled', true);
    await user.selectOptions(select, 'b');
    await user.click(screen.getByRole('button', { name: 'Tamam' }));
    expect(answers()).toEqual([{ promptId: 'p1', value: 'b' }]);
    // Closed at once, although the command never answers.
    expect(screen.queryByRole('dialog')).toBeNull();
    cleanup();

    await ask({ type: 'select', defaultValue: 'a', options: [{ value: 'a', label: 'Birinci' }] }, 'p2');
    expect(screen.getByRole('combobox')).toHaveProperty('value', 'a');
    expect(screen.getByRole('button', { name: 'Tamam' })).toHaveProperty('disabled', false);
  });

  it.each([
    ['an empty number sends 0', { type: 'number', min: 1, max: 9 }, '', 0, 'click'],
    ['a number sends its value on Enter', { type: 'number', defaultValue: 4 }, null, 4, 'enter'],
    ['text sends its text', { type: 'text', placeholder: 'Not' }, 'gece', 'gece', 'click'],
    ['text sends its text on Enter', { type: 'text' }, 'nöbet', 'nöbet', 'enter'],
  ])('%s', async (_n, options, typed, value, how) => {
    const user = userEvent.setup({ delay: null });
    await ask(options);
    const field = screen.getByRole(options.type === 'number' ? 'spinbutton' : 'textbox');
    expect(document.activeElement).toBe(field);
    if (typed !== null) {
      await user.clear(field);
      if (typed) await user.type(field, typed);
    }
    if (how === 'enter') await user.type(field, '{Enter}');
    else await user.click(screen.getByRole('button', { name: 'Tamam' }));
    expect(answers()).toEqual([{ promptId: 'p1', value }]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('confirm: the given labels, else "Evet" and "Hayır", answer true and false', async () => {
    const user = userEvent.setup({ delay: null });
    await ask({ type: 'confirm', confirmLabel: 'Sürdür', cancelLabel: 'Bırak' });
    await user.click(screen.getByRole('button', { name: 'Bırak' }));
    cleanup();
    await ask({ type: 'confirm' }, 'p2');
    await user.click(screen.getByRole('button', { name: 'Evet' }));
    expect(answers()).toEqual([
      { promptId: 'p1', value: false },
      { promptId: 'p2', value: true },
    ]);
  });

  it('is not closed by Escape or another prompt id; a new prompt replaces it; its own id closes it', async () => {
    const user = userEvent.setup({ delay: null });
    await ask({ type: 'text' });
    await user.keyboard('{Escape}');
    act(() => host.fire('sidecar:automation_prompt_closed', { promptId: 'başka' }));
    expect(screen.getByRole('dialog', { name: 'Soru?' })).toBeTruthy();
    act(() =>
      host.fire('sidecar:automation_prompt_request', {
        promptId: 'p9',
        question: 'Yeni soru?',
        options: { type: 'text' },
      }),
    );
    expect(screen.getByRole('dialog', { name: 'Yeni soru?' })).toBeTruthy();
    act(() => host.fire('sidecar:automation_prompt_closed', { promptId: 'p9' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(answers()).toEqual([]);
  });
});
