#include "host_stderr.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace qev::host {

void drain_stderr_in_background(proc::Child& child) {
  if (child.stderr_fd() < 0) return;
  int fd = ::fcntl(child.stderr_fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  try {
    std::thread([fd] {
      char buffer[16384];
      while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        break;
      }
      ::close(fd);
    }).detach();
  } catch (const std::system_error&) {
    ::close(fd);
    return;
  }
  child.close_stderr();
}

std::string collect_stderr(proc::Child& child, std::chrono::milliseconds deadline,
                           std::size_t byte_limit) {
  std::string out;
  int fd = child.stderr_fd();
  auto until = std::chrono::steady_clock::now() + deadline;
  char buffer[16384];
  while (fd >= 0 && out.size() < byte_limit) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd poller{fd, POLLIN, 0};
    int ready = ::poll(&poller, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, byte_limit - out.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  child.close_stderr();
  return out;
}

}  // namespace qev::host
