#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qev::update {

// An image the application attached, as hdiutil named it. While it is
// attached it is recorded in a small file of the support folder, so that a
// start after the application died can still detach it.
struct AttachedImage {
  std::string device;       // e.g. /dev/disk4s1
  std::string mount_point;  // "/Volumes/…", as hdiutil reports it
};

// The record file in the support folder.
std::string attached_record_path(const std::string& support_folder);

// False when the record could not be written; the image is then detached at
// exit only.
bool write_attached_record(const std::string& path, const AttachedImage& image);
std::optional<AttachedImage> read_attached_record(const std::string& path);

// Whether an "hdiutil info" listing shows the image still attached: a line
// names its device and its mount point.
bool listed_as_attached(std::string_view utf8_info, const AttachedImage& image);

// At start: detaches the image an earlier run recorded when it is still
// attached, and forgets the record once it is detached or gone.
void detach_left_attached(const std::string& hdiutil, const std::string& record_path);

}  // namespace qev::update
