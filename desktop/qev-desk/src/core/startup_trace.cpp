/*
 * Prints start-up marks to stderr when QEV_STARTUP_TRACE is set, each timed from when the process
 * started. A single Trace, built on first use as a function-local static, reads the variable and
 * the start time once and falls back to the current time when the start time is unknown.
 */
#include "core/startup_trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qev::trace {
namespace {

struct Trace {
  bool on = std::getenv("QEV_STARTUP_TRACE") != nullptr;
  std::chrono::system_clock::time_point start =
      process_start_time().value_or(std::chrono::system_clock::now());
};

const Trace& trace() {
  static const Trace kTrace;
  return kTrace;
}

}  // namespace

bool startup_tracing() {
  return trace().on;
}

void startup_mark(std::string_view step) {
  if (trace().on) startup_mark_at(step, std::chrono::system_clock::now());
}

void startup_mark_at(std::string_view step, std::chrono::system_clock::time_point when) {
  if (!trace().on) return;
  // A mark from before the start time prints a negative number of milliseconds.
  double ms = std::chrono::duration<double, std::milli>(when - trace().start).count();
  std::fprintf(stderr, "startup_trace %.1f %.*s\n", ms, static_cast<int>(step.size()), step.data());
}

}  // namespace qev::trace
