#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace qev::trace {

// With QEV_STARTUP_TRACE set, each step of the start-up is printed to stderr
// as "startup_trace <ms> <step>", in milliseconds since the process started
// (its exec, before the dynamic loader ran), so that where start-up time goes
// can be read off one run. Without it, marks cost one flag test. Any thread.
bool startup_tracing();
void startup_mark(std::string_view step);
// A step another process saw, at a wall-clock time (the web content's first
// paint, from the page's own clock).
void startup_mark_at(std::string_view step, std::chrono::system_clock::time_point when);

// When this process started, on the wall clock; one file per platform.
std::optional<std::chrono::system_clock::time_point> process_start_time();

}  // namespace qev::trace
