#pragma once

#include <string_view>

namespace qev::shell {

// The script world in which the channel's relay runs. Its message handler is
// registered for this world only, so page scripts cannot post to it, and the
// origin the relay reports is its own frame's, which page scripts cannot alter.
inline constexpr std::string_view kBridgeWorld = "qev-bridge";
inline constexpr std::string_view kBridgeHandler = "qev";

// The page and the relay talk through events on a node of the page's own,
// kept outside the document: document.open() drops every listener of the
// document, its nodes and the window, but not this one's, and each document
// has its own node, so an answer can only ever reach the document that made
// the call. The node reaches the relay once, at document start, as the
// relatedTarget of a window event (nodes cross script worlds, objects in event
// details do not); the relay cancels that event to say it holds the node.

// The shell's page-side interface, in every page's own world: window.qev with
// invoke(name, args) → Promise and the dialog helpers. A call the relay does
// not take up is rejected at once.
inline constexpr std::string_view kPageBridge = R"js((function () {
if (window.qev) return;
var pending = {}, next = 1, connected = false;
var port = document.createElement("qev-port");
port.addEventListener("qev-answer", function (event) {
  var message;
  try { message = JSON.parse(event.detail); } catch (error) { return; }
  var call = message && pending[message.id];
  if (!call || typeof message.answer !== "string") return;
  delete pending[message.id];
  var value = null;
  try { value = JSON.parse(message.answer.slice(1)); } catch (error) { value = message.answer.slice(1); }
  if (message.answer.charAt(0) === "1") call.resolve(value); else call.reject(value);
});
function connect() {
  if (connected) return;
  connected = !window.dispatchEvent(new MouseEvent("qev-connect", {cancelable: true, relatedTarget: port}));
  if (connected) window.removeEventListener("qev-relay", connect);
}
window.addEventListener("qev-relay", connect);
connect();
function invoke(name, args) {
  return new Promise(function (resolve, reject) {
    var body;
    try { body = JSON.stringify(args === undefined ? {} : args); }
    catch (error) { reject("Invalid call: arguments are not JSON"); return; }
    var id = next++;
    pending[id] = {resolve: resolve, reject: reject};
    var call = new CustomEvent("qev-invoke", {cancelable: true,
      detail: JSON.stringify({id: id, name: String(name), args: body === undefined ? "{}" : body})});
    if (port.dispatchEvent(call)) {
      delete pending[id];
      reject("The desktop channel is not available in this page.");
    }
  });
}
function dialogCall(name) {
  return function (message, options) {
    return invoke("dialog." + name, {message: message === undefined ? null : String(message), options: options || {}});
  };
}
var dialog = Object.freeze({
  message: dialogCall("message"), ask: dialogCall("ask"), confirm: dialogCall("confirm"),
  open: function (options) { return invoke("dialog.open", {options: options || {}}); },
  save: function (options) { return invoke("dialog.save", {options: options || {}}); }
});
Object.defineProperty(window, "qev", {value: Object.freeze({invoke: invoke, dialog: dialog})});
document.addEventListener("mousedown", function (event) {
  var target = event.target;
  if (event.button !== 0 || !target || !target.closest || !target.closest("[data-qev-drag-region]")) return;
  invoke("window.start_dragging").catch(function () {});
}, true);
})();)js";

// The relay, in the bridge world of every frame: hands each call with the
// frame's security origin (self.origin, "null" when opaque) to the native
// side and the answer back to the page. An answer is "1" + result JSON or
// "0" + rejection JSON.
inline constexpr std::string_view kBridgeRelay = R"js((function () {
var handlers = window.webkit && window.webkit.messageHandlers;
var channel = handlers && handlers.qev;
if (!channel) return;
var port = null;
window.addEventListener("qev-connect", function (event) {
  if (port || !(event.relatedTarget instanceof Node)) return;
  port = event.relatedTarget;
  event.preventDefault();
  port.addEventListener("qev-invoke", relay);
});
window.dispatchEvent(new Event("qev-relay"));
function relay(event) {
  var call;
  try { call = JSON.parse(event.detail); } catch (error) { return; }
  if (!call || typeof call.id !== "number" || typeof call.name !== "string") return;
  event.preventDefault();
  var from = port;
  function answer(text) {
    from.dispatchEvent(new CustomEvent("qev-answer", {detail: JSON.stringify({id: call.id, answer: text})}));
  }
  channel.postMessage(JSON.stringify({origin: String(self.origin), name: call.name, args: String(call.args)}))
    .then(function (text) { answer(String(text)); },
          function (error) { answer("0" + JSON.stringify(String(error && error.message || error))); });
}
})();)js";

}  // namespace qev::shell
