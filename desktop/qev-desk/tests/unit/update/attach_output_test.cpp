/*
 * Table test for read_attach_output. Each hdiutil-style listing must give the expected device and
 * mount point, covering the last line winning, carriage returns, a missing final newline,
 * trimming, a mount point on a line of its own, and unknown or empty output.
 */
#include "update/attach_output.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qev::update::read_attach_output;

// An empty expected string means that part is not found.
struct AttachCase {
  std::string name;
  std::string output;
  std::string device;
  std::string mount_point;
};

TEST(AttachOutput, FindsTheLastDeviceAndMountPoint) {
  // The device is the first word of a line even when it is not a /dev path, and a no-break space
  // ends that word as well.
  const std::vector<AttachCase> cases = {
      {"usual listing",
       "/dev/disk4          \tGUID_partition_scheme          \t\n"
       "/dev/disk4s1        \tApple_HFS                      \t/Volumes/KELVO Desk\n",
       "/dev/disk4s1", "/Volumes/KELVO Desk"},
      {"carriage returns", "/dev/disk5\tGUID\r\n/dev/disk5s1\tApple_HFS\t/Volumes/KELVO Desk\r\n",
       "/dev/disk5s1", "/Volumes/KELVO Desk"},
      {"no final line feed", "/dev/disk6s2\tApple_HFS\t/Volumes/A", "/dev/disk6s2", "/Volumes/A"},
      {"device after leading blanks", "   /dev/disk7s1   x", "/dev/disk7s1", ""},
      {"device word is the first word", "part /dev/disk8s1", "part", ""},
      {"mount point trimmed and cut at a second /Volumes/",
       "/dev/disk9s1\t/Volumes/  B  /Volumes/C", "/dev/disk9s1", "/Volumes/B"},
      {"mount point on a line without a device", "/dev/disk1s1\n\t/Volumes/Only Here \n",
       "/dev/disk1s1", "/Volumes/Only Here"},
      {"nothing known", "hdiutil: attach canceled\n", "", ""},
      {"empty", "", "", ""},
      {"a no-break space ends the device word", "/dev/disk3s1\u00a0Apple_HFS", "/dev/disk3s1", ""},
      {"bare /Volumes/", "/Volumes/", "", "/Volumes/"},
  };
  // Each failure names its case, since the whole table runs inside one test.
  for (const auto& c : cases) {
    auto info = read_attach_output(c.output);
    EXPECT_EQ(info.device, c.device) << c.name;
    EXPECT_EQ(info.mount_point, c.mount_point) << c.name;
  }
}

}  // namespace
