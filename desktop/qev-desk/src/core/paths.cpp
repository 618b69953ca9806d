/*
 * Lexical POSIX path arithmetic, and the lookup of standard folders from a FolderEnvironment.
 * collapse and last_name do the splitting that normalize, resolve, basename and extname build on,
 * and normalize restores the leading and trailing slash that collapse drops. standard_folder picks
 * the mac or the Linux table by platform. Each table derives a folder from home, from environment
 * variables or from the desktop's own names, and every result passes through absolute_folder.
 * resolve_in_folder joins a relative path onto such a folder after refusing any path that would
 * leave it.
 */
#include "core/paths.hpp"

#include <array>
#include <utility>

namespace qev::paths {
namespace {

// The names of a path joined by "/", with "." and "name/.." gone. A ".." that
// climbs above the start stays in a relative path and vanishes at the root.
std::string collapse(std::string_view path, bool absolute) {
  std::vector<std::string_view> names;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name != "..") {
      names.push_back(name);
    } else if (!names.empty() && names.back() != "..") {
      names.pop_back();
    } else if (!absolute) {
      names.push_back(name);
    }
  }
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += '/';
    out += name;
  }
  return out;
}

// The last name of a path, trailing slashes ignored; empty for "" and "/".
std::string_view last_name(std::string_view path) {
  // For "/a/b//", end is at 'b' (index 3), the slash before it is at 2, so start is 3 and the name
  // is "b".
  const std::size_t end = path.find_last_not_of('/');
  if (end == std::string_view::npos) return {};
  const std::size_t slash = path.find_last_of('/', end);
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  return path.substr(start, end + 1 - start);
}

// Folders handed out are absolute, normalized and end without a slash.
std::optional<std::string> absolute_folder(const std::optional<std::string>& path) {
  if (!path || !is_absolute(*path)) return std::nullopt;
  std::string folder = normalize(*path);
  // normalize keeps a trailing slash from the input, so "/home/u/" becomes "/home/u". A lone "/"
  // (size 1) is left as it is.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::optional<std::string> below(const std::optional<std::string>& folder, std::string_view tail) {
  if (!folder) return std::nullopt;
  // The tail is appended and the whole path is normalized, so an unknown folder (nullopt) stays
  // unknown down the chain.
  return absolute_folder(*folder + "/" + std::string(tail));
}

std::optional<std::string> variable(const FolderEnvironment& env, std::string_view name) {
  // Without a lookup function, every variable reads as unset.
  return env.variable ? env.variable(name) : std::nullopt;
}

std::string temp_folder(const FolderEnvironment& env) {
  // TMPDIR counts only when it is absolute; a relative or unset value gives "/tmp".
  return absolute_folder(variable(env, "TMPDIR")).value_or("/tmp");
}

std::string_view home_name(Folder folder) {
  switch (folder) {
    case Folder::documents:
      return "Documents";
    case Folder::downloads:
      return "Downloads";
    case Folder::desktop:
      return "Desktop";
    case Folder::pictures:
      return "Pictures";
    default:
      return {};
  }
}

std::optional<std::string> mac_folder(Folder folder, const FolderEnvironment& env) {
  const std::optional<std::string> home = absolute_folder(env.home);
  switch (folder) {
    case Folder::home:
      return home;
    case Folder::app_data:
    case Folder::app_config:
      // Data and config share one folder on mac. For example, home "/Users/u" with identifier "x"
      // gives "/Users/u/Library/Application Support/x".
      return below(home, "Library/Application Support/" + env.identifier);
    case Folder::app_cache:
      return below(home, "Library/Caches/" + env.identifier);
    case Folder::app_log:
      return below(home, "Library/Logs/" + env.identifier);
    case Folder::temp:
      return temp_folder(env);
    default:
      // Only documents, downloads, desktop and pictures reach this case, and home_name names each
      // of them.
      return below(home, home_name(folder));
  }
}

// An XDG base folder: the variable when it is absolute (relative values are
// ignored by the XDG rule), else its default under home.
std::optional<std::string> xdg_base(const FolderEnvironment& env,
                                    const std::optional<std::string>& home,
                                    std::string_view variable_name, std::string_view fallback) {
  // For example, XDG_DATA_HOME="data" is relative, so it is ignored and the result is home +
  // "/.local/share".
  if (auto set = absolute_folder(variable(env, variable_name))) return set;
  return below(home, fallback);
}

std::optional<std::string> linux_folder(Folder folder, const FolderEnvironment& env) {
  const std::optional<std::string> home = absolute_folder(env.home);
  switch (folder) {
    case Folder::home:
      return home;
    case Folder::app_data:
      return below(xdg_base(env, home, "XDG_DATA_HOME", ".local/share"), env.identifier);
    case Folder::app_config:
      return below(xdg_base(env, home, "XDG_CONFIG_HOME", ".config"), env.identifier);
    case Folder::app_cache:
      return below(xdg_base(env, home, "XDG_CACHE_HOME", ".cache"), env.identifier);
    case Folder::app_log:
      // There is no XDG log base, so logs live in "logs" inside the application's data folder,
      // found by calling this function again.
      return below(linux_folder(Folder::app_data, env), "logs");
    case Folder::temp:
      return temp_folder(env);
    default:
      // The desktop's own folder wins only when it is absolute; otherwise the English name under
      // home is used.
      if (env.user_folder) {
        if (auto named = absolute_folder(env.user_folder(folder))) return named;
      }
      return below(home, home_name(folder));
  }
}

}  // namespace

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  const std::string body = collapse(path, absolute);
  // A relative path that collapses to nothing becomes ".": "a/.." gives ".".
  std::string out = absolute ? "/" + body : body.empty() ? "." : body;
  // The check on out keeps "/" from becoming "//"; "a/" stays "a/".
  if (path.back() == '/' && out.back() != '/') out += '/';
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    // Empty parts are skipped, so join({}) normalizes "" and returns ".".
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string combined;
  bool absolute = false;
  // Parts are prepended right to left, and absolute reflects the part added last, which ends the
  // loop. For {"a", "/b", "c"}, combined is "c/", then "/b/c/", which is absolute, so the result
  // is "/b/c" and "a" is never read.
  auto prepend = [&](std::string_view part) {
    if (part.empty()) return;
    combined = std::string(part) + "/" + combined;
    absolute = is_absolute(part);
  };
  for (auto part = parts.rbegin(); part != parts.rend() && !absolute; ++part) prepend(*part);
  // cwd is added only when no part was absolute.
  if (!absolute) prepend(cwd);
  const std::string body = collapse(combined, absolute);
  // collapse dropped the root slash; it is added back here, with no trailing slash.
  if (absolute) return "/" + body;
  return body.empty() ? "." : body;
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  const std::size_t name_end = path.find_last_not_of('/');
  if (name_end == std::string_view::npos) return "/";
  const std::size_t slash = path.find_last_of('/', name_end);
  if (slash == std::string_view::npos) return ".";
  // For "/a//b/", name_end is at 'b' (4), slash is at 3 and parent_end is at 1, which gives "/a".
  // For "//a", no name comes before the slashes, so the answer is "/".
  const std::size_t parent_end = path.find_last_not_of('/', slash);
  if (parent_end == std::string_view::npos) return "/";
  return std::string(path.substr(0, parent_end + 1));
}

std::string basename(std::string_view path, std::string_view strip_extension) {
  std::string_view name = last_name(path);
  // The strict size test keeps a name that is the whole suffix: with ".txt", "x.txt" gives "x",
  // while ".txt" stays ".txt".
  if (!strip_extension.empty() && name.size() > strip_extension.size() &&
      name.ends_with(strip_extension))
    name.remove_suffix(strip_extension.size());
  return std::string(name);
}

std::string extname(std::string_view path) {
  const std::string_view name = last_name(path);
  const std::size_t dot = name.rfind('.');
  // A leading dot names a hidden file, not an extension; ".." is no name with one.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {};
  return std::string(name.substr(dot));
}

bool is_absolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

std::optional<Folder> folder_named(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Folder>, 10> names{{
      {"home", Folder::home},
      {"app_data", Folder::app_data},
      {"app_config", Folder::app_config},
      {"app_cache", Folder::app_cache},
      {"app_log", Folder::app_log},
      {"temp", Folder::temp},
      {"documents", Folder::documents},
      {"downloads", Folder::downloads},
      {"desktop", Folder::desktop},
      {"pictures", Folder::pictures},
  }};
  // A linear search over the ten spellings; an unknown spelling gives nullopt.
  for (const auto& [spelling, folder] : names)
    if (spelling == name) return folder;
  return std::nullopt;
}

std::optional<std::string> standard_folder(Folder folder, const FolderEnvironment& env) {
  // Every platform other than mac follows the Linux rules.
  return env.platform == Platform::mac ? mac_folder(folder, env) : linux_folder(folder, env);
}

std::optional<std::string> resolve_in_folder(Folder folder, std::string_view relative,
                                             const FolderEnvironment& env) {
  if (is_absolute(relative)) return std::nullopt;
  // Normalizing before the climb test catches hidden climbs: "a/../../x" becomes "../x" and is
  // refused.
  const std::string inside = normalize(relative);
  if (inside == ".." || inside.starts_with("../")) return std::nullopt;
  std::optional<std::string> base = standard_folder(folder, env);
  if (!base) return std::nullopt;
  // join normalizes again, so "." gives the folder itself.
  return join({*base, inside});
}

}  // namespace qev::paths
