#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qev::testing {

// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks, served by
// threads of its own. It answers fixed responses by path, or misbehaves as a
// whole. Stops, joins its threads and closes everything when it goes away.
class LoopbackServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};  // before the answer is sent
  };

  enum class Manner {
    answer,   // reads each request and answers it
    silent,   // accepts and never answers
    hang_up,  // accepts and closes at once: a listener that is not HTTP
  };

  struct Options {
    Manner manner = Manner::answer;
    // The answer to every path not routed; a 3xx one redirects to /elsewhere.
    Response fallback{404, "not found"};
    std::uint16_t port = 0;  // 0 takes a free port
  };

  // Throws when the port cannot be bound.
  LoopbackServer() : LoopbackServer(Options{}) {}
  explicit LoopbackServer(Options options);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void route(const std::string& path, Response response);

  std::uint16_t port() const { return port_; }
  std::string base() const;  // http://127.0.0.1:PORT
  std::string url(std::string_view path) const { return base() + std::string(path); }

  // Request lines seen so far, such as "GET /login HTTP/1.1", in order of arrival.
  std::vector<std::string> requests() const;
  // The paths of those requests.
  std::vector<std::string> paths() const;
  int hits(std::string_view path) const;

 private:
  using SharedResponse = std::shared_ptr<const Response>;

  void accept_loop();
  void serve(int connection);
  SharedResponse response_for(const std::string& path) const;

  Options options_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, SharedResponse, std::less<>> routes_;
  std::vector<std::string> requests_;
  std::vector<int> held_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A loopback port on which nothing listens.
std::uint16_t closed_port();

}  // namespace qev::testing
