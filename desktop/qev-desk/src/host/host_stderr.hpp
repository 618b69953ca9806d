#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "core/process.hpp"

namespace qev::host {

// Reads a started host's standard error on a thread of its own from the
// moment it is spawned until the stream ends, so the host never blocks on a
// full pipe, and keeps the first bytes for a failure message.
class ErrorTap {
 public:
  // Takes over the child's pipe. When no thread can be started the child
  // keeps its pipe and nothing is kept.
  static std::shared_ptr<ErrorTap> start(proc::Child& child, std::size_t kept_bytes);

  // The kept bytes, once the stream has ended or the deadline has passed (a
  // process the host started may hold the pipe open).
  std::string first_bytes(std::chrono::milliseconds deadline);

 private:
  void read_until_end(int fd);

  std::size_t limit_ = 0;
  std::mutex mutex_;
  std::condition_variable ended_signal_;
  std::string kept_;
  bool ended_ = false;
};

}  // namespace qev::host
