/*
 * Runs a command with no standard input and collects its standard output up to a limit. Both
 * output pipes are polled, so a child filling standard error cannot stall while standard output is
 * being read.
 */
#include "bounded_capture.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace qev::update {

std::variant<BoundedOutput, SysError> run_capture_bounded(proc::Command command,
                                                          std::size_t max_stdout) {
  command.in = proc::Stdio::null;
  command.out = proc::Stdio::pipe;
  command.err = proc::Stdio::pipe;
  auto spawned = proc::spawn(command);
  if (auto* error = std::get_if<SysError>(&spawned)) return *error;
  proc::Child& child = std::get<proc::Child>(spawned);

  BoundedOutput output;
  pollfd fds[2] = {{child.stdout_fd(), POLLIN, 0}, {child.stderr_fd(), POLLIN, 0}};
  int open_streams = 2;
  char buffer[16384];
  while (open_streams > 0 && !output.overflowed) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        if (i == 0) output.out.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of stream, or a read error other than an interrupt, stops watching that pipe, while
        // an interrupted read is retried on the next poll.
        fds[i].fd = -1;
        --open_streams;
      }
    }
    output.overflowed = output.out.size() > max_stdout;
  }
  if (output.overflowed) {
    child.kill();
    output.out.clear();
  }
  output.status = child.wait();
  return output;
}

}  // namespace qev::update
