#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/version.hpp"

// Two version texts separated by the first NUL byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  std::string_view a = input.substr(0, split);
  std::string_view b =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  qev::update::version_parts(a);
  bool a_newer = qev::update::version_newer(a, b);
  bool b_newer = qev::update::version_newer(b, a);
  if (qev::update::version_newer(a, a) || (a_newer && b_newer)) std::abort();
  return 0;
}
