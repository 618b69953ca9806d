#include "update/apply.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/bundle.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "update/signature.hpp"
#include "update/staging.hpp"
#include "update/text_argument.hpp"
#include "update/tool_command.hpp"

namespace qev::update {
namespace {

namespace fs = std::filesystem;

constexpr char kNotAPackage[] = "Pick KELVO Desk.app (the application package), not the DMG.";
constexpr char kNoIdentifier[] = "Could not read the chosen app’s identifier.";
constexpr char kCopyFailed[] = "Could not copy the new app onto the installed one.";

std::string swap_failure(const SysError& error) {
  return "Could not put the new app in place of the installed one: " + error.text() +
         ". The installed app is unchanged.";
}

// The last component that names something: "." components and trailing
// slashes are skipped; a root or ".." names nothing.
std::optional<std::string> last_name(const std::string& path) {
  std::optional<std::string> last;
  for (const fs::path& part : fs::path(path)) {
    std::string name = part.string();
    if (name.empty() || name == ".") continue;
    last = std::move(name);
  }
  if (!last || *last == "/" || *last == "..") return std::nullopt;
  return last;
}

bool names_a_package(const std::string& path) {
  auto name = last_name(path);
  return name && text::is_valid_utf8(*name) && name->ends_with(".app");
}

Result<std::string> identifier_of(const std::string& package, const Tools& tools) {
  std::string plist = (fs::path(package) / "Contents/Info.plist").string();
  auto run = proc::run_capture(
      tool_command(tools.defaults, {"read", text_argument(plist), "CFBundleIdentifier"}));
  if (!run) return Failure{run.error().text()};
  if (!run->status.success()) return Failure{kNoIdentifier};
  return std::string(text::trim(text::lossy_utf8(run->out)));
}

// Why the package at `path` may not be installed: its identifier, then its
// signature and team.
std::optional<std::string> package_refusal(const std::string& path, const InstallContext& context) {
  auto identifier = identifier_of(path, context.tools);
  if (!identifier) return identifier.error();
  const std::string& theirs = *identifier;
  if (theirs != context.identifier)
    return "That app is " + theirs + ", not " + context.identifier +
           ". Refusing to replace KELVO Desk.";
  return signature_refusal(path, context);
}

// The staging package goes, with everything in it, on every way out of an
// install; after the swap it holds the replaced package.
class StagingCopy {
 public:
  explicit StagingCopy(std::string path) : path_(std::move(path)) {}
  ~StagingCopy() { remove_staging(path_); }
  StagingCopy(const StagingCopy&) = delete;
  StagingCopy& operator=(const StagingCopy&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

Result<std::string> apply_src_app(const std::string& package_path, const InstallContext& context) {
  if (!names_a_package(package_path)) return Failure{kNotAPackage};
  if (auto refusal = package_refusal(package_path, context)) return Failure{*refusal};

  std::string destination = core::dest_app(context.executable);
  fs::path parent = fs::path(destination).parent_path();
  if (!parent.empty()) {
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return Failure{SysError{error.value()}.text()};
  }

  remove_left_staging(destination);
  std::optional<std::string> staging_path = new_staging_path(destination);
  if (!staging_path) return Failure{kCopyFailed};
  StagingCopy staged(std::move(*staging_path));
  auto copy = proc::run_wait(tool_command(
      context.tools.ditto, {text_argument(package_path), text_argument(staged.path())}));
  if (!copy) return Failure{"ditto: " + copy.error().text()};
  if (!copy->success()) return Failure{kCopyFailed};
  // The copy is what gets installed, so the copy is what must pass: a package
  // changed since its check, or copied short, goes no further.
  if (package_refusal(staged.path(), context)) return Failure{kCopyFailed};

  auto swapped = swap_into_place(staged.path(), destination);
  if (!swapped) return Failure{swap_failure(swapped.error())};
  return destination;
}

}  // namespace qev::update
