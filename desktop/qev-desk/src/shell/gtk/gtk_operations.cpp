#include "shell/gtk/gtk_shell.hpp"

namespace qev::shell::gtk {

bool GtkWindowControls::exists() {
  return shell_.window() != nullptr;
}

std::string GtkWindowControls::title() {
  const char* title = gtk_window_get_title(shell_.window());
  return title ? title : "";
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

bool GtkWindowControls::focused() {
  return gtk_window_is_active(shell_.window());
}

bool GtkWindowControls::maximized() {
  return gtk_window_is_maximized(shell_.window());
}

bool GtkWindowControls::fullscreen() {
  return shell_.fullscreen();
}

bool GtkWindowControls::visible() {
  return gtk_widget_get_visible(GTK_WIDGET(shell_.window()));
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
