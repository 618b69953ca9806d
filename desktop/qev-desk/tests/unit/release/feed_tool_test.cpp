// tools/make_feed: what it writes is what the updater reads, and what it
// refuses never reaches a feed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

#include "core/process.hpp"
#include "scratch.hpp"
#include "update/feed_reader.hpp"
#include "update/feed_update.hpp"
#include "update/version.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qev;
using qev::testing::read_file;
using qev::testing::ScratchDir;
using qev::testing::write_file;

proc::Output make_feed(const std::string& version, const std::string& url, const fs::path& out) {
  auto run = proc::run_capture({QEV_MAKE_FEED, {version, url, out.string()}});
  if (!run.ok()) {
    ADD_FAILURE() << "make_feed did not start";
    return {};
  }
  return std::move(run).value();
}

TEST(FeedTool, WritesTheDocumentTheFeedReaderAccepts) {
  struct Case {
    std::string version, url;
  };
  const Case cases[] = {
      {"0.1.8", "https://downloads.example.invalid/kelvo/KELVO-Desk_0.1.8_aarch64.dmg"},
      {"0.1.10", "https://cdn.example.invalid/KELVO-Desk_0.1.10_aarch64.dmg"},
      {"1", "http://127.0.0.1:7480/KELVO-Desk_1_aarch64.dmg"},
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    fs::path out = scratch / "latest.json";
    proc::Output run = make_feed(c.version, c.url, out);
    ASSERT_TRUE(run.status.success()) << c.version << ": " << run.err;
    std::string text = read_file(out);
    EXPECT_EQ(text, R"({"version":")" + c.version + R"(","dmg":")" + c.url +
                        R"(","name":"KELVO Desk"})" + "\n");
    auto feed = update::read_feed(text);
    ASSERT_TRUE(feed.has_value()) << text;
    EXPECT_EQ(feed->version, c.version);
    EXPECT_EQ(feed->dmg, c.url);
    EXPECT_EQ(feed->name, "KELVO Desk");
    EXPECT_EQ(update::download_refusal(*feed), std::nullopt);
    EXPECT_TRUE(update::version_newer(feed->version, "0.1.7")) << c.version;
    EXPECT_EQ(fs::path(update::download_path("/tmp", feed->version)).filename().string(),
              fs::path(c.url).filename().string());
  }
}

TEST(FeedTool, RefusesWhatTheUpdaterWouldRefuseAndLeavesTheOldFeed) {
  const std::string good_url = "https://cdn.example.invalid/KELVO-Desk_0.1.8_aarch64.dmg";
  struct Case {
    std::string version, url, message;
    bool updater_refuses;  // the updater itself would refuse this feed
  };
  const Case cases[] = {
      {"0.1/8", "https://cdn.example.invalid/KELVO-Desk_0.1/8_aarch64.dmg",
       "Update feed version is not usable as a file name.", true},
      {"../0.1.8", good_url, "Update feed version is not usable as a file name.", true},
      {"  ", good_url, "Update feed version is not usable as a file name.", true},
      {"0.1.8", "ftp://cdn.example.invalid/KELVO-Desk_0.1.8_aarch64.dmg",
       "Update feed dmg is not an http:// or https:// address.", true},
      {"0.1.8", "file:///Users/Shared/KELVO-Desk_0.1.8_aarch64.dmg",
       "Update feed dmg is not an http:// or https:// address.", true},
      {"0.1.8", "KELVO-Desk_0.1.8_aarch64.dmg",
       "Update feed dmg is not an http:// or https:// address.", true},
      {"0.1.8 ", good_url, "is not a release version", false},
      {"v0.1.8", good_url, "is not a release version", false},
      {"0.1.8-beta.2", good_url, "is not a release version", false},
      {"99999999999", "https://cdn.example.invalid/KELVO-Desk_99999999999_aarch64.dmg",
       "has no number the updater can compare", false},
      {"0.1.8", "http://downloads.example.invalid/KELVO-Desk_0.1.8_aarch64.dmg",
       "must be https (plain http only to this machine)", false},
      {"0.1.8", "https://cdn.example.invalid/KELVO-Desk_0.1.9_aarch64.dmg",
       "must end in /KELVO-Desk_0.1.8_aarch64.dmg", false},
      {"0.1.8", "https://cdn.example.invalid/KELVO-Desk_0.1.8_aarch64.dmg?x=1",
       "must end in /KELVO-Desk_0.1.8_aarch64.dmg", false},
      {"0.1.8", "https://publisher:secret@cdn.example.invalid/KELVO-Desk_0.1.8_aarch64.dmg",
       "carries credentials", false},
      {"0.1.8", "https://cdn example/KELVO-Desk_0.1.8_aarch64.dmg", "is not a URL", false},
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    fs::path out = scratch / "latest.json";
    const std::string published = R"({"version":"0.1.7","dmg":"https://x/y.dmg"})";
    write_file(out, published);
    proc::Output run = make_feed(c.version, c.url, out);
    EXPECT_EQ(run.status.code, 1) << c.version << " " << c.url;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(read_file(out), published) << c.version << " " << c.url;
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1)
        << "a partial file was left beside the feed";
    EXPECT_EQ(update::download_refusal({c.version, c.url, ""}).has_value(), c.updater_refuses)
        << c.version << " " << c.url;
  }
}

TEST(FeedTool, WrongUsageWritesNothing) {
  ScratchDir scratch;
  auto run = proc::run_capture({QEV_MAKE_FEED, {"0.1.8", (scratch / "latest.json").string()}});
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run.value().status.code, 2);
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

}  // namespace
