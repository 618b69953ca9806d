// The release path end to end with the Mac stand-ins: the assembled package,
// signed with the team's Developer ID and notarized, goes into a disk image
// made by release/make_dmg.sh, a feed written by tools/make_feed names it, and
// the update job of an installed earlier release replaces itself with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <variant>

#include "core/process.hpp"
#include "scratch.hpp"
#include "update_world.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qev;
using namespace qev::testing;

const fs::path kPackaged = QEV_MAC_APP;

// Every entry below `root` but what signing and stapling add (the stand-in
// signature's folder and the ticket): its kind, its executable bit and, for a
// link, its target. File contents are compared apart.
std::map<std::string, std::string> listing(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string relative = fs::relative(it->path(), root).string();
    if (relative == "Contents/_CodeSignature") {
      it.disable_recursion_pending();
      continue;
    }
    if (relative == "Contents/CodeResources") continue;
    const fs::file_status status = it->symlink_status();
    bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
    entries[relative] = fs::is_symlink(status)     ? "link " + fs::read_symlink(it->path()).string()
                        : fs::is_directory(status) ? "dir"
                                                   : (executable ? "file x" : "file -");
  }
  return entries;
}

bool same_bytes(const fs::path& a, const fs::path& b) {
  std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
  std::string left_chunk(1 << 20, '\0'), right_chunk(1 << 20, '\0');
  while (left && right) {
    left.read(left_chunk.data(), static_cast<std::streamsize>(left_chunk.size()));
    right.read(right_chunk.data(), static_cast<std::streamsize>(right_chunk.size()));
    if (left.gcount() != right.gcount() ||
        left_chunk.compare(0, left.gcount(), right_chunk, 0, right.gcount()) != 0)
      return false;
  }
  return left.eof() && right.eof();
}

void copy_package(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// The installed copy plays the release before this one.
void set_short_version(const fs::path& plist, const std::string& version) {
  std::string text = read_file(plist);
  std::size_t key = text.find("<key>CFBundleShortVersionString</key>");
  ASSERT_NE(key, std::string::npos);
  std::size_t begin = text.find("<string>", key) + 8;
  text.replace(begin, text.find("</string>", begin) - begin, version);
  write_file(plist, text);
}

proc::Output run(const proc::Command& command) {
  auto result = proc::run_capture(command);
  if (!result.ok()) {
    ADD_FAILURE() << command.program << " did not start";
    return {};
  }
  return std::move(result).value();
}

TEST(ReleaseImage, TheUpdateJobInstallsThePackagedTreeFromTheImage) {
  ASSERT_TRUE(fs::is_directory(kPackaged)) << kPackaged;
  UpdateWorld world;
  fs::remove_all(world.installed());
  copy_package(kPackaged, world.installed());
  set_short_version(world.installed() / "Contents/Info.plist", "0.1.6");
  release_sign(world.installed(), kTeam);

  fs::path release_app = world.scratch() / "release/KELVO Desk.app";
  copy_package(kPackaged, release_app);
  release_sign(release_app, kTeam);
  fs::path published = world.scratch() / "published";
  proc::Output made = run(
      {"/bin/bash",
       {std::string(QEV_RELEASE_DIR) + "/make_dmg.sh", release_app.string(), published.string()},
       std::nullopt,
       {{"QEV_TOOL_HDIUTIL", standin("hdiutil")},
        {"QEV_TOOL_CODESIGN", standin("codesign")},
        {"QEV_TOOL_DEFAULTS", standin("defaults")},
        {"QEV_TOOL_DITTO", standin("ditto")}}});
  ASSERT_TRUE(made.status.success()) << made.err;
  fs::path image = published / ("KELVO-Desk_" + kRunningVersion + "_aarch64.dmg");
  ASSERT_TRUE(fs::is_regular_file(image));
  EXPECT_NE(made.err.find("the image is not signed"), std::string::npos) << made.err;
  proc::Output digest = run({"shasum", {"-a", "256", image.string()}});
  EXPECT_EQ(made.out, image.string() + "\nSHA-256 " + digest.out.substr(0, 64) + "\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(published), fs::directory_iterator()), 1);

  const std::string path = "/" + image.filename().string();
  world.server().route(path, {200, read_file(image)});
  fs::path feed = published / "latest.json";
  proc::Output fed =
      run({QEV_MAKE_FEED, {kRunningVersion, world.server().url(path), feed.string()}});
  ASSERT_TRUE(fed.status.success()) << fed.err;
  world.publish_feed(read_file(feed));

  update::UpdateContext context = world.context();
  context.running_version = "0.1.6";
  RecordedJob job = run_recorded(context);
  ASSERT_TRUE(job.status.success) << job.status.error.value_or("") << "\n" << job.status.log;
  EXPECT_EQ(job.status.log, "Checking the update feed…\nDownloading KELVO Desk " + kRunningVersion +
                                "…\nOpening the disk image…\n"
                                "Checking bundle id…\nInstalling over Applications…\n"
                                "Installed. Relaunch to run the new build.\n");
  EXPECT_EQ(world.attached_images(), 0);
  EXPECT_FALSE(world.download_left(kRunningVersion));

  auto installed = listing(world.installed());
  ASSERT_EQ(installed, listing(kPackaged));
  for (const auto& [relative, kind] : installed) {
    if (!kind.starts_with("file")) continue;
    EXPECT_TRUE(same_bytes(world.installed() / relative, kPackaged / relative)) << relative;
  }
  proc::Output verified =
      run({standin("codesign"), {"--verify", "--deep", "--strict", world.installed().string()}});
  EXPECT_TRUE(verified.status.success()) << verified.err;
}

}  // namespace
