/*
 * Removes files and whole folder trees without following links, working relative to open folder
 * descriptors. remove_entry first tries a plain unlink; when that fails because the entry is a
 * folder, it opens the folder with O_NOFOLLOW, lists its names with entry_names, recurses into
 * each one a level deeper, and then removes the emptied folder. Failures along the way are silent.
 * remove_tree afterwards checks with fstatat whether anything is left at the path, and
 * remove_entries_where applies the same removal to the chosen entries of one folder.
 */
#include "core/remove_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <vector>

namespace qev::core {
namespace {

// Collects every name before any is removed, so unlinking never disturbs the readdir stream; "."
// and ".." are skipped so the walk never climbs out of the folder.
std::vector<std::string> entry_names(DIR* folder) {
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

void remove_entry(int parent, const std::string& name, int depth, int deepest) {
  // Tried first so a file or a link, including a link to a folder, goes in one call and nothing is
  // followed.
  if (::unlinkat(parent, name.c_str(), 0) == 0) return;
  // Unlinking a folder: EISDIR on Linux, EPERM on the Mac.
  if ((errno != EISDIR && errno != EPERM) || depth >= deepest) return;
  // Depth counts from 0 at the starting entry: with deepest 2, folders at depths 0 and 1 are
  // opened, while one at depth 2 stays. O_NOFOLLOW makes the open fail on a link, so no folder
  // outside the tree is entered.
  int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* folder = ::fdopendir(fd);
  if (!folder) {
    ::close(fd);
    return;
  }
  // Each child is removed relative to this folder's descriptor, which stays open until closedir
  // below.
  for (const std::string& inner : entry_names(folder))
    remove_entry(dirfd(folder), inner, depth + 1, deepest);
  ::closedir(folder);
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

void remove_entry_at(int parent, const std::string& name, int deepest) {
  remove_entry(parent, name, 0, deepest);
}

bool remove_tree(const std::string& path, int deepest) {
  std::filesystem::path entry(path);
  std::string name = entry.filename().string();
  std::string folder = entry.has_parent_path() ? entry.parent_path().string() : ".";
  // A path ending in "/" has an empty filename, so "/a/b/" is refused along with "." and "..".
  if (name.empty() || name == "." || name == "..") return false;
  int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A missing parent folder means nothing is at the path, which counts as success.
  if (parent < 0) return errno == ENOENT;
  remove_entry(parent, name, 0, deepest);
  struct stat left {};
  // Gone only when the lookup fails with ENOENT; any other lookup error counts as something left.
  bool gone = ::fstatat(parent, name.c_str(), &left, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
  ::close(parent);
  return gone;
}

void remove_entries_where(const std::string& folder,
                          const std::function<bool(std::string_view)>& chosen, int deepest) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return;
  }
  for (const std::string& name : entry_names(listing))
    if (chosen(name)) remove_entry(dirfd(listing), name, 0, deepest);
  ::closedir(listing);
}

}  // namespace qev::core
