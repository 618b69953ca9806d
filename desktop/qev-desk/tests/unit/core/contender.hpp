#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/process.hpp"

namespace qev::testing {

// The user another start runs as: when the tests run as root, who can open
// any file, a plain user, so that a file of root's is one it cannot open.
inline constexpr unsigned kPlainUser = 65534;
bool runs_as_root();

// Another start of the app (tests/unit/core/instance_probe.cpp), as the plain
// user when the tests run as root. Ended and reaped when it goes.
class Contender {
 public:
  Contender(const std::string& mode, const std::string& path);
  ~Contender();
  Contender(const Contender&) = delete;
  Contender& operator=(const Contender&) = delete;

  // Its next line; nothing when it has none within the bound.
  std::optional<std::string> line(std::chrono::milliseconds bound = std::chrono::seconds(15));
  // Killed outright, as a crash or a force quit ends the app.
  void kill();

 private:
  std::optional<proc::Child> child_;
};

}  // namespace qev::testing
