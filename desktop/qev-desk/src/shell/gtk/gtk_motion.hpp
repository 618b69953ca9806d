#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qev::shell::gtk {

// Keeps the web view's pages as still as the desktop asks, from before the
// first load and as the setting changes. The engine's own reduced-motion
// query cannot be trusted for it: under a render device the application
// names (the no-GPU case among them), the web content sees motion allowed
// whatever the desktop says.
class DesktopMotion {
 public:
  DesktopMotion(GtkSettings* settings, WebKitWebView* view);
  ~DesktopMotion();
  DesktopMotion(const DesktopMotion&) = delete;
  DesktopMotion& operator=(const DesktopMotion&) = delete;

 private:
  static void on_changed(GObject*, GParamSpec*, gpointer self);
  void follow_desktop();

  GtkSettings* settings_;
  WebKitWebView* view_;
  WebKitUserStyleSheet* still_ = nullptr;  // while the desktop asks for less motion
};

}  // namespace qev::shell::gtk
