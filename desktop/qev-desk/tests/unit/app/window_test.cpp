/*
 * Pins the main window's default WindowDefinition: label, title, page, position and sizes, the
 * traffic-light button offset, the translucent background colour and every boolean flag. It also
 * checks the page scripts, that is the fixed init marker, the guarded and encoded deliveries, and
 * the status script that fills the page's status element.
 */
#include <gtest/gtest.h>

#include "app/page_scripts.hpp"
#include "model/window_definition.hpp"

namespace {

using namespace qev::app;

TEST(WindowDefinition, MainWindowValues) {
  WindowDefinition w;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "KELVO Desk");
  EXPECT_EQ(w.page, "index.html");
  // std::tie against make_tuple compares all six geometry values at once and reports them together
  // when one differs.
  EXPECT_EQ(std::tie(w.x, w.y, w.width, w.height, w.min_width, w.min_height),
            std::make_tuple(80, 48, 1440, 900, 1100, 700));
  EXPECT_EQ(std::tie(w.buttons_x, w.buttons_y), std::make_tuple(16, 18));
  // The window is transparent with a hidden title and an overlay title bar, so the background
  // colour below shows through.
  EXPECT_TRUE(w.transparent && w.title_hidden && w.overlay_title_bar);
  EXPECT_EQ(std::tie(w.background.red, w.background.green, w.background.blue, w.background.alpha),
            std::make_tuple(0, 11, 28, 220));
  EXPECT_TRUE(w.decorations && w.shadow && w.resizable && w.maximizable && w.minimizable &&
              w.closable && w.visible && w.focus);
  // Any one of these flags turning on fails the single check.
  EXPECT_FALSE(w.centered || w.fullscreen || w.maximized || w.always_on_top || w.always_on_bottom ||
               w.all_workspaces || w.content_protected);
}

// The marker is pinned by exact length and text.
TEST(PageScripts, InitScriptIsTheFixedMarker) {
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
  EXPECT_EQ(desk_ready_delivery("a\"b</script>\n"),
            R"(window.__qevDeskReady && window.__qevDeskReady("a\"b</script>\n"))");
  // Text that cannot be encoded becomes the empty literal, which the page ignores.
  EXPECT_EQ(desk_ready_delivery("\xFF"), R"(window.__qevDeskReady && window.__qevDeskReady(""))");
  // The status script quits when no element has id "status", and otherwise sets its text and the
  // "bad" class.
  EXPECT_EQ(status_script("ports 7480–7489 are busy"),
            "(function(){var el=document.getElementById(\"status\");if(!el)return;"
            "el.textContent=\"ports 7480–7489 are busy\";el.setAttribute(\"class\",\"bad\");})()");
}

}  // namespace
