#pragma once

#include <atomic>
#include <string_view>

namespace qev::app {

inline constexpr std::string_view kDialogBusy = "Another dialog is already open.";

// One page dialog at a time: a page that asks for another while one is open
// is refused at once, so dialogs can neither pile up nor nest.
class DialogSlot {
 public:
  // True when the slot was free and is now taken by the caller.
  bool try_open() { return !open_.exchange(true); }
  void close() { open_ = false; }

 private:
  std::atomic<bool> open_{false};
};

}  // namespace qev::app
