#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text.hpp"
#include "update/feed_reader.hpp"

// Feed bodies as curl hands them over: any bytes, made lossy UTF-8 first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body = qev::text::lossy_utf8({reinterpret_cast<const char*>(data), size});
  if (!qev::text::is_valid_utf8(body)) std::abort();
  auto feed = qev::update::read_feed(body);
  // The reader keeps values verbatim, so a read document re-reads the same.
  if (feed && qev::update::read_feed(body)->dmg != feed->dmg) std::abort();
  return 0;
}
