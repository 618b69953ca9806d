#include "shell/gtk/gtk_shell.hpp"

#include <cctype>

namespace qev::shell::gtk {
namespace {

Monitor monitor_of(GdkMonitor* monitor) {
  GdkRectangle area{}, work{};
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  return Monitor{model ? model : "",
                 {double(area.x), double(area.y)},
                 {double(area.width), double(area.height)},
                 {double(work.x), double(work.y)},
                 {double(work.width), double(work.height)},
                 double(gdk_monitor_get_scale_factor(monitor))};
}

GdkDisplay* display_of(GtkWindow* window) {
  return gtk_widget_get_display(GTK_WIDGET(window));
}

bool ends_with_dark(std::string name) {
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name.ends_with("dark");
}

}  // namespace

bool GtkWindowControls::exists() {
  return shell_.window() != nullptr;
}

std::string GtkWindowControls::engine_version() {
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

std::string GtkWindowControls::title() {
  const char* title = gtk_window_get_title(shell_.window());
  return title ? title : "";
}

Theme GtkWindowControls::theme() {
  gboolean prefer_dark = FALSE;
  char* name = nullptr;
  g_object_get(gtk_widget_get_settings(GTK_WIDGET(shell_.window())),
               "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  bool dark = prefer_dark || (name && ends_with_dark(name));
  g_free(name);
  return dark ? Theme::dark : Theme::light;
}

WindowPosition GtkWindowControls::inner_position() {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(shell_.window()));
  int x = 0, y = 0;
  if (window) gdk_window_get_origin(window, &x, &y);
  return {double(x), double(y)};
}

WindowSize GtkWindowControls::inner_size() {
  int width = 0, height = 0;
  gtk_window_get_size(shell_.window(), &width, &height);
  return {double(width), double(height)};
}

WindowPosition GtkWindowControls::outer_position() {
  int x = 0, y = 0;
  gtk_window_get_position(shell_.window(), &x, &y);
  return {double(x), double(y)};
}

WindowSize GtkWindowControls::outer_size() {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(shell_.window()));
  if (!window) return inner_size();
  GdkRectangle frame{};
  gdk_window_get_frame_extents(window, &frame);
  return {double(frame.width), double(frame.height)};
}

double GtkWindowControls::scale_factor() {
  return gtk_widget_get_scale_factor(GTK_WIDGET(shell_.window()));
}

std::optional<Monitor> GtkWindowControls::current_monitor() {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(shell_.window()));
  if (!window) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display_of(shell_.window()), window);
  if (!monitor) return std::nullopt;
  return monitor_of(monitor);
}

std::optional<Monitor> GtkWindowControls::primary_monitor() {
  GdkDisplay* display = display_of(shell_.window());
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Without a window manager naming one, the first monitor is the primary.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  return monitor_of(monitor);
}

std::vector<Monitor> GtkWindowControls::monitors() {
  GdkDisplay* display = display_of(shell_.window());
  std::vector<Monitor> all;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
      all.push_back(monitor_of(monitor));
  return all;
}

WindowPosition GtkWindowControls::cursor_position() {
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(display_of(shell_.window())));
  int x = 0, y = 0;
  if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
  return {double(x), double(y)};
}

bool GtkWindowControls::focused() {
  return gtk_window_is_active(shell_.window());
}

bool GtkWindowControls::maximized() {
  return gtk_window_is_maximized(shell_.window());
}

bool GtkWindowControls::minimized() {
  return shell_.minimized();
}

bool GtkWindowControls::fullscreen() {
  return shell_.fullscreen();
}

bool GtkWindowControls::visible() {
  return gtk_widget_get_visible(GTK_WIDGET(shell_.window()));
}

// GTK keeps a window sensitive under a modal dialog; what holds it is a modal
// window shown on top of it.
bool GtkWindowControls::enabled() {
  GList* toplevels = gtk_window_list_toplevels();
  bool held = false;
  for (GList* item = toplevels; item && !held; item = item->next) {
    GtkWindow* other = GTK_WINDOW(item->data);
    held = gtk_window_get_modal(other) && gtk_widget_get_visible(GTK_WIDGET(other)) &&
           gtk_window_get_transient_for(other) == shell_.window();
  }
  g_list_free(toplevels);
  return !held;
}

bool GtkWindowControls::decorated() {
  return gtk_window_get_decorated(shell_.window());
}

bool GtkWindowControls::closable() {
  return gtk_window_get_deletable(shell_.window());
}

bool GtkWindowControls::maximizable() {
  return gtk_window_get_resizable(shell_.window());
}

bool GtkWindowControls::minimizable() {
  return true;
}

bool GtkWindowControls::resizable() {
  return gtk_window_get_resizable(shell_.window());
}

bool GtkWindowControls::always_on_top() {
  return shell_.above();
}

void GtkWindowControls::start_dragging() {
  GtkWindow* window = shell_.window();
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
}

void GtkWindowControls::toggle_maximize() {
  GtkWindow* window = shell_.window();
  if (gtk_window_is_maximized(window))
    gtk_window_unmaximize(window);
  else
    gtk_window_maximize(window);
}

WindowPosition GtkWindowControls::webview_position() {
  GtkAllocation allocation{};
  gtk_widget_get_allocation(GTK_WIDGET(shell_.view()), &allocation);
  return {double(allocation.x), double(allocation.y)};
}

WindowSize GtkWindowControls::webview_size() {
  GtkAllocation allocation{};
  gtk_widget_get_allocation(GTK_WIDGET(shell_.view()), &allocation);
  return {double(allocation.width), double(allocation.height)};
}

// The inspector needs the engine's developer extras, which also add "Inspect
// Element" to the context menu: switched on only once a page asks.
void GtkWindowControls::toggle_devtools() {
  WebKitWebView* view = shell_.view();
  if (!view) return;
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  if (webkit_web_inspector_get_web_view(inspector))
    webkit_web_inspector_close(inspector);
  else
    webkit_web_inspector_show(inspector);
}

bool GtkWindowControls::message_box(const MessageBox& box,
                                    std::function<void(MessageBoxAnswer)> done) {
  GtkButtonsType buttons = box.buttons == Buttons::ok       ? GTK_BUTTONS_OK
                           : box.buttons == Buttons::yes_no ? GTK_BUTTONS_YES_NO
                                                            : GTK_BUTTONS_OK_CANCEL;
  GtkWidget* dialog = gtk_message_dialog_new(shell_.window(), GTK_DIALOG_DESTROY_WITH_PARENT,
                                             GTK_MESSAGE_INFO, buttons, "%s", box.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
  GtkWidget* entry = nullptr;
  if (box.input) {
    entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), box.input->c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    gtk_container_add(GTK_CONTAINER(area), entry);
    gtk_widget_show(entry);
  }
  return show_page_dialog(shell_, dialog, [done, entry](GtkWidget*, int response) {
    MessageBoxAnswer answer{response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES};
    if (entry && answer.accepted) answer.input = gtk_entry_get_text(GTK_ENTRY(entry));
    done(std::move(answer));
  });
}

bool GtkWindowControls::file_dialog(FileDialogKind kind, const std::string& title,
                                    std::function<void(std::optional<std::string>)> done) {
  bool save = kind == FileDialogKind::save;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), shell_.window(),
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  return show_page_dialog(shell_, dialog, [done](GtkWidget* chooser, int response) {
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
      if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
        path = file;
        g_free(file);
      }
    }
    done(std::move(path));
  });
}

}  // namespace qev::shell::gtk
