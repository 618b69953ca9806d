#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/text.hpp"
#include "update/attach_output.hpp"

// hdiutil attach listings as the update reads them: any bytes, lossy UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string listing = qev::text::lossy_utf8({reinterpret_cast<const char*>(data), size});
  auto info = qev::update::read_attach_output(listing);
  if (!info.mount_point.empty() && !info.mount_point.starts_with("/Volumes/")) std::abort();
  if (info.device.find_first_of(" \t\n\r") != std::string::npos) std::abort();
  if (!qev::text::is_valid_utf8(info.device) || !qev::text::is_valid_utf8(info.mount_point))
    std::abort();
  return 0;
}
