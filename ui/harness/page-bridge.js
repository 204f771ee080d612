// Loaded by the harness before the page's module script: defines window.__HELVO__ with the shape the window
// injects (invoke, listen, emit, ready), carried over a WebSocket to the harness, which relays program commands to
// helvo-bridge and answers the host operations as the window does. A page's window label is its browser window
// name ("main" for the first page, the label for windows the page opens).
(() => {
  if (window.__HELVO__) return;
  const label = window.name || 'main';
  const socket = new WebSocket(`ws://${location.host}/__harness/socket?label=${encodeURIComponent(label)}`);
  const outbox = [];
  let open = false;
  socket.addEventListener('open', () => {
    open = true;
    for (const text of outbox.splice(0)) socket.send(text);
  });
  const send = (message) => {
    const text = JSON.stringify(message);
    if (open) socket.send(text);
    else outbox.push(text);
  };

  let next = 1;
  const pending = new Map();
  const listeners = new Map();

  const settle = (id, ok, value) => {
    const p = pending.get(id);
    if (!p) return;
    pending.delete(id);
    if (ok) p.resolve(value);
    else p.reject(value);
  };

  socket.addEventListener('message', (e) => {
    const m = JSON.parse(e.data);
    if (m.event !== undefined) {
      for (const handler of [...(listeners.get(m.event) ?? [])]) {
        try {
          handler({ event: m.event, payload: m.payload });
        } catch (err) {
          console.error(err);
        }
      }
      return;
    }
    if (m.effect === 'close') {
      window.close();
      return;
    }
    if (m.effect === 'focus') {
      window.focus();
      return;
    }
    if (m.confirm !== undefined) {
      settle(m.id, true, window.confirm(m.confirm));
      return;
    }
    if (m.openWindow) {
      const w = m.openWindow;
      const opened = window.open(w.url, w.label, `popup,width=${w.width},height=${w.height}`);
      if (!opened) settle(m.id, false, `Pencere açılamadı: ${w.label}`);
      else settle(m.id, true, null);
      return;
    }
    settle(m.id, m.ok, m.value);
  });

  const invoke = (cmd, args) =>
    new Promise((resolve, reject) => {
      const id = next++;
      pending.set(id, { resolve, reject });
      send({ id, cmd, args: args === undefined ? {} : args });
    });

  const listen = async (event, handler) => {
    const id = await invoke('host:event.listen', { event });
    let set = listeners.get(event);
    if (!set) {
      set = new Set();
      listeners.set(event, set);
    }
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
})();
