#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "process.hpp"

namespace qev::host {

// Hands the child's standard-error pipe to a detached thread that reads and
// discards it until the end, so a chatty host never blocks on a full pipe.
// The child keeps its pipe when the hand-over cannot be made.
void drain_stderr_in_background(proc::Child& child);

// What the child wrote to standard error, read until the end of the stream,
// the deadline or the byte limit, whichever comes first; the pipe is closed.
// Meant for a child that was killed: something it started may still hold the
// pipe open.
std::string collect_stderr(proc::Child& child, std::chrono::milliseconds deadline,
                           std::size_t byte_limit);

}  // namespace qev::host
