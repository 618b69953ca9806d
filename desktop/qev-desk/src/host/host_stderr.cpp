/*
 * Duplicates a child's error pipe, drains it on a detached thread into a bounded buffer, and lets
 * a caller wait for the stream to end, all under one mutex and condition variable. The thread
 * holds its own shared_ptr, which keeps the tap alive until reading stops even after the caller
 * drops it.
 */
#include "host/host_stderr.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

namespace qev::host {

std::shared_ptr<ErrorTap> ErrorTap::start(proc::Child& child, std::size_t kept_bytes) {
  auto tap = std::make_shared<ErrorTap>();
  tap->limit_ = kept_bytes;
  // The close-on-exec duplicate lets the child's own descriptor be closed once the thread is
  // running.
  int fd = child.stderr_fd() < 0 ? -1 : ::fcntl(child.stderr_fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    tap->ended_ = true;
    return tap;
  }
  try {
    std::thread([tap, fd] { tap->read_until_end(fd); }).detach();
  } catch (const std::system_error&) {
    ::close(fd);
    tap->ended_ = true;
    return tap;
  }
  child.close_stderr();
  return tap;
}

void ErrorTap::read_until_end(int fd) {
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard<std::mutex> hold(mutex_);
    // Once limit_ bytes are kept, room is zero: later reads are still drained but discarded, so
    // the child never stalls on a full pipe.
    std::size_t room = limit_ - kept_.size();
    kept_.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  ::close(fd);
  std::lock_guard<std::mutex> hold(mutex_);
  ended_ = true;
  ended_signal_.notify_all();
}

std::string ErrorTap::first_bytes(std::chrono::milliseconds deadline) {
  std::unique_lock<std::mutex> hold(mutex_);
  ended_signal_.wait_for(hold, deadline, [this] { return ended_; });
  return kept_;
}

}  // namespace qev::host
