#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/build_settings.hpp"
#include "core/result.hpp"
#include "scratch.hpp"
#include "support/loopback_server.hpp"
#include "update/context.hpp"
#include "update/job.hpp"

namespace qev::testing {

inline constexpr char kIdentifier[] = "show.varnel.kelvo-desk";
inline constexpr char kTeam[] = "QEVTEAM001";
// The version this build runs as, and so the installed package's.
inline const std::string kRunningVersion = build::kVersion;
inline constexpr char kCopyFailed[] = "Could not copy the new app onto the installed one.";
// What the installed package's folder holds after an install, whatever its outcome.
inline const std::vector<std::string> kOnlyTheInstalledPackage = {"KELVO Desk.app"};

// A machine for the update flow: an installed, signed KELVO Desk.app that the
// test "runs" from, the stand-in tools (hdiutil keeping its volumes in the
// scratch folder), a temporary folder, and a loopback server for the feed and
// the images. Feed sources 2 and 3 point at a closed loopback port.
class UpdateWorld {
 public:
  explicit UpdateWorld(const std::filesystem::path& base = std::filesystem::temp_directory_path());

  std::filesystem::path installed() const { return scratch_ / "Applications/KELVO Desk.app"; }
  std::filesystem::path temp() const { return scratch_ / "tmp"; }
  std::filesystem::path standin_root() const { return scratch_ / "standin"; }
  std::filesystem::path tools_folder() const { return scratch_ / "tools"; }
  std::filesystem::path support() const { return scratch_ / "support"; }
  const ScratchDir& scratch() const { return scratch_; }
  LoopbackServer& server() { return server_; }

  update::UpdateContext context() const;

  // Serves `body` as the answer of feed source 1.
  void publish_feed(const std::string& body, std::chrono::milliseconds delay = {});
  // A feed document naming `version` and `dmg`.
  static std::string feed_json(const std::string& version, const std::string& dmg);

  // An empty volume folder to fill before serve_image.
  std::filesystem::path new_volume(const std::string& name);
  // Serves the image of `volume` as KELVO-Desk_{version}_aarch64.dmg; returns its URL.
  std::string serve_image(const std::filesystem::path& volume, const std::string& version);
  // A volume holding a release-signed KELVO Desk.app of `build` and a text file, served
  // and named in the feed.
  std::string publish_build(const std::string& build, const std::string& identifier = kIdentifier,
                            const std::string& team = kTeam);

  // Images the stand-in hdiutil still holds attached.
  int attached_images() const;
  std::string installed_build() const;
  // A release-signed build 0.1.8 in the user's downloads, padded by `pad_bytes`.
  std::filesystem::path picked_build(std::size_t pad_bytes = 0) const;
  // A download of `version`, or any job's folder, in the temporary folder.
  bool download_left(const std::string& version) const;

 private:
  ScratchDir scratch_;
  LoopbackServer server_;
  std::uint16_t closed_port_;
};

// The install's outcome as text: its message, or where it installed.
std::string message_of(const Result<std::string>& outcome);

// Runs the update thread's work synchronously, recording every push.
struct RecordedJob {
  std::vector<std::tuple<std::string, int, std::string>> pushes;
  update::UpdateJobStatus status;
};
RecordedJob run_recorded(const update::UpdateContext& context);

// Polls the job until it is done, at most `limit`. False when it never ended.
bool wait_until_done(update::UpdateState& state, std::chrono::seconds limit);

}  // namespace qev::testing
