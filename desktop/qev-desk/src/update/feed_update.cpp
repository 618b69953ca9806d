#include "update/feed_update.hpp"

#include <filesystem>
#include <system_error>
#include <thread>

#include "update/apply.hpp"
#include "update/attach_output.hpp"
#include "core/exit_cleanup.hpp"
#include "update/feed.hpp"
#include "update/mount.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "update/text_argument.hpp"
#include "update/version.hpp"

namespace qev::update {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kSmallestImage = 1'000'000;

using StepFailure = std::optional<std::string>;

constexpr char kTooLarge[] = "Downloaded file is too large to be the app.";
// curl's exit code when the announced size is over --max-filesize.
constexpr int kCurlFileTooLarge = 63;
constexpr auto kSizeCheckEvery = std::chrono::milliseconds(100);

// Earlier downloads of any version, left by a job the application did not
// live to finish.
void remove_earlier_downloads(const std::string& temp_folder) {
  std::error_code error;
  fs::directory_iterator entries(temp_folder, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    std::error_code ignored;
    if (name.starts_with("KELVO-Desk_") && name.ends_with("_aarch64.dmg") &&
        entries->is_regular_file(ignored))
      fs::remove(entries->path(), ignored);
  }
}

// Runs curl, stopping it once the file passes the limit: --max-filesize only
// refuses sizes announced up front.
StepFailure run_download(const UpdateContext& context, const std::string& dmg,
                         const std::string& path) {
  // The address goes after "--" and without globbing, so curl takes it as
  // one URL whatever it holds.
  proc::Command command{
      context.install.tools.curl,
      {"-fL", "--retry", "2", "--max-time", "300", "--max-filesize",
       std::to_string(context.download_limit), "--globoff", "-o", text_argument(path), "--", dmg}};
  command.stop_at_exit = true;
  auto spawned = proc::spawn(command);
  if (auto* error = std::get_if<SysError>(&spawned)) return "download: " + error->text();
  proc::Child& curl = std::get<proc::Child>(spawned);
  for (;;) {
    if (auto status = curl.try_wait()) {
      if (status->exited && status->code == kCurlFileTooLarge) return kTooLarge;
      if (!status->success()) return "Could not download the update.";
      return std::nullopt;
    }
    std::error_code error;
    std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > context.download_limit) {
      curl.kill();
      curl.wait();
      return kTooLarge;
    }
    std::this_thread::sleep_for(kSizeCheckEvery);
  }
}

StepFailure download(const UpdateContext& context, const std::string& dmg,
                     const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return SysError{error.value()}.text();
  }
  remove_earlier_downloads(parent.empty() ? "." : parent.string());
  if (auto failure = run_download(context, dmg, path)) return failure;

  std::error_code error;
  std::uintmax_t size = fs::file_size(path, error);
  if (error || size < kSmallestImage) return "Downloaded file is too small to be the app.";
  return std::nullopt;
}

// The name of the first entry with the extension "app", in listing order.
Outcome<std::string> find_package(const std::string& mount_point) {
  std::error_code error;
  fs::directory_iterator entries(mount_point, error);
  if (error) return Failure{SysError{error.value()}.text()};
  // A failed step ends the listing: the iterator then equals the end.
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    if (has_app_extension(name)) return name;
  }
  return Failure{"No KELVO Desk.app inside the disk image."};
}

// Steps on the attached image; the image is detached before this returns.
StepFailure install_from_volume(const JobReporter& report, const UpdateContext& context,
                                const std::string& mount_point, std::string device) {
  Mount mount(context.install.tools.hdiutil, std::move(device));
  auto package = find_package(mount_point);
  if (auto* failure = std::get_if<Failure>(&package)) return failure->message;

  report.push("verify", 74, "Checking bundle id…");
  report.push("install", 86, "Installing over Applications…");
  std::string package_path = (fs::path(mount_point) / std::get<std::string>(package)).string();
  auto installed = apply_src_app(package_path, context.install);
  if (auto* failure = std::get_if<Failure>(&installed)) return failure->message;
  return std::nullopt;
}

StepFailure attach_and_install(const JobReporter& report, const UpdateContext& context,
                               const std::string& image) {
  auto run =
      proc::run_capture({context.install.tools.hdiutil,
                         {"attach", "-nobrowse", "-readonly", "-noidme", text_argument(image)}});
  if (auto* error = std::get_if<SysError>(&run)) return "hdiutil attach: " + error->text();
  auto& output = std::get<proc::Output>(run);
  if (!output.status.success()) return "Could not open the downloaded disk image.";

  AttachInfo attached = read_attach_output(text::lossy_utf8(output.out));
  std::string mount_point = context.volumes_root + attached.mount_point;
  std::error_code error;
  if (attached.mount_point.empty() || !fs::exists(mount_point, error))
    return "The disk image did not mount.";
  return install_from_volume(report, context, mount_point, std::move(attached.device));
}

// The download file is gone once this returns, whatever the outcome, and also
// when the application ends first.
StepFailure fetch_and_install(const JobReporter& report, const UpdateContext& context,
                              const FeedFile& feed) {
  std::string image = download_path(context.temp_folder, feed.version);
  proc::ExitFile image_file(image);
  if (auto failure = download(context, feed.dmg, image)) return failure;
  report.push("verify", 62, "Opening the disk image…");
  return attach_and_install(report, context, image);
}

}  // namespace

std::optional<std::string> download_refusal(const FeedFile& feed) {
  const std::string& version = feed.version;
  if (text::trim(version).empty() || version.find('/') != std::string::npos ||
      version.find("..") != std::string::npos || version.find('\0') != std::string::npos)
    return "Update feed version is not usable as a file name.";
  if (!feed.dmg.starts_with("https://") && !feed.dmg.starts_with("http://"))
    return "Update feed dmg is not an http:// or https:// address.";
  return std::nullopt;
}

std::string download_path(const std::string& temp_folder, std::string_view version) {
  return (fs::path(temp_folder) / ("KELVO-Desk_" + std::string(version) + "_aarch64.dmg")).string();
}

bool has_app_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == "app";
}

void run_feed_update(const JobReporter& report, const UpdateContext& context) {
  report.push("starting", 4, "Checking the update feed…");
  auto loaded = load_feed(context.feed, context.install.tools);
  if (auto* failure = std::get_if<Failure>(&loaded)) return report.fail(failure->message);
  const FeedFile& feed = std::get<FeedFile>(loaded);

  if (!version_newer(feed.version, context.running_version)) {
    report.push("done", 100, "Already on " + feed.version + ".");
    return report.ok();
  }
  if (auto refusal = download_refusal(feed)) return report.fail(*refusal);

  report.push("fetch", 12, "Downloading KELVO Desk " + feed.version + "…");
  if (auto failure = fetch_and_install(report, context, feed)) return report.fail(*failure);
  report.push("done", 100, "Installed. Relaunch to run the new build.");
  report.ok();
}

}  // namespace qev::update
