// Started by the single-instance tests as another start of the app would be,
// and, when the tests run as root, as another user:
//   instance_probe start SUPPORT_FOLDER  prints first, handed_over, busy or
//       "unknown: " and the problem; the first answers later starts, printing
//       "shown" for each
//   instance_probe lock PATH             prints held, taken or "problem: " and
//       the problem
// Either then holds what it got until its standard input ends.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/lock_file.hpp"
#include "core/single_instance.hpp"

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void hold_until_input_ends() {
  char buffer[256];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
}

std::string outcome_name(const qev::proc::InstanceStart& start) {
  using Outcome = qev::proc::InstanceStart::Outcome;
  switch (start.outcome) {
    case Outcome::first:
      return "first";
    case Outcome::handed_over:
      return "handed_over";
    case Outcome::busy:
      return "busy";
    case Outcome::unknown:
      return "unknown: " + start.problem;
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::string_view what = argc == 3 ? argv[1] : "";
  if (what == "start") {
    auto start = qev::proc::start_single_instance(argv[2], std::chrono::seconds(2));
    say(outcome_name(start));
    if (start.instance) start.instance->answer_later_starts([] { say("shown"); });
    hold_until_input_ends();
    return 0;
  }
  if (what == "lock") {
    qev::proc::LockFileAttempt lock = qev::proc::try_lock_file(argv[2]);
    say(lock.fd >= 0 ? "held" : lock.problem ? "problem: " + *lock.problem : "taken");
    hold_until_input_ends();
    return 0;
  }
  std::fprintf(stderr, "usage: instance_probe start SUPPORT_FOLDER | lock PATH\n");
  return 2;
}
