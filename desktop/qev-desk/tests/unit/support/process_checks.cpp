#include "support/process_checks.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace qev::testing {

// A zombie still takes signals, so its state comes from ps, whose "stat"
// column both procps and BSD ps print: Z for a zombie, nothing for no process.
bool running(pid_t pid) {
  if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return false;
  std::string command = "ps -o stat= -p " + std::to_string(pid);
  FILE* ps = ::popen(command.c_str(), "r");
  if (!ps) return true;
  char state[16] = {};
  bool listed = std::fscanf(ps, "%15s", state) == 1;
  ::pclose(ps);
  return listed && state[0] != 'Z';
}

bool no_children_left() {
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

}  // namespace qev::testing
