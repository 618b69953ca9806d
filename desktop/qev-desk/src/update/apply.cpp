#include "update/apply.hpp"

#include <filesystem>
#include <system_error>

#include "core/bundle.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "update/signature.hpp"
#include "update/text_argument.hpp"
#include "update/tool_command.hpp"

namespace qev::update {
namespace {

namespace fs = std::filesystem;

constexpr char kNotAPackage[] = "Pick KELVO Desk.app (the application package), not the DMG.";
constexpr char kNoIdentifier[] = "Could not read the chosen app’s identifier.";
constexpr char kCopyFailed[] = "Could not copy the new app onto the installed one.";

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

}  // namespace

Result<std::string> apply_src_app(const std::string& package_path, const InstallContext& context) {
  if (!names_a_package(package_path)) return Failure{kNotAPackage};

  auto identifier = identifier_of(package_path, context.tools);
  if (!identifier) return Failure{identifier.error()};
  const std::string& theirs = *identifier;
  if (theirs != context.identifier)
    return Failure{"That app is " + theirs + ", not " + context.identifier +
                   ". Refusing to replace KELVO Desk."};

  if (auto refusal = signature_refusal(package_path, context)) return Failure{*refusal};

  std::string destination = core::dest_app(context.executable);
  fs::path parent = fs::path(destination).parent_path();
  if (!parent.empty()) {
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return Failure{SysError{error.value()}.text()};
  }

  auto copy = proc::run_wait(
      tool_command(context.tools.ditto, {text_argument(package_path), text_argument(destination)}));
  if (!copy) return Failure{"ditto: " + copy.error().text()};
  if (!copy->success()) return Failure{kCopyFailed};
  return destination;
}

}  // namespace qev::update
