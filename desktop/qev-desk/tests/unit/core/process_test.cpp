#include "core/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace qev::proc;

TEST(Process, CapturesBothStreamsAndTheExitCode) {
  auto result = run_capture({"/bin/sh", {"-c", "printf out; printf err >&2; exit 3"}});
  auto& output = result.value();
  EXPECT_EQ(output.out, "out");
  EXPECT_EQ(output.err, "err");
  EXPECT_TRUE(output.status.exited);
  EXPECT_EQ(output.status.code, 3);
}

TEST(Process, LargeOutputOnBothStreamsDoesNotDeadlock) {
  auto result =
      run_capture({"/bin/sh", {"-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"}});
  auto& output = result.value();
  EXPECT_EQ(output.out.size(), 300000u);
  EXPECT_EQ(output.err.size(), 300000u);
}

TEST(Process, AChildPastTheOutputLimitIsKilled) {
  auto result = run_capture({"/bin/sh", {"-c", "head -c 100000 /dev/zero; exec sleep 30"}}, 4096);
  auto& output = result.value();
  EXPECT_TRUE(output.overflowed);
  EXPECT_TRUE(output.out.empty());
  EXPECT_FALSE(output.status.exited);
}

TEST(Process, SetsEnvironmentAndWorkingFolder) {
  Command command{"sh", {"-c", "printf '%s:%s' \"$QEV_X\" \"$PWD\""}};
  command.cwd = "/tmp";
  command.env = {{"QEV_X", "1"}};
  auto result = run_capture(command);
  EXPECT_EQ(result.value().out, "1:/tmp");
}

TEST(Process, MissingProgramIsASystemError) {
  auto result = spawn({"/nonexistent/qev-tool", {}});
  ASSERT_FALSE(result.ok());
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
  child.kill();  // after reaping: no signal to a recycled pid
  EXPECT_TRUE(child.reaped());
}

// Whether a process of that id still exists (reaped children do not).
bool exists(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

pid_t read_pid(const std::string& path) {
  pid_t pid = 0;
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
  auto result = run_capture({"/bin/sh", {"-c", GetParam().script, "sh", pid_file}},
                            static_cast<std::size_t>(-1), std::chrono::milliseconds(300));
  auto took = std::chrono::steady_clock::now() - start;
  auto& output = result.value();
  EXPECT_TRUE(output.timed_out);
  EXPECT_TRUE(output.out.empty());
  EXPECT_FALSE(output.status.exited);
  EXPECT_EQ(output.status.code, SIGKILL);
  EXPECT_LT(took, std::chrono::seconds(5));
  pid_t pid = read_pid(pid_file);
  std::remove(pid_file.c_str());
  ASSERT_GT(pid, 0);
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

  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTERM, &saved, nullptr);
  EXPECT_EQ(result.value().out, "SIGTERM default; blocked: none\n");
}

// Descriptors the application holds without close-on-exec stay out of the
// child, whether its streams are piped, null or inherited.
TEST(Process, AChildHoldsOnlyTheStandardStreams) {
  int file = ::open("/dev/null", O_RDONLY);
  int pipe_ends[2];
  ASSERT_GE(file, 0);
  ASSERT_EQ(::pipe(pipe_ends), 0);

  auto captured = run_capture({QEV_SPAWN_PROBE, {"descriptors"}});
  Command inherited{QEV_SPAWN_PROBE, {"descriptors"}};
  inherited.in = Stdio::null;
  inherited.out = Stdio::pipe;
  inherited.err = Stdio::inherit;
  auto spawned = spawn(inherited);
  ASSERT_TRUE(spawned.ok());
  Child& child = spawned.value();
  std::string listed = child.read_stdout();
  child.wait();

  for (int fd : {file, pipe_ends[0], pipe_ends[1]}) ::close(fd);
  EXPECT_EQ(captured.value().out, "0 1 2\n");
  EXPECT_EQ(listed, "0 1 2\n");
}

}  // namespace
