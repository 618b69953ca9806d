/*
 * Table-driven tests of the path helpers: lexical normalize, dirname, basename, extname and
 * is_absolute; join and resolve; folder_named; and standard_folder and resolve_in_folder, which
 * find per-platform folders from a FolderEnvironment. The environment helper builds that
 * FolderEnvironment from fixed maps, so variable and user-folder lookups read no real system
 * state. The cases treat every path as a string only: ".." is cancelled against the text before
 * it, whatever exists on disk.
 */
#include "core/paths.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace qev::paths;

TEST(Paths, TakesPathsApartLexically) {
  // Repeated slashes collapse in normalize but not in dirname: "//a//b/" normalizes to "/a/b/" yet
  // its dirname keeps "//a". A trailing slash survives normalize and is ignored by the other
  // helpers.
  struct Case {
    std::string_view path, normalized, dir, base, ext;
    bool absolute;
  } cases[] = {
      {"", ".", ".", "", "", false},
      {"/", "/", "/", "", "", true},
      {"//a//b/", "/a/b/", "//a", "b", "", true},
      {"/a//b", "/a/b", "/a", "b", "", true},
      {"a/../..", "..", "a/..", "..", "", false},
      {"a/..", ".", "a", "..", "", false},
      {"a/../", "./", "a", "..", "", false},
      {"./", "./", ".", ".", "", false},
      {"..", "..", ".", "..", "", false},
      {"/..", "/", "/", "..", "", true},
      {"/a/b/../../../c", "/c", "/a/b/../../..", "c", "", true},
      {"../../x", "../../x", "../..", "x", "", false},
      {"./a/./b/../c", "a/c", "./a/./b/..", "c", "", false},
      {"a/b/", "a/b/", "a", "b", "", false},
      {".hidden", ".hidden", ".", ".hidden", "", false},
      {"a.b.c", "a.b.c", ".", "a.b.c", ".c", false},
      {"a.", "a.", ".", "a.", ".", false},
      {"...", "...", ".", "...", ".", false},
      {"..a", "..a", ".", "..a", ".a", false},
      {"/a/b.txt", "/a/b.txt", "/a", "b.txt", ".txt", true},
      {"pack.tar.gz//", "pack.tar.gz/", ".", "pack.tar.gz", ".gz", false},
      {"/Müsik/./Café.mp3", "/Müsik/Café.mp3", "/Müsik/.", "Café.mp3", ".mp3", true},
      {"写真/../夏.jpeg", "夏.jpeg", "写真/..", "夏.jpeg", ".jpeg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // An empty path normalizes to "." and its dirname is ".", while basename and extname give "".
    EXPECT_EQ(normalize(c.path), c.normalized);
    EXPECT_EQ(dirname(c.path), c.dir);
    EXPECT_EQ(basename(c.path), c.base);
    EXPECT_EQ(extname(c.path), c.ext);
    EXPECT_EQ(is_absolute(c.path), c.absolute);
  }
}

// The suffix is stripped only on an exact, case-sensitive byte match at the end of the basename,
// and only if something is left: ".txt" with ".txt" stays whole, and "Café.mp3" with "é.mp3" gives
// "Caf". Trailing slashes are dropped first, so "/a/b.txt/" gives "b".
TEST(Paths, StripsAnExtensionOnlyFromTheEndOfALongerName) {
  struct Case {
    std::string_view path, suffix, base;
  } cases[] = {
      {"/a/b.txt", ".txt", "b"},    {"/a/b.txt/", ".txt", "b"},       {"/a/b.txt", "txt", "b."},
      {"b.txt", ".md", "b.txt"},    {"b.TXT", ".txt", "b.TXT"},       {".txt", ".txt", ".txt"},
      {"/a/.txt", ".txt", ".txt"},  {"/a/b.txt", "a/b.txt", "b.txt"}, {"/", ".txt", ""},
      {"Café.mp3", "é.mp3", "Caf"},
  };
  for (const Case& c : cases) EXPECT_EQ(basename(c.path, c.suffix), c.base) << c.path << c.suffix;
}

// Empty parts are skipped and the joined result is normalized, so "/a" and "../../.." clamp at
// "/"; a later part with a leading slash does not restart the path ("a/" and "/b" give "a/b").
TEST(Paths, JoinsAndResolves) {
  struct Join {
    std::vector<std::string> parts;
    std::string joined;
  } joins[] = {
      {{}, "."},
      {{"", ""}, "."},
      {{"/", "a"}, "/a"},
      {{"a/", "/b"}, "a/b"},
      {{"a", "", "b/"}, "a/b/"},
      {{"a", "..", ".."}, ".."},
      {{"/a", "../../.."}, "/"},
      {{"Fotos", "./été.png"}, "Fotos/été.png"},
  };
  for (const Join& j : joins) EXPECT_EQ(join(j.parts), j.joined) << j.joined;

  // Unlike join, a later absolute part starts over ("/x", "y", "/z", "w" give "/z/w"). A relative
  // result is put after cwd, the trailing slash is dropped, and with an empty cwd the result stays
  // relative.
  struct Resolve {
    std::vector<std::string> parts;
    std::string_view cwd;
    std::string resolved;
  } resolves[] = {
      {{}, "/home/pat", "/home/pat"},
      {{"a/b", "../c"}, "/home/pat", "/home/pat/a/c"},
      {{"/x", "y", "/z", "w"}, "/home/pat", "/z/w"},
      {{"/x/", ""}, "/home/pat", "/x"},
      {{"a/"}, "/home/pat/", "/home/pat/a"},
      {{"../../../.."}, "/home/pat", "/"},
      {{"a", "../.."}, "", ".."},
      {{}, "", "."},
  };
  for (const Resolve& r : resolves) EXPECT_EQ(resolve(r.parts, r.cwd), r.resolved) << r.resolved;
}

// Folder names match only their exact lowercase spelling; a changed case, separator or trailing
// slash, or an empty name, gives nullopt.
TEST(Paths, NamesEveryFolderAsItIsSpelled) {
  const std::pair<std::string_view, Folder> names[] = {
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
  };
  for (const auto& [name, folder] : names) EXPECT_EQ(folder_named(name), folder) << name;
  for (std::string_view unknown : {"", "Home", "app-data", "appData", "documents/", "music"})
    EXPECT_EQ(folder_named(unknown), std::nullopt) << unknown;
}

// The lambdas capture the maps by value, so the returned environment does not depend on the
// arguments outliving the call. std::less<> lets variables.find take a string_view without
// building a string.
FolderEnvironment environment(Platform platform, std::string home,
                              std::map<std::string, std::string, std::less<>> variables = {},
                              std::map<Folder, std::string> user_folders = {}) {
  // The empty braces value-initialize the remaining members; variable is always assigned below,
  // user_folder only when folders are given.
  FolderEnvironment env{platform, std::move(home), "com.example.desk", {}, {}};
  env.variable = [variables](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
  // With no user folders, user_folder stays empty and standard_folder falls back to home-based
  // defaults, as linux_plain's Documents and Downloads show.
  if (!user_folders.empty()) {
    env.user_folder = [user_folders](Folder folder) -> std::optional<std::string> {
      auto found = user_folders.find(folder);
      if (found == user_folders.end()) return std::nullopt;
      return found->second;
    };
  }
  return env;
}

TEST(Paths, FindsTheStandardFoldersOfEachPlatform) {
  const FolderEnvironment mac_plain = environment(Platform::mac, "/Users/pat");
  // On mac, TMPDIR is used with its trailing slash dropped, XDG_DATA_HOME is ignored, and the
  // home's trailing slash goes too.
  const FolderEnvironment mac_set = environment(
      Platform::mac, "/Users/pat/", {{"TMPDIR", "/var/folders/xy/T/"}, {"XDG_DATA_HOME", "/xdg"}});
  // A relative TMPDIR is ignored, so temp falls back to "/tmp".
  const FolderEnvironment mac_relative_tmp =
      environment(Platform::mac, "/Users/pat", {{"TMPDIR", "T"}});
  // With an empty home, every home-based folder is nullopt, while temp is still "/tmp".
  const FolderEnvironment mac_homeless = environment(Platform::mac, "");
  const FolderEnvironment linux_plain = environment(Platform::linux, "/home/pat");
  // Overrides are normalized ("/c//x/." gives "/c/x", "/srv/../media/Bilder" gives
  // "/media/Bilder"). The relative user folder "Downloads" is refused and the home default used
  // instead.
  const FolderEnvironment linux_set = environment(Platform::linux, "/home/pat",
                                                  {{"XDG_DATA_HOME", "/data/"},
                                                   {"XDG_CONFIG_HOME", "/cfg"},
                                                   {"XDG_CACHE_HOME", "/c//x/."},
                                                   {"TMPDIR", "/scratch/"}},
                                                  {{Folder::documents, "/home/pat/Dokumente/"},
                                                   {Folder::downloads, "Downloads"},
                                                   {Folder::pictures, "/srv/../media/Bilder"}});
  // Relative or empty XDG values and a relative TMPDIR all fall back to the defaults built from
  // home.
  const FolderEnvironment linux_relative =
      environment(Platform::linux, "/home/pat",
                  {{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", ""}, {"TMPDIR", "tmp"}});
  // Without a home, only folders with an absolute override (app_config from XDG_CONFIG_HOME) and
  // temp resolve; app_log fails with app_data, since on linux it is app_data plus "/logs".
  const FolderEnvironment linux_homeless =
      environment(Platform::linux, "", {{"XDG_CONFIG_HOME", "/cfg"}});
  // A relative home counts as no home at all.
  const FolderEnvironment linux_relative_home = environment(Platform::linux, "pat");

  struct Case {
    const char* environment_name;
    const FolderEnvironment& env;
    Folder folder;
    std::optional<std::string> location;
  } cases[] = {
      {"mac", mac_plain, Folder::home, "/Users/pat"},
      {"mac", mac_plain, Folder::app_data,
       "/Users/pat/Library/Application Support/com.example.desk"},
      {"mac", mac_plain, Folder::app_config,
       "/Users/pat/Library/Application Support/com.example.desk"},
      {"mac", mac_plain, Folder::app_cache, "/Users/pat/Library/Caches/com.example.desk"},
      {"mac", mac_plain, Folder::app_log, "/Users/pat/Library/Logs/com.example.desk"},
      {"mac", mac_plain, Folder::temp, "/tmp"},
      {"mac", mac_plain, Folder::documents, "/Users/pat/Documents"},
      {"mac", mac_plain, Folder::downloads, "/Users/pat/Downloads"},
      {"mac", mac_plain, Folder::desktop, "/Users/pat/Desktop"},
      {"mac", mac_plain, Folder::pictures, "/Users/pat/Pictures"},
      {"mac set", mac_set, Folder::home, "/Users/pat"},
      {"mac set", mac_set, Folder::temp, "/var/folders/xy/T"},
      {"mac set", mac_set, Folder::app_data,
       "/Users/pat/Library/Application Support/com.example.desk"},
      {"mac relative tmp", mac_relative_tmp, Folder::temp, "/tmp"},
      {"mac homeless", mac_homeless, Folder::home, std::nullopt},
      {"mac homeless", mac_homeless, Folder::app_cache, std::nullopt},
      {"mac homeless", mac_homeless, Folder::documents, std::nullopt},
      {"mac homeless", mac_homeless, Folder::temp, "/tmp"},
      {"linux", linux_plain, Folder::home, "/home/pat"},
      {"linux", linux_plain, Folder::app_data, "/home/pat/.local/share/com.example.desk"},
      {"linux", linux_plain, Folder::app_config, "/home/pat/.config/com.example.desk"},
      {"linux", linux_plain, Folder::app_cache, "/home/pat/.cache/com.example.desk"},
      {"linux", linux_plain, Folder::app_log, "/home/pat/.local/share/com.example.desk/logs"},
      {"linux", linux_plain, Folder::temp, "/tmp"},
      {"linux", linux_plain, Folder::documents, "/home/pat/Documents"},
      {"linux", linux_plain, Folder::downloads, "/home/pat/Downloads"},
      {"linux", linux_plain, Folder::desktop, "/home/pat/Desktop"},
      {"linux", linux_plain, Folder::pictures, "/home/pat/Pictures"},
      {"linux set", linux_set, Folder::app_data, "/data/com.example.desk"},
      {"linux set", linux_set, Folder::app_log, "/data/com.example.desk/logs"},
      {"linux set", linux_set, Folder::app_config, "/cfg/com.example.desk"},
      {"linux set", linux_set, Folder::app_cache, "/c/x/com.example.desk"},
      {"linux set", linux_set, Folder::temp, "/scratch"},
      {"linux set", linux_set, Folder::documents, "/home/pat/Dokumente"},
      {"linux set", linux_set, Folder::downloads, "/home/pat/Downloads"},
      {"linux set", linux_set, Folder::desktop, "/home/pat/Desktop"},
      {"linux set", linux_set, Folder::pictures, "/media/Bilder"},
      {"linux relative", linux_relative, Folder::app_data,
       "/home/pat/.local/share/com.example.desk"},
      {"linux relative", linux_relative, Folder::app_log,
       "/home/pat/.local/share/com.example.desk/logs"},
      {"linux relative", linux_relative, Folder::app_config, "/home/pat/.config/com.example.desk"},
      {"linux relative", linux_relative, Folder::temp, "/tmp"},
      {"linux homeless", linux_homeless, Folder::home, std::nullopt},
      {"linux homeless", linux_homeless, Folder::app_data, std::nullopt},
      {"linux homeless", linux_homeless, Folder::app_log, std::nullopt},
      {"linux homeless", linux_homeless, Folder::documents, std::nullopt},
      {"linux homeless", linux_homeless, Folder::app_config, "/cfg/com.example.desk"},
      {"linux homeless", linux_homeless, Folder::temp, "/tmp"},
      {"linux relative home", linux_relative_home, Folder::home, std::nullopt},
      {"linux relative home", linux_relative_home, Folder::app_cache, std::nullopt},
  };
  // The folder is printed as its number, so a failing case can be told apart without a printer for
  // the enum.
  for (const Case& c : cases) {
    EXPECT_EQ(standard_folder(c.folder, c.env), c.location)
        << c.environment_name << ", folder " << static_cast<int>(c.folder);
  }
}

// The relative path is refused whenever, normalized on its own, it climbs above its start or is
// absolute. "../com.example.desk/x" is refused even though it would land back inside, while
// "..x/y" is a plain name and kept.
TEST(Paths, ResolvesOnlyInsideTheFolder) {
  const FolderEnvironment env = environment(Platform::linux, "/home/pat");
  struct Case {
    std::string_view relative;
    std::optional<std::string> location;
  } cases[] = {
      {"", "/home/pat/.cache/com.example.desk"},
      {".", "/home/pat/.cache/com.example.desk"},
      {"a/..", "/home/pat/.cache/com.example.desk"},
      {"./thumbs/../frames//0001.png", "/home/pat/.cache/com.example.desk/frames/0001.png"},
      {"sub/dir/", "/home/pat/.cache/com.example.desk/sub/dir/"},
      {"..x/y", "/home/pat/.cache/com.example.desk/..x/y"},
      {"Bücher/日記.txt", "/home/pat/.cache/com.example.desk/Bücher/日記.txt"},
      {"..", std::nullopt},
      {"../", std::nullopt},
      {"../com.example.desk/x", std::nullopt},
      {"a/../../x", std::nullopt},
      {"a/b/../../..", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"//home/pat/.cache", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolve_in_folder(Folder::app_cache, c.relative, env), c.location) << c.relative;

  // Documents needs a home and resolves to nothing without one; temp does not need it.
  const FolderEnvironment homeless = environment(Platform::mac, "");
  EXPECT_EQ(resolve_in_folder(Folder::documents, "notes.txt", homeless), std::nullopt);
  EXPECT_EQ(resolve_in_folder(Folder::temp, "notes.txt", homeless), "/tmp/notes.txt");
}

}  // namespace
