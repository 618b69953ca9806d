// Started by the process tests to report what a child was handed:
//   spawn_probe signals      "SIGTERM default; blocked: none"
//   spawn_probe descriptors  the open descriptors, "0 1 2"
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Reads SIGTERM's disposition without changing it, since the new action is null, and reports it as
// default, ignored or caught; it then lists the blocked signals from 1 to 31.
std::string signals() {
  struct sigaction action {};
  sigaction(SIGTERM, nullptr, &action);
  std::string text = "SIGTERM ";
  if (action.sa_handler == SIG_DFL) {
    text += "default";
  } else {
    text += action.sa_handler == SIG_IGN ? "ignored" : "handled";
  }
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  std::string numbers;
  for (int signal = 1; signal < 32; ++signal)
    if (sigismember(&blocked, signal) == 1) numbers += " " + std::to_string(signal);
  return text + "; blocked:" + (numbers.empty() ? " none" : numbers);
}

std::string descriptors() {
  // Checks every descriptor below the open-file limit, capped at 65536 so that a huge limit stays
  // quick; F_GETFD fails on a descriptor that is not open, so only open ones are listed.
  long limit = std::min(sysconf(_SC_OPEN_MAX), 65536L);
  std::string open;
  for (int fd = 0; fd < limit; ++fd)
    if (fcntl(fd, F_GETFD) != -1) open += (open.empty() ? "" : " ") + std::to_string(fd);
  return open;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view what = argc == 2 ? argv[1] : "";
  // A failed printf makes the exit status 1; any other argument prints usage and exits 2.
  if (what == "signals") return std::printf("%s\n", signals().c_str()) < 0;
  if (what == "descriptors") return std::printf("%s\n", descriptors().c_str()) < 0;
  std::fprintf(stderr, "usage: spawn_probe signals|descriptors\n");
  return 2;
}
