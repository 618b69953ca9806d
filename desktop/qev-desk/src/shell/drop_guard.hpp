#pragma once

#include <string_view>

namespace qev::shell {

// Runs in the relay's isolated world of every frame. A drop the page does not
// take into a text field is kept from the engine's default, which would load
// the dropped link or file in the window (and run a javascript: link in the
// desk). The page still receives every drag event and can handle drops
// itself: nothing stops them, only the default is prevented. document.open()
// erases the window's listeners, so they are put back when it replaces the
// document's content.
inline constexpr std::string_view kDropGuard = R"js((function () {
function editable(node) {
  for (var n = node; n; n = n.parentNode) {
    if (n.nodeType !== 1) continue;
    if (n.isContentEditable || n.localName === "input" || n.localName === "textarea") return true;
  }
  return false;
}
function guard(event) { if (!editable(event.target)) event.preventDefault(); }
function arm() {
  window.addEventListener("dragover", guard, true);
  window.addEventListener("drop", guard, true);
}
arm();
new MutationObserver(arm).observe(document, { childList: true });
})();)js";

}  // namespace qev::shell
