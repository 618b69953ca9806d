#include "core/exit_cleanup.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/process.hpp"
#include "support/process_checks.hpp"

namespace {

using namespace qev::proc;
using qev::testing::running;
namespace fs = std::filesystem;

// Ended, though perhaps not yet reaped.
bool ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Its streams go nowhere, so it cannot keep the death test's pipe open.
Command sleeper(bool stop_at_exit) {
  Command command{"/bin/sleep", {"30"}};
  command.in = command.out = command.err = Stdio::null;
  command.stop_at_exit = stop_at_exit;
  return command;
}

// A listed leader of its own group with a helper in it, which writes the
// helper's pid to `file` and then waits.
Child group_with_helper(const fs::path& file) {
  Command command{"/bin/sh", {"-c", "sleep 30 & echo $! > \"$0\"; wait", file.string()}};
  command.in = command.out = command.err = Stdio::null;
  command.stop_at_exit = true;
  command.own_group = true;
  return spawn(command).value();
}

// The helper's pid, once its group's leader has written it.
pid_t helper_of(const fs::path& file) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  pid_t pid = 0;
  while (pid <= 0 && std::chrono::steady_clock::now() < until) {
    std::ifstream(file) >> pid;
    if (pid <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pid;
}

// The end of the application is for good, so each case runs in a process of
// its own; what it finds wrong goes to standard error.
void complain(const char* what) {
  std::fprintf(stderr, "%s\n", what);
}

void end_and_check(const fs::path& file) {
  auto listed = spawn(sleeper(true)).value();
  auto unlisted = spawn(sleeper(false)).value();
  fs::path helper_file = file.string() + "-helper";
  auto group = group_with_helper(helper_file);
  pid_t helper = helper_of(helper_file);
  if (helper <= 0) complain("the group's helper did not start");
  std::ofstream(file) << "partial download";
  auto kept = std::make_unique<ExitFile>(file.string());
  // A folder listed before the file in it goes after it.
  fs::path folder = file.string() + "-folder";
  fs::create_directories(folder);
  auto kept_folder = std::make_unique<ExitFile>(folder.string());
  std::ofstream(folder / "image") << "partial download";
  auto kept_inner = std::make_unique<ExitFile>((folder / "image").string());
  end_of_application();
  if (fs::exists(folder)) complain("a listed folder stayed");
  if (!ended(listed.pid())) complain("a listed child outlived the end");
  if (!ended(group.pid())) complain("a listed group's leader outlived the end");
  if (!qev::testing::ends_within(helper, std::chrono::seconds(2)))
    complain("a listed group's helper outlived the end");
  if (ended(unlisted.pid())) complain("a child that was not listed was stopped");
  if (fs::exists(file)) complain("a listed file stayed");
  auto refused = spawn(sleeper(true));
  if (refused.ok()) complain("a listed child was started after the end");
  unlisted.kill();
  unlisted.wait();
  std::exit(0);
}

TEST(ExitCleanup, TheEndStopsListedChildrenRemovesFilesAndStartsNoMore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fs::path file = fs::temp_directory_path() / ("qev-exit-" + std::to_string(::getpid()));
  EXPECT_EXIT(end_and_check(file), ::testing::ExitedWithCode(0), "^$");
  fs::remove(file);
  fs::remove(file.string() + "-helper");
  fs::remove_all(file.string() + "-folder");
}

// What only a tool can undo is run at the end, within its bound; a command
// let go of before is not.
void end_and_check_commands(const fs::path& folder) {
  auto note = [&](const char* name, const char* then = "") {
    return Command{"/bin/sh",
                   {"-c", std::string("echo $$ > \"$0\"") + then, (folder / name).string()}};
  };
  run_at_exit(note("ran"));
  forget_at_exit(run_at_exit(note("forgotten")));
  run_at_exit(note("hung", "; exec sleep 30"));
  auto started = std::chrono::steady_clock::now();
  end_of_application();
  auto took = std::chrono::steady_clock::now() - started;
  if (!fs::exists(folder / "ran")) complain("a listed command did not run");
  if (fs::exists(folder / "forgotten")) complain("a command let go of ran");
  if (took > std::chrono::seconds(4)) complain("the end waited past its bound");
  pid_t hung = 0;
  std::ifstream(folder / "hung") >> hung;
  if (hung <= 0 || running(hung)) complain("a command past the bound was left running");
  std::exit(0);
}

// A static object whose destructor would speak if it ran.
struct SaysWhenDestroyed {
  ~SaysWhenDestroyed() { complain("a static destructor ran"); }
};

void leave_with_a_listed_file(const fs::path& file, const fs::path& log) {
  static SaysWhenDestroyed destroyed_at_exit;
  std::ofstream(file) << "partial download";
  static ExitFile kept(file.string());
  // Stays in the stream's buffer unless leaving flushes it.
  std::FILE* buffered = std::fopen(log.c_str(), "w");
  if (buffered) std::fputs("flushed", buffered);
  leave_application(7);
}

TEST(ExitCleanup, LeavingEndsTheApplicationWithItsStatusAndNoDestructors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fs::path file = fs::path(::testing::TempDir()) / "qev-leave-listed";
  fs::path log = fs::path(::testing::TempDir()) / "qev-leave-log";
  fs::remove(file);
  fs::remove(log);
  EXPECT_EXIT(leave_with_a_listed_file(file, log), ::testing::ExitedWithCode(7), "^$");
  EXPECT_FALSE(fs::exists(file));
  std::string written;
  std::ifstream(log) >> written;
  EXPECT_EQ(written, "flushed");
  fs::remove(log);
}

TEST(ExitCleanup, TheEndRunsListedCommandsWithinItsBound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fs::path folder = fs::temp_directory_path() / ("qev-exit-commands-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  EXPECT_EXIT(end_and_check_commands(folder), ::testing::ExitedWithCode(0), "^$");
  fs::remove_all(folder);
}

TEST(ExitCleanup, ACrashKillsListedChildren) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The crashing process is a fresh run of this test binary: the file name
  // must not depend on the process.
  fs::path pid_file = fs::temp_directory_path() / "qev-exit-cleanup-crash.pid";
  fs::path helper_file = fs::temp_directory_path() / "qev-exit-cleanup-crash-helper.pid";
  fs::remove(pid_file);
  fs::remove(helper_file);
  // The sleeper inherits the death test's pipe, so the crash is only seen
  // to end once the sleeper has ended too.
  auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        end_of_application_on_crash();
        auto child = spawn(sleeper(true)).value();
        std::ofstream(pid_file) << child.pid();
        auto group = group_with_helper(helper_file);
        helper_of(helper_file);
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  pid_t pid = 0, helper = 0;
  std::ifstream(pid_file) >> pid;
  std::ifstream(helper_file) >> helper;
  fs::remove(pid_file);
  fs::remove(helper_file);
  ASSERT_GT(pid, 0);
  ASSERT_GT(helper, 0);
  for (pid_t started : {pid, helper}) {
    EXPECT_TRUE(qev::testing::ends_within(started, std::chrono::seconds(2)));
    if (running(started)) ::kill(started, SIGKILL);
  }
}

}  // namespace
