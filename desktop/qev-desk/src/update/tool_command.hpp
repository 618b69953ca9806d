#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/process.hpp"

namespace qev::update {

// A tool the update runs: stopped when the application ends, like every
// child of the application.
inline proc::Command tool_command(std::string program, std::vector<std::string> args) {
  proc::Command command{std::move(program), std::move(args)};
  command.stop_at_exit = true;
  return command;
}

}  // namespace qev::update
