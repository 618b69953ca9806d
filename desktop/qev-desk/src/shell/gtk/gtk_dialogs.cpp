#include "shell/gtk/gtk_shell.hpp"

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

}  // namespace

bool show_page_dialog(GtkShell& shell, GtkWidget* dialog,
                      std::function<void(GtkWidget* dialog, int response)> finish) {
  if (!shell.begin_dialog(dialog)) {
    gtk_widget_destroy(dialog);
    return false;
  }
  auto* pending = new PendingDialog{shell, std::move(finish)};
  g_signal_connect(dialog, "response", G_CALLBACK(&on_response), pending);
  g_signal_connect(dialog, "destroy", G_CALLBACK(&on_destroyed), pending);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show(dialog);
  return true;
}

bool GtkShell::begin_dialog(GtkWidget* dialog) {
  if (open_dialog_) return false;
  open_dialog_ = dialog;
  return true;
}

void GtkShell::end_dialog() {
  open_dialog_ = nullptr;
}

}  // namespace qev::shell::gtk
