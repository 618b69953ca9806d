#include "shell/gtk/gtk_shell.hpp"

#include <algorithm>
#include <cmath>

namespace qev::shell::gtk {
namespace {

using menu::Standard;

void run_standard(GtkShell& shell, Standard which) {
  GtkWindow* window = shell.window();
  WebKitWebView* view = shell.view();
  if (!window) return;
  auto edit = [&](const char* command) {
    if (view) webkit_web_view_execute_editing_command(view, command);
  };
  switch (which) {
    case Standard::about:
      gtk_show_about_dialog(window, "program-name", shell.config().product_name.c_str(), "version",
                            shell.config().version.c_str(), nullptr);
      break;
    case Standard::hide:
    case Standard::minimize:
      gtk_window_iconify(window);
      break;
    case Standard::show_all:
      gtk_window_present(window);
      break;
    case Standard::hide_others:
      break;
    case Standard::quit:
      shell.request_exit(0);
      break;
    case Standard::undo:
      edit(WEBKIT_EDITING_COMMAND_UNDO);
      break;
    case Standard::redo:
      edit(WEBKIT_EDITING_COMMAND_REDO);
      break;
    case Standard::cut:
      edit(WEBKIT_EDITING_COMMAND_CUT);
      break;
    case Standard::copy:
      edit(WEBKIT_EDITING_COMMAND_COPY);
      break;
    case Standard::paste:
      edit(WEBKIT_EDITING_COMMAND_PASTE);
      break;
    case Standard::select_all:
      edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case Standard::maximize:
      if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
      else
        gtk_window_maximize(window);
      break;
    case Standard::fullscreen:
      if (shell.fullscreen())
        gtk_window_unfullscreen(window);
      else
        gtk_window_fullscreen(window);
      break;
    case Standard::close_window:
      gtk_window_close(window);
      break;
  }
}

struct Activation {
  GtkShell* shell;
  menu::Item item;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  GtkShell& shell = *activation->shell;
  const menu::Item& item = activation->item;
  if (item.kind == menu::ItemKind::standard) {
    run_standard(shell, item.standard);
  } else if (item.handle != 0) {
    shell.menus().chosen(item.handle);
  } else if (shell.handlers().menu_event) {
    shell.handlers().menu_event(item.id);
  }
}

// The keyvals the core's key table hands out, against GDK's own.
static_assert(GDK_KEY_Return == 0xFF0D && GDK_KEY_Tab == 0xFF09 && GDK_KEY_BackSpace == 0xFF08 &&
              GDK_KEY_Delete == 0xFFFF && GDK_KEY_Escape == 0xFF1B);
static_assert(GDK_KEY_Up == 0xFF52 && GDK_KEY_Down == 0xFF54 && GDK_KEY_Left == 0xFF51 &&
              GDK_KEY_Right == 0xFF53);
static_assert(GDK_KEY_Home == 0xFF50 && GDK_KEY_End == 0xFF57 && GDK_KEY_Page_Up == 0xFF55 &&
              GDK_KEY_Page_Down == 0xFF56);
static_assert(GDK_KEY_F1 == 0xFFBE && GDK_KEY_F24 == 0xFFBE + 23);
static_assert(GDK_KEY_space == ' ' && GDK_KEY_plus == '+' && GDK_KEY_k == 'k' && GDK_KEY_1 == '1');

GtkWidget* build_menu(GtkShell& shell, const std::vector<menu::Item>& items,
                      GtkAccelGroup* accelerators);

constexpr int kIconSize = 16;

// The item's icon at menu size; null without one.
GdkPixbuf* icon_pixbuf(const menu::Item& item) {
  const image::Image* icon = item.icon.get();
  if (!icon || icon->width == 0 || icon->height == 0) return nullptr;
  GdkPixbuf* pixels =
      gdk_pixbuf_new_from_data(icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, int(icon->width),
                               int(icon->height), int(icon->width * 4), nullptr, nullptr);
  int width = std::max(1, int(std::lround(double(icon->width) * kIconSize / icon->height)));
  GdkPixbuf* sized = gdk_pixbuf_scale_simple(pixels, width, kIconSize, GDK_INTERP_BILINEAR);
  g_object_unref(pixels);
  return sized;
}

// A label with the item's icon before it, as GtkImageMenuItem once drew it.
GtkWidget* new_item_widget(const menu::Item& item, const std::string& label) {
  GdkPixbuf* icon = icon_pixbuf(item);
  bool check = item.kind == menu::ItemKind::check;
  if (!icon)
    return check ? gtk_check_menu_item_new_with_label(label.c_str())
                 : gtk_menu_item_new_with_label(label.c_str());
  GtkWidget* widget = check ? gtk_check_menu_item_new() : gtk_menu_item_new();
  GtkWidget* text = gtk_accel_label_new(label.c_str());
  gtk_label_set_xalign(GTK_LABEL(text), 0);
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(text), widget);
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(content), gtk_image_new_from_pixbuf(icon), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), text, TRUE, TRUE, 0);
  g_object_unref(icon);
  gtk_container_add(GTK_CONTAINER(widget), content);
  return widget;
}

GtkWidget* build_item(GtkShell& shell, const menu::Item& item, GtkAccelGroup* accelerators) {
  if (item.kind == menu::ItemKind::separator) return gtk_separator_menu_item_new();
  menu::ItemLook look = menu::look(item, menu::Platform::other);
  GtkWidget* widget = new_item_widget(item, look.label);
  if (!look.enabled) gtk_widget_set_sensitive(widget, FALSE);
  if (item.kind == menu::ItemKind::submenu) {
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build_menu(shell, item.items, accelerators));
    return widget;
  }
  // Before the handler: setting the state activates the item.
  if (item.kind == menu::ItemKind::check)
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
  if (const auto& shortcut = look.shortcut) {
    auto modifiers = GdkModifierType(
        (shortcut->primary ? GDK_CONTROL_MASK : 0) | (shortcut->shift ? GDK_SHIFT_MASK : 0) |
        (shortcut->alt ? GDK_MOD1_MASK : 0) | (shortcut->control ? GDK_META_MASK : 0));
    gtk_widget_add_accelerator(widget, "activate", accelerators, menu::gtk_keyval(shortcut->key),
                               modifiers, GTK_ACCEL_VISIBLE);
  }
  g_signal_connect_data(
      widget, "activate", G_CALLBACK(&on_activate), new Activation{&shell, item},
      +[](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags(0));
  return widget;
}

GtkWidget* build_menu(GtkShell& shell, const std::vector<menu::Item>& items,
                      GtkAccelGroup* accelerators) {
  GtkWidget* widget = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(widget), accelerators);
  for (const auto& item : items)
    gtk_menu_shell_append(GTK_MENU_SHELL(widget), build_item(shell, item, accelerators));
  return widget;
}

gboolean destroy_widget(gpointer widget) {
  gtk_widget_destroy(GTK_WIDGET(widget));
  g_object_unref(widget);
  return G_SOURCE_REMOVE;
}

// The item activates after its menu hides: the menu goes once that is done,
// and only once however often it hides meanwhile.
void on_popup_hidden(GtkWidget* popup, gpointer shell) {
  g_signal_handlers_disconnect_by_func(popup, reinterpret_cast<gpointer>(&on_popup_hidden), shell);
  static_cast<GtkShell*>(shell)->popup_closed();
  g_idle_add(&destroy_widget, g_object_ref(popup));
}

}  // namespace

GtkWidget* build_menu_bar(GtkShell& shell, const menu::MenuBar& menu, GtkAccelGroup* accelerators) {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const auto& submenu : menu) {
    GtkWidget* top = gtk_menu_item_new_with_label(submenu.label.c_str());
    if (!submenu.enabled) gtk_widget_set_sensitive(top, FALSE);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), build_menu(shell, submenu.items, accelerators));
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  return bar;
}

GtkWidget* build_page_menu(GtkShell& shell, const menu::Item& menu) {
  return build_menu(shell, menu.items, shell.accelerators());
}

bool popup_menu(GtkShell& shell, const menu::Item& menu, std::optional<BaseShell::MenuPoint> at) {
  GtkWidget* window = shell.window() ? GTK_WIDGET(shell.window()) : nullptr;
  GtkWidget* view = shell.view() ? GTK_WIDGET(shell.view()) : nullptr;
  GdkWindow* surface = window ? gtk_widget_get_window(window) : nullptr;
  if (!view || !surface) return false;
  int x = 0, y = 0;
  if (at) {
    gtk_widget_translate_coordinates(view, window, static_cast<int>(at->x), static_cast<int>(at->y),
                                     &x, &y);
  } else {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window));
    gdk_window_get_device_position(surface, gdk_seat_get_pointer(seat), &x, &y, nullptr);
  }
  // Shortcuts of a popup show beside its items but stay out of the window's.
  GtkAccelGroup* shown_only = gtk_accel_group_new();
  GtkWidget* popup =
      build_menu(shell, menu::without_quit_shortcut(menu.items, menu::Platform::other), shown_only);
  // Its items hold on to the group until they go: the menu keeps it till then.
  g_object_set_data_full(G_OBJECT(popup), "qev-accelerators", shown_only, g_object_unref);
  gtk_menu_attach_to_widget(GTK_MENU(popup), view, nullptr);
  // The pop-up holds the keyboard while it is open: the application's
  // shortcuts, Quit among them, go on working in its window.
  if (GtkAccelGroup* application = shell.accelerators())
    gtk_window_add_accel_group(GTK_WINDOW(gtk_widget_get_toplevel(popup)), application);
  g_signal_connect(popup, "hide", G_CALLBACK(&on_popup_hidden), &shell);
  gtk_widget_show_all(popup);
  GdkRectangle point{x, y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(popup), surface, &point, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
  return true;
}

}  // namespace qev::shell::gtk
