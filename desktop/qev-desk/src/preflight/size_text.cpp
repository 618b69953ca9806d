#include "preflight/size_text.hpp"

#include <charconv>

namespace qev::preflight {
namespace {

constexpr std::uint64_t kMebibyte = 1024ull * 1024;
constexpr std::uint64_t kGibibyte = kMebibyte * 1024;

// to_chars rounds like printf under the C locale but never follows the
// process locale, which a GUI toolkit may have changed.
std::string fixed(double value, int digits) {
  char buffer[64];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
  if (bytes < kGibibyte) return fixed(static_cast<double>(bytes) / kMebibyte, 0) + " MB";
  return fixed(static_cast<double>(bytes) / kGibibyte, 1) + " GB";
}

}  // namespace qev::preflight
