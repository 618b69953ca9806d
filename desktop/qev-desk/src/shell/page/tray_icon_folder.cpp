/*
 * Makes the icon folder on first use with `mkdtemp` and keeps a guard for its removal, picks the
 * folder's parent from environment variables, and writes each icon file through an exclusive
 * create. The file's guard exists as soon as the file does, so every error return after creation
 * also removes it.
 */
#include "shell/page/tray_icon_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/paths.hpp"

namespace qev::shell {
namespace {

bool usable(const char* folder) {
  // An unset (null) or relative value is skipped.
  return folder && paths::is_absolute(folder);
}

}  // namespace

Result<std::string, SysError> TrayIconFolder::path() {
  // The folder is made once and its path reused; after a failed `mkdtemp` `path_` stays empty, so
  // the next call tries again.
  if (!path_.empty()) return path_;
  std::string folder = parent_ + "/qev-desk-tray.XXXXXX";
  // `mkdtemp` replaces the trailing XXXXXX in the buffer itself and creates the folder with mode
  // 0700.
  if (!::mkdtemp(folder.data())) return Failure{SysError{errno}};
  path_ = folder;
  guard_ = std::make_unique<proc::ExitFile>(path_);
  return path_;
}

std::string tray_icon_parent(const std::function<const char*(const char*)>& env) {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
    if (const char* folder = env(name); usable(folder)) return folder;
  return "/tmp";
}

Result<std::unique_ptr<proc::ExitFile>, SysError> write_icon_file(
    const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes) {
  std::string path = folder + "/" + name;
  // With `O_CREAT | O_EXCL`, an existing name fails with EEXIST instead of being opened; 0600 is
  // further narrowed by the umask.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Failure{SysError{errno}};
  auto guard = std::make_unique<proc::ExitFile>(path);
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
    // An interrupted write is retried.
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) {
      // errno is saved before `close`, which may overwrite it.
      int error = errno;
      ::close(fd);
      return Failure{SysError{error}};
    }
    // Partial writes continue from where the last one stopped.
    written += std::size_t(step);
  }
  // A failed close is reported as a failure; the guard still removes the file.
  if (::close(fd) != 0) return Failure{SysError{errno}};
  return guard;
}

}  // namespace qev::shell
