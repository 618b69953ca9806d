/*
 * Test helpers: a folder that deletes itself, whole-file reads and writes, sorted folder snapshots
 * for equality checks, and application packages that are built, signed, stapled and archived
 * through tools/macos programs named by standin. release_sign runs sign_package and then
 * staple_package. Each builds a command line of shell_quote'd words and passes it to run_shell.
 * The gtest fatal assertions in run_shell return only from run_shell itself, so callers carry on
 * unless they check for a fatal failure.
 */
#include "scratch.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/build_settings.hpp"
#include "core/process.hpp"

namespace qev::testing {

namespace fs = std::filesystem;

// mkdtemp replaces the trailing XXXXXX in the buffer in place and creates the folder with
// owner-only access, e.g. /tmp/qev-update-test.XXXXXX becoming /tmp/qev-update-test.k3Zq9a. A
// failure throws, so an object never exists without its folder.
ScratchDir::ScratchDir(const fs::path& base) {
  std::string pattern = (base / "qev-update-test.XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Tests may leave read-only folders behind.
  std::error_code ignored;
  // Every error goes into `ignored`, so the destructor never throws. Owner rights are added to
  // each entry when it is visited, before the iterator descends into it, so locked folders can
  // still be listed and emptied. Links are skipped because permissions would change their targets.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

void write_file(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty string rather than an error: streaming an empty
// buffer only sets the failbit of `content`.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

namespace {

// Short content as it is; long content by its size and hash, so that a
// failure stays readable.
std::string shown_content(const std::string& content) {
  // E.g. 200 bytes are shown whole, while 201 bytes become "201 bytes, hash N". The hash is only
  // comparable within one run.
  if (content.size() <= 200) return content;
  return std::to_string(content.size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>{}(content));
}

}  // namespace

// Entries come from symlink_status, so links are neither followed nor entered. Each value is the
// type and permission numbers (0644 shows as 420), then a link's target or a file's shown_content,
// and nothing more for folders. The std::map keeps keys sorted, so two snapshots compare with ==.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    fs::file_status status = entry.symlink_status();
    std::string shown = std::to_string(static_cast<int>(status.type())) + " " +
                        std::to_string(static_cast<int>(status.permissions())) + " ";
    if (fs::is_symlink(status))
      shown += fs::read_symlink(entry.path()).string();
    else if (fs::is_regular_file(status))
      shown += shown_content(read_file(entry.path()));
    tree[fs::relative(entry.path(), root).string()] = shown;
  }
  return tree;
}

// Only direct entries are listed. directory_iterator leaves out . and .. but keeps names that
// start with a dot, and std::sort orders them by byte value.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A body of "echo hi" becomes "#!/bin/sh\necho hi\n", and the file's mode is then replaced by
// 0755.
void write_script(const fs::path& path, std::string_view body) {
  write_file(path, "#!/bin/sh\n" + std::string(body) + "\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

std::string standin(std::string_view name) {
  return std::string(build::kProjectDir) + "/tools/macos/" + std::string(name);
}

// Inside single quotes only the quote itself is special, so each ' closes the quote, adds an
// escaped quote and reopens it: it's becomes 'it'\''s', and an empty value becomes ''.
std::string shell_quote(std::string_view value) {
  std::string quoted = "'";
  for (char c : value) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Two checks: first that the shell could be started and captured, then that it exited with 0, with
// stderr added to the failure message.
void run_shell(const std::string& command_line) {
  auto run = proc::run_capture({"/bin/sh", {"-c", command_line}});
  ASSERT_TRUE(run.ok()) << command_line;
  auto& output = run.value();
  ASSERT_TRUE(output.status.success()) << command_line << "\n" << output.err;
}

void make_package(const fs::path& package, std::string_view identifier, std::string_view build,
                  std::size_t pad_bytes) {
  write_file(package / "Contents/Info.plist",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
             "\t<key>CFBundleName</key>\n\t<string>KELVO Desk</string>\n"
             "\t<key>CFBundleIdentifier</key>\n\t<string>" +
                 std::string(identifier) + "</string>\n</dict>\n</plist>\n");
  write_script(package / "Contents/MacOS/qev-desk", "echo KELVO Desk");
  write_file(package / "Contents/Resources/build.txt", build);
  if (pad_bytes > 0)
    write_file(package / "Contents/Resources/pad.bin", std::string(pad_bytes, 'p'));
}

std::string developer_id(std::string_view team) {
  return "Developer ID Application: The Varnel Show (" + std::string(team) + ")";
}

std::string apple_development(std::string_view team) {
  return "Apple Development: The Varnel Show (" + std::string(team) + ")";
}

void sign_package(const fs::path& package, std::string_view identity) {
  run_shell(shell_quote(standin("codesign")) + " --force --sign " + shell_quote(identity) + " " +
            shell_quote(package.string()));
}

void staple_package(const fs::path& package) {
  run_shell(shell_quote(standin("stapler")) + " staple " + shell_quote(package.string()) +
            " > /dev/null");
}

void release_sign(const fs::path& package, std::string_view team) {
  sign_package(package, developer_id(team));
  staple_package(package);
}

// The archive is written beside the folder and, through -C, holds the folder's name as its top
// entry: /s/images/Vol gives /s/images/Vol.dmg holding Vol/... The archive's bytes are returned
// for serving.
std::string make_image(const fs::path& volume_folder) {
  fs::path image = volume_folder.parent_path() / (volume_folder.filename().string() + ".dmg");
  run_shell("tar -cf " + shell_quote(image.string()) + " -C " +
            shell_quote(volume_folder.parent_path().string()) + " " +
            shell_quote(volume_folder.filename().string()));
  return read_file(image);
}

}  // namespace qev::testing
