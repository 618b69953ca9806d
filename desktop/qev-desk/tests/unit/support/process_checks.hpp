#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace qev::testing {

// Alive and not a zombie, whoever its parent is.
bool running(pid_t pid);

// This process has no child left, running or unreaped.
bool no_children_left();

// Polls until `pid` is not running or `bound` has passed; whether it ended.
bool ends_within(pid_t pid, std::chrono::milliseconds bound);

// The next line from a pipe, without its newline; nothing when the pipe ends
// or `bound` passes first.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds bound);

}  // namespace qev::testing
