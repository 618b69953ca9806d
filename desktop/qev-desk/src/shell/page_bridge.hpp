#pragma once

#include <string_view>

namespace qev::shell {

// The shell's page-side interface, injected into every page: window.qev with
// invoke(name, args) → Promise and the dialog helpers. Calls travel as POST
// requests to the channel endpoint, so the native side learns the caller's
// origin from the engine rather than from anything the page says.
inline constexpr std::string_view kPageBridge = R"js((function(){
if (window.qev) return;
var endpoint = "qev-ipc://localhost/";
function invoke(name, args) {
  var body;
  try { body = JSON.stringify(args === undefined ? {} : args); }
  catch (error) { return Promise.reject("Invalid call: arguments are not JSON"); }
  return fetch(endpoint + encodeURIComponent(String(name)), {
    method: "POST", body: body, headers: {"Content-Type": "text/plain"}
  }).then(function (response) {
    return response.text().then(function (text) {
      var value = null;
      if (text) { try { value = JSON.parse(text); } catch (error) { value = text; } }
      if (response.ok) return value;
      throw value;
    });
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

}  // namespace qev::shell
