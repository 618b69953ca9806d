#include <string>

#include "shell/cocoa/cocoa_shell.hpp"
#include "shell/motion_style.hpp"
#include "shell/page_bridge.hpp"

namespace qev::shell::cocoa {
namespace {

// Around the style sheet's text: the script that adopts it while the engine's
// reduced-motion query holds.
constexpr std::string_view kFollowBefore = R"js((function () {
  "use strict";
  var asked = matchMedia("(prefers-reduced-motion: reduce)");
  var still = new CSSStyleSheet();
  still.replaceSync(")js";
constexpr std::string_view kFollowAfter = R"js(");
  function follow() {
    var others = document.adoptedStyleSheets.filter(function (sheet) { return sheet !== still; });
    document.adoptedStyleSheets = asked.matches ? others.concat([still]) : others;
  }
  follow();
  asked.addEventListener("change", follow);
})();)js";

}  // namespace

// WebKit on the Mac keeps the reduced-motion query in step with the system
// setting, live: the bridge world of every frame follows it, so pages that
// animate without asking it are kept still too.
void follow_system_motion(WKUserContentController* content) {
  std::string source =
      std::string(kFollowBefore) + std::string(kReducedMotionStyle) + std::string(kFollowAfter);
  WKUserScript* script =
      [[WKUserScript alloc] initWithSource:to_ns(source)
                             injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                          forMainFrameOnly:NO
                            inContentWorld:[WKContentWorld worldWithName:to_ns(kBridgeWorld)]];
  [content addUserScript:script];
}

}  // namespace qev::shell::cocoa
