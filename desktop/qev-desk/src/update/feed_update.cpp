/*
 * Carries out one update job: read the feed, stop if its version is not newer, download the image
 * into a new per-job folder, attach it with hdiutil, find the .app inside, and hand it to
 * apply_src_app. Each step returns a Result and the first failure ends the chain, reaching the
 * reporter as fail. Progress is pushed at fixed points: 4, 12, 62, 74, 86 and 100. Cleanup rests
 * on guards, ExitFile for the folder and image and Mount for the attached image, so these are
 * removed on the way out whichever step ends the job.
 */
#include "update/feed_update.hpp"

#include <filesystem>
#include <system_error>
#include <thread>

#include "core/exit_cleanup.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "update/apply.hpp"
#include "update/attach_output.hpp"
#include "update/feed.hpp"
#include "update/mount.hpp"
#include "update/text_argument.hpp"
#include "update/tool_command.hpp"
#include "update/version.hpp"

namespace qev::update {
namespace {

namespace fs = std::filesystem;

// Any download smaller than this many bytes is refused as not being the app.
constexpr std::uintmax_t kSmallestImage = 1'000'000;

constexpr char kTooLarge[] = "Downloaded file is too large to be the app.";
// curl's exit code when the announced size is over --max-filesize.
constexpr int kCurlFileTooLarge = 63;
constexpr auto kSizeCheckEvery = std::chrono::milliseconds(100);

// Runs curl, stopping it once the file passes the limit: --max-filesize only
// refuses sizes announced up front.
Result<void> run_download(const UpdateContext& context, const std::string& dmg,
                          const std::string& path) {
  // The address goes after "--" and without globbing, so curl takes it as
  // one URL whatever it holds.
  auto spawned = proc::spawn(tool_command(
      context.install.tools.curl,
      {"-fL", "--retry", "2", "--max-time", "300", "--max-filesize",
       std::to_string(context.download_limit), "--globoff", "-o", text_argument(path), "--", dmg}));
  if (!spawned) return Failure{"download: " + spawned.error().text()};
  proc::Child& curl = *spawned;
  // Polls every 100 ms. If curl has ended, its status decides the result. Otherwise the file's
  // size on disk is checked, so a server that sends more than it announced is stopped at the
  // limit.
  for (;;) {
    if (auto status = curl.try_wait()) {
      // Exit 63 and the size kill below give the same message, whichever of the two catches an
      // oversized file.
      if (status->exited && status->code == kCurlFileTooLarge) return Failure{kTooLarge};
      if (!status->success()) return Failure{"Could not download the update."};
      return {};
    }
    std::error_code error;
    // A failed size read is ignored and the poll simply goes round again.
    std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > context.download_limit) {
      curl.kill();
      curl.wait();
      return Failure{kTooLarge};
    }
    std::this_thread::sleep_for(kSizeCheckEvery);
  }
}

Result<void> download(const UpdateContext& context, const std::string& dmg,
                      const std::string& path) {
  if (auto fetched = run_download(context, dmg, path); !fetched) return fetched;

  std::error_code error;
  std::uintmax_t size = fs::file_size(path, error);
  // A size that cannot be read counts as too small. For example, a 400 000-byte file is refused.
  if (error || size < kSmallestImage) return Failure{"Downloaded file is too small to be the app."};
  return {};
}

// The name of the first entry with the extension "app", in listing order.
Result<std::string> find_package(const std::string& mount_point) {
  std::error_code error;
  fs::directory_iterator entries(mount_point, error);
  if (error) return Failure{SysError{error.value()}.text()};
  // A failed step ends the listing: the iterator then equals the end.
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    // The first matching name wins, for example "KELVO Desk.app". A volume holding two .app
    // entries yields whichever one the listing shows first.
    if (has_app_extension(name)) return name;
  }
  return Failure{"No KELVO Desk.app inside the disk image."};
}

// Steps on the attached image; the image is detached before this returns.
Result<void> install_from_volume(const JobReporter& report, const UpdateContext& context,
                                 const std::string& mount_point, AttachedImage image) {
  std::string record;
  if (!context.support_folder.empty()) record = attached_record_path(context.support_folder);
  // The guard is built before anything else can fail, so every return below detaches the image. An
  // empty support folder means no record is kept.
  Mount mount(context.install.tools.hdiutil, std::move(image), std::move(record));
  auto package = find_package(mount_point);
  if (!package) return Failure{package.error()};

  // Both steps are pushed before apply_src_app runs its checks and its copy.
  report.push("verify", 74, "Checking bundle id…");
  report.push("install", 86, "Installing over Applications…");
  std::string package_path = (fs::path(mount_point) / *package).string();
  auto installed = apply_src_app(package_path, context.install);
  if (!installed) return Failure{installed.error()};
  return {};
}

Result<void> attach_and_install(const JobReporter& report, const UpdateContext& context,
                                const std::string& image) {
  auto run = proc::run_capture(
      tool_command(context.install.tools.hdiutil,
                   {"attach", "-nobrowse", "-readonly", "-noidme", text_argument(image)}));
  if (!run) return Failure{"hdiutil attach: " + run.error().text()};
  if (!run->status.success()) return Failure{"Could not open the downloaded disk image."};

  AttachInfo attached = read_attach_output(text::lossy_utf8(run->out));
  std::string mount_point = context.volumes_root + attached.mount_point;
  std::error_code error;
  if (attached.mount_point.empty() || !fs::exists(mount_point, error))
    return Failure{"The disk image did not mount."};
  return install_from_volume(report, context, mount_point,
                             {std::move(attached.device), std::move(attached.mount_point)});
}

// The job's folder and download are gone once this returns, whatever the
// outcome, and also when the application ends first.
Result<void> fetch_and_install(const JobReporter& report, const UpdateContext& context,
                               const FeedFile& feed) {
  std::error_code error;
  // The temporary folder may not exist yet. Leftovers from earlier jobs are cleared only after it
  // has been made and before this job's own place is created.
  fs::create_directories(context.temp_folder, error);
  if (error) return Failure{SysError{error.value()}.text()};
  remove_earlier_downloads(context.temp_folder);
  auto made = make_download_place(context.temp_folder, feed.version);
  if (!made) return Failure{made.error().text()};
  const DownloadPlace& place = *made;
  // Locals are destroyed in reverse order, so the image file is removed before its folder.
  proc::ExitFile folder(place.folder);
  proc::ExitFile image(place.image);
  if (auto downloaded = download(context, feed.dmg, place.image); !downloaded) return downloaded;
  report.push("verify", 62, "Opening the disk image…");
  return attach_and_install(report, context, place.image);
}

}  // namespace

std::optional<std::string> download_refusal(const FeedFile& feed) {
  const std::string& version = feed.version;
  // The version becomes part of the file name. "1.4.2" passes, while "a/b", "../x", "..", a string
  // holding NUL, or a blank string are refused.
  if (text::trim(version).empty() || version.find('/') != std::string::npos ||
      version.find("..") != std::string::npos || version.find('\0') != std::string::npos)
    return "Update feed version is not usable as a file name.";
  if (!feed.dmg.starts_with("https://") && !feed.dmg.starts_with("http://"))
    return "Update feed dmg is not an http:// or https:// address.";
  return std::nullopt;
}

bool has_app_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // The condition dot > 0 keeps the bare name ".app" from counting. "KELVO Desk.app" matches,
  // "x.App" does not.
  return dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == "app";
}

void run_feed_update(const JobReporter& report, const UpdateContext& context) {
  report.push("starting", 4, "Checking the update feed…");
  auto loaded = load_feed(context.feed, context.install.tools);
  if (!loaded) return report.fail(loaded.error());
  const FeedFile& feed = *loaded;

  // This check uses context.running_version. A feed that is not newer ends in success before
  // download_refusal ever looks at it.
  if (!version_newer(feed.version, context.running_version)) {
    report.push("done", 100, "Already on " + feed.version + ".");
    return report.ok();
  }
  if (auto refusal = download_refusal(feed)) return report.fail(*refusal);

  report.push("fetch", 12, "Downloading KELVO Desk " + feed.version + "…");
  if (auto installed = fetch_and_install(report, context, feed); !installed)
    return report.fail(installed.error());
  report.push("done", 100, "Installed. Relaunch to run the new build.");
  report.ok();
}

}  // namespace qev::update
