#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace qev {

// Threads for work that may block. A task never waits for a free thread: when
// every thread is busy a new one joins. Idle threads wait for the next task,
// so short tasks do not pay for a thread start. Threads live until exit, so a
// pool must be made once and never destroyed.
class WorkerPool {
 public:
  void run(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  int idle_ = 0;
};

}  // namespace qev
