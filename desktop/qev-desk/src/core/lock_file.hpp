#pragma once

#include <optional>
#include <string>

namespace qev::proc {

struct LockFileAttempt {
  int fd = -1;  // held, for as long as this stays open; -1: not held
  // The lock cannot be had and it is not for another holder: why, naming the
  // path.
  std::optional<std::string> problem;
  // Neither: another holds the lock.
};

// An exclusive lock on a file, taken without waiting, and let go by the system
// however the process ends. Whatever stands at the path instead of a file this
// user can open — a file of another owner, a link, a folder, anything else —
// is removed and the file made anew, under a lock on its folder so that two
// starts never both repair: no state of the path lets two holders in. Only a
// folder that is not empty, or what the folder does not let this user
// remove, is left as it is and reported.
LockFileAttempt try_lock_file(const std::string& path);

}  // namespace qev::proc
