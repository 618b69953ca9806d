#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "core/process.hpp"

namespace qev::proc {

// What must not outlive the application: child processes started with
// Command::stop_at_exit (listed from their start until they are reaped),
// files and folders held by an ExitFile, and what only a tool can undo (an
// attached disk image), listed with run_at_exit. Every way out of the
// application runs end_of_application() first; a crash at least kills the
// listed children.

// Kills every listed child (with its group, for a group leader), waits
// (bounded) until each has ended, removes the listed files, refuses to start
// listed children from then on, and then runs the listed commands, each ended
// by a second bound. Safe to call more than once.
void end_of_application();

// Every way out of a running application ends here: end_of_application(),
// the standard streams flushed, and the process gone with `status` without
// running static destructors (worker threads may still be answering calls).
[[noreturn]] void leave_application(int status);

// Lists a command for the end of the application, until forget_at_exit is
// given the number it returns. Its standard streams go nowhere.
std::uint64_t run_at_exit(Command command);
void forget_at_exit(std::uint64_t listed);

// Installs handlers for the crash signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) that kill the listed children and then let the signal end the
// process as it would have.
void end_of_application_on_crash();

// A file, or an empty folder, removed (never followed when it is a link) when
// this guard goes away or the application ends, whichever comes first. Guards
// made later are removed first, so a folder's guard made before those of its
// files goes after them.
class ExitFile {
 public:
  explicit ExitFile(std::string path);
  ~ExitFile();
  ExitFile(const ExitFile&) = delete;
  ExitFile& operator=(const ExitFile&) = delete;

 private:
  std::string path_;
};

namespace detail {
// The listing lock: starting, reaping and the end of the application take it,
// so a listed pid is never reaped, and so never reused, while it is listed.
std::unique_lock<std::mutex> lock_listing();
bool application_ending();  // under the listing lock
// Under the listing lock; false when the list is full. A group leader's whole
// group is killed.
bool list_child(pid_t pid, bool group);
void unlist_child(pid_t pid);  // under the listing lock
}  // namespace detail

}  // namespace qev::proc
