#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qev::testing {

// A fresh folder under the temporary folder (or `base`), removed with
// everything in it.
class ScratchDir {
 public:
  explicit ScratchDir(const std::filesystem::path& base = std::filesystem::temp_directory_path());
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, std::string_view content);
std::string read_file(const std::filesystem::path& path);

// Every entry under `root`, links not followed, by its path below `root`:
// its type, permissions and content (a file's bytes, or for a long file its
// size and hash; a link's target).
std::map<std::string, std::string> tree_of(const std::filesystem::path& root);

// The names in `folder`, sorted; hidden ones too.
std::vector<std::string> names_in(const std::filesystem::path& folder);

// An executable shell script.
void write_script(const std::filesystem::path& path, std::string_view body);

// A stand-in from tools/macos.
std::string standin(std::string_view name);

// Runs a command line through /bin/sh and fails the test when it does not end with 0.
void run_shell(const std::string& command_line);

// Quotes a value for /bin/sh.
std::string shell_quote(std::string_view value);

// An application package: Contents/Info.plist naming `identifier`, an
// executable Contents/MacOS/qev-desk and Contents/Resources/build.txt holding
// `build`, plus a padding file of `pad_bytes` bytes.
void make_package(const std::filesystem::path& package, std::string_view identifier,
                  std::string_view build, std::size_t pad_bytes = 0);

// Identities of the stand-in signature tool: a Developer ID Application
// certificate of `team`, and a development certificate of `team`.
std::string developer_id(std::string_view team);
std::string apple_development(std::string_view team);

// Signs with the stand-in signature tool as `identity`; "-" signs ad hoc.
void sign_package(const std::filesystem::path& package, std::string_view identity);

// Staples the stand-in notary's ticket to a package signed with a Developer ID.
void staple_package(const std::filesystem::path& package);

// Signs as a release is signed: with the Developer ID of `team`, notarized and stapled.
void release_sign(const std::filesystem::path& package, std::string_view team);

// A disk image for the stand-in hdiutil: a tar archive of one volume folder.
std::string make_image(const std::filesystem::path& volume_folder);

}  // namespace qev::testing
