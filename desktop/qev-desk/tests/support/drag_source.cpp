// A small window at the screen's top-left corner that offers one link for
// dragging, as a file manager or a browser would: the end-to-end tests drag
// it onto the app with xdotool. Usage: drag_source URI
#include <gtk/gtk.h>

#include <cstdio>

namespace {

enum Target : guint { uri_list, plain_text };

void give_link(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint target, guint,
               gpointer uri) {
  if (target == uri_list) {
    gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
    gtk_selection_data_set_uris(data, uris);
  } else {
    gtk_selection_data_set_text(data, static_cast<const gchar*>(uri), -1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fputs("usage: drag_source URI\n", stderr);
    return 2;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 70, 40);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* handle = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), handle);
  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, uri_list},
                              {const_cast<gchar*>("text/plain"), 0, plain_text}};
  gtk_drag_source_set(handle, GDK_BUTTON1_MASK, targets, 2,
                      GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_LINK | GDK_ACTION_MOVE));
  g_signal_connect(handle, "drag-data-get", G_CALLBACK(&give_link), argv[1]);
  g_signal_connect(window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  std::puts("ready");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
