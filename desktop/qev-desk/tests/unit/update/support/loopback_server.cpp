/*
 * Implements the loopback test server. The constructor binds a free port and starts an acceptor
 * that polls in 20 ms ticks and starts one worker thread per connection. Each worker reads the
 * request head, records the path and copies the matching route under `mutex_`. It then waits out
 * the route's delay, writes one response and closes the connection. `stopping_`, checked each
 * tick, lets the destructor join every thread.
 */
#include "loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace qev::testing {
namespace {

// Bounds every wait, so loops notice `stopping_` within about 20 ms.
constexpr auto kTick = std::chrono::milliseconds(20);

// The zeroed address asks for port 0, so the kernel picks a free port, which `getsockname` reads
// back into `port`.
int bound_socket(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// Reason phrase for the status line; any code not listed is sent with "Status".
std::string reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// `send` may write only part of the data, so the loop continues; on error it stops quietly, and
// `MSG_NOSIGNAL` avoids SIGPIPE if the client has gone.
void send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The path of the request line, once the whole head has arrived.
std::string read_request_path(int fd, const std::atomic<bool>& stopping) {
  std::string head;
  char buffer[4096];
  // Reads until the blank line ending the head; the poll timeout lets a stop interrupt a slow
  // client.
  while (head.find("\r\n\r\n") == std::string::npos && !stopping) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(kTick.count())) <= 0) continue;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // If the peer closes or fails before the head is complete, an empty path is returned and the
    // connection is dropped.
    if (n <= 0) return {};
    head.append(buffer, static_cast<std::size_t>(n));
  }
  // "GET /feed HTTP/1.1" gives "/feed", the text between the first two spaces; without both, an
  // empty path is returned.
  auto first_space = head.find(' ');
  auto second_space = head.find(' ', first_space + 1);
  if (first_space == std::string::npos || second_space == std::string::npos) return {};
  return head.substr(first_space + 1, second_space - first_space - 1);
}

}  // namespace

LoopbackServer::LoopbackServer() {
  // Backlog of 16 pending connections.
  listener_ = bound_socket(port_);
  ::listen(listener_, 16);
  // Started last, once `listener_` and `port_` are set, since the loop reads them.
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  // Set before joining, so the acceptor and any worker still waiting or in a delay exit within a
  // tick.
  stopping_ = true;
  acceptor_.join();
  // Workers are joined after the acceptor because only the acceptor appends to `workers_`.
  for (auto& worker : workers_) worker.join();
  ::close(listener_);
}

// Routes may be set while the server runs, since workers read them under the same mutex; a second
// call for a path replaces the first.
void LoopbackServer::route(const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::string LoopbackServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Counts recorded requests whose path matches exactly.
int LoopbackServer::hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  int count = 0;
  for (const auto& seen : requests_) count += seen == path;
  return count;
}

std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackServer::accept_loop() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(kTick.count())) <= 0) continue;
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // One thread per connection, each closing its own socket after serving.
    workers_.emplace_back([this, connection] {
      serve(connection);
      ::close(connection);
    });
  }
}

void LoopbackServer::serve(int connection) {
  std::string path = read_request_path(connection, stopping_);
  // A request with no readable path is neither recorded nor answered.
  if (path.empty()) return;
  // Unrouted paths get 404. The route is copied so the lock is released before the delay and the
  // send.
  Response response{404, "not found"};
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(path);
    if (auto found = routes_.find(path); found != routes_.end()) response = found->second;
  }
  // The delay is slept in ticks and abandoned without an answer once stopping.
  auto until = std::chrono::steady_clock::now() + response.delay;
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_) return;
    std::this_thread::sleep_for(kTick);
  }
  // `Content-Length` with `Connection: close` lets the client know where the body ends.
  send_all(connection,
           "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) +
               "\r\nContent-Length: " + std::to_string(response.body.size()) +
               "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
  send_all(connection, response.body);
}

// Binds a free port and closes it at once, giving a port number with no listener.
std::uint16_t closed_port() {
  std::uint16_t port = 0;
  ::close(bound_socket(port));
  return port;
}

}  // namespace qev::testing
