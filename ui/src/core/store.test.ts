import { beforeEach, describe, expect, it } from 'vitest';
import { createPersistedStore } from './store';

const KEY = 'helvo:test-store';
const INITIAL = { order: ['a', 'b'], compact: false };

beforeEach(() => localStorage.clear());

describe('a persisted store', () => {
  it.each([
    [
      'its own version, members missing taking their initial values',
      { state: { compact: true }, version: 2 },
      { order: ['a', 'b'], compact: true },
    ],
    ['another version ignored', { state: { order: ['b'], compact: true }, version: 1 }, INITIAL],
    ['a later version ignored', { state: { order: ['b'] }, version: 3 }, INITIAL],
    ['a value without a version ignored', { state: { compact: true } }, INITIAL],
    ['a state that is no object ignored', { state: 'x', version: 2 }, INITIAL],
  ])('starts from the saved value with %s', (_n, saved, expected) => {
    localStorage.setItem(KEY, JSON.stringify(saved));
    expect(createPersistedStore(KEY, 2, INITIAL).getState()).toEqual(expected);
  });

  it('starts afresh from an unreadable value and saves every change with its version', () => {
    localStorage.setItem(KEY, '{yarım');
    const store = createPersistedStore(KEY, 2, INITIAL);
    expect(store.getState()).toEqual(INITIAL);
    store.setState({ compact: true });
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual({ state: { order: ['a', 'b'], compact: true }, version: 2 });
  });
});
