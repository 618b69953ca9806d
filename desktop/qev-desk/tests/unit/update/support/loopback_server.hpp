#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qev::testing {

// A small HTTP/1.1 server on 127.0.0.1 and a free port, answering fixed
// responses by path; unknown paths get 404. Stops and joins its threads when
// it goes away.
class LoopbackServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};  // before the answer is sent
  };

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void route(const std::string& path, Response response);
  std::string url(std::string_view path) const;
  int hits(const std::string& path) const;
  std::vector<std::string> requests() const;  // paths, in order of arrival

 private:
  void accept_loop();
  void serve(int connection);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Response> routes_;
  std::vector<std::string> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A loopback port on which nothing listens.
std::uint16_t closed_port();

}  // namespace qev::testing
