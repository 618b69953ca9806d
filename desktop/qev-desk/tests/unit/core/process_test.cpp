/*
 * Tests spawn and run_capture: both captured streams and the exit status, output and time limits
 * that kill the child, environment and working folder, the text of a spawn error, the signal state
 * and descriptors a child starts with, the input pipe's lifetime, and killing or stopping a whole
 * process group. exists and read_pid check a pid after its child is gone. Family ties a group
 * leader to a destructor that kills and reaps it, so a failing assertion leaves no process
 * running. QEV_SPAWN_PROBE is a program whose output reports what it inherited.
 */
#include "core/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/process_checks.hpp"

namespace {

using namespace qev::proc;
using namespace std::chrono_literals;
using qev::testing::ends_within;
using qev::testing::read_line;
using qev::testing::running;

TEST(Process, CapturesBothStreamsAndTheExitCode) {
  auto result = run_capture({"/bin/sh", {"-c", "printf out; printf err >&2; exit 3"}});
  auto& output = result.value();
  EXPECT_EQ(output.out, "out");
  EXPECT_EQ(output.err, "err");
  EXPECT_TRUE(output.status.exited);
  EXPECT_EQ(output.status.code, 3);
}

// Each stream carries more than a typical pipe buffer holds, so run_capture must drain both at
// once; reading one to its end first would leave the child blocked writing the other.
TEST(Process, LargeOutputOnBothStreamsDoesNotDeadlock) {
  auto result =
      run_capture({"/bin/sh", {"-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"}});
  auto& output = result.value();
  EXPECT_EQ(output.out.size(), 300000u);
  EXPECT_EQ(output.err.size(), 300000u);
}

TEST(Process, AChildPastTheOutputLimitIsKilled) {
  // After 4096 bytes the child is killed instead of left to sleep 30, and the captured output is
  // dropped rather than truncated.
  auto result = run_capture({"/bin/sh", {"-c", "head -c 100000 /dev/zero; exec sleep 30"}}, 4096);
  auto& output = result.value();
  EXPECT_TRUE(output.overflowed);
  EXPECT_TRUE(output.out.empty());
  EXPECT_FALSE(output.status.exited);
}

TEST(Process, SetsEnvironmentAndWorkingFolder) {
  // "sh" has no folder, so it is found by search; $PWD reports the folder the shell starts in.
  Command command{"sh", {"-c", "printf '%s:%s' \"$QEV_X\" \"$PWD\""}};
  command.cwd = "/tmp";
  command.env = {{"QEV_X", "1"}};
  auto result = run_capture(command);
  EXPECT_EQ(result.value().out, "1:/tmp");
}

TEST(Process, MissingProgramIsASystemError) {
  auto result = spawn({"/nonexistent/qev-tool", {}});
  ASSERT_FALSE(result.ok());
  // The text is the system's message for the error followed by its number.
  EXPECT_EQ(result.error().text(), "No such file or directory (os error 2)");
}

TEST(Process, KillEndsAChildAndWaitReportsTheSignal) {
  auto spawned = spawn({"/bin/sleep", {"30"}});
  auto& child = spawned.value();
  EXPECT_FALSE(child.try_wait().has_value());
  child.kill();
  ExitStatus status = child.wait();
  EXPECT_FALSE(status.exited);
  EXPECT_EQ(status.code, 9);
  // The pid of a reaped child may already belong to another process, so kill must then send
  // nothing.
  child.kill();  // after reaping: no signal to a recycled pid
  EXPECT_TRUE(child.reaped());
}

// Whether a process of that id still exists (reaped children do not).
bool exists(pid_t pid) {
  // Signal 0 only checks for the process; EPERM means it exists but belongs to someone else, so
  // only ESRCH counts as gone.
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

pid_t read_pid(const std::string& path) {
  pid_t pid = 0;
  // If the file is missing or unreadable, pid stays 0, which the caller's ASSERT_GT rejects.
  std::ifstream(path) >> pid;
  return pid;
}

struct TimeLimitCase {
  const char* name;
  const char* script;  // $1: where it writes its pid
};

void PrintTo(const TimeLimitCase& c, std::ostream* os) {
  *os << c.name;
}

class ProcessTimeLimit : public ::testing::TestWithParam<TimeLimitCase> {};

TEST_P(ProcessTimeLimit, AChildPastTheLimitIsKilledAndReaped) {
  std::string pid_file =
      std::filesystem::temp_directory_path() / ("qev-time-limit-" + std::to_string(::getpid()));
  auto start = std::chrono::steady_clock::now();
  // The largest size_t means no output limit, so only the 300 ms time limit applies. "sh" fills
  // $0, putting the pid file in $1.
  auto result = run_capture({"/bin/sh", {"-c", GetParam().script, "sh", pid_file}},
                            static_cast<std::size_t>(-1), std::chrono::milliseconds(300));
  auto took = std::chrono::steady_clock::now() - start;
  auto& output = result.value();
  EXPECT_TRUE(output.timed_out);
  EXPECT_TRUE(output.out.empty());
  EXPECT_FALSE(output.status.exited);
  EXPECT_EQ(output.status.code, SIGKILL);
  // Taking well under the script's sleep 30 shows the child was killed near the limit, in both
  // cases.
  EXPECT_LT(took, std::chrono::seconds(5));
  pid_t pid = read_pid(pid_file);
  std::remove(pid_file.c_str());
  ASSERT_GT(pid, 0);
  // A pid that is gone shows the killed child was also reaped, not left as a zombie.
  EXPECT_FALSE(exists(pid));
}

INSTANTIATE_TEST_SUITE_P(
    Process, ProcessTimeLimit,
    ::testing::Values(
        TimeLimitCase{"KeepsItsStreamsOpen", "echo $$ > \"$1\"; echo partial; exec sleep 30"},
        TimeLimitCase{"ClosesItsStreamsAndLingers", "echo $$ > \"$1\"; exec sleep 30 >&- 2>&-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Process, AChildWithinTheTimeLimitIsTakenAsItIs) {
  auto result = run_capture({"/bin/sh", {"-c", "printf done"}}, static_cast<std::size_t>(-1),
                            std::chrono::seconds(30));
  auto& output = result.value();
  EXPECT_FALSE(output.timed_out);
  EXPECT_EQ(output.out, "done");
  EXPECT_TRUE(output.status.success());
}

// The parent ignores SIGTERM and blocks SIGUSR2; the child must see neither.
TEST(Process, AChildStartsWithDefaultSignalsAndAnEmptyMask) {
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &ignore, &saved), 0);
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR2);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old), 0);

  auto result = run_capture({QEV_SPAWN_PROBE, {"signals"}});

  // Both are restored before checking, so later tests in this process see the original signal
  // state even if the expectation fails.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTERM, &saved, nullptr);
  EXPECT_EQ(result.value().out, "SIGTERM default; blocked: none\n");
}

// Descriptors the application holds without close-on-exec stay out of the
// child, whether its streams are piped, null or inherited.
TEST(Process, AChildHoldsOnlyTheStandardStreams) {
  // Neither descriptor is opened with close-on-exec, so only spawn can keep them out of the child;
  // the probe lists the descriptors it holds.
  int file = ::open("/dev/null", O_RDONLY);
  int pipe_ends[2];
  ASSERT_GE(file, 0);
  ASSERT_EQ(::pipe(pipe_ends), 0);

  auto captured = run_capture({QEV_SPAWN_PROBE, {"descriptors"}});
  // A second run covers the null, pipe and inherit modes in one child, beside the all-pipes
  // capture above.
  Command inherited{QEV_SPAWN_PROBE, {"descriptors"}};
  inherited.in = Stdio::null;
  inherited.out = Stdio::pipe;
  inherited.err = Stdio::inherit;
  auto spawned = spawn(inherited);
  ASSERT_TRUE(spawned.ok());
  Child& child = spawned.value();
  // The output is read to its end before wait reaps the child.
  std::string listed = child.read_stdout();
  child.wait();

  for (int fd : {file, pipe_ends[0], pipe_ends[1]}) ::close(fd);
  EXPECT_EQ(captured.value().out, "0 1 2\n");
  EXPECT_EQ(listed, "0 1 2\n");
}

// The input pipe stays open while the handle lives, in no other child, and
// closes when the handle goes: the child sees its input end.
TEST(Process, APipeOnStandardInputIsALifeline) {
  // cat exits, with status 0, only once its input reaches its end, so its exit shows when the
  // pipe's write end was closed.
  Command reader{"/bin/cat", {}};
  reader.in = Stdio::pipe;
  reader.out = Stdio::null;
  auto spawned = spawn(reader);
  ASSERT_TRUE(spawned.ok());
  std::optional<Child> handle(std::move(spawned).value());
  pid_t pid = handle->pid();
  // If this later child inherited the write end of cat's input pipe, cat would not see its input
  // end while sleep 600 runs.
  Command later{"/bin/sleep", {"600"}};
  later.in = Stdio::null;
  Child other = spawn(later).value();

  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(handle->try_wait()) << "its input ended while the handle lived";
  // Destroying the handle closes the write end; the pid is kept so the child can still be reaped
  // directly.
  handle.reset();
  int raw = 0;
  auto until = std::chrono::steady_clock::now() + 5s;
  pid_t reaped = 0;
  while ((reaped = ::waitpid(pid, &raw, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  // If cat never exited, it is killed and reaped so no child outlives the test.
  if (reaped == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  EXPECT_EQ(reaped, pid) << "the child did not see its input end";
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  other.kill();
  other.wait();
}

// A leader of its own group, and the pid of a helper it started, which its
// script prints first. Both are gone once it goes, also when a test fails.
struct Family {
  ~Family() {
    leader.kill();
    leader.wait();
  }
  Child leader;
  pid_t helper = 0;
};

Family start_family(const std::string& script) {
  Command command{"/bin/sh", {"-c", script}};
  command.in = Stdio::null;
  command.out = Stdio::pipe;
  // own_group makes the shell the leader of a new process group, so kill and stop can reach the
  // helper it starts.
  command.own_group = true;
  Child leader = spawn(command).value();
  auto line = read_line(leader.stdout_fd(), 5s);
  // read_line waits up to 5 s for the helper's pid; without a line the helper stays 0, which the
  // tests reject.
  return {std::move(leader), line ? static_cast<pid_t>(std::stol(*line)) : 0};
}

// $! is the pid of the job just put in the background; its output goes to /dev/null so it does not
// keep the leader's pipe open.
constexpr char kHelper[] = "sleep 600 >/dev/null & echo $!; ";
// The subshell ignores TERM and then execs sleep, so the helper keeps ignoring TERM.
constexpr char kHelperIgnoringTerm[] = "(trap '' TERM; exec sleep 600) >/dev/null & echo $!; ";

TEST(ProcessGroup, KillEndsTheChildAndEverythingItStarted) {
  Family family = start_family(std::string(kHelper) + "wait");
  ASSERT_GT(family.helper, 0);
  EXPECT_TRUE(running(family.helper));
  family.leader.kill();
  ExitStatus status = family.leader.wait();
  EXPECT_FALSE(status.exited);
  EXPECT_EQ(status.code, SIGKILL);
  EXPECT_TRUE(ends_within(family.helper, 2s));
}

struct StopCase {
  const char* name;
  std::string script;
  int ended_by;                               // the leader's signal
  std::chrono::milliseconds at_least, below;  // how long the stop takes
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class ProcessGroupStop : public ::testing::TestWithParam<StopCase> {};

// SIGTERM to the group first; what ignores it, the leader included, is killed
// once the leader has ended or the grace has passed.
TEST_P(ProcessGroupStop, AsksFirstThenKillsWhatIsLeft) {
  const StopCase& c = GetParam();
  Family family = start_family(c.script);
  ASSERT_GT(family.helper, 0);
  auto started = std::chrono::steady_clock::now();
  // 400 ms is the grace between the SIGTERM to the group and the SIGKILL to what is left.
  ExitStatus status = family.leader.stop(400ms);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(status.exited);
  EXPECT_EQ(status.code, c.ended_by);
  EXPECT_GE(took, c.at_least);
  EXPECT_LT(took, c.below);
  EXPECT_TRUE(ends_within(family.helper, 2s));
  EXPECT_TRUE(family.leader.reaped());
}

INSTANTIATE_TEST_SUITE_P(
    ProcessGroup, ProcessGroupStop,
    ::testing::Values(StopCase{"LeaderEndsOnTermHelperDoesNot",
                               std::string(kHelperIgnoringTerm) + "wait", SIGTERM, 0ms, 350ms},
                      StopCase{"NeitherEndsOnTerm",
                               std::string("trap '' TERM; ") + kHelper + "wait", SIGKILL, 400ms,
                               1500ms}),
    [](const auto& info) { return std::string(info.param.name); });

// The script starts the helper and exits at once; reaping the leader through try_wait must also
// end the helper.
TEST(ProcessGroup, ALeaderThatEndsByItselfTakesItsGroupWhenReaped) {
  Family family = start_family(kHelper);
  ASSERT_GT(family.helper, 0);
  auto until = std::chrono::steady_clock::now() + 5s;
  while (!family.leader.try_wait() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(family.leader.reaped());
  EXPECT_TRUE(family.leader.wait().success());
  EXPECT_TRUE(ends_within(family.helper, 2s));
}

}  // namespace
