#include "core/bundle.hpp"

#include <filesystem>

#include "core/text.hpp"

namespace qev::core {

bool running_bundled(const std::optional<std::string>& executable) {
  return executable &&
         text::lossy_utf8(*executable).find(".app/Contents/MacOS/") != std::string::npos;
}

bool running_bundled() {
  return running_bundled(current_executable());
}

std::string dest_app(const std::optional<std::string>& executable) {
  if (!executable) return kDefaultInstallDestination;
  std::filesystem::path path(*executable);
  for (int i = 0; i < 3; ++i) {
    if (!path.has_relative_path()) break;
    path = path.parent_path();
    std::string name = path.filename().string();
    auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.substr(dot + 1) == "app") return path.string();
  }
  return kDefaultInstallDestination;
}

std::string dest_app() {
  return dest_app(current_executable());
}

}  // namespace qev::core
