// Loaded by the harness before the page's module script, followed by the window's own interface script
// (src/platform/page_api.js, which defines window.__HELVO__): this part carries that script's DOM events over a
// WebSocket to the harness, which relays program commands to helvo-bridge and answers the host operations as the
// window does. A page's window label is its browser window name ("main" for the first page, the label for windows
// the page opens).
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
  const post = (type, detail) => document.dispatchEvent(new CustomEvent(type, { detail: JSON.stringify(detail) }));
  const settle = (id, ok, value) => post('helvo:reply', { id, ok, value });

  document.addEventListener('helvo:invoke', (e) => {
    if (typeof e.detail !== 'string') return;
    let req;
    try {
      req = JSON.parse(e.detail);
    } catch {
      return;
    }
    send({ id: req.id, cmd: req.cmd, args: req.args });
  });

  socket.addEventListener('message', (e) => {
    const m = JSON.parse(e.data);
    if (m.event !== undefined) {
      post('helvo:event', { name: m.event, payload: m.payload });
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
})();
