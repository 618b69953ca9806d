#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/image.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/operation_error.hpp"
#include "shell/page/tray_icon_folder.hpp"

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

// Indicator ids and icon names: unique in the process and among the
// application's runs. A changed picture gets a new name, as panels keep
// what they loaded under a name.
std::string unique_name(std::string_view kind) {
  static unsigned made = 0;
  return "qev-desk-" + std::string(kind) + "-" + std::to_string(::getpid()) + "-" +
         std::to_string(++made);
}

std::vector<std::uint8_t> png_of(const image::Image& picture) {
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(picture.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, int(picture.width),
                               int(picture.height), int(picture.width) * 4, nullptr, nullptr);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string reason = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw OperationError("Could not encode the tray icon: " + reason);
  }
  std::vector<std::uint8_t> png(buffer, buffer + size);
  g_free(buffer);
  return png;
}

// One application indicator. The panel opens its menu on a click and reports
// no clicks of its own, so neither clicks nor the left-click setting reach
// it; a template image has no meaning here and shows as it is.
class Indicator final : public NativeTray {
 public:
  Indicator(GtkShell& shell, TrayIconFolder& own_folder)
      : shell_(shell),
        own_folder_(own_folder),
        indicator_(app_indicator_new(unique_name("tray").c_str(), "",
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

  // The picture changes first: when its file cannot be written, nothing has.
  void show(const TrayLook& look) override {
    if (look.icon != shown_icon_ || look.icon_folder != shown_folder_) show_icon(look);
    app_indicator_set_label(indicator_, look.title.value_or("").c_str(), "");
    // What a panel shows on hover is the indicator's title.
    app_indicator_set_title(indicator_, look.tooltip.value_or("").c_str());
    app_indicator_set_status(
        indicator_, look.visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
    show_menu(look);
  }

 private:
  // Panels read the picture from a file: a new one in the folder for each
  // picture, the one before removed once it is shown.
  void show_icon(const TrayLook& look) {
    std::unique_ptr<proc::ExitFile> file;
    std::string name;
    if (look.icon) {
      std::string folder = icon_folder(look);
      name = unique_name("icon");
      auto written = write_icon_file(folder, name + ".png", png_of(*look.icon));
      if (!written)
        throw OperationError("Could not write the tray icon file in " + folder + ": " +
                             written.error().text());
      file = std::move(written).value();
      app_indicator_set_icon_theme_path(indicator_, folder.c_str());
    }
    app_indicator_set_icon_full(indicator_, name.c_str(), "");
    icon_file_ = std::move(file);
    shown_icon_ = look.icon;
    shown_folder_ = look.icon_folder;
  }

  // The page's menu, or an empty one: the panel shows no indicator without.
  void show_menu(const TrayLook& look) {
    GtkWidget* menu = look.menu ? build_page_menu(shell_, *look.menu) : gtk_menu_new();
    app_indicator_set_menu(indicator_, GTK_MENU(menu));
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
    menu_ = GTK_WIDGET(g_object_ref_sink(menu));
  }

  std::string icon_folder(const TrayLook& look) {
    if (look.icon_folder) return *look.icon_folder;
    auto own = own_folder_.path();
    if (!own)
      throw OperationError("Could not make a folder for tray icon files: " + own.error().text());
    return *own;
  }

  GtkShell& shell_;
  TrayIconFolder& own_folder_;
  AppIndicator* indicator_;
  GtkWidget* menu_;
  std::shared_ptr<const image::Image> shown_icon_;
  std::optional<std::string> shown_folder_;
  std::unique_ptr<proc::ExitFile> icon_file_;
};

}  // namespace

std::unique_ptr<NativeTray> GtkTrayControls::create(const TrayLook& look,
                                                    TrayIconFolder& own_folder,
                                                    std::function<void(TrayButton)>) {
  if (!has_session_bus_) has_session_bus_ = session_bus_answers();
  if (!*has_session_bus_) return nullptr;
  auto indicator = std::make_unique<Indicator>(shell_, own_folder);
  indicator->show(look);
  return indicator;
}

}  // namespace qev::shell::gtk
