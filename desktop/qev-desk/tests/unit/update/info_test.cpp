/*
 * Tests what `app_info` and the feed-status calls report about the running application and its
 * update feed. `app_info` takes the install path and bundled flag from the executable path. It
 * falls back to the `/Applications/KELVO Desk.app` path when no `.app` is found or no executable
 * is known. `feed_status_sync` reads a feed published into an `UpdateWorld` and compares it with
 * `kRunningVersion`. An unreadable feed and the fallback status both come back as ordinary
 * statuses with error text, and both JSON forms are checked byte for byte in fixed key order.
 */
#include "update/info.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "update_world.hpp"

namespace {

using namespace qev::testing;
using namespace qev::update;

// The `autoUpdateNote` text that both the app-info JSON and the feed-status JSON are expected to
// carry verbatim.
constexpr char kNote[] =
    "No signed auto-update sparkle feed. Update Now downloads the notarized DMG from the invite "
    "page, then Relaunch. Automatic Updates only run while KELVO Desk is open.";

// Unix seconds from the system clock; a status is read between two calls so its `checked_at_unix`
// must fall inside that window.
std::uint64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Only the executable varies between tests; the identifier is always `kIdentifier`, and
// `std::nullopt` stands for an executable that could not be found.
InstallContext running_from(std::optional<std::string> executable) {
  InstallContext context;
  context.identifier = kIdentifier;
  context.executable = std::move(executable);
  return context;
}

TEST(AppInfo, DescribesTheRunningApplication) {
  EXPECT_EQ(
      app_info_json(app_info(running_from("/Applications/KELVO Desk.app/Contents/MacOS/qev-desk"))),
      R"({"version":")" + kRunningVersion +
          R"(","identifier":"show.varnel.kelvo-desk","installPath":"/Applications/KELVO Desk.app","bundled":true,"autoUpdate":false,"autoUpdateNote":")" +
          kNote + "\"}");
  // A build-tree executable has no enclosing `.app`, so the default install path is reported and
  // `bundled` is false.
  auto outside = app_info(running_from("/work/build/desktop/qev-desk/qev-desk"));
  EXPECT_EQ(outside.install_path, "/Applications/KELVO Desk.app");
  EXPECT_FALSE(outside.bundled);
  // The `\xff` byte is invalid UTF-8 and is expected back as U+FFFD, while everything from
  // `/Contents/MacOS/qev-desk` on is cut to leave the `.app` path.
  auto copy = app_info(running_from("/Users/p/Downloads/KELVO \xff.app/Contents/MacOS/qev-desk"));
  EXPECT_EQ(copy.install_path, "/Users/p/Downloads/KELVO \uFFFD.app");
  EXPECT_TRUE(copy.bundled);
  EXPECT_EQ(app_info(running_from(std::nullopt)).install_path, "/Applications/KELVO Desk.app");
}

struct StatusCase {
  std::string name;
  std::string feed;
  std::string feed_version;
  bool newer;
  std::string product;
};

TEST(FeedStatus, ReportsTheFeedAgainstTheRunningVersion) {
  // Each case is a feed body, then the expected version, newer flag and product. A blank or
  // missing name falls back to "KELVO Desk", and a name is trimmed. `feedVersion` is read like
  // `version`, and a version is not trimmed, so " 0.2 " gives a product with two spaces.
  const std::vector<StatusCase> cases = {
      {"blank name", R"({"version":"0.1.8","dmg":"https://h/a.dmg","name":"  "})", "0.1.8", true,
       "KELVO Desk 0.1.8"},
      {"no name", R"({"version":"0.1.8","dmg":"https://h/a.dmg"})", "0.1.8", true,
       "KELVO Desk 0.1.8"},
      {"a product name", R"({"version":"0.1.8","dmg":"https://h/a.dmg","name":" Varnel Desk\n"})",
       "0.1.8", true, "Varnel Desk 0.1.8"},
      {"the running version",
       R"({"feedVersion":")" + kRunningVersion + R"(","dmg":"https://h/a.dmg"})", kRunningVersion,
       false, "KELVO Desk " + kRunningVersion},
      {"a version kept as read", R"({"version":" 0.2 ","dmg":"https://h/a.dmg"})", " 0.2 ", true,
       "KELVO Desk  0.2 "},
  };
  for (const auto& c : cases) {
    // A fresh world per case keeps one case's feed from being read by the next.
    UpdateWorld world;
    world.publish_feed(c.feed);
    auto before = now_seconds();
    auto status = feed_status_sync(world.context());
    EXPECT_EQ(status.installed_version, kRunningVersion) << c.name;
    EXPECT_EQ(status.feed_version, c.feed_version) << c.name;
    EXPECT_EQ(status.dmg, "https://h/a.dmg") << c.name;
    EXPECT_EQ(status.newer, c.newer) << c.name;
    EXPECT_EQ(status.product, c.product) << c.name;
    EXPECT_EQ(status.error, std::nullopt) << c.name;
    EXPECT_EQ(status.install_path, world.installed().string()) << c.name;
    EXPECT_GE(status.checked_at_unix, before) << c.name;
    EXPECT_LE(status.checked_at_unix, now_seconds()) << c.name;
  }
}

TEST(FeedStatus, AnUnreadableFeedIsReportedNotRejected) {
  // No feed is published here, so the read fails; the call still returns a full status rather than
  // throwing.
  UpdateWorld world;
  auto context = world.context();
  auto status = feed_status_sync(context);
  EXPECT_EQ(status.error, "Could not reach the update feed.");
  // After a failed read, `feedVersion` and `dmg` are empty, `newer` is false and `error` is the
  // last key.
  EXPECT_EQ(feed_status_json(status),
            R"({"installedVersion":")" + kRunningVersion +
                R"(","feedVersion":"","dmg":"","newer":false,"checkedAtUnix":)" +
                std::to_string(status.checked_at_unix) + R"(,"installPath":")" +
                world.installed().string() + R"(","product":"KELVO Desk )" + kRunningVersion +
                R"(","autoUpdateNote":")" + kNote +
                R"(","error":"Could not reach the update feed."})");
}

TEST(FeedStatus, TheFallbackSaysTheCheckFailed) {
  // The fallback is built from the context alone; `/build/qev-desk` is not inside an `.app`, hence
  // the default install path.
  auto status = fallback_feed_status(running_from("/build/qev-desk"));
  EXPECT_EQ(status.error, "Could not check for updates.");
  EXPECT_EQ(status.product, "KELVO Desk " + kRunningVersion);
  EXPECT_EQ(status.install_path, "/Applications/KELVO Desk.app");
  EXPECT_FALSE(status.newer);
  EXPECT_EQ(status.feed_version, "");
  EXPECT_EQ(status.dmg, "");
  EXPECT_NEAR(static_cast<double>(status.checked_at_unix), static_cast<double>(now_seconds()), 2.0);
  // Checks key order around the timestamp without depending on its exact value.
  EXPECT_NE(feed_status_json(status).find(R"("newer":false,"checkedAtUnix":)"), std::string::npos);
}

}  // namespace
