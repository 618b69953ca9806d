#include "core/home.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace qev::shell::gtk {
namespace {

std::optional<std::string> special_folder(paths::Folder folder) {
  GUserDirectory which;
  switch (folder) {
    case paths::Folder::documents:
      which = G_USER_DIRECTORY_DOCUMENTS;
      break;
    case paths::Folder::downloads:
      which = G_USER_DIRECTORY_DOWNLOAD;
      break;
    case paths::Folder::desktop:
      which = G_USER_DIRECTORY_DESKTOP;
      break;
    case paths::Folder::pictures:
      which = G_USER_DIRECTORY_PICTURES;
      break;
    default:
      return std::nullopt;
  }
  const char* path = g_get_user_special_dir(which);
  if (!path) return std::nullopt;
  return std::string(path);
}

}  // namespace

// The desktop's own names for the user's folders, as GLib reads them from the
// XDG user-dirs settings.
paths::FolderEnvironment GtkShell::folder_environment() const {
  return paths::FolderEnvironment{paths::Platform::linux, home_folder().value_or(""),
                                  config().identifier,
                                  [](std::string_view name) -> std::optional<std::string> {
                                    const char* value = g_getenv(std::string(name).c_str());
                                    if (!value) return std::nullopt;
                                    return std::string(value);
                                  },
                                  special_folder};
}

}  // namespace qev::shell::gtk
