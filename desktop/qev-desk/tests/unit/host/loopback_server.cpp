#include "loopback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qev::host::testing {
namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// SO_REUSEADDR lets a port released a moment earlier, such as one from closed_port, be bound again
// at once; a failed bind closes the socket before throwing, with errno saved first because close
// may change it.
int bound_socket(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address = loopback(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int error = errno;
    ::close(fd);
    throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(port) + ": " +
                             std::strerror(error));
  }
  return fd;
}

// Reads back the port the kernel picked when the socket was bound to port 0.
std::uint16_t local_port(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// Reason phrase for the status line; any status not listed gets the generic "Status".
const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

}  // namespace

LoopbackServer::LoopbackServer(Reply reply, int status, std::uint16_t port)
    : reply_(reply), status_(status) {
  listener_ = bound_socket(port);
  ::listen(listener_, 64);
  port_ = local_port(listener_);
  // Serve polls both the listener and the pipe's read end, which becomes readable only when the
  // destructor writes to it.
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  char stop = 0;
  // Any byte wakes serve's poll; the thread must be joined before held_ is read and closed, since
  // serve pushes onto held_ until it returns.
  [[maybe_unused]] auto written = ::write(wake_[1], &stop, 1);
  thread_.join();
  for (int fd : held_) ::close(fd);
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackServer::serve() {
  while (true) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // Blocks with no timeout until a client connects or the wake pipe is written; an interrupted
    // poll is retried, and any other poll error ends the thread.
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stop is checked before accept, so a connection still pending at shutdown is never accepted.
    if (fds[1].revents) return;
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    switch (reply_) {
      case Reply::hang_up:
        ::close(connection);
        break;
      case Reply::silent:
        // Silent connections stay open, so the client waits for a reply until its own timeout;
        // they are closed only in the destructor.
        held_.push_back(connection);
        break;
      case Reply::status:
        answer(connection);
        break;
    }
  }
}

void LoopbackServer::answer(int connection) {
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the headers, giving up after 2 s with no data or at end
  // of stream; any body is not read.
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd fd{connection, POLLIN, 0};
    if (::poll(&fd, 1, 2000) <= 0) break;
    ssize_t n = ::read(connection, buffer, sizeof buffer);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  if (!request.empty()) {
    std::lock_guard lock(mutex_);
    // Keeps only the request line, e.g. "GET /login HTTP/1.1"; a client that sent nothing leaves
    // no entry but still gets the response.
    requests_.push_back(request.substr(0, request.find("\r\n")));
  }
  std::string response = "HTTP/1.1 " + std::to_string(status_) + " " + reason(status_) +
                         "\r\nContent-Length: 0\r\nConnection: close\r\n";
  // Any 3xx status, e.g. 302 (302 / 100 == 3), gets a Location header.
  if (status_ / 100 == 3) response += "Location: /elsewhere\r\n";
  response += "\r\n";
  ::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
  ::close(connection);
}

// The port is free once the socket is closed, but nothing holds it, so another socket could take
// it afterwards.
std::uint16_t closed_port() {
  int fd = bound_socket(0);
  std::uint16_t port = local_port(fd);
  ::close(fd);
  return port;
}

}  // namespace qev::host::testing
