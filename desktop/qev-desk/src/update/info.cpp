/*
 * Builds what the desk is told about the running app and about a feed check, and writes each one
 * as compact JSON with its keys in a fixed order. feed_status_sync reads the feed through
 * load_feed. When that fails, unread fills the same record with this build's own version and
 * product plus the error message, leaving the feed fields empty and newer false.
 * fallback_feed_status uses that same path with a fixed message.
 */
#include "update/info.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/build_settings.hpp"
#include "core/bundle.hpp"
#include "core/json_text.hpp"
#include "core/text.hpp"
#include "update/feed.hpp"
#include "update/version.hpp"

namespace qev::update {
namespace {

using ordered_json = nlohmann::ordered_json;

std::uint64_t seconds_since_epoch() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before the epoch gives 0 instead of a negative count.
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

std::string install_path(const InstallContext& context) {
  return text::lossy_utf8(core::dest_app(context.executable));
}

// The record of a check that read no feed.
FeedStatus unread(const InstallContext& context, std::string error) {
  FeedStatus status;
  status.installed_version = build::kVersion;
  status.checked_at_unix = seconds_since_epoch();
  status.install_path = install_path(context);
  status.product = std::string(build::kProductName) + " " + build::kVersion;
  status.auto_update_note = kAutoUpdateNote;
  status.error = std::move(error);
  return status;
}

}  // namespace

AppInfo app_info(const InstallContext& context) {
  // auto_update is false here in every case; only bundled depends on the executable.
  return {build::kVersion,
          context.identifier,
          install_path(context),
          core::running_bundled(context.executable),
          false,
          kAutoUpdateNote};
}

std::string app_info_json(const AppInfo& info) {
  ordered_json out;
  out["version"] = info.version;
  out["identifier"] = info.identifier;
  out["installPath"] = info.install_path;
  out["bundled"] = info.bundled;
  out["autoUpdate"] = info.auto_update;
  out["autoUpdateNote"] = info.auto_update_note;
  return json_text(out);
}

FeedStatus feed_status_sync(const UpdateContext& context) {
  // The note comes from app_info, which sets it to kAutoUpdateNote.
  std::string note = app_info(context.install).auto_update_note;
  auto loaded = load_feed(context.feed, context.install.tools);
  if (!loaded) return unread(context.install, loaded.error());

  const FeedFile& feed = *loaded;
  std::string_view name = text::trim(feed.name);
  FeedStatus status;
  status.installed_version = build::kVersion;
  status.feed_version = feed.version;
  status.dmg = feed.dmg;
  // The comparison is against the build's own version, not context.running_version as in the
  // update job.
  status.newer = version_newer(feed.version, build::kVersion);
  status.checked_at_unix = seconds_since_epoch();
  status.install_path = install_path(context.install);
  // A blank or absent feed name falls back to the product name. For example, name " " and version
  // "2.1" give the product name followed by " 2.1".
  status.product =
      (name.empty() ? std::string(build::kProductName) : std::string(name)) + " " + feed.version;
  status.auto_update_note = std::move(note);
  return status;
}

FeedStatus fallback_feed_status(const InstallContext& context) {
  return unread(context, "Could not check for updates.");
}

std::string feed_status_json(const FeedStatus& status) {
  ordered_json out;
  out["installedVersion"] = status.installed_version;
  out["feedVersion"] = status.feed_version;
  out["dmg"] = status.dmg;
  out["newer"] = status.newer;
  out["checkedAtUnix"] = status.checked_at_unix;
  out["installPath"] = status.install_path;
  out["product"] = status.product;
  out["autoUpdateNote"] = status.auto_update_note;
  // An absent error is written as JSON null, not as an empty string.
  out["error"] = status.error ? ordered_json(*status.error) : nullptr;
  return json_text(out);
}

}  // namespace qev::update
