#include "core/worker_pool.hpp"

#include <system_error>
#include <thread>

namespace qev {

WorkerPool::WorkerPool(std::size_t max_threads, std::size_t max_queued)
    : max_threads_(max_threads), max_queued_(max_queued) {}

bool WorkerPool::try_run(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (tasks_.size() >= max_queued_) return false;
  tasks_.push_back(std::move(task));
  if (idle_ >= tasks_.size() || threads_ >= max_threads_) {
    ready_.notify_one();
    return true;
  }
  try {
    std::thread([this] { work(); }).detach();
    ++threads_;
  } catch (const std::system_error&) {
    // The system refused a thread: the ones running will get to the task.
    if (threads_ == 0) {
      tasks_.pop_back();
      return false;
    }
  }
  return true;
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (tasks_.empty()) {
      ++idle_;
      ready_.wait(lock);
      --idle_;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
      // A task that throws must not take the thread, and with it the pool's
      // capacity, down with it.
    }
    task = nullptr;
    lock.lock();
  }
}

}  // namespace qev
