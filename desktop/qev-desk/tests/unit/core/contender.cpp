/*
 * Starts the instance probe with piped input and output, through setpriv as the plain user when
 * the tests run as root; line reads its output, and kill, which the destructor also runs, ends and
 * reaps it.
 */
#include "contender.hpp"

#include <unistd.h>

#include "support/process_checks.hpp"

namespace qev::testing {

bool runs_as_root() {
  return ::geteuid() == 0;
}

Contender::Contender(const std::string& mode, const std::string& path) {
  proc::Command command{QEV_INSTANCE_PROBE, {mode, path}};
  if (runs_as_root()) {
    std::string user = std::to_string(kPlainUser);
    command = {"setpriv",
               {"--reuid=" + user, "--regid=" + user, "--clear-groups", "--", QEV_INSTANCE_PROBE,
                mode, path}};
  }
  command.in = proc::Stdio::pipe;
  command.out = proc::Stdio::pipe;
  auto started = proc::spawn(command);
  // A failed spawn leaves child_ empty, so line then gives nothing and kill does nothing.
  if (started) child_.emplace(std::move(started).value());
}

Contender::~Contender() {
  kill();
}

std::optional<std::string> Contender::line(std::chrono::milliseconds bound) {
  if (!child_) return std::nullopt;
  return read_line(child_->stdout_fd(), bound);
}

void Contender::kill() {
  if (!child_) return;
  child_->kill();
  child_->wait();
}

}  // namespace qev::testing
