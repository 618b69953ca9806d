#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qev::preflight {

// How long each tool may run before it is killed and its measurement counts
// as unusable: a df on a network home folder that stopped answering never
// returns.
inline constexpr std::chrono::milliseconds kToolTimeLimit = std::chrono::seconds(5);

// `sw_vers -productVersion`, trimmed; empty when it cannot be run, does not
// finish within the limit or is not UTF-8.
std::string macos_version(std::chrono::milliseconds limit = kToolTimeLimit);

// The number before the first "." of a version text.
std::optional<std::uint32_t> major_version(std::string_view version);

// Creates the folder and writes, then deletes, a ".write-test" file in it.
bool support_folder_writable(const std::filesystem::path& folder);

// `sysctl -n hw.memsize` in bytes.
std::optional<std::uint64_t> memory_bytes(std::chrono::milliseconds limit = kToolTimeLimit);

// Free bytes from `df -k` on the folder; nothing when the path is not UTF-8.
std::optional<std::uint64_t> free_disk_bytes(const std::filesystem::path& folder,
                                             std::chrono::milliseconds limit = kToolTimeLimit);

// The fourth field of the second line of `df -k` output, in bytes.
std::optional<std::uint64_t> df_free_bytes(std::string_view output);

bool is_regular_file(const std::string& path);

}  // namespace qev::preflight
