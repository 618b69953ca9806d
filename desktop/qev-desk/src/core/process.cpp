/*
 * Starts child processes with posix_spawn and tracks each one through a Child handle until its
 * exit is collected. spawn connects each standard stream to the parent's stream, /dev/null or a
 * close-on-exec pipe, and resets the child's signals. It can also make the child a group leader,
 * and for stop_at_exit commands it lists the pid for exit cleanup under the listing lock. For
 * listed or grouped children, a Child first waits without reaping, so that the lock can be taken
 * or the group killed while the pid is still this process's. run_capture and run_wait are one-call
 * forms built on spawn and wait.
 */
#include "core/process.hpp"

#include "core/exit_cleanup.hpp"
#include "core/spawn_closes_others.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

extern char** environ;

namespace qev::proc {
namespace {

ExitStatus decode_status(int raw) {
  // Exit 3 gives {true, 3}; death by signal 9 gives {false, 9}. Any other raw status gives {false,
  // 0}.
  if (WIFEXITED(raw)) return {true, WEXITSTATUS(raw)};
  return {false, WIFSIGNALED(raw) ? WTERMSIG(raw) : 0};
}

void close_fd(int& fd) {
  // Setting -1 after closing makes a second call a no-op.
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::vector<std::string> merged_environment(const Command& command) {
  std::vector<std::string> entries;
  // An inherited entry is dropped when command.env names it, and the command's pairs are appended
  // afterwards in order. For example, env {{"PATH", "/x"}} removes the inherited PATH and adds
  // "PATH=/x" at the end.
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    auto eq = entry.find('=');
    std::string_view name = entry.substr(0, eq);
    bool replaced = false;
    for (const auto& [key, value] : command.env) replaced = replaced || key == name;
    if (!replaced) entries.emplace_back(entry);
  }
  for (const auto& [key, value] : command.env) entries.push_back(key + "=" + value);
  return entries;
}

// The pointers point into items, so items must outlive the result and must not change size. The
// trailing nullptr terminates the list for posix_spawn.
std::vector<char*> c_strings(std::vector<std::string>& items) {
  std::vector<char*> out;
  for (auto& item : items) out.push_back(item.data());
  out.push_back(nullptr);
  return out;
}

// pipe2 is Linux-only. Between pipe and fcntl the ends are not yet
// close-on-exec, but no child of ours inherits them: every spawn closes all
// but the standard streams (spawn_closes_others.hpp).
int cloexec_pipe(int fds[2]) {
  if (::pipe(fds) != 0) return -1;
  for (int i : {0, 1}) {
    if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) {
      int error = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      errno = error;
      return -1;
    }
  }
  return 0;
}

// Every child starts with each signal at its default action and none blocked,
// whatever this process ignores or blocks (an application that ignores
// SIGTERM for its own signal handling must not pass that on).
class SpawnAttributes {
 public:
  // An init error is kept: every later call returns it, and the destructor skips destroy.
  SpawnAttributes() { error_ = posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() {
    if (error_ == 0) posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  // 0 or an errno value.
  int reset_signals() {
    if (error_ != 0) return error_;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    if (int error = posix_spawnattr_setsigdefault(&attributes_, &all)) return error;
    if (int error = posix_spawnattr_setsigmask(&attributes_, &none)) return error;
    // setflags replaces the flags, so this must run before lead_group, which reads the flags back
    // and ORs in its own. spawn calls them in that order.
    return posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  // The child leads a new process group, whose id is its pid.
  int lead_group() {
    if (error_ != 0) return error_;
    // A process group of 0 means the child's own pid.
    if (int error = posix_spawnattr_setpgroup(&attributes_, 0)) return error;
    short flags = 0;
    if (int error = posix_spawnattr_getflags(&attributes_, &flags)) return error;
    return posix_spawnattr_setflags(&attributes_,
                                    static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
  }
  posix_spawnattr_t& get() { return attributes_; }

 private:
  posix_spawnattr_t attributes_;
  int error_ = 0;
};

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

  // Returns the parent's end of a pipe, or -1.
  int wire(Stdio mode, int target, bool child_reads, int& child_end) {
    // The result is -1 for inherit and null, the parent's end for a pipe, and -2 with errno set
    // when the pipe fails. child_reads picks the ends: for stdin the child gets fds[0] and the
    // parent writes fds[1]. The dup2 onto target is what the child keeps, because the copy made by
    // dup2 is not close-on-exec while the original end is.
    switch (mode) {
      case Stdio::inherit:
        return -1;
      case Stdio::null:
        posix_spawn_file_actions_addopen(&actions_, target, "/dev/null",
                                         child_reads ? O_RDONLY : O_WRONLY, 0);
        return -1;
      case Stdio::pipe: {
        int fds[2];
        if (cloexec_pipe(fds) != 0) return -2;
        int parent = child_reads ? fds[1] : fds[0];
        child_end = child_reads ? fds[0] : fds[1];
        posix_spawn_file_actions_adddup2(&actions_, child_end, target);
        return parent;
      }
    }
    return -1;
  }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      in_fd_(std::exchange(other.in_fd_, -1)),
      out_fd_(std::exchange(other.out_fd_, -1)),
      err_fd_(std::exchange(other.err_fd_, -1)),
      listed_(other.listed_),
      group_(other.group_),
      status_(other.status_) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // This handle's own pipes are closed first; its process is neither waited for nor stopped.
    close_fds();
    pid_ = std::exchange(other.pid_, -1);
    in_fd_ = std::exchange(other.in_fd_, -1);
    out_fd_ = std::exchange(other.out_fd_, -1);
    err_fd_ = std::exchange(other.err_fd_, -1);
    listed_ = other.listed_;
    group_ = other.group_;
    status_ = other.status_;
  }
  return *this;
}

Child::~Child() {
  close_fds();
}

void Child::close_fds() {
  close_fd(in_fd_);
  close_fd(out_fd_);
  close_fd(err_fd_);
}

void Child::signal(int number) {
  // A negative pid addresses the whole group.
  if (!status_ && pid_ > 0) ::kill(group_ ? -pid_ : pid_, number);
}

bool Child::ended_unreaped() {
  siginfo_t info{};
  // WNOWAIT leaves the child waitable. A pid match is needed because WNOHANG succeeds with si_pid
  // 0 when nothing has ended yet.
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

void Child::reap(int raw) {
  status_ = decode_status(raw);
  if (listed_) detail::unlist_child(pid_);
}

std::optional<ExitStatus> Child::try_wait() {
  if (status_) return status_;
  std::unique_lock<std::mutex> hold;
  // The listing lock is held through the reap, as in wait.
  if (listed_) hold = detail::lock_listing();
  if (group_) {
    // For a group, the leader's end is seen first without reaping, then the rest of the group is
    // killed, and only then is the leader reaped.
    if (!ended_unreaped()) return std::nullopt;
    signal(SIGKILL);
  }
  int raw = 0;
  // A result of 0 or -1 leaves the status empty, so the caller sees nullopt.
  if (waitpid(pid_, &raw, WNOHANG) == pid_) reap(raw);
  return status_;
}

ExitStatus Child::wait() {
  if (status_) return *status_;
  std::unique_lock<std::mutex> hold;
  if (listed_ || group_) {
    // Wait for the end without reaping: a listed pid is reaped under the
    // listing lock so the end of the application never kills a reused pid,
    // and what is left of a group is killed while the group is still its own.
    siginfo_t info{};
    int waited;
    do {
      waited = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    } while (waited != 0 && errno == EINTR);
    if (listed_) hold = detail::lock_listing();
    if (group_ && waited == 0) signal(SIGKILL);
  }
  int raw = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &raw, 0);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    reap(raw);
  } else {
    // Any failure other than EINTR is recorded as {false, 0}, so wait always returns and the pid
    // always leaves the listing.
    status_ = ExitStatus{false, 0};
    if (listed_) detail::unlist_child(pid_);
  }
  return *status_;
}

void Child::kill() {
  signal(SIGKILL);
}

ExitStatus Child::stop(std::chrono::milliseconds grace) {
  if (status_) return *status_;
  signal(SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + grace;
  // Polls every 5 ms; a 2000 ms grace is at most about 400 checks. The SIGKILL that follows is
  // harmless when the child has already ended, because it is still unreaped and so still this
  // process's.
  while (!ended_unreaped() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  signal(SIGKILL);
  return wait();
}

std::string Child::read_stdout() {
  // This blocks until every writer has closed the pipe.
  std::string out = read_fd_to_end(out_fd_);
  close_fd(out_fd_);
  return out;
}

std::string Child::read_stderr() {
  std::string out = read_fd_to_end(err_fd_);
  close_fd(err_fd_);
  return out;
}

void Child::close_stderr() {
  close_fd(err_fd_);
}

std::string read_fd_to_end(int fd) {
  std::string out;
  if (fd < 0) return out;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return out;
}

Result<Child, SysError> spawn(const Command& command) {
  std::unique_lock<std::mutex> hold;
  if (command.stop_at_exit) {
    // The lock is held from the check until list_child, so the end of the application cannot slip
    // in between the start and the listing.
    hold = detail::lock_listing();
    if (detail::application_ending()) return Failure{SysError{ECANCELED}};
  }
  FileActions actions;
  int in_child = -1, out_child = -1, err_child = -1;
  // Each stream's child end is collected so it can be closed in the parent after the spawn.
  int in_parent = actions.wire(command.in, STDIN_FILENO, true, in_child);
  int out_parent = actions.wire(command.out, STDOUT_FILENO, false, out_child);
  int err_parent = actions.wire(command.err, STDERR_FILENO, false, err_child);
  auto close_all = [&] {
    for (int* fd : {&in_child, &out_child, &err_child, &in_parent, &out_parent, &err_parent})
      if (*fd >= 0) close_fd(*fd);
  };
  if (in_parent == -2 || out_parent == -2 || err_parent == -2) {
    // errno from the failed pipe is saved before close_all can change it.
    int error = errno;
    close_all();
    return Failure{SysError{error}};
  }
  if (command.cwd) posix_spawn_file_actions_addchdir_np(actions.get(), command.cwd->c_str());
  SpawnAttributes attributes;
  // The order is required: reset_signals overwrites the flags, and lead_group and the closing of
  // inherited descriptors add to them.
  int prepared = attributes.reset_signals();
  if (prepared == 0 && command.own_group) prepared = attributes.lead_group();
  if (prepared == 0) prepared = detail::close_others_in_child(*actions.get(), attributes.get());
  if (prepared != 0) {
    close_all();
    return Failure{SysError{prepared}};
  }

  std::vector<std::string> argv_store{command.program};
  argv_store.insert(argv_store.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_store = merged_environment(command);
  auto argv = c_strings(argv_store);
  auto envp = c_strings(env_store);

  // A name without '/' goes through posix_spawnp's PATH search; anything else is spawned as a
  // path.
  bool bare = command.program.find('/') == std::string::npos;
  pid_t pid = -1;
  int error = bare ? posix_spawnp(&pid, command.program.c_str(), actions.get(), &attributes.get(),
                                  argv.data(), envp.data())
                   : posix_spawn(&pid, command.program.c_str(), actions.get(), &attributes.get(),
                                 argv.data(), envp.data());
  // The parent drops the child's ends at once, so the parent sees end of file when the child
  // closes, and the child sees its lifeline end only when the parent's end closes.
  close_fd(in_child);
  close_fd(out_child);
  close_fd(err_child);
  // A child that could not be listed is killed and reaped at once, and the spawn is reported as
  // EAGAIN.
  if (error == 0 && command.stop_at_exit && !detail::list_child(pid, command.own_group)) {
    ::kill(command.own_group ? -pid : pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    error = EAGAIN;
  }
  if (error != 0) {
    close_fd(in_parent);
    close_fd(out_parent);
    close_fd(err_parent);
    return Failure{SysError{error}};
  }
  return Child(pid, in_parent, out_parent, err_parent, command.stop_at_exit, command.own_group);
}

namespace {

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

bool passed(const Deadline& deadline) {
  return deadline && std::chrono::steady_clock::now() >= *deadline;
}

// Milliseconds for poll until the deadline; -1 (no limit) without one.
int poll_timeout(const Deadline& deadline) {
  // The ceiling keeps a remaining 0.4 ms at 1 rather than 0, so the loop does not spin; time
  // already past clamps to 0.
  if (!deadline) return -1;
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// A child that closed its streams may still not end: past the deadline it is
// killed. False when it had to be.
bool ends_by(Child& child, const Deadline& deadline) {
  // Without a deadline this returns at once; the caller's wait does the blocking.
  if (!deadline) return true;
  while (!child.try_wait()) {
    if (passed(deadline)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

Result<Output, SysError> run_capture(Command command, std::size_t max_bytes,
                                     std::optional<std::chrono::milliseconds> time_limit) {
  // The command is taken by value so its streams can be overridden here.
  command.in = Stdio::null;
  command.out = Stdio::pipe;
  command.err = Stdio::pipe;
  Deadline deadline;
  if (time_limit) deadline = std::chrono::steady_clock::now() + *time_limit;
  auto spawned = spawn(command);
  if (!spawned) return Failure{spawned.error()};
  Child& child = *spawned;

  Output output;
  // poll ignores a negative fd, which is how a finished stream drops out once it is set to -1.
  pollfd fds[2] = {{child.stdout_fd(), POLLIN, 0}, {child.stderr_fd(), POLLIN, 0}};
  std::string* sinks[2] = {&output.out, &output.err};
  int open_streams = 2;
  char buffer[16384];
  while (open_streams > 0 && !output.overflowed) {
    if (passed(deadline)) {
      output.timed_out = true;
      break;
    }
    int ready = poll(fds, 2, poll_timeout(deadline));
    if (ready < 0 && errno != EINTR) break;
    // An interrupted poll or a timeout goes back to the deadline check.
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_streams;
      }
    }
    // The check comes after each round, so a stream can exceed max_bytes by up to one buffer
    // (16384 bytes) before the child is killed.
    output.overflowed = output.out.size() > max_bytes || output.err.size() > max_bytes;
  }
  // If both streams closed but the child is still running at the deadline, it counts as timed out.
  if (!output.overflowed && !output.timed_out) output.timed_out = !ends_by(child, deadline);
  if (output.overflowed || output.timed_out) {
    child.kill();
    output.out.clear();
    output.err.clear();
  }
  // wait reaps the child in every case, including after kill.
  output.status = child.wait();
  return output;
}

Result<ExitStatus, SysError> run_wait(const Command& command) {
  auto spawned = spawn(command);
  if (!spawned) return Failure{spawned.error()};
  return spawned->wait();
}

}  // namespace qev::proc
