#include "update/attached_image.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

#include "core/process.hpp"
#include "core/text.hpp"
#include "update/attach_output.hpp"
#include "update_world.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qev::update;
using namespace qev::testing;

TEST(AttachedRecord, KeepsTheDeviceAndMountPointAndTakesNothingElse) {
  ScratchDir scratch;
  std::string path = attached_record_path((scratch / "support").string());
  AttachedImage image{"/dev/disk4s1", "/Volumes/KELVO Desk 0.1.8"};
  ASSERT_TRUE(write_attached_record(path, image));
  auto read = read_attached_record(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->device, image.device);
  EXPECT_EQ(read->mount_point, image.mount_point);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Anything other than exactly two newline-ended lines, a device and then a mount point, is
  // rejected, including a missing second line and an extra third one.
  for (const char* junk : {"", "\n", "/dev/disk4s1\n", "/dev/disk4s1\n/Volumes/x", "\n/Volumes/x\n",
                           "/dev/disk4s1\n/Volumes/x\nmore\n"}) {
    write_file(path, junk);
    EXPECT_FALSE(read_attached_record(path)) << junk;
  }
  // An overlong first line is refused even though the rest of the file is well formed.
  write_file(path, std::string(5000, 'x') + "\n/Volumes/x\n");
  EXPECT_FALSE(read_attached_record(path));

  // Never written or read through a link.
  fs::remove(path);
  // A dangling link sits at the record path. Writing must not follow it and create the target, and
  // once the target exists, reading must not follow it either.
  fs::create_symlink(scratch / "elsewhere", path);
  EXPECT_FALSE(write_attached_record(path, image));
  EXPECT_FALSE(fs::exists(scratch / "elsewhere"));
  write_file(scratch / "elsewhere", "/dev/disk4s1\n/Volumes/x\n");
  EXPECT_FALSE(read_attached_record(path));
}

TEST(AttachedRecord, AnImageIsListedByItsDeviceAndMountPointTogether) {
  const std::string info =
      "================================================\n"
      "image-path      : /tmp/x.dmg\n"
      "/dev/disk4          \tGUID_partition_scheme          \t\n"
      "/dev/disk4s1        \tApple_HFS                      \t/Volumes/KELVO Desk 1\n"
      "/dev/disk5s1\tApple_HFS\t/Volumes/KELVO Desk\r\n";
  struct Case {
    AttachedImage image;
    bool listed;
  };
  // The device and mount point must come from the same line. disk4s1 with the other line's mount
  // point, the whole disk /dev/disk4, and an unlisted device all fail.
  for (const Case& c : {Case{{"/dev/disk4s1", "/Volumes/KELVO Desk 1"}, true},
                        Case{{"/dev/disk5s1", "/Volumes/KELVO Desk"}, true},
                        Case{{"/dev/disk4s1", "/Volumes/KELVO Desk"}, false},
                        Case{{"/dev/disk4", "/Volumes/KELVO Desk 1"}, false},
                        Case{{"/dev/disk6s1", "/Volumes/KELVO Desk"}, false}})
    EXPECT_EQ(listed_as_attached(info, c.image), c.listed)
        << c.image.device << " " << c.image.mount_point;
}

// An image attached by a run that then died.
AttachedImage attach(UpdateWorld& world, const std::string& name) {
  fs::path volume = world.new_volume(name);
  write_file(volume / "ReadMe.txt", "text");
  fs::path image = world.scratch() / (name + ".dmg");
  write_file(image, make_image(volume));
  auto run = qev::proc::run_capture(
      {(world.tools_folder() / "hdiutil").string(), {"attach", "-nobrowse", image.string()}});
  auto& output = run.value();
  EXPECT_TRUE(output.status.success()) << output.err;
  AttachInfo attached = read_attach_output(qev::text::lossy_utf8(output.out));
  return {attached.device, attached.mount_point};
}

TEST(DetachLeftAttached, TheNextStartDetachesTheRecordedImageOnly) {
  UpdateWorld world;
  std::string hdiutil = (world.tools_folder() / "hdiutil").string();
  std::string record = attached_record_path(world.support().string());
  AttachedImage left = attach(world, "KELVO Desk 0.1.8");
  attach(world, "Someone else's");
  ASSERT_EQ(world.attached_images(), 4);  // two volumes, two device records
  ASSERT_TRUE(write_attached_record(record, left));

  detach_left_attached(hdiutil, record);
  EXPECT_EQ(world.attached_images(), 2) << "the recorded image stays attached, or another went";
  EXPECT_FALSE(fs::exists(world.standin_root() / "Volumes/KELVO Desk 0.1.8"));
  EXPECT_TRUE(fs::exists(world.standin_root() / "Volumes/Someone else's"));
  EXPECT_FALSE(fs::exists(record));

  // A record of an image that is no longer attached, by that device or at
  // that mount point, detaches nothing and is forgotten.
  for (const AttachedImage& gone : {left, AttachedImage{"/dev/disk5s1", left.mount_point},
                                    AttachedImage{left.device, "/Volumes/Someone else's"}}) {
    // Each variant is wrong in one respect: the original image is already detached, the right
    // mount point is on another device, or the right device is at the other image's mount point.
    ASSERT_TRUE(write_attached_record(record, gone));
    detach_left_attached(hdiutil, record);
    EXPECT_EQ(world.attached_images(), 2) << gone.device << " " << gone.mount_point;
    EXPECT_FALSE(fs::exists(record));
  }
  // No record: nothing to do.
  detach_left_attached(hdiutil, record);
  EXPECT_EQ(world.attached_images(), 2);
}

}  // namespace
