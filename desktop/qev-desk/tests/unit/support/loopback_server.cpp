#include "support/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/portable_socket.hpp"

namespace qev::testing {
namespace {

// How often waiting threads look whether the server is stopping.
constexpr auto kTick = std::chrono::milliseconds(20);

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int bound_socket(std::uint16_t port) {
  int fd = stream_socket();
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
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

std::uint16_t local_port(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

bool readable_within_tick(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, static_cast<int>(kTick.count())) > 0;
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

void send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = send_quietly(fd, data.data(), data.size());
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The request line, once the whole head has arrived; empty when the client
// went away or the server is stopping first.
std::string read_request_line(int fd, const std::atomic<bool>& stopping) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (stopping) return {};
    if (!readable_within_tick(fd)) continue;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    head.append(buffer, static_cast<std::size_t>(n));
  }
  return head.substr(0, head.find("\r\n"));
}

std::string path_of(std::string_view request_line) {
  auto first_space = request_line.find(' ');
  auto second_space = request_line.find(' ', first_space + 1);
  if (first_space == std::string_view::npos || second_space == std::string_view::npos) return {};
  return std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
}

}  // namespace

LoopbackServer::LoopbackServer(Options options) : options_(std::move(options)) {
  listener_ = bound_socket(options_.port);
  ::listen(listener_, 64);
  port_ = local_port(listener_);
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
  for (int fd : held_) ::close(fd);
  ::close(listener_);
}

void LoopbackServer::route(const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::make_shared<const Response>(std::move(response));
}

std::string LoopbackServer::base() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> LoopbackServer::paths() const {
  std::vector<std::string> paths;
  for (const auto& line : requests()) paths.push_back(path_of(line));
  return paths;
}

int LoopbackServer::hits(std::string_view path) const {
  int count = 0;
  for (const auto& seen : paths()) count += seen == path;
  return count;
}

void LoopbackServer::accept_loop() {
  while (!stopping_) {
    if (!readable_within_tick(listener_)) continue;
    int connection = accept_connection(listener_);
    if (connection < 0) continue;
    switch (options_.manner) {
      case Manner::hang_up:
        ::close(connection);
        break;
      case Manner::silent:
        held_.push_back(connection);
        break;
      case Manner::answer:
        workers_.emplace_back([this, connection] {
          serve(connection);
          ::close(connection);
        });
        break;
    }
  }
}

LoopbackServer::SharedResponse LoopbackServer::response_for(const std::string& path) const {
  auto found = routes_.find(path);
  if (found != routes_.end()) return found->second;
  return std::make_shared<const Response>(options_.fallback);
}

void LoopbackServer::serve(int connection) {
  std::string line = read_request_line(connection, stopping_);
  if (line.empty()) return;
  SharedResponse response;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(line);
    response = response_for(path_of(line));
  }
  auto until = std::chrono::steady_clock::now() + response->delay;
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_) return;
    std::this_thread::sleep_for(kTick);
  }
  std::string head = "HTTP/1.1 " + std::to_string(response->status) + " " +
                     reason(response->status) +
                     "\r\nContent-Length: " + std::to_string(response->body.size()) +
                     "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
  if (response->status / 100 == 3) head += "Location: /elsewhere\r\n";
  send_all(connection, head + "\r\n");
  send_all(connection, response->body);
}

std::uint16_t closed_port() {
  int fd = bound_socket(0);
  std::uint16_t port = local_port(fd);
  ::close(fd);
  return port;
}

}  // namespace qev::testing
