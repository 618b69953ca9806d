#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qev::shell {

// Work handed to the main thread from any thread, run in the order posted.
// Made on the main thread.
class MainQueue {
 public:
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  // False once the event loop has ended.
  bool post(std::function<void()> work);
  void close();
  // Runs what has been posted so far; main thread.
  static void drain(void* queue);

 private:
  const std::thread::id main_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::deque<std::function<void()>> work_;
  bool scheduled_ = false;
  bool closed_ = false;
};

// Has the event loop call MainQueue::drain(&queue) once, soon. Each backend
// defines it with its own loop's call; any thread.
void schedule_drain(MainQueue& queue);

}  // namespace qev::shell
