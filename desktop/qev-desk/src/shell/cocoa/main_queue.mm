#include "shell/cocoa/cocoa_shell.hpp"

#import <dispatch/dispatch.h>

namespace qev::shell::cocoa {

void schedule_drain(MainQueue& queue) {
  dispatch_async_f(dispatch_get_main_queue(), &queue, &MainQueue::drain);
}

}  // namespace qev::shell::cocoa
