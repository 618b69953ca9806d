#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Path arithmetic and the standard folders for the pages' shell operations.
// Lexical only: nothing here reads or writes a file or follows a link. POSIX
// paths ('/'); the answers are those of Node's path module, which page code
// expects, except that dirname drops repeated slashes before the name.
namespace qev::paths {

// Collapses "//", "." and "a/.."; keeps a leading "/"; "/.." is "/", "" is
// "."; a trailing "/" stays only when the input had one.
std::string normalize(std::string_view path);

// The non-empty parts joined with "/", normalized; no parts give ".".
std::string join(const std::vector<std::string>& parts);

// Parts taken right to left until one is absolute (cwd last), normalized,
// without a trailing "/".
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);

// "/a/b" → "/a", "a" → ".", "/" → "/"; trailing slashes are not a name.
std::string dirname(std::string_view path);

// The last name: "/a/b.txt" → "b.txt", with ".txt" → "b". A name that is
// the whole suffix keeps it.
std::string basename(std::string_view path, std::string_view strip_extension = {});

// From the last dot of the last name: ".txt"; "" for ".bashrc"; "a." → ".".
std::string extname(std::string_view path);

bool is_absolute(std::string_view path);

enum class Folder {
  home,
  app_data,
  app_config,
  app_cache,
  app_log,
  temp,
  documents,
  downloads,
  desktop,
  pictures
};

// "home", "app_data", … as the enumerators are spelled.
std::optional<Folder> folder_named(std::string_view name);

enum class Platform { mac, linux };

// What the folders are computed from; the platform backend fills it once.
struct FolderEnvironment {
  Platform platform;
  // Empty (or not absolute): no home, so the folders under it are unknown.
  std::string home;
  // The application identifier, which names the application's own folders.
  std::string identifier;
  // Environment lookup (XDG_*_HOME, TMPDIR).
  std::function<std::optional<std::string>(std::string_view name)> variable;
  // The Linux desktop's own documents, downloads, desktop and pictures
  // folders when it names them; may be empty.
  std::function<std::optional<std::string>(Folder)> user_folder;
};

// The folder's absolute, normalized location without a trailing "/";
// nullopt when the environment does not give one.
std::optional<std::string> standard_folder(Folder folder, const FolderEnvironment& env);

// The folder joined with a relative path. Refused (nullopt) when the folder
// is unknown, the path is absolute or it climbs out of the folder ("../x"),
// so a page cannot name a place outside the folder through this door.
std::optional<std::string> resolve_in_folder(Folder folder, std::string_view relative,
                                             const FolderEnvironment& env);

}  // namespace qev::paths
