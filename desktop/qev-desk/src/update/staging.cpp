#include "update/staging.hpp"

#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "core/random_bytes.hpp"
#include "core/remove_tree.hpp"
#include "core/swap_entries.hpp"

namespace qev::update {
namespace {

namespace fs = std::filesystem;

// A package is far shallower; the bound only keeps a planted tree from using
// up the application's descriptors.
constexpr int kDeepestPackage = 64;

std::string staging_prefix(const std::string& destination) {
  return "." + fs::path(destination).filename().string() + ".staging-";
}

std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

}  // namespace

std::optional<std::string> new_staging_path(const std::string& destination) {
  std::optional<std::string> bytes = random_bytes(6);
  if (!bytes) return std::nullopt;
  fs::path place = fs::path(destination).parent_path();
  return (place / (staging_prefix(destination) + hex(*bytes))).string();
}

bool remove_staging(const std::string& staged) {
  return core::remove_tree(staged, kDeepestPackage);
}

void remove_left_staging(const std::string& destination) {
  fs::path folder = fs::path(destination).parent_path();
  std::string prefix = staging_prefix(destination);
  auto staging = [&](std::string_view name) {
    return name.size() > prefix.size() && name.starts_with(prefix);
  };
  core::remove_entries_where(folder.empty() ? "." : folder.string(), staging, kDeepestPackage);
}

Result<void, SysError> swap_into_place(const std::string& staged, const std::string& destination) {
  struct stat installed {};
  if (::lstat(destination.c_str(), &installed) == 0) return core::swap_entries(staged, destination);
  if (errno != ENOENT) return Failure{SysError{errno}};
  if (::rename(staged.c_str(), destination.c_str()) != 0) return Failure{SysError{errno}};
  return {};
}

}  // namespace qev::update
