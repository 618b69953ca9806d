#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace qev {

// A fixed number of threads for work that may block, fed from a bounded
// queue. A task that finds the queue full is refused, never given a thread
// of its own, so a flood of calls cannot grow the process. Threads start on
// first need and live until exit, so a pool must be made once and never
// destroyed.
class WorkerPool {
 public:
  WorkerPool(std::size_t max_threads, std::size_t max_queued);

  // False when the task was refused: the queue is full, or no thread could
  // be started at all. The task is then dropped without running.
  bool try_run(std::function<void()> task);

 private:
  void work();

  const std::size_t max_threads_;
  const std::size_t max_queued_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
};

}  // namespace qev
