/*
 * Reads this process's start time from the kernel's process table through sysctl; a failed query
 * or a size of 0 gives nothing. The start is a timeval since the Unix epoch, the same base as
 * system_clock.
 */
#include <sys/sysctl.h>
#include <unistd.h>

#include "core/startup_trace.hpp"

namespace qev::trace {

std::optional<std::chrono::system_clock::time_point> process_start_time() {
  int query[] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, getpid()};
  kinfo_proc info{};
  size_t size = sizeof(info);
  if (sysctl(query, 4, &info, &size, nullptr, 0) != 0 || size == 0) return std::nullopt;
  const timeval& start = info.kp_proc.p_starttime;
  return std::chrono::system_clock::time_point(std::chrono::seconds(start.tv_sec) +
                                               std::chrono::microseconds(start.tv_usec));
}

}  // namespace qev::trace
