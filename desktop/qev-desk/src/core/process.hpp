#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "core/sys_error.hpp"

namespace qev::proc {

enum class Stdio { inherit, null, pipe };

struct Command {
  std::string program;  // an absolute path, or a bare name looked up on PATH
  std::vector<std::string> args;
  std::optional<std::string> cwd;
  std::vector<std::pair<std::string, std::string>> env;  // set or replaced, in order
  // A pipe to standard input is a lifeline: its write end stays with the
  // Child, nothing is ever written to it, and it closes when the handle goes
  // or this process dies, so a child that watches its input sees the end.
  Stdio in = Stdio::inherit;
  Stdio out = Stdio::inherit;
  Stdio err = Stdio::inherit;
  // Killed when the application ends (see exit_cleanup.hpp); refused once it
  // is ending.
  bool stop_at_exit = false;
  // The child leads a process group of its own, and what it starts stays in
  // that group unless it leaves it: every signal from the Child, the end of
  // the application and a crash goes to the whole group, and the group is
  // killed when the child is reaped, so nothing of it outlives its leader.
  bool own_group = false;
};

// How long a child asked to stop, or killed at the end of the application, is
// given to end before it is killed or given up on.
inline constexpr std::chrono::milliseconds kStopBound{2000};

struct ExitStatus {
  bool exited = false;  // false: ended by a signal
  int code = 0;         // exit code, or the signal number
  bool success() const { return exited && code == 0; }
};

// A started child process. Move-only; dropping it closes the parent's pipe ends
// (a lifeline among them) and neither stops nor waits for the process.
class Child {
 public:
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  int stdout_fd() const { return out_fd_; }
  int stderr_fd() const { return err_fd_; }

  // Non-blocking: the exit status once the child has ended. A failed poll
  // counts as still running.
  std::optional<ExitStatus> try_wait();
  ExitStatus wait();
  // SIGKILL (to the group, for a group leader), unless the exit was already
  // collected. Errors are ignored.
  void kill();
  // SIGTERM, up to `grace` for the child to end, then SIGKILL, and the exit
  // collected: the polite stop, bounded.
  ExitStatus stop(std::chrono::milliseconds grace = kStopBound);
  bool reaped() const { return status_.has_value(); }

  // Reads a pipe to its end and closes it. Empty when the stream is not a pipe.
  std::string read_stdout();
  std::string read_stderr();
  void close_stderr();

 private:
  friend Result<Child, SysError> spawn(const Command&);
  Child(pid_t pid, int in_fd, int out_fd, int err_fd, bool listed, bool group)
      : pid_(pid),
        in_fd_(in_fd),
        out_fd_(out_fd),
        err_fd_(err_fd),
        listed_(listed),
        group_(group) {}
  void close_fds();
  // Signals the child, or its group, only while it is not reaped: until then
  // neither its id nor its group's can belong to anyone else.
  void signal(int number);
  bool ended_unreaped();
  void reap(int raw);

  pid_t pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool listed_ = false;  // stopped at exit until reaped
  bool group_ = false;   // leads a process group of its own
  std::optional<ExitStatus> status_;
};

Result<Child, SysError> spawn(const Command& command);

struct Output {
  ExitStatus status;
  std::string out;
  std::string err;
  bool overflowed = false;  // a stream passed the limit: the child was killed, both emptied
  bool timed_out = false;   // the time limit passed: the child was killed, both emptied
};

// Spawns with stdin null and stdout/stderr piped, reads both and waits. A
// child that writes more than `max_bytes` to either stream, or has not closed
// both by `time_limit`, is killed and reaped.
Result<Output, SysError> run_capture(
    Command command, std::size_t max_bytes = static_cast<std::size_t>(-1),
    std::optional<std::chrono::milliseconds> time_limit = std::nullopt);

// Spawns and waits, streams as given in the command.
Result<ExitStatus, SysError> run_wait(const Command& command);

std::string read_fd_to_end(int fd);

}  // namespace qev::proc
