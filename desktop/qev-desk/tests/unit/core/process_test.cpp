#include "core/process.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qev::proc;

TEST(Process, CapturesBothStreamsAndTheExitCode) {
  auto result = run_capture({"/bin/sh", {"-c", "printf out; printf err >&2; exit 3"}});
  auto& output = std::get<Output>(result);
  EXPECT_EQ(output.out, "out");
  EXPECT_EQ(output.err, "err");
  EXPECT_TRUE(output.status.exited);
  EXPECT_EQ(output.status.code, 3);
}

TEST(Process, LargeOutputOnBothStreamsDoesNotDeadlock) {
  auto result =
      run_capture({"/bin/sh", {"-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"}});
  auto& output = std::get<Output>(result);
  EXPECT_EQ(output.out.size(), 300000u);
  EXPECT_EQ(output.err.size(), 300000u);
}

TEST(Process, AChildPastTheOutputLimitIsKilled) {
  auto result = run_capture({"/bin/sh", {"-c", "head -c 100000 /dev/zero; exec sleep 30"}}, 4096);
  auto& output = std::get<Output>(result);
  EXPECT_TRUE(output.overflowed);
  EXPECT_TRUE(output.out.empty());
  EXPECT_FALSE(output.status.exited);
}

TEST(Process, SetsEnvironmentAndWorkingFolder) {
  Command command{"sh", {"-c", "printf '%s:%s' \"$QEV_X\" \"$PWD\""}};
  command.cwd = "/tmp";
  command.env = {{"QEV_X", "1"}};
  auto result = run_capture(command);
  EXPECT_EQ(std::get<Output>(result).out, "1:/tmp");
}

TEST(Process, MissingProgramIsASystemError) {
  auto result = spawn({"/nonexistent/qev-tool", {}});
  ASSERT_TRUE(std::holds_alternative<qev::SysError>(result));
  EXPECT_EQ(std::get<qev::SysError>(result).text(), "No such file or directory (os error 2)");
}

TEST(Process, KillEndsAChildAndWaitReportsTheSignal) {
  auto spawned = spawn({"/bin/sleep", {"30"}});
  auto& child = std::get<Child>(spawned);
  EXPECT_FALSE(child.try_wait().has_value());
  child.kill();
  ExitStatus status = child.wait();
  EXPECT_FALSE(status.exited);
  EXPECT_EQ(status.code, 9);
  child.kill();  // after reaping: no signal to a recycled pid
  EXPECT_TRUE(child.reaped());
}

}  // namespace
