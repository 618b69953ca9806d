#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/text.hpp"
#include "host/probe.hpp"
#include "host/shared_probe.hpp"
#include "support/loopback_server.hpp"

namespace {

using namespace qev::host;
using namespace qev::testing;
using Manner = LoopbackServer::Manner;

constexpr char kCurl[] = "/usr/bin/curl";

TEST(LoginOk, StatusesBelow400AnswerRedirectsAreNotFollowed) {
  struct Row {
    int status;
    bool answers;
  };
  for (Row row :
       {Row{200, true}, Row{302, true}, Row{301, true}, Row{404, false}, Row{500, false}}) {
    LoopbackServer server({.fallback = {row.status}});
    EXPECT_EQ(login_ok(kCurl, server.base()), row.answers) << row.status;
    EXPECT_EQ(server.requests(), std::vector<std::string>{"GET /login HTTP/1.1"}) << row.status;
  }
}

TEST(LoginOk, TrailingSlashesAreRemovedBeforeLogin) {
  LoopbackServer server({.fallback = {200}});
  for (const std::string& base : {server.base() + "/", server.base() + "///"})
    EXPECT_TRUE(login_ok(kCurl, base)) << base;
  LoopbackServer nested({.fallback = {200}});
  EXPECT_TRUE(login_ok(kCurl, nested.base() + "/desk//"));
  EXPECT_EQ(server.requests(), std::vector<std::string>(2, "GET /login HTTP/1.1"));
  EXPECT_EQ(nested.requests(), std::vector<std::string>{"GET /desk/login HTTP/1.1"});
}

TEST(LoginOk, NothingToReachIsFalse) {
  EXPECT_FALSE(login_ok(kCurl, "http://127.0.0.1:" + std::to_string(closed_port())));
  LoopbackServer not_http({.manner = Manner::hang_up});
  EXPECT_FALSE(login_ok(kCurl, not_http.base()));
  EXPECT_FALSE(login_ok(kCurl, ""));
  EXPECT_FALSE(login_ok(kCurl, "///"));
  EXPECT_FALSE(login_ok("/nonexistent/curl", "http://127.0.0.1:1"));
}

// A curl that notes its arguments, one a line, and answers yes.
class RecordingCurl {
 public:
  RecordingCurl() {
    char dir[] = "/tmp/qev-recording-curl-XXXXXX";
    folder_ = mkdtemp(dir);
    path_ = folder_ + "/curl";
    std::ofstream(path_) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << folder_ << "/args\n";
    chmod(path_.c_str(), 0755);
  }
  ~RecordingCurl() { std::system(("rm -rf " + folder_).c_str()); }
  const std::string& path() const { return path_; }
  std::string arguments() const {
    std::ifstream log(folder_ + "/args");
    return std::string(std::istreambuf_iterator<char>(log), {});
  }

 private:
  std::string folder_, path_;
};

TEST(LoginOk, TheAddressFollowsDoubleDashSoItIsNeverAnOption) {
  RecordingCurl curl;
  for (std::string base : {"http://127.0.0.1:7480/", "-K/tmp/planted", "--config=/tmp/planted"}) {
    EXPECT_TRUE(login_ok(curl.path(), base)) << base;
    EXPECT_EQ(curl.arguments(), "-fsS\n-o\n/dev/null\n--max-time\n6\n--\n" +
                                    std::string(qev::text::trim_trailing_slashes(base)) +
                                    "/login\n");
  }
}

TEST(LoginOk, AHostThatNeverAnswersTimesOutAfterSixSeconds) {
  LoopbackServer silent({.manner = Manner::silent});
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(login_ok(kCurl, silent.base()));
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, std::chrono::seconds(6));
  EXPECT_LT(waited, std::chrono::seconds(9));
}

// A curl that notes each run and takes a second to answer.
class SlowCurl {
 public:
  SlowCurl() {
    char dir[] = "/tmp/qev-slow-curl-XXXXXX";
    folder_ = mkdtemp(dir);
    path_ = folder_ + "/curl";
    std::ofstream(path_) << "#!/bin/sh\necho run >> " << folder_ << "/runs\nsleep 1\n";
    chmod(path_.c_str(), 0755);
  }
  ~SlowCurl() { std::system(("rm -rf " + folder_).c_str()); }
  const std::string& path() const { return path_; }
  long runs() const {
    std::ifstream log(folder_ + "/runs");
    return std::count(std::istreambuf_iterator<char>(log), {}, '\n');
  }

 private:
  std::string folder_, path_;
};

TEST(SharedLoginOk, ConcurrentProbesOfOneHostShareTheOneInFlight) {
  SlowCurl curl;
  std::vector<std::thread> callers;
  std::vector<int> answers(8, -1);
  for (int i = 0; i < 8; ++i)
    callers.emplace_back(
        [&, i] { answers[i] = shared_login_ok(curl.path(), "http://127.0.0.1:1"); });
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(answers, std::vector<int>(8, 1));
  EXPECT_EQ(curl.runs(), 1);
  // Once it has ended, the next probe asks the host again.
  EXPECT_TRUE(shared_login_ok(curl.path(), "http://127.0.0.1:1"));
  EXPECT_EQ(curl.runs(), 2);
  // Another host is probed on its own.
  std::thread other([&] { EXPECT_TRUE(shared_login_ok(curl.path(), "http://127.0.0.1:2")); });
  EXPECT_TRUE(shared_login_ok(curl.path(), "http://127.0.0.1:1"));
  other.join();
  EXPECT_EQ(curl.runs(), 4);
}

}  // namespace
