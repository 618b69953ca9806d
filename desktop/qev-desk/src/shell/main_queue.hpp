#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qev::shell {

class MainQueue;
// Has the event loop call MainQueue::drain(&queue) once, soon; any thread.
// Each backend gives its own loop's call.
using ScheduleDrain = void (*)(MainQueue& queue);

// Work handed to the main thread from any thread, run in the order posted.
// Made on the main thread.
class MainQueue {
 public:
  explicit MainQueue(ScheduleDrain schedule) : schedule_(schedule) {}
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  // False once the event loop has ended.
  bool post(std::function<void()> work);
  void close();
  // Runs what has been posted so far; main thread.
  static void drain(void* queue);
  // Main thread: whether posted work is running now, so that work posted
  // from here waits until it returns.
  bool draining() const { return draining_; }

 private:
  const ScheduleDrain schedule_;
  const std::thread::id main_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::deque<std::function<void()>> work_;
  bool scheduled_ = false;
  bool closed_ = false;
  bool draining_ = false;  // main thread only
};

}  // namespace qev::shell
