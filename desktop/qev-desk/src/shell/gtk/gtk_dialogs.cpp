#include <gtk/gtkunixprint.h>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/operations/operations.hpp"

namespace qev::shell::gtk {
namespace {

struct PendingDialog {
  GtkShell& shell;
  std::function<void(GtkWidget*, int)> finish;
  bool finished = false;

  void finish_once(GtkWidget* dialog, int response) {
    if (std::exchange(finished, true)) return;
    finish(dialog, response);
  }
};

void on_response(GtkDialog* dialog, int response, gpointer data) {
  static_cast<PendingDialog*>(data)->finish_once(GTK_WIDGET(dialog), response);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_destroyed(GtkWidget* dialog, gpointer data) {
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  pending->finish_once(dialog, GTK_RESPONSE_CANCEL);
  pending->shell.end_dialog();
}

ScriptDialogKind kind_of(WebKitScriptDialogType type) {
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return ScriptDialogKind::confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return ScriptDialogKind::prompt;
    default:
      return ScriptDialogKind::alert;
  }
}

}  // namespace

bool show_page_dialog(GtkShell& shell, GtkWidget* dialog,
                      std::function<void(GtkWidget* dialog, int response)> finish) {
  if (!shell.begin_dialog([dialog] { gtk_widget_destroy(dialog); })) {
    gtk_widget_destroy(dialog);
    return false;
  }
  auto* pending = new PendingDialog{shell, std::move(finish)};
  g_signal_connect(dialog, "response", G_CALLBACK(&on_response), pending);
  g_signal_connect(dialog, "destroy", G_CALLBACK(&on_destroyed), pending);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // The menu's shortcuts, Quit among them, work while a dialog has the focus.
  if (GtkAccelGroup* accelerators = shell.accelerators())
    gtk_window_add_accel_group(GTK_WINDOW(dialog), accelerators);
  gtk_widget_show(dialog);
  return true;
}

// The page waits for the answer while the dialog runs without a loop of its
// own; a page that leaves before it is answered only closes the engine's side.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // Leaving a page keeps the engine's own question.
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  std::optional<std::string> default_text;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
    default_text = text ? text : "";
  }
  const char* message = webkit_script_dialog_get_message(dialog);
  webkit_script_dialog_ref(dialog);
  auto answer_page = [dialog, type](ScriptDialogAnswer answer) {
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM)
      webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed);
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && answer.text)
      webkit_script_dialog_prompt_set_text(dialog, answer.text->c_str());
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  };
  // The engine takes the answer only once this handler has returned.
  // WebKitGTK names no asking frame: the frames shown decide.
  run_page_script_dialog(*shell, std::nullopt, kind_of(type), message ? message : "",
                         std::move(default_text), [shell, answer_page](ScriptDialogAnswer answer) {
                           shell->queue().post([answer_page, answer] { answer_page(answer); });
                         });
  return TRUE;
}

// The engine's own print dialog would run a loop of its own, outside the one
// dialog rule and in the way of every exit: the page gets ours instead, and
// the engine prints with what it chose.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  // WebKitGTK names no asking frame: no print while a refused frame is shown.
  if (!shell->native_ui_voice()) return TRUE;
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, shell->window());
  g_object_ref(operation);
  show_page_dialog(*shell, dialog, [operation](GtkWidget* chooser, int response) {
    if (response == GTK_RESPONSE_OK) {
      auto* print = GTK_PRINT_UNIX_DIALOG(chooser);
      GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(print);
      webkit_print_operation_set_print_settings(operation, settings);
      webkit_print_operation_set_page_setup(operation, gtk_print_unix_dialog_get_page_setup(print));
      webkit_print_operation_print(operation);
      g_object_unref(settings);
    }
    g_object_unref(operation);
  });
  return TRUE;
}

}  // namespace qev::shell::gtk
