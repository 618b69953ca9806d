#include "shell/gtk/gtk_shell.hpp"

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
  menu::ItemLook look = menu::look(item, menu::Platform::other);
  GtkWidget* widget = gtk_menu_item_new_with_label(look.label.c_str());
  if (!look.enabled) gtk_widget_set_sensitive(widget, FALSE);
  if (const auto& shortcut = look.shortcut) {
    auto modifiers = GdkModifierType(
        (shortcut->primary ? GDK_CONTROL_MASK : 0) | (shortcut->shift ? GDK_SHIFT_MASK : 0) |
        (shortcut->alt ? GDK_MOD1_MASK : 0) | (shortcut->control ? GDK_META_MASK : 0));
    if (guint key = keyval_for(shortcut->key))
      gtk_widget_add_accelerator(widget, "activate", accelerators, key, modifiers,
                                 GTK_ACCEL_VISIBLE);
  }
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
