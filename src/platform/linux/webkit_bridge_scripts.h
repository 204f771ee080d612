#pragma once
// The two scripts every window's top frame receives before the page's own scripts run.
//
// The message channel to the program lives in a script world of its own ("helvo-bridge"), injected into the top
// frame only: scripts of the page, and anything in a frame, cannot reach the channel directly. The page talks to
// that world through DOM events on its document, carrying JSON text, which is all that crosses between worlds.

#include "page_api_script.h"

namespace helvo::platform {

inline constexpr const char* bridge_world = "helvo-bridge";
inline constexpr const char* message_handler = "invoke";
// The page's count of the key presses it has received, after each one (the window holds a click back until the keys
// typed before it are in: input_order.h).
inline constexpr const char* keys_handler = "keys";

// Runs in the bridge world: forwards "helvo:invoke" events to the program and hands back the answers and the
// program's events; passes on the page's "helvo:keys" counts.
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
  const keys = window.webkit.messageHandlers.keys;
  document.addEventListener('helvo:keys', (e) => {
    const count = Number(e.detail);
    if (Number.isSafeInteger(count)) keys.postMessage(count);
  });
})();)JS";

// Runs in the page's world: the page's interface to the program, window.__HELVO__ (platform/page_api.js, embedded
// at build time).
inline constexpr const char* page_world_script = embedded::page_api_script;

}  // namespace helvo::platform
