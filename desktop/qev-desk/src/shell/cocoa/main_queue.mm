#include "shell/main_queue.hpp"

#import <dispatch/dispatch.h>

namespace qev::shell {

void schedule_drain(MainQueue& queue) {
  dispatch_async_f(dispatch_get_main_queue(), &queue, &MainQueue::drain);
}

}  // namespace qev::shell
