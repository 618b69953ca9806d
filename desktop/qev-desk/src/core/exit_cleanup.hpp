#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>

namespace qev::proc {

// What must not outlive the application: child processes started with
// Command::stop_at_exit (listed from their start until they are reaped) and
// files held by an ExitFile. Every way out of the application runs
// end_of_application() first; a crash at least kills the listed children.

// Kills every listed child, waits (bounded) until each has ended, removes the
// listed files, and refuses to start listed children from then on. Safe to
// call more than once.
void end_of_application();

// Installs handlers for the crash signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) that kill the listed children and then let the signal end the
// process as it would have.
void end_of_application_on_crash();

// A file removed when this guard goes away or the application ends, whichever
// comes first.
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
bool application_ending();     // under the listing lock
bool list_child(pid_t pid);    // under the listing lock; false when the list is full
void unlist_child(pid_t pid);  // under the listing lock
}  // namespace detail

}  // namespace qev::proc
