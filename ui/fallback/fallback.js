// The page packed when the program is built without npm: it says so, and still proves the bridge both ways
// (a command on load and an event back), like the built page does.
const root = document.getElementById('root');
const row = (id, text) => {
  let p = document.querySelector(`[data-row="${id}"]`);
  if (!p) {
    p = document.createElement('p');
    p.dataset.row = id;
    root.appendChild(p);
  }
  p.textContent = text;
};
const title = document.createElement('h1');
title.textContent = 'Helvo';
root.appendChild(title);
row('notice', 'Arayüz derlenmeden paketlendi (npm yok); bu geçici sayfadır.');
const bridge = window.__HELVO__;
if (!bridge) {
  row('bridge', 'Köprü: program bağlantısı yok');
} else {
  (async () => {
    await bridge.listen('page:loaded', (e) => row('event', `Olay ${e.event}: ${JSON.stringify(e.payload)}`));
    await bridge.ready();
    try {
      row(
        'command',
        `Komut check_app_translocation: ${JSON.stringify(await bridge.invoke('check_app_translocation'))}`,
      );
    } catch (err) {
      row('command', `Komut check_app_translocation: hata — ${String(err)}`);
    }
    await bridge.emit('page:loaded', { at: new Date().toISOString() });
  })();
}
