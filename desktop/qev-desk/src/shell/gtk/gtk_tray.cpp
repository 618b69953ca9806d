#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <string>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/operation_error.hpp"
#include "shell/tray_icon_folder.hpp"

namespace qev::shell::gtk {
namespace {

// An indicator talks to the panel over the session bus. Without one it only
// prints warnings, so it is not made at all; GLib would even start a bus of
// its own (dbus-launch) when it knows of none, which is not ours to do.
bool session_bus_known() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  std::string socket = std::string(runtime) + "/bus";
  return g_file_test(socket.c_str(), G_FILE_TEST_EXISTS);
}

bool session_bus_answers() {
  if (!session_bus_known()) return false;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_error_free(error);
    return false;
  }
  g_object_unref(bus);
  return true;
}

// Indicator ids name the icon to the panel: unique in the process and
// among the application's runs.
std::string next_indicator_id() {
  static unsigned made = 0;
  return "qev-desk-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
}

// One application indicator. The panel opens its menu on a click and reports
// no clicks of its own, so neither clicks nor the left-click setting reach
// it; a template image has no meaning here and shows as it is.
class Indicator final : public NativeTray {
 public:
  explicit Indicator(TrayIconFolder& own_folder)
      : own_folder_(own_folder),
        indicator_(app_indicator_new(next_indicator_id().c_str(), "",
                                     APP_INDICATOR_CATEGORY_APPLICATION_STATUS)),
        // The panel shows no indicator without a menu.
        menu_(GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))) {
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
  }

  ~Indicator() override {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }

  void show(const TrayLook& look) override {
    app_indicator_set_label(indicator_, look.title.value_or("").c_str(), "");
    // What a panel shows on hover is the indicator's title.
    app_indicator_set_title(indicator_, look.tooltip.value_or("").c_str());
    app_indicator_set_status(
        indicator_, look.visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
  }

 private:
  TrayIconFolder& own_folder_;
  AppIndicator* indicator_;
  GtkWidget* menu_;
};

}  // namespace

std::unique_ptr<NativeTray> GtkTrayControls::create(const TrayLook& look,
                                                    TrayIconFolder& own_folder,
                                                    std::function<void(TrayButton)>) {
  if (!has_session_bus_) has_session_bus_ = session_bus_answers();
  if (!*has_session_bus_) return nullptr;
  auto indicator = std::make_unique<Indicator>(own_folder);
  indicator->show(look);
  return indicator;
}

}  // namespace qev::shell::gtk
