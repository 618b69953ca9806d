#include "core/lock_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/sys_error.hpp"

namespace qev::proc {
namespace {

// How long a start waits for another to finish repairing the path.
constexpr auto kRepairWait = std::chrono::seconds(2);

// A regular file, reached without following a link at the path.
int open_lock(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
  ::close(fd);
  errno = EINVAL;
  return -1;
}

LockFileAttempt lock(int fd, const std::string& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {fd, std::nullopt};
  int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return {};
  return {-1, "its lock " + path + " cannot be locked: " + SysError{error}.text()};
}

bool lock_within(int fd, std::chrono::steady_clock::duration bound) {
  auto until = std::chrono::steady_clock::now() + bound;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Removes what stands at the path, never following it and never emptying a
// folder. Nothing, or why not.
std::optional<std::string> remove_entry(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return "its lock " + path + " cannot be looked at: " + SysError{errno}.text();
  }
  bool folder = S_ISDIR(info.st_mode);
  if ((folder ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) == 0 || errno == ENOENT)
    return std::nullopt;
  if (folder && (errno == ENOTEMPTY || errno == EEXIST))
    return "its lock " + path + " is a folder that is not empty";
  return "its lock " + path + " cannot be removed: " + SysError{errno}.text();
}

}  // namespace

LockFileAttempt try_lock_file(const std::string& path) {
  int fd = open_lock(path);
  if (fd >= 0) return lock(fd, path);

  std::string folder = std::filesystem::path(path).parent_path().string();
  int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0)
    return {-1,
            "the folder of its lock, " + folder + ", cannot be opened: " + SysError{errno}.text()};
  if (!lock_within(folder_fd, kRepairWait)) {
    ::close(folder_fd);
    return {-1, "the folder of its lock, " + folder + ", stays locked by another program"};
  }
  // Under the folder's lock: another start may have repaired the path meanwhile,
  // and then what stands there is the lock, which must stay.
  fd = open_lock(path);
  if (fd < 0) {
    if (auto problem = remove_entry(path)) {
      ::close(folder_fd);
      return {-1, problem};
    }
    fd = open_lock(path);
  }
  int error = errno;
  ::close(folder_fd);
  if (fd < 0) return {-1, "its lock " + path + " cannot be made: " + SysError{error}.text()};
  return lock(fd, path);
}

}  // namespace qev::proc
