/*
 * Keeps a two-line record (device, then mount point) of an image the application attached, and at
 * start uses it to detach an image that a dead run left behind. The record is opened with
 * O_NOFOLLOW, so a symbolic link at its path makes reading and writing fail. detach_left_attached
 * checks the record against an hdiutil info listing and deletes the record only once the image is
 * detached or no longer listed.
 */
#include "update/attached_image.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "core/process.hpp"
#include "core/text.hpp"
#include "update/attach_output.hpp"
#include "update/text_argument.hpp"
#include "update/tool_command.hpp"

namespace qev::update {
namespace {

// A record is two short lines; anything longer was not written by us.
constexpr std::size_t kLongestRecord = 4096;
constexpr std::size_t kLongestInfo = 1 << 20;

}  // namespace

std::string attached_record_path(const std::string& support_folder) {
  return (std::filesystem::path(support_folder) / "attached-image").string();
}

bool write_attached_record(const std::string& path, const AttachedImage& image) {
  // A newline inside either value would shift the lines and make the record read back wrong, so
  // such an image is not recorded.
  if (image.device.find('\n') != std::string::npos ||
      image.mount_point.find('\n') != std::string::npos)
    return false;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string text = image.device + "\n" + image.mount_point + "\n";
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

std::optional<AttachedImage> read_attached_record(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The buffer is one byte past the limit, so a file longer than kLongestRecord reads more than
  // the limit and is refused.
  std::string text(kLongestRecord + 1, '\0');
  ssize_t length = ::read(fd, text.data(), text.size());
  ::close(fd);
  if (length <= 0 || static_cast<std::size_t>(length) > kLongestRecord) return std::nullopt;
  text.resize(static_cast<std::size_t>(length));
  std::size_t first = text.find('\n');
  if (first == std::string::npos || text.back() != '\n') return std::nullopt;
  // For "/dev/disk4s1\n/Volumes/X\n" (24 bytes, first newline at 12), the mount point is the 10
  // bytes from 13, without the final newline.
  AttachedImage image{text.substr(0, first), text.substr(first + 1, text.size() - first - 2)};
  if (image.device.empty() || image.mount_point.empty() ||
      image.mount_point.find('\n') != std::string::npos)
    return std::nullopt;
  return image;
}

bool listed_as_attached(std::string_view utf8_info, const AttachedImage& image) {
  while (!utf8_info.empty()) {
    std::size_t newline = utf8_info.find('\n');
    // Each line is read on its own, so the device and the mount point must both appear on one line
    // to count.
    AttachInfo line = read_attach_output(utf8_info.substr(0, newline));
    utf8_info.remove_prefix(newline == std::string_view::npos ? utf8_info.size() : newline + 1);
    if (line.device == image.device && line.mount_point == image.mount_point) return true;
  }
  return false;
}

void detach_left_attached(const std::string& hdiutil, const std::string& record_path) {
  auto image = read_attached_record(record_path);
  if (!image) {
    std::error_code ignored;
    std::filesystem::remove(record_path, ignored);
    return;
  }
  auto info = proc::run_capture(tool_command(hdiutil, {"info"}), kLongestInfo);
  // When the listing cannot be had, the record stays for the next start to try again, and the same
  // holds when the detach fails.
  if (!info || !info->status.success()) return;
  if (listed_as_attached(text::lossy_utf8(info->out), *image)) {
    auto detach =
        proc::run_wait(tool_command(hdiutil, {"detach", "-quiet", text_argument(image->device)}));
    if (!detach || !detach->success()) return;
  }
  ::unlink(record_path.c_str());
}

}  // namespace qev::update
