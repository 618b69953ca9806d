#pragma once

#include <string_view>

namespace qev::shell {

// Under a start-up trace, the top document reports when its navigation began,
// its first paints (and how many animations still run after the first
// contentful one) and its parse, on the page's own clock (milliseconds since
// the epoch), to a handler of the bridge world that only the trace registers.
inline constexpr std::string_view kStartupTraceHandler = "startupTrace";
inline constexpr std::string_view kStartupTraceScript = R"js((function () {
if (window.top !== window) return;
function report(step, at) {
  window.webkit.messageHandlers.startupTrace.postMessage(step + " " + (performance.timeOrigin + at));
}
report("navigation started", 0);
new PerformanceObserver(function (list) {
  list.getEntries().forEach(function (entry) {
    report(entry.name, entry.startTime);
    if (entry.name !== "first-contentful-paint") return;
    var running = document.getAnimations().filter(function (a) { return a.playState === "running"; });
    report(running.length + " animations running after first contentful paint", entry.startTime);
  });
}).observe({type: "paint", buffered: true});
addEventListener("DOMContentLoaded", function () { report("document parsed", performance.now()); });
})())js";

}  // namespace qev::shell
