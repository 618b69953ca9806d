/*
 * Tests for load_feed. It tries the three FeedSources URLs in order through curl, stops at the
 * first that yields a usable feed, and otherwise reports only the last source's failure message.
 * Each test sets up loopback servers through ThreeSources and scripts the status, body and delay
 * each one gives for /latest.json. It then checks both the outcome and how many requests each
 * server received. Other tests cover the time limit, the body size limit, invalid UTF-8, the exact
 * curl arguments and the standard source list.
 */
#include "update/feed.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "scratch.hpp"
#include "support/loopback_server.hpp"

namespace {

using namespace std::chrono_literals;
using qev::testing::LoopbackServer;
using qev::update::FeedFile;
using qev::update::FeedSources;
using qev::update::load_feed;

// A feed that passes every check: a non-blank version, and a dmg that is an https address.
constexpr char kValid[] = R"({"version":"0.1.8","dmg":"https://h/KELVO-Desk_0.1.8_aarch64.dmg"})";

// One loopback server per source, each answering "/latest.json".
struct ThreeSources {
  LoopbackServer servers[3];
  FeedSources sources() const {
    return {{servers[0].url("/latest.json"), servers[1].url("/latest.json"),
             servers[2].url("/latest.json")}};
  }
  // A non-zero delay holds the answer back, which is used to run past the fetch time limit.
  void answer(int source, int status, std::string body, std::chrono::milliseconds delay = {}) {
    servers[source].route("/latest.json", {status, std::move(body), delay});
  }
  // Counts requests for the feed path, so tests can prove that later sources were never asked.
  int hits(int source) const { return servers[source].hits("/latest.json"); }
};

// Points at the port from closed_port, so curl is expected to fail to connect rather than get any
// HTTP answer.
std::string unreachable() {
  return "http://127.0.0.1:" + std::to_string(qev::testing::closed_port()) + "/latest.json";
}

// Turns an outcome into text for comparisons. Any success maps to one fixed string, so a message
// test fails visibly when a feed is returned.
std::string message_of(const qev::Result<FeedFile>& outcome) {
  return outcome ? "(a feed)" : outcome.error();
}

TEST(LoadFeed, TheFirstGoodSourceWinsAndLaterOnesAreNotAsked) {
  ThreeSources feeds;
  feeds.answer(0, 404, "missing");
  feeds.answer(1, 200, kValid);
  feeds.answer(2, 200, kValid);
  auto outcome = load_feed(feeds.sources(), {});
  ASSERT_TRUE(outcome.ok()) << message_of(outcome);
  EXPECT_EQ(outcome.value().version, "0.1.8");
  EXPECT_EQ(outcome.value().dmg, "https://h/KELVO-Desk_0.1.8_aarch64.dmg");
  EXPECT_EQ(feeds.hits(0), 1);
  EXPECT_EQ(feeds.hits(1), 1);
  // Source 2 already succeeded, so source 3 must never be requested.
  EXPECT_EQ(feeds.hits(2), 0);
}

TEST(LoadFeed, OnlyTheLastSourcesMessageIsReported) {
  struct Case {
    std::string name;
    int status[3];
    std::string body[3];
    std::string message;
  };
  // In each row an earlier source's error is dropped. In the first row, for example, {} fails the
  // field check, yet the 404 from the third source makes the message the unreachable one. A
  // whitespace-only version or dmg counts as missing here, even though read_feed keeps values
  // untrimmed.
  const std::vector<Case> cases = {
      {"empty object, then two failing sources",
       {200, 500, 404},
       {"{}", "", ""},
       "Could not reach the update feed."},
      {"blank version everywhere",
       {200, 200, 200},
       {R"({"version":"  ","dmg":"d"})", R"({"version":"  ","dmg":"d"})",
        R"({"version":"  ","dmg":"d"})"},
       "Update feed is missing version or dmg."},
      {"blank dmg last",
       {404, 404, 200},
       {"", "", R"({"version":"1","dmg":" \n"})"},
       "Update feed is missing version or dmg."},
      {"no version at all last",
       {404, 404, 200},
       {"", "", R"({"dmg":"d"})"},
       "Update feed is missing version or dmg."},
      {"not JSON last", {200, 200, 200}, {"{}", "{}", "<html>"}, "Update feed is not valid JSON."},
      {"a second object last",
       {404, 404, 200},
       {"", "", std::string(kValid) + "\n{}"},
       "Update feed is not valid JSON."},
  };
  for (const auto& c : cases) {
    ThreeSources feeds;
    for (int i = 0; i < 3; ++i) feeds.answer(i, c.status[i], c.body[i]);
    EXPECT_EQ(message_of(load_feed(feeds.sources(), {})), c.message) << c.name;
    // Every source fails in these rows, so each must have been asked exactly once.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(feeds.hits(i), 1) << c.name << " source " << i + 1;
  }
}

TEST(LoadFeed, AnEmptyObjectThenUnreachableSourcesIsUnreachable) {
  ThreeSources feeds;
  feeds.answer(0, 200, "{}");
  FeedSources sources{{feeds.servers[0].url("/latest.json"), unreachable(), unreachable()}};
  EXPECT_EQ(message_of(load_feed(sources, {})), "Could not reach the update feed.");
}

TEST(LoadFeed, AValidDocumentWithATrailingLineFeedIsRead) {
  ThreeSources feeds;
  feeds.answer(0, 200, std::string(kValid) + "\n");
  auto outcome = load_feed(feeds.sources(), {});
  EXPECT_TRUE(outcome.ok()) << message_of(outcome);
}

// Byte 0xFF is not valid UTF-8. The feed still loads, with U+FFFD in its place.
TEST(LoadFeed, InvalidBytesBecomeReplacementCharacters) {
  ThreeSources feeds;
  feeds.answer(0, 200, "{\"version\":\"0.1.8\",\"dmg\":\"d\",\"name\":\"KELVO\xff Desk\"}");
  auto outcome = load_feed(feeds.sources(), {});
  ASSERT_TRUE(outcome.ok()) << message_of(outcome);
  EXPECT_EQ(outcome.value().name, "KELVO\uFFFD Desk");
}

TEST(LoadFeed, ASourceSlowerThanTheLimitCountsAsUnreachable) {
  ThreeSources feeds;
  // A 12 s delay is past curl's --max-time of 8, so the first source times out. The 11 s bound
  // shows the call did not wait for the full answer.
  feeds.answer(0, 200, kValid, 12s);
  feeds.answer(1, 404, "");
  FeedSources sources{
      {feeds.servers[0].url("/latest.json"), feeds.servers[1].url("/latest.json"), unreachable()}};
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(message_of(load_feed(sources, {})), "Could not reach the update feed.");
  // Source 2 answers 404 and source 3 is closed, so the last message is the unreachable one even
  // though source 1 had a valid body.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 11s);
  EXPECT_EQ(feeds.hits(1), 1);
}

// Valid JSON just over the limit, and far over it.
TEST(LoadFeed, AHugeBodyIsRefusedWithoutKeepingIt) {
  // The padding alone equals kFeedBodyLimit, so the whole body is just over the limit; four times
  // the limit is far over. Source 3 returns the same body, so its refusal, reported as invalid
  // JSON, becomes the message.
  for (std::size_t pad : {qev::update::kFeedBodyLimit, 4 * qev::update::kFeedBodyLimit}) {
    SCOPED_TRACE(pad);
    ThreeSources feeds;
    std::string huge = R"({"version":"0.1.8","dmg":"d","pad":")" + std::string(pad, 'x') + "\"}";
    feeds.answer(0, 200, huge);
    feeds.answer(1, 404, "");
    feeds.answer(2, 200, huge);
    EXPECT_EQ(message_of(load_feed(feeds.sources(), {})), "Update feed is not valid JSON.");
  }
}

TEST(LoadFeed, ToolFailuresAreReported) {
  qev::testing::ScratchDir scratch;
  ThreeSources feeds;
  feeds.answer(0, 200, kValid);
  // Default Tools except for a curl path that does not exist, so starting the tool fails and the
  // OS error text is reported as is.
  qev::Tools missing;
  missing.curl = (scratch / "no-such-curl").string();
  EXPECT_EQ(message_of(load_feed(feeds.sources(), missing)),
            "No such file or directory (os error 2)");

  // The arguments reach curl exactly, and a tool killed by a signal is a failure.
  qev::Tools recording;
  recording.curl = (scratch / "curl").string();
  // The script appends each argument followed by | and then a line end, then kills itself with
  // SIGKILL. Each call therefore fails and leaves exactly one line.
  qev::testing::write_script(
      recording.curl, "printf '%s|' \"$@\" >> " +
                          qev::testing::shell_quote((scratch / "args").string()) + "\necho >> " +
                          qev::testing::shell_quote((scratch / "args").string()) + "\nkill -9 $$");
  FeedSources sources{{"u1", "u2", "u3"}};
  EXPECT_EQ(message_of(load_feed(sources, recording)), "Could not reach the update feed.");
  // -f turns HTTP errors into failures, -sS hides progress but keeps errors, -L follows redirects,
  // --max-time 8 bounds each attempt, and -- ends option parsing so a URL is never taken as an
  // option.
  EXPECT_EQ(qev::testing::read_file(scratch / "args"),
            "-fsSL|--max-time|8|--|u1|\n-fsSL|--max-time|8|--|u2|\n-fsSL|--max-time|8|--|u3|\n");
}

TEST(FeedSources, TheStandardSourcesAreTheDeskHostThenTheTwoPublishedFeeds) {
  auto sources = FeedSources::standard();
  // The first source is a fixed local port; the other two are built from the build host constants.
  EXPECT_EQ(sources.urls[0], "http://127.0.0.1:7480/api/update/feed");
  EXPECT_EQ(sources.urls[1],
            std::string("https://") + qev::build::kFeedInviteHost + "/latest.json");
  EXPECT_EQ(sources.urls[2],
            std::string("https://") + qev::build::kFeedBucketHost + "/latest.json");
}

}  // namespace
