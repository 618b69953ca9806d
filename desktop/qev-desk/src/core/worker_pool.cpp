#include "worker_pool.hpp"

#include <thread>

namespace qev {

void WorkerPool::run(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  tasks_.push_back(std::move(task));
  if (idle_ > static_cast<int>(tasks_.size()) - 1) {
    ready_.notify_one();
    return;
  }
  lock.unlock();
  std::thread([this] { work(); }).detach();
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
    task();
    lock.lock();
  }
}

}  // namespace qev
