#include "update/feed_update.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "core/process.hpp"
#include "support/process_checks.hpp"
#include "update/attached_image.hpp"
#include "update_world.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace qev::testing;
using Pushes = std::vector<std::tuple<std::string, int, std::string>>;

// The push each run begins with, as phase, progress percentage and log line, in that tuple order.
const std::tuple<std::string, int, std::string> kChecking{"starting", 4,
                                                          "Checking the update feed…"};

// Uses the error_code overloads so that a folder the job never created counts as a pass rather
// than throwing.
bool folder_is_empty_or_missing(const fs::path& folder) {
  std::error_code ignored;
  return !fs::exists(folder, ignored) || fs::is_empty(folder, ignored);
}

// The image is routed and large enough to be accepted, but it must never be fetched when the
// feed's version equals the running one.
TEST(FeedUpdate, NoNewerBuildEndsWellWithoutDownloading) {
  UpdateWorld world;
  const std::string image = "/KELVO-Desk_" + kRunningVersion + "_aarch64.dmg";
  world.server().route(image, {200, std::string(2'000'000, 'x')});
  world.publish_feed(UpdateWorld::feed_json(kRunningVersion, world.server().url(image)));
  auto job = run_recorded(world.context());
  EXPECT_EQ(job.pushes, (Pushes{kChecking, {"done", 100, "Already on " + kRunningVersion + "."}}));
  EXPECT_FALSE(job.status.running);
  EXPECT_TRUE(job.status.done);
  EXPECT_TRUE(job.status.success);
  EXPECT_EQ(job.status.phase, "done");
  EXPECT_EQ(job.status.progress, 100);
  EXPECT_EQ(job.status.log, "Checking the update feed…\nAlready on " + kRunningVersion + ".\n");
  EXPECT_EQ(world.server().hits(image), 0);
  EXPECT_TRUE(folder_is_empty_or_missing(world.temp()));
}

TEST(FeedUpdate, AFeedFailureEndsTheJobWithItsMessage) {
  UpdateWorld world;
  // An empty object fails the feed step. The job stops on the checking push with progress 4 and
  // phase failed.
  world.publish_feed("{}");
  auto job = run_recorded(world.context());
  EXPECT_EQ(job.pushes, Pushes{kChecking});
  EXPECT_EQ(job.status.error, "Could not reach the update feed.");
  EXPECT_EQ(job.status.progress, 4);
  EXPECT_EQ(job.status.phase, "failed");
}

TEST(FeedUpdate, AnUpdateInstallsTheNewBuildAndCleansUp) {
  UpdateWorld world;
  world.publish_build("0.1.8");
  auto job = run_recorded(world.context());
  // Progress climbs 4, 12, 62, 74, 86, 100 through check, fetch, verify twice, install and done.
  // Each push text is also appended to the log with a line end.
  EXPECT_EQ(job.pushes, (Pushes{kChecking,
                                {"fetch", 12, "Downloading KELVO Desk 0.1.8…"},
                                {"verify", 62, "Opening the disk image…"},
                                {"verify", 74, "Checking bundle id…"},
                                {"install", 86, "Installing over Applications…"},
                                {"done", 100, "Installed. Relaunch to run the new build."}}));
  EXPECT_TRUE(job.status.success);
  EXPECT_EQ(job.status.error, std::nullopt);
  EXPECT_EQ(job.status.progress, 100);
  EXPECT_EQ(job.status.log,
            "Checking the update feed…\nDownloading KELVO Desk 0.1.8…\nOpening the disk image…\n"
            "Checking bundle id…\nInstalling over Applications…\n"
            "Installed. Relaunch to run the new build.\n");
  EXPECT_EQ(world.installed_build(), "0.1.8");
  EXPECT_FALSE(world.download_left("0.1.8"));
  EXPECT_EQ(world.attached_images(), 0);
  EXPECT_EQ(world.server().hits("/KELVO-Desk_0.1.8_aarch64.dmg"), 1);
}

// The bound is inclusive: 999,999 bytes is refused before the image is opened, while 1,000,000
// gets past the size check.
TEST(FeedUpdate, TheImageMustHoldAtLeastAMillionBytes) {
  struct Case {
    std::size_t size;
    std::string error;
  };
  // A million bytes of junk passes the size check and reaches hdiutil, which refuses it.
  for (const Case& c : {Case{999'999, "Downloaded file is too small to be the app."},
                        Case{1'000'000, "Could not open the downloaded disk image."}}) {
    UpdateWorld world;
    world.server().route("/image.dmg", {200, std::string(c.size, 'j')});
    world.publish_feed(UpdateWorld::feed_json("0.1.8", world.server().url("/image.dmg")));
    auto job = run_recorded(world.context());
    EXPECT_EQ(job.status.error, c.error) << c.size;
    EXPECT_FALSE(world.download_left("0.1.8")) << "no download stays after a failure";
    // The running build stays installed after either failure.
    EXPECT_EQ(world.installed_build(), kRunningVersion);
  }
}

TEST(FeedUpdate, ADownloadFailureLeavesProgressAt12AndTheLogWithoutTheMessage) {
  UpdateWorld world;
  world.publish_feed(UpdateWorld::feed_json("0.1.8", world.server().url("/missing.dmg")));
  auto job = run_recorded(world.context());
  EXPECT_EQ(job.status.error, "Could not download the update.");
  EXPECT_EQ(job.status.progress, 12);
  EXPECT_EQ(job.status.phase, "failed");
  // The failure text goes to status.error only; the log keeps just the pushed steps.
  EXPECT_EQ(job.status.log, "Checking the update feed…\nDownloading KELVO Desk 0.1.8…\n");
  // A 404 is no transient error: curl does not retry it.
  EXPECT_EQ(world.server().hits("/missing.dmg"), 1);
}

// A download over the limit is refused whether or not its size is announced:
// real curl refuses an announced size; a download that only grows past it
// (here a curl that streams without end) is stopped. Nothing stays behind.
TEST(FeedUpdate, ADownloadOverTheLimitIsRefusedAndRemoved) {
  for (bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "announced size" : "growing download");
    UpdateWorld world;
    world.server().route("/image.dmg", {200, std::string(3'000'000, 'b')});
    world.publish_feed(UpdateWorld::feed_json("0.1.8", world.server().url("/image.dmg")));
    auto context = world.context();
    // The limit is half of the 3,000,000 served bytes, so both the announced download and the
    // streamed one exceed it.
    context.download_limit = 1'500'000;
    fs::path pid_file = world.scratch() / "curl.pid";
    if (!announced) {
      std::string curl = (world.tools_folder() / "streaming-curl").string();
      // Passes any call without -o to the system curl. Otherwise it records its pid, skips to the
      // output path and writes 64 KiB of zeros every 10 ms forever, so only the job's limit can
      // end it.
      write_script(curl,
                   "case \" $* \" in *' -o '*) ;; *) exec /usr/bin/curl \"$@\" ;; esac\n"
                   "echo $$ > '" +
                       pid_file.string() +
                       "'\n"
                       "while [ \"$1\" != -o ]; do shift; done\n"
                       "while :; do head -c 65536 /dev/zero; sleep 0.01; done > \"$2\"");
      context.install.tools.curl = curl;
    }
    auto job = run_recorded(context);
    EXPECT_EQ(job.status.error, "Downloaded file is too large to be the app.");
    EXPECT_FALSE(world.download_left("0.1.8"));
    if (!announced) {
      // The endless writer must have been stopped, not left running after the job gave up.
      EXPECT_FALSE(qev::testing::running(std::stoi(read_file(pid_file))));
    }
  }
}

// Downloads of earlier jobs the application did not live to finish are
// replaced, never added to; other files stay.
TEST(FeedUpdate, AJobRemovesEarlierDownloadsOfItsOwn) {
  UpdateWorld world;
  // The two images match the job's name pattern, a prefix followed by _aarch64.dmg. The notes file
  // and other.dmg do not match, so they must survive.
  for (const char* name : {"KELVO-Desk_0.1.5_aarch64.dmg", "KELVO-Desk_0.1.6_aarch64.dmg",
                           "KELVO-Desk_notes.txt", "other.dmg"})
    write_file(world.temp() / name, "left over");
  world.publish_feed(UpdateWorld::feed_json("0.1.8", world.server().url("/missing.dmg")));
  auto job = run_recorded(world.context());
  EXPECT_EQ(job.status.error, "Could not download the update.");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(world.temp()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  // Only the two unrelated files remain; the failed download left nothing of its own.
  EXPECT_EQ(left, (std::vector<std::string>{"KELVO-Desk_notes.txt", "other.dmg"}));
}

// Everything under `folder`, relative to it, sorted; links are not followed.
std::vector<std::string> tree(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    entries.push_back(fs::relative(entry.path(), folder).string());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Links planted in the temporary folder, at the download's old path or under
// the names of earlier jobs' leftovers, dangling or not: the download goes
// into the job's own folder only, every link is removed without being
// followed, and what they point at is left as it was.
TEST(FeedUpdate, PlantedLinksReceiveNothingAndAreRemovedWithoutBeingFollowed) {
  UpdateWorld world;
  world.publish_build("0.1.8");
  fs::path outside = world.scratch() / "outside";
  fs::create_directories(outside / "folder");
  write_file(outside / "kept.txt", "the user's file");
  write_file(outside / "folder/inner.txt", "the user's file");
  fs::create_directories(world.temp());
  // These links dangle. Writing through any of them would create a file outside the temporary
  // folder.
  for (const char* name :
       {"KELVO-Desk_0.1.8_aarch64.dmg", "KELVO-Desk_0.1.6_aarch64.dmg", "KELVO-Desk-update.AAAAAA"})
    fs::create_symlink(outside / (std::string("planted-") + name), world.temp() / name);
  // Links to a real file and to a real folder, placed under an older image name and an older
  // job-folder name.
  fs::create_symlink(outside / "kept.txt", world.temp() / "KELVO-Desk_0.1.5_aarch64.dmg");
  fs::create_symlink(outside / "folder", world.temp() / "KELVO-Desk-update.BBBBBB");
  // An earlier job's folder, with a link of its own inside.
  fs::path earlier = world.temp() / "KELVO-Desk-update.CCCCCC";
  write_file(earlier / "KELVO-Desk_0.1.7_aarch64.dmg", "partial");
  // A link inside an earlier job folder: removing that folder must unlink it without descending
  // into the user's folder.
  fs::create_symlink(outside / "folder", earlier / "link");

  auto job = run_recorded(world.context());
  EXPECT_TRUE(job.status.success) << job.status.error.value_or("");
  EXPECT_EQ(world.installed_build(), "0.1.8");
  // The outside tree must hold exactly what was put there, with no file created through a dangling
  // link.
  EXPECT_EQ(tree(outside), (std::vector<std::string>{"folder", "folder/inner.txt", "kept.txt"}));
  EXPECT_EQ(read_file(outside / "kept.txt"), "the user's file");
  EXPECT_EQ(read_file(outside / "folder/inner.txt"), "the user's file");
  // The temporary folder ends empty: every planted link, the earlier job folder and this job's own
  // folder are gone.
  EXPECT_EQ(tree(world.temp()), std::vector<std::string>{});
}

TEST(DownloadPlace, IsAPrivateFolderOfTheJobsOwnWithAnEmptyImage) {
  qev::testing::ScratchDir temp;
  // Two calls with the same version must still give distinct folders.
  auto first = (qev::update::make_download_place(temp.path().string(), "0.1.8")).value();
  auto second = (qev::update::make_download_place(temp.path().string(), "0.1.8")).value();
  EXPECT_NE(first.folder, second.folder);
  EXPECT_EQ(fs::path(first.folder).parent_path(), temp.path());
  EXPECT_EQ(first.image, qev::update::download_path(first.folder, "0.1.8"));
  struct stat folder {
  }, image{};
  // lstat rather than stat, so a link in either place shows up as a link and fails the type checks
  // below.
  ASSERT_EQ(::lstat(first.folder.c_str(), &folder), 0);
  ASSERT_EQ(::lstat(first.image.c_str(), &image), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  // The folder mode must be exactly 0700 with no special bits. The image may have any owner bits
  // but none for group or others.
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_TRUE(S_ISREG(image.st_mode));
  EXPECT_EQ(image.st_mode & 0077, 0u);
  EXPECT_EQ(image.st_size, 0);

  // The parent is not created here: a missing one fails with the ENOENT text.
  auto missing = qev::update::make_download_place((temp / "missing").string(), "0.1.8");
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

TEST(FeedUpdate, ThePackageIsFoundWhateverTheListingOrder) {
  // tmpfs lists a folder in creation order, so the test can choose the order
  // in which the attached volume lists its entries.
  const fs::path tmpfs = "/dev/shm";
  std::error_code error;
  if (!fs::is_directory(tmpfs, error) || ::access(tmpfs.c_str(), W_OK) != 0)
    GTEST_SKIP() << "needs a writable tmpfs at /dev/shm to choose the listing order";
  // a.app.txt contains .app without ending in it, so it must not be taken for the package. Each
  // name is written before or after the package to set the listing order.
  for (const std::string text_file : {"ReadMe.txt", "a.app.txt"}) {
    for (bool text_first : {true, false}) {
      UpdateWorld world(tmpfs);
      fs::path volume = world.new_volume("KELVO Desk");
      if (text_first) write_file(volume / text_file, "text");
      make_package(volume / "KELVO Desk.app", kIdentifier, "0.1.8", 1'000'000);
      release_sign(volume / "KELVO Desk.app", kTeam);
      if (!text_first) write_file(volume / text_file, "text");
      world.publish_feed(UpdateWorld::feed_json("0.1.8", world.serve_image(volume, "0.1.8")));
      // defaults first gets <volume>/KELVO Desk.app/Contents/Info.plist (then the
      // staged copy's): note the volume's listing.
      auto context = world.context();
      fs::path listing = world.scratch() / "listing";
      context.install.tools.defaults = (world.tools_folder() / "listing-defaults").string();
      write_script(context.install.tools.defaults,
                   "[ -e " + shell_quote(listing.string()) +
                       " ] || ls -U \"${2%/KELVO Desk.app/Contents/Info.plist}\" > " +
                       shell_quote(listing.string()) + "\nexec " +
                       shell_quote(standin("defaults")) + " \"$@\"");
      auto job = run_recorded(context);
      EXPECT_TRUE(job.status.success) << text_file << ": " << job.status.error.value_or("");
      EXPECT_EQ(world.installed_build(), "0.1.8") << text_file;
      // Checks that the listing the job saw really had the chosen order, so both orders were
      // exercised.
      std::string expected =
          text_first ? text_file + "\nKELVO Desk.app\n" : "KELVO Desk.app\n" + text_file + "\n";
      EXPECT_EQ(read_file(listing), expected) << "the volume was not listed in the chosen order";
    }
  }
}

TEST(FeedUpdate, ChecksOnTheImageRefuseAndDetach) {
  const std::string not_ours =
      "That app is not signed with the Developer ID of team QEVTEAM001. Refusing to replace KELVO "
      "Desk.";
  struct Case {
    std::string name;
    std::string package_name;
    std::string identifier;
    std::string identity;  // empty: leave unsigned
    bool stapled;
    std::string error;
  };
  // Each row breaks one check. The rows cover an upper-case extension, a different identifier, and
  // one that only shares a prefix, since identifiers must match exactly. They also cover a missing
  // signature, the wrong team, a development certificate, an ad hoc signature and a missing
  // notarization staple.
  const std::vector<Case> cases = {
      {"only an upper-case .APP", "KELVO Desk.APP", kIdentifier, developer_id(kTeam), true,
       "No KELVO Desk.app inside the disk image."},
      {"another identifier", "KELVO Desk.app", "com.example.other", developer_id(kTeam), true,
       "That app is com.example.other, not show.varnel.kelvo-desk. Refusing to replace KELVO "
       "Desk."},
      {"a look-alike identifier", "KELVO Desk.app", "show.varnel.kelvo-desk.helper",
       developer_id(kTeam), true,
       "That app is show.varnel.kelvo-desk.helper, not show.varnel.kelvo-desk. Refusing to "
       "replace KELVO Desk."},
      {"unsigned", "KELVO Desk.app", kIdentifier, "", false,
       "The chosen app’s code signature is not valid. Refusing to replace KELVO Desk."},
      {"another team's Developer ID", "KELVO Desk.app", kIdentifier, developer_id("OTHERTEAM9"),
       true, not_ours},
      {"the team's development certificate", "KELVO Desk.app", kIdentifier,
       apple_development(kTeam), false, not_ours},
      {"signed ad hoc", "KELVO Desk.app", kIdentifier, "-", false, not_ours},
      {"the team's Developer ID, not notarized", "KELVO Desk.app", kIdentifier, developer_id(kTeam),
       false, "That app is not notarized by Apple. Refusing to replace KELVO Desk."},
  };
  for (const auto& c : cases) {
    UpdateWorld world;
    fs::path volume = world.new_volume("KELVO Desk");
    make_package(volume / c.package_name, c.identifier, "0.1.8", 1'000'000);
    // An empty identity skips signing, and stapled decides whether staple_package runs.
    if (!c.identity.empty()) sign_package(volume / c.package_name, c.identity);
    if (c.stapled) staple_package(volume / c.package_name);
    world.publish_feed(UpdateWorld::feed_json("0.1.8", world.serve_image(volume, "0.1.8")));
    auto job = run_recorded(world.context());
    EXPECT_EQ(job.status.error, c.error) << c.name;
    EXPECT_EQ(world.attached_images(), 0) << c.name << ": the image stays attached";
    EXPECT_EQ(world.installed_build(), kRunningVersion) << c.name << ": something was copied";
  }
}

TEST(FeedUpdate, APackageChangedAfterSigningIsRefused) {
  UpdateWorld world;
  fs::path volume = world.new_volume("KELVO Desk");
  make_package(volume / "KELVO Desk.app", kIdentifier, "0.1.8", 1'000'000);
  release_sign(volume / "KELVO Desk.app", kTeam);
  // Adding a file after release_sign breaks the sealed code signature, so the signature check
  // fails even though the team and identifier are right.
  write_file(volume / "KELVO Desk.app/Contents/MacOS/helper", "injected");
  world.publish_feed(UpdateWorld::feed_json("0.1.8", world.serve_image(volume, "0.1.8")));
  auto job = run_recorded(world.context());
  EXPECT_EQ(job.status.error,
            "The chosen app’s code signature is not valid. Refusing to replace KELVO Desk.");
  EXPECT_EQ(world.attached_images(), 0);
  // The injected file must not reach the installed app.
  EXPECT_FALSE(fs::exists(world.installed() / "Contents/MacOS/helper"));
}

TEST(FeedUpdate, ARunningPackageWithoutATeamAcceptsNoUpdate) {
  UpdateWorld world;
  // An ad hoc signature carries no team identifier, so there is no team to compare the new app
  // against.
  sign_package(world.installed(), "-");
  world.publish_build("0.1.8");
  auto job = run_recorded(world.context());
  EXPECT_EQ(job.status.error,
            "This copy of KELVO Desk carries no team signature to check the new app against. "
            "Refusing to replace KELVO Desk.");
  EXPECT_EQ(world.installed_build(), kRunningVersion);
  EXPECT_EQ(world.attached_images(), 0);
}

// Whether a bind mount can be made read-only here (root in a mount namespace).
bool can_mount_read_only(const fs::path& folder) {
  // unshare -m gives a private mount namespace. The folder is bound onto itself and remounted
  // read-only, and touch must then fail, which proves the read-only mount works here.
  auto run = qev::proc::run_capture(
      {"/usr/bin/unshare",
       {"-m", "/bin/sh", "-c",
        "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && ! touch \"$1/probe\"",
        "-", folder.string()}});
  return run.ok() && run.value().status.success();
}

TEST(FeedUpdate, ARunningPackageOnAReadOnlyVolumeIsNotReplaced) {
  UpdateWorld world;
  world.publish_build("0.1.8");
  auto context = world.context();
  fs::path applications = world.installed().parent_path();
  if (geteuid() == 0) {
    // Root writes through permissions: run ditto where the folder is a read-only mount.
    if (!can_mount_read_only(applications))
      GTEST_SKIP() << "no mount namespace for a read-only volume";
    context.install.tools.ditto = (world.tools_folder() / "ditto").string();
    write_script(context.install.tools.ditto,
                 "exec /usr/bin/unshare -m /bin/sh -c 'mount --bind \"$1\" \"$1\" && mount -o "
                 "remount,bind,ro \"$1\" && shift && exec \"$@\"' - " +
                     shell_quote(applications.string()) + " " + shell_quote(standin("ditto")) +
                     " \"$@\"");
  } else {
    // For a non-root user, removing write permission is enough to make the copy fail.
    qev::testing::run_shell("chmod -R a-w " + shell_quote(applications.string()));
  }
  auto job = run_recorded(context);
  EXPECT_EQ(job.status.error, "Could not copy the new app onto the installed one.");
  // Progress stays at 86, the install step's value.
  EXPECT_EQ(job.status.progress, 86);
  EXPECT_EQ(world.installed_build(), kRunningVersion);
  EXPECT_EQ(world.attached_images(), 0);
}

TEST(FeedUpdate, HostileVersionsNeverNameAPathOutsideTheTemporaryFolder) {
  // Each version holds a slash, a double dot, a space before dots, a raw NUL or an escape that
  // decodes to NUL.
  const std::vector<std::string> versions = {"0.1.8/../../../escape",    "0.2.0/x", "0.1.9..",
                                             std::string("0.1.8\0x", 7), "9 ..",    "1.0\\u0000"};
  for (const std::string& version : versions) {
    UpdateWorld world;
    world.server().route("/image.dmg", {200, std::string(1'000'000, 'j')});
    std::string body = R"({"dmg":")" + world.server().url("/image.dmg") + R"(","version":")";
    // A NUL byte is written as the JSON escape, so the document stays valid and the reader puts
    // the NUL into the version.
    for (char c : version) body += c == '\0' ? std::string("\\u0000") : std::string(1, c);
    world.publish_feed(body + "\"}");
    auto job = run_recorded(world.context());
    EXPECT_EQ(job.status.error, "Update feed version is not usable as a file name.") << version;
    EXPECT_EQ(job.pushes, Pushes{kChecking}) << version;
    EXPECT_EQ(world.server().hits("/image.dmg"), 0) << version;
    // The name check runs before any folder is made, so the temporary folder must not even exist.
    EXPECT_FALSE(fs::exists(world.temp())) << version;
    // Checks that the first version's escape name was not written into scratch.
    EXPECT_FALSE(fs::exists(world.scratch() / "escape_aarch64.dmg")) << version;
  }
}

// Every address names the loopback host, so that a check that lets one
// through sends curl nowhere else.
TEST(FeedUpdate, TheDmgReachesCurlOnlyAsAnHttpAddress) {
  for (const std::string dmg :
       {"-o/tmp/qev-owned", "--config=/etc/passwd", "file:///etc/passwd", "ftp://127.0.0.1/x.dmg",
        " http://127.0.0.1/x.dmg", "HTTP://127.0.0.1/x.dmg", "//127.0.0.1/x.dmg",
        "https:127.0.0.1/x.dmg"}) {
    UpdateWorld world;
    world.publish_feed(UpdateWorld::feed_json("0.1.8", dmg));
    auto job = run_recorded(world.context());
    EXPECT_EQ(job.status.error, "Update feed dmg is not an http:// or https:// address.") << dmg;
    EXPECT_EQ(job.pushes, Pushes{kChecking}) << dmg;
    EXPECT_FALSE(fs::exists(world.temp())) << dmg;
  }
}

TEST(FeedUpdate, BracketsAndBracesInTheDmgAreNotExpanded) {
  UpdateWorld world;
  // curl expands [] ranges and {} sets unless globbing is off, so the route uses the literal path.
  world.server().route("/a[1-3]{x,y}.dmg", {200, std::string(1'000'000, 'j')});
  world.publish_feed(UpdateWorld::feed_json("0.1.8", world.server().url("/a[1-3]{x,y}.dmg")));
  auto job = run_recorded(world.context());
  // The junk body passes the size check but fails to open, which shows the literal URL was
  // fetched.
  EXPECT_EQ(job.status.error, "Could not open the downloaded disk image.");
  // Only the feed and the literal image path were requested, with no expanded variants.
  EXPECT_EQ(world.server().paths(), (std::vector<std::string>{"/feed", "/a[1-3]{x,y}.dmg"}));
}

// An empty script writes no file, so the tool path names nothing and starting the tool fails.
struct FakeTool {
  std::string name;
  std::string script;
};

struct ToolCase {
  std::string name;
  FakeTool fake;
  std::string error;
};

TEST(FeedUpdate, HostileOrMissingToolsEndInTheirMessages) {
  // Missing tools report the OS error, prefixed with the tool name where the job adds one. A
  // failing tool reports the step's own message. Junk from defaults is trimmed and decoded lossily
  // before it is quoted.
  const std::vector<ToolCase> cases = {
      {"no hdiutil", {"hdiutil", ""}, "hdiutil attach: No such file or directory (os error 2)"},
      {"hdiutil fails", {"hdiutil", "exit 1"}, "Could not open the downloaded disk image."},
      {"hdiutil names no volume",
       {"hdiutil", "echo /dev/disk4s1 Apple_HFS"},
       "The disk image did not mount."},
      {"hdiutil names a missing volume",
       {"hdiutil", "echo '/dev/disk4s1\tApple_HFS\t/Volumes/Nowhere'"},
       "The disk image did not mount."},
      {"hdiutil names a volume that is a file",
       {"hdiutil", "[ \"$1\" = attach ] && printf '/dev/disk9s1 /Volumes/file\\n'; exit 0"},
       "Not a directory (os error 20)"},
      {"no defaults", {"defaults", ""}, "No such file or directory (os error 2)"},
      {"defaults fails",
       {"defaults", "echo oops >&2; exit 1"},
       "Could not read the chosen app’s identifier."},
      {"defaults prints junk",
       {"defaults", "printf ' \\r\\n\\377evil\\n\\t'"},
       "That app is \uFFFDevil, not show.varnel.kelvo-desk. Refusing to replace KELVO Desk."},
      {"no signature tool", {"codesign", ""}, "codesign: No such file or directory (os error 2)"},
      {"signature tool says no",
       {"codesign", "exit 1"},
       "The chosen app’s code signature is not valid. Refusing to replace KELVO Desk."},
      {"no ditto", {"ditto", ""}, "ditto: No such file or directory (os error 2)"},
      {"ditto killed",
       {"ditto", "kill -9 $$"},
       "Could not copy the new app onto the installed one."},
  };
  for (const auto& c : cases) {
    UpdateWorld world;
    world.publish_build("0.1.8");
    // A plain file where a mount point is expected, for the case whose fake hdiutil names it.
    write_file(world.standin_root() / "Volumes/file", "not a folder");
    auto context = world.context();
    const FakeTool& fake = c.fake;
    std::string path = (world.tools_folder() / ("fake-" + fake.name)).string();
    if (!fake.script.empty()) write_script(path, fake.script);
    if (fake.name == "hdiutil") context.install.tools.hdiutil = path;
    if (fake.name == "defaults") context.install.tools.defaults = path;
    if (fake.name == "codesign") context.install.tools.codesign = path;
    if (fake.name == "ditto") context.install.tools.ditto = path;
    auto job = run_recorded(context);
    EXPECT_EQ(job.status.error, c.error) << c.name;
    EXPECT_EQ(world.installed_build(), kRunningVersion) << c.name;
    fs::remove(world.standin_root() / "Volumes/file");
    EXPECT_EQ(world.attached_images(), 0) << c.name << ": the image stays attached";
  }
}

TEST(FeedUpdate, TheImageIsDetachedByItsDeviceOnceItsVolumeIsKnown) {
  UpdateWorld world;
  world.publish_build("0.1.8");
  auto context = world.context();
  fs::path calls = world.scratch() / "hdiutil-calls";
  std::string real = context.install.tools.hdiutil;
  context.install.tools.hdiutil = (world.tools_folder() / "logging-hdiutil").string();
  write_script(context.install.tools.hdiutil, "echo \"$*\" >> " + shell_quote(calls.string()) +
                                                  "\nexec " + shell_quote(real) + " \"$@\"");
  context.install.tools.defaults = (world.tools_folder() / "fake-defaults").string();
  // A wrong identifier fails after the attach, so exactly one attach and one detach should be
  // logged.
  write_script(context.install.tools.defaults, "echo com.example.other");
  auto job = run_recorded(context);
  EXPECT_TRUE(job.status.error.value_or("").starts_with("That app is com.example.other"));
  // The job folder ends in six random alphanumerics, so the path is matched by pattern.
  std::string image = world.temp().string() +
                      "/KELVO-Desk-update\\.[A-Za-z0-9]{6}/KELVO-Desk_0\\.1\\.8_aarch64\\.dmg";
  // Attach must be read-only and hidden from the browser, and detach must name the device from the
  // attach output rather than the mount path.
  EXPECT_TRUE(std::regex_match(
      read_file(calls),
      std::regex("attach -nobrowse -readonly -noidme " + image + "\ndetach -quiet /dev/disk4s1\n")))
      << read_file(calls);
  EXPECT_FALSE(fs::exists(qev::update::attached_record_path(world.support().string())))
      << "the record of the detached image stays";
}

TEST(FeedUpdate, TheDownloadFolderIsCreatedWhenMissing) {
  UpdateWorld world;
  world.publish_build("0.1.8");
  auto context = world.context();
  // A nested path that does not exist yet must be created on the way.
  context.temp_folder = (world.scratch() / "deep/er/tmp").string();
  auto job = run_recorded(context);
  EXPECT_TRUE(job.status.success) << job.status.error.value_or("");

  // A file in the path makes folder creation fail with ENOTDIR. Progress 12 places the failure in
  // the fetch step.
  write_file(world.scratch() / "blocker", "a file where a folder should be");
  context.temp_folder = (world.scratch() / "blocker/tmp").string();
  job = run_recorded(context);
  EXPECT_EQ(job.status.error, "Not a directory (os error 20)");
  EXPECT_EQ(job.status.progress, 12);
}

TEST(DownloadPath, SitsInTheJobsFolder) {
  // The version goes in as given, spaces and parentheses included, and a trailing slash on the
  // folder is not doubled.
  EXPECT_EQ(qev::update::download_path("/tmp/x", "0.1.8"), "/tmp/x/KELVO-Desk_0.1.8_aarch64.dmg");
  EXPECT_EQ(qev::update::download_path("/tmp/x/", "0.1.8 (12)"),
            "/tmp/x/KELVO-Desk_0.1.8 (12)_aarch64.dmg");
}

// The extension must be exactly lower-case app after the last dot, with a non-empty stem before
// it; .app alone is refused.
TEST(AppExtension, IsTheLowerCaseWordAfterTheLastDot) {
  using qev::update::has_app_extension;
  EXPECT_TRUE(has_app_extension("KELVO Desk.app"));
  EXPECT_TRUE(has_app_extension(".hidden.app"));
  EXPECT_TRUE(has_app_extension("x.y.app"));
  EXPECT_FALSE(has_app_extension(".app"));
  EXPECT_FALSE(has_app_extension("KELVO Desk.APP"));
  EXPECT_FALSE(has_app_extension("KELVO Desk.app.txt"));
  EXPECT_FALSE(has_app_extension("app"));
}

}  // namespace
