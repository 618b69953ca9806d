#include <cstdlib>

#include "core/home.hpp"
#include "shell/cocoa/cocoa_shell.hpp"

namespace qev::shell::cocoa {

// The Mac's folders follow from the home folder; TMPDIR is the per-user
// temporary folder launchd gives every process.
paths::FolderEnvironment CocoaShell::folder_environment() const {
  return paths::FolderEnvironment{paths::Platform::mac, home_folder().value_or(""),
                                  config().identifier,
                                  [](std::string_view name) -> std::optional<std::string> {
                                    const char* value = std::getenv(std::string(name).c_str());
                                    if (!value) return std::nullopt;
                                    return std::string(value);
                                  },
                                  nullptr};
}

}  // namespace qev::shell::cocoa
