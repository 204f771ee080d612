// A part of the page whose code is loaded apart from the window's own: a component that stands in for it, draws
// nothing until the code is there (the first time it is drawn, or earlier through `preloadLazyParts`), then draws the
// part itself; once loaded, every later stand-in draws it at once. Nothing around it waits, but a copy of the page
// taken as it is drawn knows the part is still to come (`usePendingPart`).

import { useEffect, useReducer, type ComponentType } from 'react';
import { useCompletionTracker, usePendingPart } from './completion';

const loaders: (() => Promise<void>)[] = [];

export function lazyPart<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  let Loaded: ComponentType<P> | null = null;
  let loading: Promise<void> | null = null;
  const preload = () =>
    (loading ??= load().then(
      (component) => {
        Loaded = component;
      },
      (err: unknown) => {
        // A later stand-in tries again.
        loading = null;
        throw err;
      },
    ));
  loaders.push(preload);
  function LazyPart(props: P) {
    const [, loaded] = useReducer((n: number) => n + 1, 0);
    const tracker = useCompletionTracker();
    usePendingPart(!Loaded);
    useEffect(() => {
      let live = true;
      if (!Loaded) {
        preload().then(
          () => live && loaded(),
          (err: unknown) => {
            console.error('[lazy] parça yüklenemedi:', err);
            tracker?.fail(err);
          },
        );
      }
      return () => {
        live = false;
      };
    }, [tracker]);
    return Loaded ? <Loaded {...props} /> : null;
  }
  return LazyPart;
}

// Loads the code of every lazy part made so far (once the window's first screen stands), so that opening one later
// draws it at once.
export function preloadLazyParts(): Promise<void> {
  return Promise.all(loaders.map((load) => load().catch(() => undefined))).then(() => undefined);
}
