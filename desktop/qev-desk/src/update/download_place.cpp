/*
 * Makes a fresh folder under the temporary folder for each download, with an empty image file
 * already created inside it. It also removes, by name, the folders and images that earlier jobs
 * left there.
 */
#include "update/download_place.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/remove_tree.hpp"

namespace qev::update {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kJobFolderPrefix = "KELVO-Desk-update.";
// How deep a planted folder is taken apart; what lies deeper stays.
constexpr int kDeepestLeftover = 16;

bool left_by_a_job(std::string_view name) {
  return name.starts_with(kJobFolderPrefix) ||
         (name.starts_with("KELVO-Desk_") && name.ends_with("_aarch64.dmg"));
}

}  // namespace

// For example, folder "/tmp/a" and version "1.2.3" give "/tmp/a/KELVO-Desk_1.2.3_aarch64.dmg".
std::string download_path(const std::string& folder, std::string_view version) {
  return (fs::path(folder) / ("KELVO-Desk_" + std::string(version) + "_aarch64.dmg")).string();
}

Result<DownloadPlace, SysError> make_download_place(const std::string& temp_folder,
                                                    std::string_view version) {
  std::string folder_template = (fs::path(temp_folder) / kJobFolderPrefix).string() + "XXXXXX";
  if (!::mkdtemp(folder_template.data())) return Failure{SysError{errno}};
  DownloadPlace place{folder_template, download_path(folder_template, version)};
  // O_EXCL with O_NOFOLLOW makes the open fail if anything, a symbolic link included, already
  // stands at the path. errno is saved before rmdir can change it.
  int fd = ::open(place.image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    int error = errno;
    ::rmdir(place.folder.c_str());
    return Failure{SysError{error}};
  }
  ::close(fd);
  return place;
}

void remove_earlier_downloads(const std::string& temp_folder) {
  core::remove_entries_where(temp_folder, left_by_a_job, kDeepestLeftover);
}

}  // namespace qev::update
