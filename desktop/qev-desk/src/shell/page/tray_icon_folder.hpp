#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/exit_cleanup.hpp"
#include "core/result.hpp"
#include "core/sys_error.hpp"

namespace qev::shell {

// Where a Linux indicator's icon files go unless a page names a folder: a
// folder of our own (mode 0700, named at random) under `parent`, made on
// first use and removed when this goes or the application ends.
class TrayIconFolder {
 public:
  explicit TrayIconFolder(std::string parent) : parent_(std::move(parent)) {}

  // The folder, made now when it is not there yet.
  Result<std::string, SysError> path();

 private:
  std::string parent_;
  std::string path_;
  std::unique_ptr<proc::ExitFile> guard_;
};

// The parent of our own folder: the user's runtime folder, else the temporary
// folder, each only when absolute; else /tmp. `env` reads a variable (null
// when unset).
std::string tray_icon_parent(const std::function<const char*(const char*)>& env);

// `bytes` in a new file `name` in `folder` (mode 0600), created exclusively
// and never through a link: a file already there, also a link, is an error.
// The file is removed when the guard goes or the application ends.
Result<std::unique_ptr<proc::ExitFile>, SysError> write_icon_file(
    const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace qev::shell
