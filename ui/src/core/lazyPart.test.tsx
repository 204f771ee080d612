import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { lazyPart, preloadLazyParts } from './lazyPart';

afterEach(cleanup);

function Part({ text }: { text: string }) {
  return <p>{text}</p>;
}

// A loader the test answers by hand.
function controlledLoader() {
  const answers: { resolve: (c: typeof Part) => void; reject: (e: Error) => void }[] = [];
  const load = vi.fn(() => new Promise<typeof Part>((resolve, reject) => answers.push({ resolve, reject })));
  return { load, answers };
}

describe('lazyPart', () => {
  it('draws nothing until the code is there, then the part with its props; a later stand-in draws it at once', async () => {
    const { load, answers } = controlledLoader();
    const Lazy = lazyPart(load);
    const first = render(
      <div data-testid="around">
        önce <Lazy text="rapor" />
      </div>,
    );
    expect(screen.getByTestId('around').textContent).toBe('önce ');
    await act(async () => answers[0].resolve(Part));
    expect(screen.getByText('rapor')).toBeTruthy();
    first.unmount();
    render(<Lazy text="yine" />);
    expect(screen.getByText('yine')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('preloads every part once; a load that failed is tried again by the next stand-in', async () => {
    const { load, answers } = controlledLoader();
    const Lazy = lazyPart(load);
    const preloaded = preloadLazyParts();
    expect(load).toHaveBeenCalledTimes(1);
    await act(async () => answers[0].reject(new Error('yok')));
    await preloaded;
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(<Lazy text="sonra" />);
    expect(load).toHaveBeenCalledTimes(2);
    await act(async () => answers[1].resolve(Part));
    expect(screen.getByText('sonra')).toBeTruthy();
    expect(error).not.toHaveBeenCalled();
    error.mockRestore();
  });
});
