/*
 * Checks running_bundled and dest_app, first on a table of executable paths and then on a real
 * probe program copied inside and outside a package. running_bundled tells whether the executable
 * sits in Contents/MacOS of a .app; dest_app names the package to act on, or the default install
 * path.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <variant>

#include "core/bundle.hpp"
#include "core/process.hpp"

namespace {

using namespace qev::core;
namespace fs = std::filesystem;

TEST(Bundle, PackageFromTheExecutablePath) {
  struct Row {
    std::optional<std::string> executable;
    bool bundled;
    std::string destination;
  };
  const std::string fallback = "/Applications/KELVO Desk.app";
  // Near.app two levels up counts for dest_app while Deep.app four levels up does not; a bare
  // ".app" or an upper-case ".APP" falls back; a non-UTF-8 byte in the name is kept; no path means
  // not bundled.
  const Row rows[] = {
      {"/Applications/KELVO Desk.app/Contents/MacOS/qev-desk", true, fallback},
      {"/Users/p/Downloads/KELVO Desk 2.app/Contents/MacOS/qev-desk", true,
       "/Users/p/Downloads/KELVO Desk 2.app"},
      {"/Volumes/KELVO Desk/Other.app/Contents/MacOS/x", true, "/Volumes/KELVO Desk/Other.app"},
      {"/work/build/desktop/qev-desk/qev-desk", false, fallback},
      {"/a/Deep.app/one/two/three/qev-desk", false, fallback},
      {"/a/Near.app/two/qev-desk", false, "/a/Near.app"},
      {"/a/.app/Contents/MacOS/qev-desk", true, fallback},
      {"/a/Shout.APP/Contents/MacOS/qev-desk", false, fallback},
      {"/a/Odd\xff.app/Contents/MacOS/qev-desk", true, "/a/Odd\xff.app"},
      {"/qev-desk", false, fallback},
      {std::nullopt, false, fallback},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(running_bundled(row.executable), row.bundled) << row.executable.value_or("<none>");
    EXPECT_EQ(dest_app(row.executable), row.destination) << row.executable.value_or("<none>");
  }
}

// Copies the probe program to a place and runs it there.
std::string run_copy_at(const fs::path& place) {
  fs::create_directories(place.parent_path());
  fs::copy_file(QEV_BUNDLE_PROBE, place);
  auto result = qev::proc::run_capture({place.string(), {}});
  return result.value().out;
}

// The probe prints 1 or 0, then the destination, each on its own line; the temporary tree is
// removed afterwards.
TEST(Bundle, RealExecutableInsideAndOutsideAPackage) {
  char pattern[] = "/tmp/qev-bundle-XXXXXX";
  fs::path root = mkdtemp(pattern);
  fs::path package = root / "Downloads/KELVO Desk.app";
  EXPECT_EQ(run_copy_at(package / "Contents/MacOS/qev-desk"), "1\n" + package.string() + "\n");
  EXPECT_EQ(run_copy_at(root / "build/desktop/qev-desk/qev-desk"),
            "0\n/Applications/KELVO Desk.app\n");
  fs::remove_all(root);
}

}  // namespace
