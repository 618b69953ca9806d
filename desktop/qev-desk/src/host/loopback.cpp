#include "host/loopback.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace qev::host {
namespace {

// The outcome of a non-blocking connect once it is no longer in progress.
bool connect_finished_well(int fd, std::chrono::milliseconds deadline) {
  auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;  // still in progress: counts as taken
    pollfd poller{fd, POLLOUT, 0};
    int ready = ::poll(&poller, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) return true;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    return error == 0;
  }
}

}  // namespace

bool loopback_port_taken(std::uint16_t port, std::chrono::milliseconds deadline) {
  // Flags set one by one: macOS has no SOCK_CLOEXEC or SOCK_NONBLOCK.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  bool taken = result == 0 || errno == EISCONN;
  if (!taken && (errno == EINPROGRESS || errno == EINTR))
    taken = connect_finished_well(fd, deadline);
  ::close(fd);
  return taken;
}

}  // namespace qev::host
