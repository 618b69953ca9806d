#pragma once

#include <string_view>

namespace qev::shell {

// The script world in which the channel's relay runs. Its message handler is
// registered for this world only, so page scripts cannot post to it, and the
// origin the relay reports is its own frame's, which page scripts cannot alter.
inline constexpr std::string_view kBridgeWorld = "qev-bridge";
inline constexpr std::string_view kBridgeHandler = "qev";

// The page and the relay talk through events on an event target of the page's
// own, not a node: document.open() drops every listener of the document, its
// nodes and the window, but not this one's; each document has its own, so an
// answer can only ever reach the document that made the call; and an event
// dispatched on it runs its listeners without a path through a tree to build.
// It reaches the relay once, at document start, as the relatedTarget of a
// window event (DOM objects cross script worlds, objects in event details do
// not); the relay cancels that event to say it holds it.
// A call crosses as "<id> <name length> <name><arguments' JSON>" and its
// answer as "<id> <answer>": plain text read by position, no JSON wrapped
// around JSON on the way; the relay keeps the id and passes the rest on as it
// stands, for the native side to read. Each side makes its event once and
// fills it anew for every crossing: listeners run while it is dispatched and
// none keeps it, and a fresh event would need a fresh wrapper in both worlds.

// The shell's page-side interface, in every page's own world: window.qev with
// invoke(name, args) → Promise, the dialog helpers, and listeners for page and
// application events (handlers stay in the page; the shell knows them by a
// key). A call the relay does not take up is rejected at once.
inline constexpr std::string_view kPageBridge = R"js((function () {
if (window.qev) return;
var pending = new Map(), next = 1, connected = false;
var port = new EventTarget();
port.addEventListener("qev-answer", function (event) {
  var detail = String(event.detail), space = detail.indexOf(" ");
  var id = Number(detail.slice(0, space)), call = space > 0 && pending.get(id);
  if (!call) return;
  pending.delete(id);
  var body = detail.slice(space + 2), value = null;
  try { value = JSON.parse(body); } catch (error) { value = body; }
  if (detail.charAt(space + 1) === "1") call.resolve(value); else call.reject(value);
});
function connect() {
  if (connected) return;
  connected = !window.dispatchEvent(new MouseEvent("qev-connect", {cancelable: true, relatedTarget: port}));
  if (connected) window.removeEventListener("qev-relay", connect);
}
window.addEventListener("qev-relay", connect);
connect();
var callEvent = new CustomEvent("qev-invoke");
function invoke(name, args) {
  return new Promise(function (resolve, reject) {
    var body;
    try { body = args === undefined ? "{}" : JSON.stringify(args); }
    catch (error) { reject("Invalid call: arguments are not JSON"); return; }
    var id = next++;
    pending.set(id, {resolve: resolve, reject: reject});
    name = String(name);
    callEvent.initCustomEvent("qev-invoke", false, true,
      id + " " + name.length + " " + name + (body === undefined ? "{}" : body));
    if (port.dispatchEvent(callEvent)) {
      pending.delete(id);
      reject("The desktop channel is not available in this page.");
    }
  });
}
function box(buttons) {
  return function (message, options) {
    var asked = {};
    if (options && typeof options === "object") for (var key in options) asked[key] = options[key];
    if (buttons) asked.buttons = buttons;
    return invoke("dialog.message", {message: message === undefined ? null : String(message), options: asked});
  };
}
var dialog = Object.freeze({
  message: box(null), ask: box("yes_no"), confirm: box("ok_cancel"),
  open: function (options) { return invoke("dialog.open", {options: options || {}}); },
  save: function (options) { return invoke("dialog.save", {options: options || {}}); }
});
var handlers = {}, handlerKeys = {}, nextHandler = 1;
port.addEventListener("qev-event", function (event) {
  var message;
  try { message = JSON.parse(event.detail); } catch (error) { return; }
  if (!message || !Array.isArray(message.handlers)) return;
  message.handlers.forEach(function (key) {
    var handler = handlers[key];
    if (!handler) return;
    try { handler({event: message.event, payload: message.payload}); }
    catch (error) { setTimeout(function () { throw error; }); }
  });
});
function listenWith(name) {
  return function (eventName, handler) {
    if (typeof handler !== "function") return Promise.reject("Invalid argument `handler`: expected a function");
    var key = nextHandler++;
    handlers[key] = handler;
    return invoke(name, {event: String(eventName), handler: key}).then(function (id) {
      handlerKeys[id] = key;
      return id;
    }, function (error) { delete handlers[key]; throw error; });
  };
}
function unlistenWith(name) {
  return function (id) {
    delete handlers[handlerKeys[id]];
    delete handlerKeys[id];
    return invoke(name, {id: id});
  };
}
var events = Object.freeze({
  listen: listenWith("event.listen"), unlisten: unlistenWith("event.unlisten"),
  emit: function (name, payload) { return invoke("event.emit", {event: name, payload: payload === undefined ? null : payload}); },
  emitTo: function (target, name, payload) { return invoke("event.emit_to", {target: target, event: name, payload: payload === undefined ? null : payload}); }
});
var app = Object.freeze({listen: listenWith("app.listen"), unlisten: unlistenWith("app.unlisten")});
Object.defineProperty(window, "qev", {value: Object.freeze({invoke: invoke, dialog: dialog, event: events, app: app})});
document.addEventListener("mousedown", function (event) {
  var target = event.target;
  if (event.button !== 0 || !target || !target.closest || !target.closest("[data-qev-drag-region]")) return;
  invoke("window.start_dragging").catch(function () {});
}, true);
})();)js";

// The relay, in the bridge world of every frame: announces its document under
// a random name of its own and its end as the engine unloads it (only the
// engine's own event: a page can dispatch one of its own), hands each call with the frame's
// security origin (self.origin, "null" when opaque), that name and whether the user's activation is
// live to the native side and the answer back to the page, and hands events from the native side to
// the page. An answer is "1" + result JSON or "0" + rejection JSON.
inline constexpr std::string_view kBridgeRelay = R"js((function () {
var handlers = window.webkit && window.webkit.messageHandlers;
var channel = handlers && handlers.qev;
if (!channel) return;
var port = null;
var bytes = new Uint8Array(16);
crypto.getRandomValues(bytes);
var documentName = Array.prototype.map.call(bytes, function (b) { return (b + 256).toString(16).slice(1); }).join("");
var documentLines = "\n" + documentName + "\n" + (window === window.top ? "1" : "0") + "\n";
function post(kind, callLines) {
  return channel.postMessage(kind + documentLines + String(self.origin) + callLines);
}
post("start", "").catch(function () {});
window.addEventListener("pagehide", function (event) {
  if (event.isTrusted) post("end", "").catch(function () {});
});
window.__qevDeliver = function (document, detail) {
  if (document === documentName && port) port.dispatchEvent(new CustomEvent("qev-event", {detail: String(detail)}));
};
window.addEventListener("qev-connect", function (event) {
  if (port || !(event.relatedTarget instanceof EventTarget)) return;
  port = event.relatedTarget;
  event.preventDefault();
  port.addEventListener("qev-invoke", relay);
});
var answerEvent = new CustomEvent("qev-answer");
window.dispatchEvent(new Event("qev-relay"));
function relay(event) {
  var detail = event.detail;
  if (typeof detail !== "string") return;
  var idEnd = detail.indexOf(" ");
  if (idEnd < 1) return;
  var id = detail.slice(0, idEnd);
  event.preventDefault();
  var from = port;
  function answer(text) {
    answerEvent.initCustomEvent("qev-answer", false, false, id + " " + text);
    from.dispatchEvent(answerEvent);
  }
  var activation = navigator.userActivation;
  post("call", "\n" + (activation && activation.isActive ? "1" : "0") + "\n" + detail.slice(idEnd + 1))
    .then(function (text) { answer(String(text)); },
          function (error) { answer("0" + JSON.stringify(String(error && error.message || error))); });
}
})();)js";

}  // namespace qev::shell
