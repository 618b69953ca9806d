#include "update/download_place.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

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

std::vector<std::string> entry_names(DIR* folder) {
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

// Removes `name` in the folder open at `parent`: a file or link is unlinked,
// a folder is opened without following a link, emptied the same way and
// removed. Errors leave the entry.
void remove_entry(int parent, const std::string& name, int depth) {
  if (::unlinkat(parent, name.c_str(), 0) == 0) return;
  // Unlinking a folder: EISDIR on Linux, EPERM on the Mac.
  if ((errno != EISDIR && errno != EPERM) || depth >= kDeepestLeftover) return;
  int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* folder = ::fdopendir(fd);
  if (!folder) {
    ::close(fd);
    return;
  }
  for (const std::string& inner : entry_names(folder))
    remove_entry(dirfd(folder), inner, depth + 1);
  ::closedir(folder);
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

std::string download_path(const std::string& folder, std::string_view version) {
  return (fs::path(folder) / ("KELVO-Desk_" + std::string(version) + "_aarch64.dmg")).string();
}

Result<DownloadPlace, SysError> make_download_place(const std::string& temp_folder,
                                                    std::string_view version) {
  std::string folder_template = (fs::path(temp_folder) / kJobFolderPrefix).string() + "XXXXXX";
  if (!::mkdtemp(folder_template.data())) return Failure{SysError{errno}};
  DownloadPlace place{folder_template, download_path(folder_template, version)};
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
  int fd = ::open(temp_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* folder = ::fdopendir(fd);
  if (!folder) {
    ::close(fd);
    return;
  }
  for (const std::string& name : entry_names(folder))
    if (left_by_a_job(name)) remove_entry(dirfd(folder), name, 0);
  ::closedir(folder);
}

}  // namespace qev::update
