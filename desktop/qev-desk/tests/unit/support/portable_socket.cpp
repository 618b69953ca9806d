/*
 * Creates and accepts TCP sockets with the plain POSIX calls, then sets close-on-exec through
 * fcntl. Where SO_NOSIGPIPE exists, it also sets the per-socket no-SIGPIPE option. send_quietly
 * matches this by passing MSG_NOSIGNAL only where that option is missing.
 */
#include "support/portable_socket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qev::testing {
namespace {

int close_on_exec(int fd) {
  // A failed call's -1 passes straight through untouched, so callers still see the error.
  if (fd >= 0) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  return fd;
}

// Darwin asks for SIGPIPE to be left out per socket; Linux per send.
int without_sigpipe(int fd) {
#ifdef SO_NOSIGPIPE
  int one = 1;
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
  return fd;
}

#ifdef SO_NOSIGPIPE
constexpr int kSendFlags = 0;
#else
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

}  // namespace

int stream_socket() {
  return without_sigpipe(close_on_exec(::socket(AF_INET, SOCK_STREAM, 0)));
}

int accept_connection(int listener) {
  return without_sigpipe(close_on_exec(::accept(listener, nullptr, nullptr)));
}

void set_nonblocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

ssize_t send_quietly(int fd, const void* data, std::size_t size) {
  return ::send(fd, data, size, kSendFlags);
}

}  // namespace qev::testing
