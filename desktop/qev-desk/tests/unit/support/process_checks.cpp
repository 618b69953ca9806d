/*
 * Helpers for tests that watch child processes and pipes. running combines kill(pid, 0) with ps to
 * tell live processes from zombies. ends_within polls running every 20 ms against a steady-clock
 * deadline. read_line reads a pipe one byte at a time under one overall deadline and retries calls
 * interrupted by signals.
 */
#include "support/process_checks.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

namespace qev::testing {

// A zombie still takes signals, so its state comes from ps, whose "stat"
// column both procps and BSD ps print: Z for a zombie, nothing for no process.
bool running(pid_t pid) {
  // Only ESRCH proves the process is gone; EPERM means it exists under another owner, so the check
  // goes on to ps.
  if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return false;
  std::string command = "ps -o stat= -p " + std::to_string(pid);
  FILE* ps = ::popen(command.c_str(), "r");
  // If ps cannot be started, the process is taken to be alive.
  if (!ps) return true;
  char state[16] = {};
  bool listed = std::fscanf(ps, "%15s", state) == 1;
  ::pclose(ps);
  return listed && state[0] != 'Z';
}

bool no_children_left() {
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

bool ends_within(pid_t pid, std::chrono::milliseconds bound) {
  auto until = std::chrono::steady_clock::now() + bound;
  while (running(pid)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::optional<std::string> read_line(int fd, std::chrono::milliseconds bound) {
  auto until = std::chrono::steady_clock::now() + bound;
  std::string line;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd one{fd, POLLIN, 0};
    int ready = ::poll(&one, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char byte = 0;
    // Reading single bytes leaves anything after the newline in the pipe for the next call.
    ssize_t n = ::read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    if (byte == '\n') return line;
    line += byte;
  }
}

}  // namespace qev::testing
