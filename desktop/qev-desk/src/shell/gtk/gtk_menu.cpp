#include <gdk/gdkkeysyms.h>

#include "gtk_shell.hpp"

namespace qev::shell::gtk {
namespace {

using menu::Standard;

struct StandardItem {
  Standard which;
  const char* label;
  guint key;
  GdkModifierType modifiers;
};

// The nearest GTK counterparts of the Mac's standard menu items.
constexpr StandardItem kStandardItems[] = {
    {Standard::about, "About KELVO Desk", 0, GdkModifierType(0)},
    {Standard::hide, "Hide KELVO Desk", GDK_KEY_h, GDK_CONTROL_MASK},
    {Standard::hide_others, "Hide Others", 0, GdkModifierType(0)},
    {Standard::show_all, "Show All", 0, GdkModifierType(0)},
    {Standard::quit, "Quit", GDK_KEY_q, GDK_CONTROL_MASK},
    {Standard::undo, "Undo", GDK_KEY_z, GDK_CONTROL_MASK},
    {Standard::redo, "Redo", GDK_KEY_z, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
    {Standard::cut, "Cut", GDK_KEY_x, GDK_CONTROL_MASK},
    {Standard::copy, "Copy", GDK_KEY_c, GDK_CONTROL_MASK},
    {Standard::paste, "Paste", GDK_KEY_v, GDK_CONTROL_MASK},
    {Standard::select_all, "Select All", GDK_KEY_a, GDK_CONTROL_MASK},
    {Standard::minimize, "Minimize", GDK_KEY_m, GDK_CONTROL_MASK},
    {Standard::maximize, "Maximize", 0, GdkModifierType(0)},
    {Standard::fullscreen, "Toggle Full Screen", GDK_KEY_f,
     GdkModifierType(GDK_CONTROL_MASK | GDK_META_MASK)},
    {Standard::close_window, "Close Window", GDK_KEY_w, GDK_CONTROL_MASK},
};

const StandardItem& standard_item(Standard which) {
  for (const auto& item : kStandardItems)
    if (item.which == which) return item;
  return kStandardItems[0];
}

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
  if (activation->item.kind == menu::ItemKind::custom) {
    if (activation->shell->handlers().menu_event)
      activation->shell->handlers().menu_event(activation->item.id);
  } else {
    run_standard(*activation->shell, activation->item.standard);
  }
}

guint keyval_for(const std::string& key) {
  if (key.size() == 1) return gdk_unicode_to_keyval(static_cast<guint32>(key[0]));
  return gdk_keyval_from_name(key.c_str());
}

GtkWidget* build_item(GtkShell& shell, const menu::Item& item, GtkAccelGroup* accelerators) {
  if (item.kind == menu::ItemKind::separator) return gtk_separator_menu_item_new();
  std::string label = item.label;
  guint key = 0;
  GdkModifierType modifiers{};
  if (item.kind == menu::ItemKind::standard) {
    const auto& standard = standard_item(item.standard);
    if (label.empty()) label = standard.label;
    key = standard.key;
    modifiers = standard.modifiers;
  } else if (auto accelerator = menu::parse_accelerator(item.accelerator)) {
    key = keyval_for(accelerator->key);
    modifiers = GdkModifierType((accelerator->primary ? GDK_CONTROL_MASK : 0) |
                                (accelerator->shift ? GDK_SHIFT_MASK : 0) |
                                (accelerator->alt ? GDK_MOD1_MASK : 0));
  }
  GtkWidget* widget = gtk_menu_item_new_with_label(label.c_str());
  if (item.kind == menu::ItemKind::standard && item.standard == Standard::hide_others)
    gtk_widget_set_sensitive(widget, FALSE);
  if (key != 0)
    gtk_widget_add_accelerator(widget, "activate", accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
  g_signal_connect_data(
      widget, "activate", G_CALLBACK(&on_activate), new Activation{&shell, item},
      +[](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags(0));
  return widget;
}

}  // namespace

GtkWidget* build_menu_bar(GtkShell& shell, const menu::MenuBar& menu, GtkAccelGroup* accelerators) {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const auto& submenu : menu) {
    GtkWidget* top = gtk_menu_item_new_with_label(submenu.label.c_str());
    GtkWidget* items = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(items), accelerators);
    for (const auto& item : submenu.items)
      gtk_menu_shell_append(GTK_MENU_SHELL(items), build_item(shell, item, accelerators));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), items);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  return bar;
}

}  // namespace qev::shell::gtk
