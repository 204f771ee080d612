// The page's interface to the program, window.__HELVO__, as every page of helvo sees it:
//   invoke(cmd, args) → Promise of the answer (rejects with the error value)
//   listen(event, handler) → Promise of a function that ends the subscription; handler({ event, payload })
//   emit(event, payload), ready()
//   keys() → how many keys other than modifiers the page has received since it started (a close of the window waits
//   for the keys the window has handed it, which may still be on their way)
// It talks to whatever carries the calls through DOM events on the document, carrying JSON text: it sends
// "helvo:invoke" ({id, cmd, args}) and "helvo:keys" (its count of keys) and receives "helvo:reply" ({id, ok, value})
// and "helvo:event" ({name, payload}).
// The window injects it into the top frame before the page's scripts; the page harness serves it the same way,
// after its own carrier.
(() => {
  if (window.__HELVO__) return;
  let next = 1;
  let keys = 0;
  // (a modifier pressed alone is not always handed on as a key: only the others count, here and in the window)
  const modifiers = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'Super', 'Hyper', 'CapsLock',
    'NumLock', 'ScrollLock', 'Fn', 'FnLock', 'Symbol', 'SymbolLock']);
  // (and tells whatever carries the calls, after each: the window holds a click back until the keys before it are in)
  window.addEventListener('keydown', (e) => {
    if (modifiers.has(e.key)) return;
    keys += 1;
    document.dispatchEvent(new CustomEvent('helvo:keys', { detail: String(keys) }));
  }, true);
  const pending = new Map();
  const listeners = new Map();
  document.addEventListener('helvo:reply', (e) => {
    if (typeof e.detail !== 'string') return;
    const m = JSON.parse(e.detail);
    const p = pending.get(m.id);
    if (!p) return;
    pending.delete(m.id);
    if (m.ok) p.resolve(m.value); else p.reject(m.value);
  });
  document.addEventListener('helvo:event', (e) => {
    if (typeof e.detail !== 'string') return;
    const m = JSON.parse(e.detail);
    const set = listeners.get(m.name);
    if (!set) return;
    for (const handler of [...set]) {
      try { handler({ event: m.name, payload: m.payload }); } catch (err) { console.error(err); }
    }
  });
  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const id = next++;
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent('helvo:invoke',
      { detail: JSON.stringify({ id, cmd, args: args === undefined ? {} : args }) }));
  });
  const listen = async (event, handler) => {
    const id = await invoke('host:event.listen', { event });
    let set = listeners.get(event);
    if (!set) { set = new Set(); listeners.set(event, set); }
    set.add(handler);
    return () => {
      set.delete(handler);
      return invoke('host:event.unlisten', { event, id });
    };
  };
  window.__HELVO__ = Object.freeze({
    invoke,
    listen,
    emit: (event, payload) => invoke('host:event.emit', { event, payload }),
    ready: () => invoke('host:ready', {}),
    keys: () => keys,
  });
})();
