#pragma once
// The two scripts every window's top frame receives before the page's own scripts run.
//
// The message channel to the program lives in a script world of its own ("helvo-bridge"), injected into the top
// frame only: scripts of the page, and anything in a frame, cannot reach the channel directly. The page talks to
// that world through DOM events on its document, carrying JSON text, which is all that crosses between worlds.

namespace helvo::webkit_scripts {

inline constexpr const char* bridge_world = "helvo-bridge";
inline constexpr const char* message_handler = "invoke";

// Runs in the bridge world: forwards "helvo:invoke" events to the program and hands back the answers and the
// program's events.
inline constexpr const char* bridge_world_script = R"JS((() => {
  const channel = window.webkit.messageHandlers.invoke;
  const post = (type, detail) => document.dispatchEvent(new CustomEvent(type, { detail }));
  document.addEventListener('helvo:invoke', (e) => {
    if (typeof e.detail !== 'string') return;
    let req;
    try { req = JSON.parse(e.detail); } catch { return; }
    const id = req.id;
    channel.postMessage(JSON.stringify({ cmd: String(req.cmd), args: req.args === undefined ? null : req.args })).then(
      (text) => { const r = JSON.parse(text); post('helvo:reply', JSON.stringify({ id, ok: r.ok, value: r.value })); },
      (err) => post('helvo:reply', JSON.stringify({ id, ok: false, value: String((err && err.message) || err) })));
  });
  window.__helvoDeliver = (name, payload) => post('helvo:event', JSON.stringify({ name, payload }));
})();)JS";

// Runs in the page's world: the page's interface to the program, window.__HELVO__.
//   invoke(cmd, args) → Promise of the answer (rejects with the error value)
//   listen(event, handler) → Promise of a function that ends the subscription; handler({ event, payload })
//   emit(event, payload), ready()
inline constexpr const char* page_world_script = R"JS((() => {
  if (window.__HELVO__) return;
  let next = 1;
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
  });
})();)JS";

}  // namespace helvo::webkit_scripts
