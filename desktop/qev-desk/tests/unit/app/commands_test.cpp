#include "app/commands.hpp"

#include <algorithm>

#include "model/permissions.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_shell.hpp"
#include "update/job.hpp"

namespace {

using namespace qev;
using namespace std::chrono_literals;

// Keeps the one answer of a call, from whichever thread gives it.
struct Answer : shell::Responder {
  std::mutex mutex;
  std::condition_variable given;
  std::vector<std::string> answers;
  std::thread::id thread;

  void resolve(std::string json) override { keep("ok " + json); }
  void reject(std::string message) override { keep("err " + message); }
  void keep(std::string text) {
    std::lock_guard lock(mutex);
    answers.push_back(std::move(text));
    thread = std::this_thread::get_id();
    given.notify_all();
  }
  bool wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return given.wait_for(lock, limit, [&] { return !answers.empty(); });
  }
};

struct Dispatcher : ::testing::Test {
  std::shared_ptr<qev::testing::FakeShell> owned_shell =
      std::make_shared<qev::testing::FakeShell>();
  qev::testing::FakeShell& shell = *owned_shell;
  app::AppHandle app = std::make_shared<app::App>();
  std::string folder;

  void SetUp() override {
    app->shell = owned_shell;
    app->records.manage(std::make_shared<host::HostState>(host::StartupValues{}));
    app->records.manage(std::make_shared<update::UpdateState>());
    char dir[] = "/tmp/qev-dispatch-XXXXXX";
    folder = mkdtemp(dir);
    // A curl that notes each run and answers after a fifth of a second.
    std::string curl = folder + "/curl";
    std::ofstream(curl) << "#!/bin/sh\necho run >> " << folder << "/runs\nsleep 0.2\n";
    chmod(curl.c_str(), 0755);
    app->services.update.install.tools.curl = curl;
  }
  void TearDown() override { std::system(("rm -rf " + folder).c_str()); }

  std::shared_ptr<Answer> call(const std::string& name) {
    auto answer = std::make_shared<Answer>();
    EXPECT_TRUE(app::handle_command(app, {name, "{}", "main", answer})) << name;
    return answer;
  }
  long curl_runs() {
    std::ifstream log(folder + "/runs");
    return std::count(std::istreambuf_iterator<char>(log), {}, '\n');
  }
};

TEST_F(Dispatcher, QuickCommandsAnswerOnTheCallersThreadBlockingOnesNeverDo) {
  for (auto name : {"app_info", "update_job_status"}) {
    auto answer = call(name);
    ASSERT_EQ(answer->answers.size(), 1u) << name << " is answered before the handler returns";
    EXPECT_EQ(answer->thread, std::this_thread::get_id());
  }
  auto status = call("host_status");
  ASSERT_TRUE(status->wait(10s));
  EXPECT_NE(status->thread, std::this_thread::get_id());
  EXPECT_EQ(
      status->answers,
      std::vector<std::string>{
          R"(ok {"ok":true,"ownedByApp":false,"base":"http://127.0.0.1:7480","message":"Desk host is up."})"});
}

TEST_F(Dispatcher, AFloodOfBlockingCallsIsAnsweredOrRefused) {
  // A preflight that takes a fifth of a second, as its tools do.
  std::atomic<int> preflights{0};
  app->services.run_preflight = [&] {
    ++preflights;
    std::this_thread::sleep_for(200ms);
    return preflight::Report{};
  };
  std::vector<std::shared_ptr<Answer>> calls;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 2000; ++i) calls.push_back(call("preflight_report"));
  // Everything past the pool's threads and queue was refused at once.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
  std::size_t refused = 0, answered = 0;
  for (auto& answer : calls) {
    ASSERT_TRUE(answer->wait(20s));
    ASSERT_EQ(answer->answers.size(), 1u);
    if (answer->answers[0] == "err " + std::string(app::kCommandsBusy))
      ++refused;
    else if (answer->answers[0].starts_with("ok {"))
      ++answered;
  }
  EXPECT_EQ(answered + refused, calls.size());
  EXPECT_LE(answered, app::kBlockingThreads + app::kBlockingQueue);
  EXPECT_GE(answered, app::kBlockingQueue);
  EXPECT_EQ(preflights.load(), static_cast<int>(answered));
  // Once the flood has drained, calls are taken again.
  auto after = call("preflight_report");
  ASSERT_TRUE(after->wait(10s));
  EXPECT_TRUE(after->answers[0].starts_with("ok {"));
}

// host_status calls join the probe in flight instead of queueing for a
// worker: all settle about one probe after the probe they joined, none is
// refused, and the pool stays free for other commands meanwhile.
TEST_F(Dispatcher, HostStatusCallsJoinTheProbeInFlightWithoutAWorker) {
  // A host that takes a second to answer.
  std::string curl = folder + "/slow-curl";
  std::ofstream(curl) << "#!/bin/sh\necho run >> " << folder << "/runs\nsleep 1\n";
  chmod(curl.c_str(), 0755);
  app->services.update.install.tools.curl = curl;
  app->services.run_preflight = [] { return preflight::Report{}; };

  std::vector<std::shared_ptr<Answer>> calls;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 300; ++i) {
    calls.push_back(call("host_status"));
    if (i % 50 == 49) std::this_thread::sleep_for(100ms);
  }
  auto other = call("preflight_report");
  ASSERT_TRUE(other->wait(500ms)) << "a worker was held by a waiting host_status";
  for (auto& answer : calls) {
    ASSERT_TRUE(answer->wait(5s));
    ASSERT_EQ(answer->answers.size(), 1u);
    EXPECT_NE(answer->answers[0].find(R"("ok":true)"), std::string::npos) << answer->answers[0];
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_LE(curl_runs(), 2);
}

TEST_F(Dispatcher, AFloodOfHostStatusCallsSharesOneProbe) {
  std::vector<std::shared_ptr<Answer>> calls;
  for (int i = 0; i < 2000; ++i) calls.push_back(call("host_status"));
  for (auto& answer : calls) {
    ASSERT_TRUE(answer->wait(20s));
    ASSERT_EQ(answer->answers.size(), 1u);
    EXPECT_NE(answer->answers[0].find(R"("ok":true)"), std::string::npos) << answer->answers[0];
  }
  EXPECT_LT(curl_runs(), 20) << "the calls shared their probes";
}

// relaunch_app starts a new instance of the package that holds the running
// executable (or of the default install) with open -n, then asks the shell to
// end this one; an open that cannot start is refused and nothing ends.
TEST_F(Dispatcher, RelaunchOpensANewInstanceThenEndsTheApp) {
  std::string log = folder + "/open.log";
  std::string open = folder + "/open";
  std::ofstream(open) << "#!/bin/sh\nprintf '%s|' \"$@\" > " << log << ".part\nmv " << log
                      << ".part " << log << "\n";
  chmod(open.c_str(), 0755);
  struct Case {
    std::optional<std::string> executable;
    std::string args;
  };
  for (const Case& c : std::vector<Case>{
           {folder + "/KELVO Desk.app/Contents/MacOS/qev-desk",
            "-n|" + folder + "/KELVO Desk.app|"},
           {std::nullopt, "-n|/Applications/KELVO Desk.app|"},
       }) {
    SCOPED_TRACE(c.args);
    std::remove(log.c_str());
    shell.exit_requests.clear();
    app->services.update.install.tools.open = open;
    app->services.update.install.executable = c.executable;
    auto answer = call("relaunch_app");
    ASSERT_TRUE(answer->wait(10s));
    EXPECT_EQ(answer->answers, std::vector<std::string>{"ok null"});
    EXPECT_EQ(shell.exit_requests, std::vector<int>{0});
    for (int i = 0; i < 100 && access(log.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(50ms);
    std::ifstream logged(log);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(logged), {}), c.args);
  }

  shell.exit_requests.clear();
  app->services.update.install.tools.open = folder + "/no-such-open";
  auto refused = call("relaunch_app");
  ASSERT_TRUE(refused->wait(10s));
  EXPECT_EQ(refused->answers,
            std::vector<std::string>{"err No such file or directory (os error 2)"});
  EXPECT_TRUE(shell.exit_requests.empty());
}

}  // namespace

namespace qev {
namespace {

// The permission list grants exactly the commands the application has.
TEST(CommandTable, IsWhatThePermissionListGrants) {
  std::vector<std::string_view> names = app::command_names();
  std::vector<std::string> offered(names.begin(), names.end());
  std::vector<std::string> listed = acl::shipped().commands;
  std::sort(offered.begin(), offered.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(offered, listed);
}

}  // namespace
}  // namespace qev
