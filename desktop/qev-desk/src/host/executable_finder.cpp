/*
 * Looks up an executable by name in a colon-separated search list. Each non-empty folder in the
 * list, with a leading "~" replaced by home when one is given, is joined with the name, and the
 * first regular file this process may execute is returned. With no list at all, or no match, the
 * result is nullopt.
 */
#include "host/executable_finder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace qev::host {
namespace {

std::string expand_home(std::string_view folder, const std::optional<std::string>& home) {
  // Only "~" or "~/..." expand, so "~user" stays as written, and so does any tilde when home is
  // absent.
  bool tilde = folder == "~" || folder.starts_with("~/");
  if (!tilde || !home) return std::string(folder);
  // For home "/h", the folder "~/bin" becomes "/h/bin".
  return *home + std::string(folder.substr(1));
}

bool is_executable_file(const std::string& path) {
  // stat follows links, so a link to an executable regular file is found.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> find_executable(std::string_view name,
                                           const std::optional<std::string>& path,
                                           const std::optional<std::string>& home) {
  if (!path) return std::nullopt;
  std::string_view rest = *path;
  while (true) {
    auto colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    // Empty segments, as in "a::b" or a trailing colon, are skipped.
    if (!folder.empty()) {
      std::string candidate = (std::filesystem::path(expand_home(folder, home)) / name).string();
      if (is_executable_file(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace qev::host
