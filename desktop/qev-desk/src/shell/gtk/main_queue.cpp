#include "main_queue.hpp"

#include <glib.h>

namespace qev::shell::gtk {

bool MainQueue::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  work_.push_back(std::move(work));
  if (!scheduled_) {
    scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, reinterpret_cast<GSourceFunc>(&MainQueue::drain), this,
                    nullptr);
  }
  return true;
}

void MainQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  work_.clear();
}

int MainQueue::drain(void* self) {
  auto* queue = static_cast<MainQueue*>(self);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue->mutex_);
    batch.swap(queue->work_);
    queue->scheduled_ = false;
  }
  for (auto& work : batch) work();
  return G_SOURCE_REMOVE;
}

}  // namespace qev::shell::gtk
