/*
 * Tests the helpers that keep an install from touching the live package until the end.
 * `new_staging_path` names a hidden sibling `.<name>.staging-<suffix>` of the destination,
 * different on each call. `remove_left_staging` deletes only entries with that exact prefix and a
 * non-empty suffix, leaving symlink targets alone. `swap_into_place` exchanges the staged and
 * installed packages, or just renames when nothing is installed; a failed swap moves nothing.
 */
#include "update/staging.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qev::testing;
using namespace qev::update;

TEST(Staging, APathIsHiddenBesideTheDestinationAndNewEachTime) {
  ScratchDir scratch;
  std::string destination = (scratch / "Applications/KELVO Desk.app").string();
  // Two calls for the same destination must not collide.
  auto first = new_staging_path(destination);
  auto second = new_staging_path(destination);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(fs::path(*first).parent_path(), scratch / "Applications");
  EXPECT_TRUE(fs::path(*first).filename().string().starts_with(".KELVO Desk.app.staging-"))
      << *first;
}

// What a killed install leaves: a staging package, maybe half copied, maybe
// holding links out of it.
TEST(Staging, WhatAKilledInstallLeftIsRemovedAndNothingElse) {
  ScratchDir scratch;
  fs::path applications = scratch / "Applications";
  std::string destination = (applications / "KELVO Desk.app").string();
  fs::path outside = scratch / "outside";
  write_file(outside / "keep.txt", "not the installer's");
  write_file(applications / "KELVO Desk.app/Contents/Info.plist", "installed");

  // A leftover staging package whose contents include a directory link and a file link leading
  // outside.
  auto left = new_staging_path(destination);
  ASSERT_TRUE(left);
  write_file(fs::path(*left) / "Contents/Resources/pad.bin", "half a copy");
  fs::create_directory_symlink(outside, fs::path(*left) / "Contents/Frameworks");
  fs::create_symlink(outside / "keep.txt", fs::path(*left) / "Contents/keep-link");
  // A staging-named entry that is itself a link to `outside`; only the link may go.
  fs::create_symlink(outside, applications / ".KELVO Desk.app.staging-a1b2c3");
  // A staging-named plain file with a one-character suffix must go as well.
  write_file(applications / ".KELVO Desk.app.staging-0", "a file");

  // Near misses that must survive: an empty suffix, another app's staging name, the installed app,
  // a name without the leading dot and another app.
  const std::vector<std::string> others = {".KELVO Desk.app.staging-", ".Other.app.staging-a1b2c3",
                                           "KELVO Desk.app", "KELVO Desk.app.staging-a1b2c3",
                                           "Other.app"};
  // `KELVO Desk.app` already exists and keeps its installed contents.
  for (const std::string& name : others)
    if (!fs::exists(applications / name)) write_file(applications / name, "stays");

  remove_left_staging(destination);
  EXPECT_EQ(names_in(applications), others);
  EXPECT_EQ(read_file(applications / "KELVO Desk.app/Contents/Info.plist"), "installed");
  EXPECT_EQ(names_in(outside), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(read_file(outside / "keep.txt"), "not the installer's");
}

TEST(Staging, RemovingAMissingFolderOrNothingDoesNoHarm) {
  ScratchDir scratch;
  // A destination whose folder does not exist must neither throw nor create anything.
  remove_left_staging((scratch / "nowhere/KELVO Desk.app").string());
  // Removing a staging path that never existed still reports success.
  EXPECT_TRUE(remove_staging((scratch / ".KELVO Desk.app.staging-gone").string()));
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{});
}

TEST(SwapIntoPlace, SwapsWithTheInstalledPackageOrRenamesWhereThereIsNone) {
  // Runs once over an installed package and once with no package installed.
  for (bool installed : {true, false}) {
    ScratchDir scratch;
    fs::path destination = scratch / "KELVO Desk.app";
    fs::path staged = scratch / ".KELVO Desk.app.staging-1";
    write_file(staged / "build.txt", "new");
    if (installed) write_file(destination / "build.txt", "old");
    auto swapped = swap_into_place(staged.string(), destination.string());
    ASSERT_TRUE(swapped.ok()) << swapped.error().text();
    EXPECT_EQ(read_file(destination / "build.txt"), "new");
    // After a swap, the old package sits at the staging path, and the caller can remove it from
    // there.
    if (installed)
      EXPECT_EQ(read_file(staged / "build.txt"), "old");
    else
      EXPECT_FALSE(fs::exists(staged));
  }
}

TEST(SwapIntoPlace, AFailureMovesNothing) {
  ScratchDir scratch;
  fs::path staged = scratch / ".KELVO Desk.app.staging-1";
  write_file(staged / "build.txt", "new");
  // The destination's folder is missing; the error text follows the "(os error N)" form with errno
  // 2.
  auto swapped = swap_into_place(staged.string(), (scratch / "gone/KELVO Desk.app").string());
  ASSERT_FALSE(swapped.ok());
  EXPECT_EQ(swapped.error().text(), "No such file or directory (os error 2)");
  EXPECT_EQ(read_file(staged / "build.txt"), "new");
}

}  // namespace
