/*
 * Measures the machine for preflight: the macOS version, memory and free disk come from sw_vers,
 * sysctl and df run under a time limit. Filesystem calls check that the support folder is writable
 * and that a file exists. Tool output is used only when it is valid UTF-8. Each measurement gives
 * an empty value or nothing on failure.
 */
#include "preflight/measure.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>

#include "core/process.hpp"
#include "core/text.hpp"

namespace qev::preflight {
namespace {

// Standard output of a tool found on PATH; its exit status and standard error
// do not matter. Nothing when it could not be started or did not finish in
// time (it is killed then, and reaped). Stopped at exit like every tool.
std::optional<std::string> tool_output(std::string name, std::vector<std::string> args,
                                       std::chrono::milliseconds limit) {
  proc::Command command{std::move(name), std::move(args)};
  command.stop_at_exit = true;
  // size_t(-1) is the largest size, so the captured output has no practical cap.
  auto result = proc::run_capture(command, static_cast<std::size_t>(-1), limit);
  if (!result || result->timed_out) return std::nullopt;
  return std::move(result->out);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // An interrupted write is retried. A short write continues from where it stopped, and any
    // other error or a zero-byte write ends in failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string macos_version(std::chrono::milliseconds limit) {
  auto output = tool_output("sw_vers", {"-productVersion"}, limit);
  if (!output || !text::is_valid_utf8(*output)) return "";
  return std::string(text::trim(*output));
}

// From "14.5", the text before the dot, "14", is parsed. A version with no dot is parsed whole.
std::optional<std::uint32_t> major_version(std::string_view version) {
  return text::parse_u32(version.substr(0, version.find('.')));
}

// A failure to create the folder, open the file or write it gives false. O_TRUNC overwrites a test
// file left from an earlier run.
bool support_folder_writable(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  std::filesystem::path file = folder / ".write-test";
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool written = write_all(fd, "ok");
  ::close(fd);
  if (!written) return false;
  ::unlink(file.c_str());
  return true;
}

std::optional<std::uint64_t> memory_bytes(std::chrono::milliseconds limit) {
  auto output = tool_output("sysctl", {"-n", "hw.memsize"}, limit);
  if (!output || !text::is_valid_utf8(*output)) return std::nullopt;
  return text::parse_u64(text::trim(*output));
}

std::optional<std::uint64_t> free_disk_bytes(const std::filesystem::path& folder,
                                             std::chrono::milliseconds limit) {
  if (!text::is_valid_utf8(folder.native())) return std::nullopt;
  // After "--" the folder (from HOME) is an argument, never an option.
  auto output = tool_output("df", {"-k", "--", folder.native()}, limit);
  if (!output) return std::nullopt;
  return df_free_bytes(*output);
}

// In "Filesystem 1024-blocks Used Available\n/dev/disk3 100 40 60", the fourth field of the second
// line, 60, is the free count in KiB, giving 61440 bytes. A product past the 64-bit range
// saturates at its maximum.
std::optional<std::uint64_t> df_free_bytes(std::string_view output) {
  if (!text::is_valid_utf8(output)) return std::nullopt;
  auto first_end = output.find('\n');
  if (first_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = output.substr(first_end + 1);
  std::string_view second = rest.substr(0, rest.find('\n'));
  auto fields = text::split_white_space(second);
  if (fields.size() < 4) return std::nullopt;
  auto kib = text::parse_u64(fields[3]);
  if (!kib) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return *kib > kMax / 1024 ? kMax : *kib * 1024;
}

// The error_code overload turns errors, such as a missing path, into false instead of throwing.
bool is_regular_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace qev::preflight
