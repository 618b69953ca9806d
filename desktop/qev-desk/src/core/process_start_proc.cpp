/*
 * Derives this process's start time on Linux from /proc/self/stat and the boot-time clock.
 */
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/startup_trace.hpp"

namespace qev::trace {

// /proc/self/stat gives the start in clock ticks since boot (field 22); the
// boot-time clock says how long ago that was.
std::optional<std::chrono::system_clock::time_point> process_start_time() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The command name (field 2) sits in parentheses and can itself contain spaces or ')', so
  // parsing starts after the last ')'.
  auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // Skipping ") " leaves field 3 first; the loop skips fields 3 to 21, so the next read is field
  // 22.
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  for (int index = 3; index < 22 && fields >> field; ++index) {
  }
  unsigned long long start_ticks = 0;
  if (!(fields >> start_ticks)) return std::nullopt;
  timespec since_boot{};
  long ticks_per_second = sysconf(_SC_CLK_TCK);
  if (ticks_per_second <= 0 || clock_gettime(CLOCK_BOOTTIME, &since_boot) != 0) return std::nullopt;
  // For example, 1000.5 s since boot with start at 50000 ticks at 100 ticks/s gives 1000.5 - 500 =
  // 500.5 s running, so the start is now minus 500.5 s.
  double running_seconds = since_boot.tv_sec + since_boot.tv_nsec / 1e9 -
                           static_cast<double>(start_ticks) / ticks_per_second;
  return std::chrono::system_clock::now() -
         std::chrono::duration_cast<std::chrono::system_clock::duration>(
             std::chrono::duration<double>(running_seconds));
}

}  // namespace qev::trace
