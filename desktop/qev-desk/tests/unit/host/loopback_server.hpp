#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qev::host::testing {

enum class Reply {
  status,   // a complete HTTP response with the given status
  silent,   // accepts and never answers
  hang_up,  // accepts and closes at once: a listener that is not HTTP
};

// A listener on 127.0.0.1 served by a thread of its own; port 0 takes a free
// port. Throws when the port cannot be bound. Stops and closes everything
// when destroyed.
class LoopbackServer {
 public:
  explicit LoopbackServer(Reply reply, int status = 200, std::uint16_t port = 0);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Request lines seen so far, such as "GET /login HTTP/1.1".
  std::vector<std::string> requests() const;

 private:
  void serve();
  void answer(int connection);

  Reply reply_;
  int status_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::vector<int> held_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A loopback port with no listener.
std::uint16_t closed_port();

}  // namespace qev::host::testing
