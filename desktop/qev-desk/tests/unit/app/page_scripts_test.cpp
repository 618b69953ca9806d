/*
 * Pins the exact text of the scripts injected into pages: the fixed init marker and each delivery.
 * Every delivery checks that its window hook exists before calling it, and the desk URL is passed
 * as an encoded string literal.
 */
#include "app/page_scripts.hpp"

#include <gtest/gtest.h>

namespace {

using namespace qev::app;

TEST(PageScripts, InitScriptIsTheFixedMarker) {
  // The length is pinned beside the text, so any change to the marker fails both checks.
  EXPECT_EQ(kInitScript.size(), 138u);
  EXPECT_EQ(kInitScript,
            "(function(){try{sessionStorage.setItem(\"qev-shell\",\"desktop\");document."
            "documentElement.setAttribute(\"data-shell\",\"desktop\")}catch(e){}})()");
  EXPECT_EQ(kInitExtensionName, "qev-shell");
}

TEST(PageScripts, DeliveriesAreGuardedAndEncoded) {
  EXPECT_EQ(preflight_delivery(R"({"ok":true})"),
            R"(window.__qevPreflight && window.__qevPreflight({"ok":true}))");
  EXPECT_EQ(desk_ready_delivery("http://127.0.0.1:7480/login"),
            R"(window.__qevDeskReady && window.__qevDeskReady("http://127.0.0.1:7480/login"))");
  // The quote and newline are escaped, while "</script>" passes through unchanged.
  EXPECT_EQ(desk_ready_delivery("a\"b</script>\n"),
            R"(window.__qevDeskReady && window.__qevDeskReady("a\"b</script>\n"))");
  // Text that cannot be encoded becomes the empty literal, which the page ignores.
  EXPECT_EQ(desk_ready_delivery("\xFF"), R"(window.__qevDeskReady && window.__qevDeskReady(""))");
  EXPECT_EQ(status_script("ports 7480–7489 are busy"),
            "(function(){var el=document.getElementById(\"status\");if(!el)return;"
            "el.textContent=\"ports 7480–7489 are busy\";el.setAttribute(\"class\",\"bad\");})()");
}

}  // namespace
