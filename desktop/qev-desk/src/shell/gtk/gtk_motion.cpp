#include "shell/gtk/gtk_motion.hpp"

#include <string>

#include "shell/motion_style.hpp"

namespace qev::shell::gtk {

DesktopMotion::DesktopMotion(GtkSettings* settings, WebKitWebView* view)
    : settings_(GTK_SETTINGS(g_object_ref(settings))), view_(view) {
  follow_desktop();
  g_signal_connect(settings_, "notify::gtk-enable-animations", G_CALLBACK(&on_changed), this);
}

DesktopMotion::~DesktopMotion() {
  g_signal_handlers_disconnect_by_func(settings_, gpointer(&on_changed), this);
  g_object_unref(settings_);
  if (still_) webkit_user_style_sheet_unref(still_);
}

void DesktopMotion::on_changed(GObject*, GParamSpec*, gpointer self) {
  static_cast<DesktopMotion*>(self)->follow_desktop();
}

void DesktopMotion::follow_desktop() {
  gboolean animations = TRUE;
  g_object_get(settings_, "gtk-enable-animations", &animations, nullptr);
  webkit_settings_set_enable_smooth_scrolling(webkit_web_view_get_settings(view_), animations);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  if (!animations && !still_) {
    still_ = webkit_user_style_sheet_new(std::string(kReducedMotionStyle).c_str(),
                                         WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, still_);
  } else if (animations && still_) {
    webkit_user_content_manager_remove_style_sheet(content, still_);
    webkit_user_style_sheet_unref(still_);
    still_ = nullptr;
  }
}

}  // namespace qev::shell::gtk
