#include <nlohmann/json.hpp>

#include <functional>
#include <map>

#include "model/dialog_request.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace qev::shell::gtk {
namespace {

using nlohmann::json;

std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Message, question and confirmation boxes. Answers true for OK/Yes.
void message_dialog(GtkShell& shell, const app::DialogRequest& request, GtkButtonsType buttons,
                    std::shared_ptr<Responder> responder, bool boolean_answer) {
  GtkWidget* dialog =
      gtk_message_dialog_new(shell.window(), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                             buttons, "%s", request.message.c_str());
  std::string title = request.title.value_or(shell.config().product_name);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  bool shown = show_page_dialog(shell, dialog, [responder, boolean_answer](GtkWidget*, int answer) {
    bool yes = answer == GTK_RESPONSE_OK || answer == GTK_RESPONSE_YES;
    responder->resolve(boolean_answer ? dump(yes) : "null");
  });
  if (!shown) responder->reject(std::string(app::kDialogBusy));
}

void file_dialog(GtkShell& shell, const app::DialogRequest& request, GtkFileChooserAction action,
                 std::shared_ptr<Responder> responder) {
  std::string title = request.title.value_or("");
  const char* accept = action == GTK_FILE_CHOOSER_ACTION_SAVE ? "_Save" : "_Open";
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title.c_str(), shell.window(), action, "_Cancel",
                                  GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
  bool shown = show_page_dialog(shell, dialog, [responder](GtkWidget* chooser, int response) {
    json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
      if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
        answer = file;
        g_free(file);
      }
    }
    responder->resolve(dump(answer));
  });
  if (!shown) responder->reject(std::string(app::kDialogBusy));
}

using Operation =
    std::function<void(GtkShell&, const app::DialogRequest&, std::shared_ptr<Responder>)>;

json size_of(GtkWindow* window) {
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  return {{"width", width}, {"height", height}};
}

json position_of(GtkWindow* window) {
  int x = 0, y = 0;
  gtk_window_get_position(window, &x, &y);
  return {{"x", x}, {"y", y}};
}

void start_dragging(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
}

// Window queries answer at once; dialogs answer when the user does.
const std::map<std::string, Operation>& operations() {
  auto answer = [](std::function<json(GtkShell&)> read) -> Operation {
    return [read](GtkShell& shell, const app::DialogRequest&,
                  std::shared_ptr<Responder> responder) { responder->resolve(dump(read(shell))); };
  };
  auto on_window = [answer](std::function<json(GtkWindow*)> read) {
    return answer(
        [read](GtkShell& shell) { return shell.window() ? read(shell.window()) : json(); });
  };
  static const std::map<std::string, Operation> table{
      {"app.name", answer([](GtkShell& s) { return json(s.config().product_name); })},
      {"app.version", answer([](GtkShell& s) { return json(s.config().version); })},
      {"app.identifier", answer([](GtkShell& s) { return json(s.config().identifier); })},
      {"window.title", on_window([](GtkWindow* w) { return json(gtk_window_get_title(w)); })},
      {"window.inner_size", on_window(size_of)},
      {"window.outer_position", on_window(position_of)},
      {"window.is_focused",
       on_window([](GtkWindow* w) { return json(bool(gtk_window_is_active(w))); })},
      {"window.is_maximized",
       on_window([](GtkWindow* w) { return json(bool(gtk_window_is_maximized(w))); })},
      {"window.is_fullscreen", answer([](GtkShell& s) { return json(s.fullscreen()); })},
      {"window.is_visible",
       on_window([](GtkWindow* w) { return json(bool(gtk_widget_get_visible(GTK_WIDGET(w)))); })},
      {"window.start_dragging", on_window([](GtkWindow* w) {
         start_dragging(w);
         return json();
       })},
      {"window.toggle_maximize", on_window([](GtkWindow* w) {
         if (gtk_window_is_maximized(w))
           gtk_window_unmaximize(w);
         else
           gtk_window_maximize(w);
         return json();
       })},
      {"dialog.message", [](GtkShell& s, const app::DialogRequest& a,
                            auto r) { message_dialog(s, a, GTK_BUTTONS_OK, r, false); }},
      {"dialog.ask", [](GtkShell& s, const app::DialogRequest& a,
                        auto r) { message_dialog(s, a, GTK_BUTTONS_YES_NO, r, true); }},
      {"dialog.confirm", [](GtkShell& s, const app::DialogRequest& a,
                            auto r) { message_dialog(s, a, GTK_BUTTONS_OK_CANCEL, r, true); }},
      {"dialog.open", [](GtkShell& s, const app::DialogRequest& a,
                         auto r) { file_dialog(s, a, GTK_FILE_CHOOSER_ACTION_OPEN, r); }},
      {"dialog.save", [](GtkShell& s, const app::DialogRequest& a,
                         auto r) { file_dialog(s, a, GTK_FILE_CHOOSER_ACTION_SAVE, r); }},
  };
  return table;
}

}  // namespace

void run_operation(GtkShell& shell, const std::string& name, const std::string& args_json,
                   std::shared_ptr<Responder> responder) {
  auto it = operations().find(name);
  if (it == operations().end()) {
    responder->reject("Command " + name + " not found");
    return;
  }
  it->second(shell, app::read_dialog_request(args_json), std::move(responder));
}

}  // namespace qev::shell::gtk
