#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qev::shell::gtk {

// Work handed to the GTK main thread from any thread, run in the order posted.
// Made on the main thread.
class MainQueue {
 public:
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  // False once the event loop has ended.
  bool post(std::function<void()> work);
  void close();

 private:
  static int drain(void* self);

  const std::thread::id main_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::deque<std::function<void()>> work_;
  bool scheduled_ = false;
  bool closed_ = false;
};

}  // namespace qev::shell::gtk
