#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace qev::shell::gtk {

// Work handed to the GTK main thread from any thread, run in the order posted.
class MainQueue {
 public:
  // False once the event loop has ended.
  bool post(std::function<void()> work);
  void close();

 private:
  static int drain(void* self);

  std::mutex mutex_;
  std::deque<std::function<void()>> work_;
  bool scheduled_ = false;
  bool closed_ = false;
};

}  // namespace qev::shell::gtk
