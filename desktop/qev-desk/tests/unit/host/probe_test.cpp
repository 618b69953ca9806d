#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "host/probe.hpp"
#include "host/shared_probe.hpp"
#include "support/loopback_server.hpp"

namespace {

using namespace qev::host;
using namespace qev::testing;
using Manner = LoopbackServer::Manner;

constexpr char kCurl[] = "/usr/bin/curl";

// Each status gets a fresh server; the single expected request line shows a 3xx counts as an
// answer without a second request to its Location.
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

// Any number of trailing slashes is stripped before "/login" is appended, while a path part is
// kept, so "/desk//" becomes "/desk/login".
TEST(LoginOk, TrailingSlashesAreRemovedBeforeLogin) {
  LoopbackServer server({.fallback = {200}});
  for (const std::string& base : {server.base() + "/", server.base() + "///"})
    EXPECT_TRUE(login_ok(kCurl, base)) << base;
  LoopbackServer nested({.fallback = {200}});
  EXPECT_TRUE(login_ok(kCurl, nested.base() + "/desk//"));
  EXPECT_EQ(server.requests(), std::vector<std::string>(2, "GET /login HTTP/1.1"));
  EXPECT_EQ(nested.requests(), std::vector<std::string>{"GET /desk/login HTTP/1.1"});
}

// An unbound port, a listener that closes without answering, an empty or slash-only base and a
// curl path that does not exist each give false.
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
  // mkdtemp fills in the XXXXXX in place, so dir must be a writable array; the script writes each
  // argument on its own line to args, overwriting it on every run, and exits 0.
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

// Bases that look like curl options still come after "--", so curl reads them as the URL; the
// expected text is the exact argument vector, ending with the trimmed base plus "/login".
TEST(LoginOk, TheAddressFollowsDoubleDashSoItIsNeverAnOption) {
  RecordingCurl curl;
  for (std::string base : {"http://127.0.0.1:7480/", "-K/tmp/planted", "--config=/tmp/planted"}) {
    EXPECT_TRUE(login_ok(curl.path(), base)) << base;
    EXPECT_EQ(curl.arguments(), "-fsS\n-o\n/dev/null\n--max-time\n6\n--\n" +
                                    std::string(qev::text::trim_trailing_slashes(base)) +
                                    "/login\n");
  }
}

// The silent server accepts but never replies, so only curl's --max-time 6 ends the call; the 9 s
// upper bound leaves room for process start-up.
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
  // Each run appends one line to runs before sleeping, so runs() counts an invocation even while
  // it is still sleeping.
  SlowCurl() {
    char dir[] = "/tmp/qev-slow-curl-XXXXXX";
    folder_ = mkdtemp(dir);
    path_ = folder_ + "/curl";
    std::ofstream(path_) << "#!/bin/sh\necho run >> " << folder_ << "/runs\nsleep 1\n";
    chmod(path_.c_str(), 0755);
  }
  ~SlowCurl() { std::system(("rm -rf " + folder_).c_str()); }
  const std::string& path() const { return path_; }
  // Counts newlines, one per run; a file not yet written reads as zero runs.
  long runs() const {
    std::ifstream log(folder_ + "/runs");
    return std::count(std::istreambuf_iterator<char>(log), {}, '\n');
  }

 private:
  std::string folder_, path_;
};

// Every settled answer, with the runs each probe got a thread of its own.
class Joins {
 public:
  ~Joins() {
    for (auto& thread : threads_) thread.join();
  }
  // The second lambda returning false tells join_login_probe that no thread was found for the
  // probe, which the tests below expect to come back as refused.
  void join(const std::string& curl, const std::string& base,
            std::size_t max_waiters = kMaxProbeWaiters) {
    join_login_probe(
        curl, base,
        [this](ProbeAnswer answer) {
          std::lock_guard lock(mutex_);
          answers_.push_back(answer);
        },
        [this](std::function<void()> probe) {
          // After refuse_probes the probe is declined without ever running.
          if (!take_probes_) return false;
          std::lock_guard lock(mutex_);
          threads_.emplace_back(std::move(probe));
          return true;
        },
        max_waiters);
  }
  void refuse_probes() { take_probes_ = false; }
  // Waits for every thread started so far.
  std::vector<ProbeAnswer> settled() {
    // Threads are swapped out under the lock and joined outside it, because the answer callbacks
    // on those threads take the same mutex.
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& thread : threads) thread.join();
    std::lock_guard lock(mutex_);
    return std::exchange(answers_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::vector<ProbeAnswer> answers_;
  bool take_probes_ = true;
};

using Answers = std::vector<ProbeAnswer>;

// With a one-second curl, eight joins returning within 500 ms show that none waits; one run serves
// all eight, a later join starts a second run, and a different base gets its own, making four.
TEST(JoinLoginProbe, CallersOfOneHostJoinTheProbeInFlightWithoutWaiting) {
  SlowCurl curl;
  Joins joins;
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) joins.join(curl.path(), "http://127.0.0.1:1");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500))
      << "no caller waits for the probe";
  EXPECT_EQ(joins.settled(), Answers(8, ProbeAnswer::up));
  EXPECT_EQ(curl.runs(), 1);
  // Once it has ended, the next caller asks the host again.
  joins.join(curl.path(), "http://127.0.0.1:1");
  EXPECT_EQ(joins.settled(), Answers{ProbeAnswer::up});
  EXPECT_EQ(curl.runs(), 2);
  // Another host is probed on its own.
  joins.join(curl.path(), "http://127.0.0.1:1");
  joins.join(curl.path(), "http://127.0.0.1:2");
  EXPECT_EQ(joins.settled(), Answers(2, ProbeAnswer::up));
  EXPECT_EQ(curl.runs(), 4);
}

// Five joins to one host with a bound of 3 give three up answers and two refused; the refusal
// after refuse_probes adds no run, so runs stays at 2.
TEST(JoinLoginProbe, WaitersPastTheBoundAndProbesWithoutAThreadAreRefused) {
  SlowCurl curl;
  Joins joins;
  for (int i = 0; i < 5; ++i) joins.join(curl.path(), "http://127.0.0.1:1", 3);
  Answers answers = joins.settled();
  EXPECT_EQ(std::count(answers.begin(), answers.end(), ProbeAnswer::refused), 2);
  EXPECT_EQ(std::count(answers.begin(), answers.end(), ProbeAnswer::up), 3);
  // The bound counts waiters, not calls: once they are answered, calls are taken again.
  joins.join(curl.path(), "http://127.0.0.1:1", 3);
  EXPECT_EQ(joins.settled(), Answers{ProbeAnswer::up});

  joins.refuse_probes();
  joins.join(curl.path(), "http://127.0.0.1:1");
  EXPECT_EQ(joins.settled(), Answers{ProbeAnswer::refused});
  EXPECT_EQ(curl.runs(), 2);
}

// An empty base makes curl fail, which settles as down, not refused.
TEST(JoinLoginProbe, AHostThatDoesNotAnswerIsDown) {
  Joins joins;
  joins.join(kCurl, "");
  EXPECT_EQ(joins.settled(), Answers{ProbeAnswer::down});
}

}  // namespace
