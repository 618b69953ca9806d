#pragma once

#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace qev::testing {

// Alive and not a zombie.
inline bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(") ");
  return close != std::string::npos && line.at(close + 2) != 'Z';
}

// This process has no child left, running or unreaped.
inline bool no_children_left() {
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

}  // namespace qev::testing
