// The page's own small stores: a value with getState/setState/subscribe, read by components through
// useSyncExternalStore. Persisted stores keep `{state, version}` in local storage.

import { useSyncExternalStore } from 'react';

export interface Store<T> {
  getState(): T;
  setState(patch: Partial<T> | ((state: T) => Partial<T>)): void;
  subscribe(listener: (state: T, previous: T) => void): () => void;
}

export function createStore<T extends object>(initial: T): Store<T> {
  let state = initial;
  const listeners = new Set<(state: T, previous: T) => void>();
  return {
    getState: () => state,
    setState(patch) {
      const next = typeof patch === 'function' ? patch(state) : patch;
      const changed = Object.keys(next).some(
        (k) => !Object.is((next as Record<string, unknown>)[k], (state as Record<string, unknown>)[k]),
      );
      if (!changed) return;
      const previous = state;
      state = { ...state, ...next };
      for (const l of [...listeners]) l(state, previous);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

// A store whose state is saved under `key` as `{state, version}`. A saved value of another version, or one that
// does not read, is ignored in favour of `initial`; members missing from the saved state take their initial values.
export function createPersistedStore<T extends object>(key: string, version: number, initial: T): Store<T> {
  let start = initial;
  try {
    const text = storage()?.getItem(key);
    if (text) {
      const saved = JSON.parse(text);
      if (
        saved &&
        typeof saved === 'object' &&
        saved.version === version &&
        saved.state &&
        typeof saved.state === 'object'
      ) {
        start = { ...initial, ...saved.state };
      }
    }
  } catch {
    // unreadable: start from the initial state
  }
  const store = createStore(start);
  store.subscribe((state) => {
    try {
      storage()?.setItem(key, JSON.stringify({ state, version }));
    } catch {
      // a full or disabled storage only loses the setting
    }
  });
  return store;
}

export function useStore<T, S>(store: Store<T>, select: (state: T) => S): S {
  return useSyncExternalStore(
    store.subscribe,
    () => select(store.getState()),
    () => select(store.getState()),
  );
}

// Small text values in local storage; failures read as missing and writes that fail are dropped.
export function readSetting(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeSetting(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // dropped
  }
}
