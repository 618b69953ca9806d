#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "update/context.hpp"

namespace qev::update {

inline constexpr char kAutoUpdateNote[] =
    "No signed auto-update sparkle feed. Update Now downloads the notarized DMG from the invite "
    "page, then Relaunch. Automatic Updates only run while KELVO Desk is open.";

// What the desk is told about the running application.
struct AppInfo {
  std::string version;
  std::string identifier;
  std::string install_path;  // valid UTF-8
  bool bundled = false;
  bool auto_update = false;
  std::string auto_update_note;
};

AppInfo app_info(const InstallContext& context);

// Compact JSON: "version", "identifier", "installPath", "bundled",
// "autoUpdate", "autoUpdateNote".
std::string app_info_json(const AppInfo& info);

// The answer of a feed check.
struct FeedStatus {
  std::string installed_version;
  std::string feed_version;
  std::string dmg;
  bool newer = false;
  std::uint64_t checked_at_unix = 0;
  std::string install_path;
  std::string product;
  std::string auto_update_note;
  std::optional<std::string> error;
};

// Reads the feed now and compares it with the running version. Never fails:
// a feed that cannot be read is reported in `error`.
FeedStatus feed_status_sync(const UpdateContext& context);

// The answer when the feed check itself ended without a result.
FeedStatus fallback_feed_status(const InstallContext& context);

// Compact JSON: "installedVersion", "feedVersion", "dmg", "newer",
// "checkedAtUnix", "installPath", "product", "autoUpdateNote", "error".
std::string feed_status_json(const FeedStatus& status);

}  // namespace qev::update
