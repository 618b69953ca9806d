#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "process.hpp"

namespace qev::update {

struct BoundedOutput {
  proc::ExitStatus status;
  std::string out;
  bool overflowed = false;  // standard output passed the limit; the child was killed
};

// Like proc::run_capture, but keeps at most `max_stdout` bytes of standard
// output: a child that writes more is killed and reaped. Standard error is
// read and dropped.
std::variant<BoundedOutput, SysError> run_capture_bounded(proc::Command command,
                                                          std::size_t max_stdout);

}  // namespace qev::update
