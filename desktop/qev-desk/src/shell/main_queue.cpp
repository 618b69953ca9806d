#include "shell/main_queue.hpp"

namespace qev::shell {

bool MainQueue::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  work_.push_back(std::move(work));
  if (!scheduled_) {
    scheduled_ = true;
    schedule_(*this);
  }
  return true;
}

void MainQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  work_.clear();
}

void MainQueue::drain(void* self) {
  auto* queue = static_cast<MainQueue*>(self);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue->mutex_);
    batch.swap(queue->work_);
    queue->scheduled_ = false;
  }
  queue->draining_ = true;
  struct Done {
    bool& draining;
    ~Done() { draining = false; }
  } done{queue->draining_};
  for (auto& work : batch) work();
}

}  // namespace qev::shell
