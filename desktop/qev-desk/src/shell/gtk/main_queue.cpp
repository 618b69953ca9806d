#include "shell/gtk/gtk_shell.hpp"

#include <glib.h>

namespace qev::shell::gtk {

void schedule_drain(MainQueue& queue) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer self) -> gboolean {
        MainQueue::drain(self);
        return G_SOURCE_REMOVE;
      },
      &queue, nullptr);
}

}  // namespace qev::shell::gtk
